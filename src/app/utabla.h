// The table dialog "Cambio de datos": which table the grid shows, and the
// commands on the open table ("Consulta SQL...", dropping it, deleting the
// rows whose field equals a value). It keeps no state of its own: it reads
// everything from the main window when shown and after each command.
#pragma once

#include <QDialog>
#include <QString>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TfrmMain;

class TfrmTabla : public QDialog {
    Q_OBJECT
public:
    explicit TfrmTabla(TfrmMain& main);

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

    TfrmMain& main_;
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
