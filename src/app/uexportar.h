// The export dialog: the target format and its options, and the button that
// picks the target file and exports the open table (whole, or only the rows
// the grid shows). It stays open; the export itself is the caller's callback.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

#include "core/uietypes.h"
#include "engine/uieformat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TIEDialogosApp;

// What the main window shows at the moment the dialog asks.
struct TIEOrigenExportacion {
    std::string Tabla;          // the open table, "" when none
    int64_t Filas = 0;          // rows shown in the grid
    int Campos = 0;             // fields shown in the grid
    std::string BaseDatos;      // the database file, with or without folder
    bool FiltroActivo = false;  // a search text or column filter is in force
};

using TIEConsultaOrigen = std::function<TIEOrigenExportacion()>;
// Runs one export (the main window fills its workflow context and calls
// ExportarTabla).
using TIEExportarTabla = std::function<void(const std::string& fileName, TIEFormat format,
                                            const TIEOptions& options, bool onlyFiltered)>;

class TfrmExportar : public QDialog {
    Q_OBJECT
public:
    TfrmExportar(QWidget* parent, TIEDialogosApp& dialogs, TIEConsultaOrigen source,
                 TIEExportarTabla exportTable);

    void SetWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString WorkFolder() const { return workFolder_; }

    // Reads the source again: description, title, the "only filtered" box
    // (unchecked) and whether the export button is enabled. Runs on every show.
    void RefreshSource();
    // "Exportar tabla...": the save dialog, then the export.
    void ChooseAndExport();
    // The options of the controls for the given table.
    TIEOptions Options(const std::string& table) const;
    TIEFormat SelectedFormat() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();

    TIEDialogosApp& dialogs_;
    TIEConsultaOrigen source_;
    TIEExportarTabla exportTable_;
    QString workFolder_;
    std::string table_;  // the table of the last refresh
    QLabel* lblTablaActual_ = nullptr;
    QComboBox* cmbFormato_ = nullptr;
    QCheckBox* chkEncabezados_ = nullptr;
    QComboBox* cmbSeparador_ = nullptr;
    QCheckBox* chkCrearTabla_ = nullptr;
    QCheckBox* chkApaisado_ = nullptr;
    QLineEdit* edtTitulo_ = nullptr;
    QCheckBox* chkSoloFiltrado_ = nullptr;
    QPushButton* btnExportar_ = nullptr;
};
