// Every message box, question, input box and file dialog of the main window
// and its dialogs goes through TIEDialogosApp, so that tests can plug in a
// scripted implementation instead of hunting for modal windows.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include "flujo/uieprogreso.h"
#include "store/uiecomandos.h"

class TIEDialogosApp : public TIEDialogos {
public:
    // Open dialog: the chosen path, or empty. filterIndex is the 1-based
    // entry selected at first and, on return, the one chosen.
    virtual QString ElegirArchivo(const QString& title, const QString& folder,
                                  const QString& filter, int& filterIndex) = 0;
    // The same dialog choosing one file or several: the chosen paths in the
    // dialog's order, or none.
    virtual QStringList ElegirArchivos(const QString& title, const QString& folder,
                                       const QString& filter, int& filterIndex) {
        const QString file = ElegirArchivo(title, folder, filter, filterIndex);
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    // Save dialog (asks before overwriting): the chosen path, or empty.
    virtual QString ElegirDestino(const QString& title, const QString& folder,
                                  const QString& filter, const QString& defaultExt,
                                  const QString& proposedName) = 0;
    // Folder dialog starting at folder: the chosen folder, or empty.
    virtual QString ElegirCarpeta(const QString& title, const QString& folder) = 0;
    // A question with "Sí" and "No"; with defaultNo "No" is the default and
    // the cancel button. True only for "Sí".
    virtual bool Confirmar(const std::string& caption, const std::string& text, TIETipoAviso kind,
                           bool defaultNo) = 0;
    // A message box with the warning icon.
    virtual void Advertencia(const std::string& caption, const std::string& text) = 0;

    // The store's main-window commands ask and show through this.
    TIEInterfazComando Comandos(const TIELogEvent& onLog);
};

// The real one: QMessageBox with "Sí"/"No"/"Aceptar", QInputDialog,
// QFileDialog and QDesktopServices.
class TIEDialogosQt : public TIEDialogosApp {
public:
    explicit TIEDialogosQt(QWidget* parent) : parent_(parent) {}

    bool Pregunta(const std::string& caption, const std::string& text) override;
    std::optional<std::string> Entrada(const std::string& caption, const std::string& prompt,
                                       const std::string& value) override;
    TIERespuestaTabla TablaExistente(const std::string& caption, const std::string& text) override;
    void Error(const std::string& caption, const std::string& text) override;
    void Informacion(const std::string& caption, const std::string& text) override;
    void AbrirArchivo(const std::string& path) override;
    QString ElegirArchivo(const QString& title, const QString& folder, const QString& filter,
                          int& filterIndex) override;
    QStringList ElegirArchivos(const QString& title, const QString& folder, const QString& filter,
                               int& filterIndex) override;
    QString ElegirDestino(const QString& title, const QString& folder, const QString& filter,
                          const QString& defaultExt, const QString& proposedName) override;
    QString ElegirCarpeta(const QString& title, const QString& folder) override;
    bool Confirmar(const std::string& caption, const std::string& text, TIETipoAviso kind,
                   bool defaultNo) override;
    void Advertencia(const std::string& caption, const std::string& text) override;

private:
    QWidget* parent_;
};

// "Caption|*.a;*.b|Caption 2|*.c" (the design's filter text) as Qt filters.
QStringList QtFilters(const QString& filter);
