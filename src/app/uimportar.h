// The import dialog: the options of the next import and the button that
// picks a file and imports it. It stays open, so several files can be
// imported one after the other; the import itself is the caller's callback.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieformat.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class TIEDialogosApp;

// Runs the import of the chosen files, one after another (the main window
// fills its workflow context and calls ImportarArchivos).
using TIEImportarArchivo = std::function<void(const TIEStringArray& fileNames, TIEFormat format,
                                              const TIEOptions& options)>;

class TfrmImportar : public QDialog {
    Q_OBJECT
public:
    TfrmImportar(QWidget* parent, TIEDialogosApp& dialogs, TIEImportarArchivo importFile);

    // Shows the remembered options; "Acumular" always starts unchecked.
    void SetOptions(const TIEOptions& options);
    // What the controls show, as options of the next import.
    TIEOptions Options() const;

    void SetWorkFolder(const QString& folder) { workFolder_ = folder; }
    QString WorkFolder() const { return workFolder_; }

    // "Importar archivo...": the open dialog, then the import of the chosen files.
    void ChooseAndImport();
    // "Vista previa...": the open dialog, then what the import of the chosen
    // file would store, before anything is written.
    void ChooseAndPreview();
    // "Importar este archivo": the file previewed, with the kinds chosen there.
    void ImportPreviewed();

private:
    void BuildControls();
    // The open dialog in the working folder: the chosen file (empty: none)
    // and the format its filter entry stands for.
    std::string ChooseFile(TIEFormat& format);
    QWidget* BuildPreview();
    // Reads previewFile_ again with the options and kinds chosen, and shows it.
    void RefreshPreview();
    void ShowPreview();
    // The options of the controls with the kinds chosen in the preview.
    TIEOptions PreviewOptions() const;

    TIEDialogosApp& dialogs_;
    TIEImportarArchivo importFile_;
    QString workFolder_;
    QCheckBox* chkEncabezado_ = nullptr;
    QCheckBox* chkInferir_ = nullptr;
    QComboBox* cmbSeparador_ = nullptr;
    QComboBox* cmbCodificacion_ = nullptr;
    QLineEdit* edtHoja_ = nullptr;
    QLineEdit* edtTablaHtml_ = nullptr;
    QLineEdit* edtMaxFilas_ = nullptr;
    QLineEdit* edtPaginas_ = nullptr;
    QLineEdit* edtSaltarFilas_ = nullptr;
    QCheckBox* chkFechas_ = nullptr;
    QCheckBox* chkLogicos_ = nullptr;
    QCheckBox* chkOrigen_ = nullptr;
    QCheckBox* chkAcumular_ = nullptr;
    QLabel* lblVistaPrevia_ = nullptr;
    QTableWidget* tblColumnas_ = nullptr;
    QTableWidget* tblVistaPrevia_ = nullptr;
    QPushButton* btnImportarVista_ = nullptr;
    std::string previewFile_;
    TIEFormat previewFormat_ = ifUnknown;
    // The kinds chosen per column name in the preview ("Automático": none).
    std::vector<std::pair<std::string, TIEFieldKind>> chosenKinds_;
};

// The delimiter of each entry of the import separator list, "Automático"
// (detect, code 0) first; the export list is the same without that entry.
extern const char kImportSeparators[5];
const char* SeparatorCaption(int position);  // the import list's texts
