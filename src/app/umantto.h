// The SQL console "Mantenimiento de la base de datos": a multi-line editor,
// a table and field picker that writes quoted names into the statement, a
// result grid over a query of the console's own, and the download of a
// table's structure script. A statement that is not a query runs only after
// the user agreed; a long one can be stopped with "Cancelar".
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "engine/uiedataset.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TfrmMain;
class TIEModeloRejilla;

class TfrmMantto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMantto(TfrmMain& main);
    ~TfrmMantto() override;

    // The result shown in gridRes, null when there is none.
    const TIEDataset* Result() const { return result_.get(); }

    void btnEjecutarClick();
    void btnLimpiarClick();
    void btnEstructuraClick();

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BuildControls();
    void FillTables();
    void FillFields();
    void cmbTablasChange();
    void lstCamposClick(QListWidgetItem* item);
    void InsertAtCaret(const QString& text);
    void SetAutomaticText(const QString& text);
    // The result query goes before anything else runs on the connection.
    void ReleaseResult();
    void RunQuery(const std::string& sql);
    void RunChange(const std::string& sql);
    bool IsRunKey(const QKeyEvent* event) const;

    TfrmMain& main_;
    QPlainTextEdit* memSql_ = nullptr;
    QComboBox* cmbTablas_ = nullptr;
    QLabel* lblCampos_ = nullptr;
    QListWidget* lstCampos_ = nullptr;
    QPushButton* btnEstructura_ = nullptr;
    QLabel* lblResultado_ = nullptr;
    QTableView* gridRes_ = nullptr;
    TIEModeloRejilla* dsRes_ = nullptr;
    std::unique_ptr<TIEDataset> result_;
    QString automaticText_;  // what the console last wrote into the editor itself
    QString chosenTable_;
};
