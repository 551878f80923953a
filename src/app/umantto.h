// The SQL console "Mantenimiento de la base de datos": a multi-line editor,
// a table and field picker that writes quoted names into the statement, a
// result grid over a query of the console's own, and the download of a
// table's structure script. A statement that is not a query runs only after
// the user agreed; a long one can be stopped with "Cancelar".
#pragma once

#include <QDialog>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/uanfitrion.h"
#include "core/uietypes.h"
#include "engine/uiedataset.h"

class QComboBox;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QPushButton;
class QTableView;
class TIEModeloRejilla;

// What the console uses of the main window: its store's statements run
// under the window's progress window and are logged in its log.
class MaintenanceFormHost : public virtual FormHost {
public:
    virtual const std::string& WorkFolder() const = 0;
    virtual void GetTableNames(TIEStringArray& list) = 0;
    // A query of the console's own; null without a connection.
    virtual std::unique_ptr<TIEDataset> OpenUserQuery(const std::string& sql) = 0;
    virtual int64_t ExecLogged(const std::string& sql) = 0;
    // "Esta sentencia no es una consulta..." with the statement; true for "Sí".
    virtual bool ConfirmStatement(const std::string& caption, const std::string& sql) = 0;
    // Work, one statement of the store, under the progress window with
    // "Cancelar": false when the user stopped it.
    virtual bool RunStatement(const std::string& caption, const std::string& sql,
                              const std::function<void()>& work) = 0;
    // Reopens the open table (or the first one) after a statement changed data.
    virtual void RefreshAfterSQL() = 0;
    virtual void SaveStructureFile(const std::string& table, const std::string& fileName) = 0;
};

class TfrmMantto : public QDialog {
    Q_OBJECT
public:
    explicit TfrmMantto(MaintenanceFormHost& main);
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

    MaintenanceFormHost& main_;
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
