// The import dialog: the options of the next import and the button that
// picks a file and imports it. It stays open, so several files can be
// imported one after the other; the import itself is the caller's callback.
#pragma once

#include <QDialog>
#include <QString>
#include <functional>
#include <string>

#include "core/uietypes.h"
#include "engine/uieformat.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class TIEDialogosApp;

// Runs one import (the main window fills its workflow context and calls
// ImportarArchivo).
using TIEImportarArchivo =
    std::function<void(const std::string& fileName, TIEFormat format, const TIEOptions& options)>;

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

    // "Importar archivo...": the open dialog, then the import of the chosen file.
    void ChooseAndImport();

private:
    void BuildControls();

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
    QLineEdit* edtSaltarFilas_ = nullptr;
    QCheckBox* chkFechas_ = nullptr;
    QCheckBox* chkLogicos_ = nullptr;
    QCheckBox* chkOrigen_ = nullptr;
    QCheckBox* chkAcumular_ = nullptr;
};

// The delimiter of each entry of the import separator list, "Automático"
// (detect, code 0) first; the export list is the same without that entry.
extern const char kImportSeparators[5];
const char* SeparatorCaption(int position);  // the import list's texts
