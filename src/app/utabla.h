// The table dialog "Cambio de datos": which table the grid shows, and the
// commands on the open table ("Consulta SQL...", dropping it, deleting the
// rows whose field equals a value). It keeps no state of its own: it reads
// everything from the main window when shown and after each command.
#pragma once

#include <QDialog>
#include <QString>
#include <cstdint>
#include <string>

#include "app/uanfitrion.h"
#include "core/uietypes.h"

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the dialog reads from the main window and asks it to do.
class TableFormHost : public virtual FormHost {
public:
    virtual int64_t RowsShown() const = 0;
    virtual int FieldsShown() const = 0;
    virtual void GetTableNames(TIEStringArray& list) = 0;
    virtual void CurrentFieldNames(TIEStringArray& list) = 0;
    virtual void OpenTable(const std::string& name) = 0;
    // "Consulta SQL...".
    virtual void RunSqlPrompt() = 0;
    // Asks, drops the open table and opens the first one left.
    virtual void DeleteCurrentTable() = 0;
    // Rows deleted, 0 when none matched, -1 when nothing was done.
    virtual int64_t DeleteRowsByValue(const std::string& field, const std::string& value) = 0;
};

class TfrmTabla : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTabla(TableFormHost& main);

    // The table chosen in cmbTablas, empty when none.
    QString SelectedTable() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildControls();
    void FillLists();
    void FillFields();
    void FillTables();
    void UpdateSummary();
    void btnRefrescarClick();
    void btnSqlClick();
    void btnEliminarTablaClick();
    void btnEliminarFilasClick();

    TableFormHost& main_;
    QComboBox* cmbTablas_ = nullptr;
    QPushButton* btnRefrescar_ = nullptr;
    QLabel* lblResumen_ = nullptr;
    QLabel* lblTablaActual_ = nullptr;
    QPushButton* btnSql_ = nullptr;
    QPushButton* btnEliminarTabla_ = nullptr;
    QGroupBox* gbBorrar_ = nullptr;
    QComboBox* cmbCampos_ = nullptr;
    QLineEdit* edtValor_ = nullptr;
    QPushButton* btnEliminarFilas_ = nullptr;
    QPushButton* btnAceptar_ = nullptr;
};
