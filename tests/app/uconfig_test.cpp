// The configuration dialog and the main window's maintenance commands,
// offscreen, driven by control names; the questions and file choices come
// from the scripted dialogs.
#include "app/uconfig.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <filesystem>
#include <functional>

#include "app/ucontroladorgrafica.h"
#include "app/umain.h"
#include "app_fixture.h"
#include "core/uieini.h"
#include "store/uiestore.h"

namespace fs = std::filesystem;

namespace {

// Drives the configuration dialog and the maintenance commands of a real main window, then checks
// the outcome in the window, the settings file and the database file. Dialog steps go through
// DriveConfig, which schedules the test's actions before opening the modal dialog and closes it
// with the chosen button; other tests call the window's commands directly. Replies to questions
// and file choosers have to be queued in app.dialogs before the command that asks for them.
// Database contents are read through a separate store, so they do not rest on what the window
// shows.
QString Panel(TfrmMain& w, int i) {
    return w.findChild<QLabel*>(QString("sbPanel%1").arg(i))->text();
}

// Opens the configuration from its menu item, runs drive on the dialog and
// closes it with the button named close.
bool DriveConfig(TfrmMain& w, const std::function<void(TfrmConfig&)>& drive,
                 const char* close = "btnAceptar") {
    // Stays false when the menu item brings up no configuration dialog, so callers must check the
    // result; otherwise the checks inside drive would be skipped unnoticed.
    bool reached = false;
    // Scheduled before the trigger because the modal dialog blocks there; the timer fires inside
    // the dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TfrmConfig*>(QApplication::activeModalWidget());
        if (!dialog) return;
        reached = true;
        drive(*dialog);
        // Pressed after drive has returned, since the button ends the dialog and its fields could
        // no longer be worked.
        QTest::mouseClick(dialog->findChild<QPushButton*>(close), Qt::LeftButton);
    });
    w.findChild<QAction*>("mnuConfiguracion")->trigger();
    return reached;
}

// Types the path and accepts, as a user would. The QVERIFY ends only this helper when it fails, so
// the caller continues with the database unchanged.
void SetDatabase(TfrmMain& w, const std::string& path) {
    QVERIFY(DriveConfig(w, [&](TfrmConfig& d) {
        d.findChild<QLineEdit*>("edtBd")->setText(QString::fromStdString(path));
    }));
}

void Click(TfrmConfig& d, const char* name) {
    QTest::mouseClick(d.findChild<QPushButton*>(name), Qt::LeftButton);
}

// Returns -1 for a missing table, which keeps it apart from an empty one with 0 rows.
int64_t Rows(const std::string& db, const std::string& table) {
    TIEStore store(db);
    store.Connect();
    return store.TableExists(table) ? store.CountRows(table) : -1;
}

}  // namespace

class ConfigTest : public QObject {
    Q_OBJECT
private slots:
    void TheDialogShowsAndKeepsThePathsAndTheFolder() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        QTemporaryDir other;
        const QString folder = other.path();
        // The reply for the folder chooser opened further down by "btnExaminarCarpeta".
        app.dialogs.Files = {folder};
        QVERIFY(DriveConfig(*w, [&](TfrmConfig& d) {
            QCOMPARE(d.windowTitle(), QString("Configuración"));
            QCOMPARE(d.findChild<QLineEdit*>("edtBd")->text(),
                     QString::fromStdString(app.paths.DatabaseFile));
            QCOMPARE(d.findChild<QLineEdit*>("edtCarpeta")->text(),
                     QString::fromStdString(app.paths.ProgramFolder));
            QVERIFY(d.findChild<QLabel*>("lblVersion")->text().startsWith("SQLite 3."));
            // The control's name doubles as the failure message, so a missing one is identified.
            for (const char* name :
                 {"gbBd", "gbCarpeta", "gbMantenimiento", "lblInfoBd", "lblInfoCarpeta",
                  "lblInfoRespaldo", "lblInfoRestaurar", "lblInfoCompactar", "lblInfoReinicio"})
                QVERIFY2(d.findChild<QWidget*>(name), name);
            Click(d, "btnExaminarCarpeta");
            // The chosen path comes without a final slash and the dialog adds it, so the work
            // folder can have file names appended directly.
            QCOMPARE(d.findChild<QLineEdit*>("edtCarpeta")->text(), folder + "/");
        }));
        QCOMPARE(w->WorkFolder(), (folder + "/").toStdString());
        // Looks through each box shown so far, to catch a command that answers with the "not
        // available" text.
        for (const auto& box : app.dialogs.Asked)
            QVERIFY2(box.find(kNotAvailable) == std::string::npos, box.c_str());

        // Cancelled: nothing taken.
        QVERIFY(DriveConfig(
            *w, [](TfrmConfig& d) { d.findChild<QLineEdit*>("edtCarpeta")->setText("/otra/"); },
            "btnCancelar"));
        // "/otra/" was typed but "btnCancelar" closed the dialog, so the folder accepted the first
        // time must still hold.
        QCOMPARE(w->WorkFolder(), (folder + "/").toStdString());
    }

    void SwitchingToAnotherFileAndBack() {
        TAppFolder app;
        FillSample(app);
        const std::string second = app.dir.filePath("segunda.sqlite").toStdString();
        {
            // This store lives in its own block, so it is gone before the window opens the file.
            TIEStore s(second);
            s.Connect();
            s.ExecSQL("CREATE TABLE otra (x INTEGER); INSERT INTO otra VALUES (1), (2), (3)");
        }
        auto w = app.Open();
        w->OpenTable("ventas");
        SetDatabase(*w, second);
        QCOMPARE(w->DatabasePath(), second);
        // "ventas" does not exist in the second file, so its only table is opened instead.
        QCOMPARE(w->OpenTableName(), std::string("otra"));
        QCOMPARE(Panel(*w, 0), QString::fromStdString("BD: " + second));
        QCOMPARE(Panel(*w, 1), QString("otra: 3 fila(s), 1 campo(s)"));
        QVERIFY(Logged(*w, "Cambiando de base de datos a \"" + second + "\"..."));
        // The path is looked for in the settings only after an explicit save.
        w->SaveSettings();
        QVERIFY(app.ReadSettings().find("BaseDatos=" + second) != std::string::npos);

        SetDatabase(*w, app.paths.DatabaseFile);
        QCOMPARE(w->DatabasePath(), app.paths.DatabaseFile);
        QCOMPARE(w->OpenTableName(), std::string("clientes"));  // the first by name

        // The same path in other letter case is no switch.
        std::string upper = app.paths.DatabaseFile;
        // Replaces the last six characters, turning "korvane.sqlite" into "korvane.SQLITE" with
        // the folder part untouched.
        upper.replace(upper.size() - 6, 6, "SQLITE");
        // The earlier switches left the same message in the log; without clearing it the last
        // check would fail on old lines.
        w->Bitacora().Clear();
        SetDatabase(*w, upper);
        QCOMPARE(w->DatabasePath(), app.paths.DatabaseFile);
        QVERIFY(!Logged(*w, "Cambiando de base de datos"));
    }

    void SwitchRefusesWhatIsNotADatabaseAndAsksBeforeCreating() {
        TAppFolder app;
        FillSample(app);
        const std::string text = app.dir.filePath("notas.sqlite").toStdString();
        // The name ends in .sqlite but the content is plain text, so the refusal has to come from
        // the content and not from the extension.
        std::ofstream(text) << "no es una base de datos";
        const std::string missing = app.dir.filePath("nueva.sqlite").toStdString();
        auto w = app.Open();
        w->SwitchDatabase(text);
        QCOMPARE(w->DatabasePath(), app.paths.DatabaseFile);
        // A refused switch must leave the window connected to the database it had.
        QVERIFY(w->IsConnected());
        QCOMPARE(app.dialogs.Asked.back(),
                 "Base de datos|El archivo elegido no es una base de datos SQLite:\r\n" + text);

        // The "No" must leave no trace: the file is not created and the path stays. The same call
        // with "Yes" then creates an empty database, where no table can be opened.
        app.dialogs.Answers = {false};
        w->SwitchDatabase(missing);
        QVERIFY(!fs::exists(missing));
        QCOMPARE(w->DatabasePath(), app.paths.DatabaseFile);

        app.dialogs.Answers = {true};
        w->SwitchDatabase(missing);
        QVERIFY(fs::exists(missing));
        QCOMPARE(w->DatabasePath(), missing);
        QCOMPARE(Panel(*w, 1), QString("Ninguna tabla abierta"));
    }

    void BackupFromTheDialogCopiesTheDatabaseAndTheSettings() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        // Writes the settings file first, so there is one for the backup to copy along with the
        // database.
        w->SaveSettings();
        const QString target = app.dir.filePath("copia.sqlite");
        app.dialogs.Files = {target};
        QVERIFY(DriveConfig(*w, [](TfrmConfig& d) { Click(d, "btnRespaldo"); }));
        QCOMPARE(Rows(target.toStdString(), "ventas"), int64_t(4));
        // The first box is the destination chooser, and its proposed name must start with
        // "korvane_".
        QVERIFY(
            app.dialogs.Asked[0].starts_with("destino|Guardar una copia de la base de datos|"
                                             "korvane_"));
        QVERIFY(app.dialogs.Asked.back().starts_with("Respaldo|Copias generadas:"));
        QVERIFY(app.dialogs.Warned.empty());
        QVERIFY(w->IsConnected());
        // The backup leaves the open table as it was: "clientes", the first by name, since none
        // was chosen.
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
    }

    void RestoreBringsTheBackupBackAndReopensTheTable() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        w->OpenTable("ventas");
        const QString backup = app.dir.filePath("respaldo.sqlite");
        app.dialogs.Files = {backup};
        w->Backup();
        // Removes ids 2, 3 and 4, leaving one row, so the four rows seen later can only come from
        // the backup.
        w->ExecLogged("DELETE FROM ventas WHERE id > 1");
        // The deletion goes straight to the database; the table is opened again so that RowsShown
        // counts the new state.
        w->RefreshAndOpen("ventas");
        QCOMPARE(w->RowsShown(), int64_t(1));

        // Backup used up the first entry, so the same path is queued again for the restore, with a
        // "Yes" for its question.
        app.dialogs.Files = {backup};
        app.dialogs.Answers = {true};
        w->Restore();
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        QCOMPARE(w->RowsShown(), int64_t(4));
        QCOMPARE(Panel(*w, 1), QString("ventas: 4 fila(s), 4 campo(s)"));
        QVERIFY(app.dialogs.Asked.back().starts_with("Restaurar|Base de datos restaurada desde:"));
        QVERIFY(Logged(*w, "=== Restauración de la base de datos: "));

        // The database itself is refused before anything happens.
        app.dialogs.Files = {QString::fromStdString(app.paths.DatabaseFile)};
        // Answers is empty by now, so the refusal must come without relying on a confirmation. The
        // four rows show that nothing was replaced.
        w->Restore();
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Restaurar|Ese archivo es la base de datos en uso."));
        QCOMPARE(w->RowsShown(), int64_t(4));
    }

    void ResetEmptiesTheWindowAndForgetsTheFilterState() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        w->OpenTable("ventas");
        w->SaveSettings();
        {
            // Written after SaveSettings, so the section is in the file when the reset starts and
            // its absence afterwards means the reset removed it.
            TIEIniFile ini(app.paths.SettingsFile);
            ini.WriteString("Filtros.ventas", "Buscar", "Ana");
            ini.UpdateFile();
        }
        // Filled by hand so that the later checks for empty fields prove the reset cleared the
        // definition.
        w->Grafica()->Definition().CampoX = "nombre";
        w->Grafica()->Definition().CamposY = {"importe"};
        // Both entries are for the reset; a further question would get "No".
        app.dialogs.Answers = {true, true};
        QVERIFY(DriveConfig(*w, [&](TfrmConfig& d) {
            Click(d, "btnReiniciarBd");
            // Checked while the dialog is still open: its label must be up to date right after the
            // reset, without reopening it.
            QCOMPARE(d.findChild<QLabel*>("lblInfoReinicio")->text(),
                     QString::fromStdString("Base de datos: " + app.paths.DatabaseFile));
        }));
        // The -1 means the table itself is gone, not just its rows.
        QCOMPARE(Rows(app.paths.DatabaseFile, "ventas"), int64_t(-1));
        QCOMPARE(w->OpenTableName(), std::string());
        QCOMPARE(w->windowTitle(), QString("Korvane"));
        QVERIFY(w->Grafica()->Definition().CampoX.empty());
        QVERIFY(w->Grafica()->Definition().CamposY.empty());
        QCOMPARE(Panel(*w, 1), QString("Ninguna tabla abierta"));
        QVERIFY(app.ReadSettings().find("[Filtros.ventas]") == std::string::npos);
        // The two tables counted are "ventas" and "clientes".
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Reiniciar la base de datos|Listo: se eliminaron 2 tabla(s)."));

        // Now empty: nothing is asked.
        app.dialogs.Asked.clear();
        w->ResetDatabase();
        // Compares the whole list, so an extra question before or after the notice would also
        // fail.
        QCOMPARE(app.dialogs.Asked,
                 std::vector<std::string>{"Reiniciar|La base de datos ya está vacía."});
    }

    void CompactionWithNothingToRecover() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        w->OpenTable("ventas");
        app.dialogs.Answers = {true};
        w->CompactDatabase();
        // The tables were only just filled and nothing was deleted, so there are no free pages to
        // give back. The open table and its four rows must still be there afterwards.
        QVERIFY(app.dialogs.Asked.back().ends_with("No había espacio que recuperar."));
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        QCOMPARE(w->RowsShown(), int64_t(4));
    }
};

// Supplies main with the QApplication the windows and their modal loops run on.
QTEST_MAIN(ConfigTest)
#include "uconfig_test.moc"
