// The configuration dialog: the database file and the working folder, and
// the four maintenance actions that act at once on the database in use. The
// dialog only collects paths and calls the main window's commands.
#pragma once

#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class TIEDialogosApp;

// What the maintenance buttons run, and the path of the database in use
// (shown after a reset). Each may be empty.
struct TIEAccionesConfig {
    std::function<void()> Respaldo, Restaurar, Compactar, Reiniciar;
    std::function<QString()> BaseDatos;
};

class TfrmConfig : public QDialog {
    Q_OBJECT
public:
    TfrmConfig(QWidget* parent, TIEDialogosApp& dialogs, TIEAccionesConfig acciones);

    void SetDatabase(const QString& path);
    QString Database() const;
    void SetWorkFolder(const QString& folder);
    QString WorkFolder() const;
    // lblVersion: "SQLite " and the engine's version.
    void SetVersion(const QString& version);

    void ExaminarBd();
    void ExaminarCarpeta();

private:
    QWidget* BuildDatabaseBox();
    QWidget* BuildFolderBox();
    QWidget* BuildMaintenanceBox();

    TIEDialogosApp& dialogs_;
    TIEAccionesConfig acciones_;
    QLineEdit* edtBd_ = nullptr;
    QLineEdit* edtCarpeta_ = nullptr;
    QLabel* lblInfoReinicio_ = nullptr;
    QLabel* lblVersion_ = nullptr;
};
