// The window's database file while other programs come and go: every command
// that touches the file keeps the window's lock on it, so that another
// program reading the database leaves the log that holds the window's
// commits; a restore waits for, or refuses, another program that has it open.
#include <QtTest>
#include <filesystem>
#include <fstream>

#include "app_fixture.h"
#include "banco_flujo.h"
#include "formats/uieregistro.h"
#include "otroprograma.h"
#include "store/uiesqlite.h"

namespace fs = std::filesystem;
using testsupport::LocksHeldOn;
using testsupport::OutsideQuery;

namespace {

bool HaveSqliteShell() {
    return testsupport::RunCommand("command -v sqlite3 >/dev/null") == 0;
}

// The window holds its lock and another program's reading leaves the log.
void CheckLockKept(const std::string& db, const std::string& after) {
    const std::string trace = "after " + after;
    QVERIFY2(LocksHeldOn(db) > 0, trace.c_str());
    OutsideQuery(db, "SELECT COUNT(*) FROM sqlite_master");
    QVERIFY2(fs::exists(db + "-wal"), trace.c_str());
}

}  // namespace

class MainBdTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllFormats(); }

    void EveryCommandOnAnEmptyDatabaseKeepsTheWindowsLock() {
        if (!HaveSqliteShell()) QSKIP("sqlite3 no está instalado (scripts/install-deps.sh)");
        TAppFolder app;
        const std::string db = app.paths.DatabaseFile;
        const std::string root = app.dir.path().toStdString();
        auto w = app.Open();
        EjecutorPrueba runner;
        w->SetEjecutor(&runner);

        const std::string csv = root + "/ventas.csv";
        std::ofstream(csv) << "id;nombre\n1;Ana\n2;Luis\n";
        w->ImportarArchivo(csv, ifUnknown, TIEOptions());
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        CheckLockKept(db, "import");

        w->ExportarTabla(root + "/salida.csv", ifCsv, TIEOptions(), false);
        QVERIFY(fs::exists(root + "/salida.csv"));
        CheckLockKept(db, "export");

        app.dialogs.Names = {std::string("UPDATE ventas SET nombre = 'Eva' WHERE id = 1")};
        app.dialogs.Answers = {true};
        w->RunSqlPrompt();
        CheckLockKept(db, "sql");

        app.dialogs.Files = {QString::fromStdString(root + "/respaldo.sqlite")};
        w->Backup();
        QVERIFY(fs::exists(root + "/respaldo.sqlite"));
        CheckLockKept(db, "backup");

        app.dialogs.Answers = {true};
        w->CompactDatabase();
        CheckLockKept(db, "compact");

        // The same file under another name: the new store holds the lock.
        fs::create_symlink(db, root + "/enlace.sqlite");
        w->SwitchDatabase(root + "/enlace.sqlite");
        QCOMPARE(w->DatabasePath(), root + "/enlace.sqlite");
        CheckLockKept(db, "switching");

        QCOMPARE(OutsideQuery(db, "SELECT group_concat(nombre) FROM ventas"),
                 std::string("Eva,Luis\n"));
    }

    void RestoreRefusesWhileAnotherProgramHasTheDatabaseOpen() {
        if (!HaveSqliteShell()) QSKIP("sqlite3 no está instalado (scripts/install-deps.sh)");
        TAppFolder app;
        FillSample(app);
        const std::string db = app.paths.DatabaseFile;
        auto w = app.Open();
        w->OpenTable("ventas");
        const QString backup = app.dir.filePath("respaldo.sqlite");
        app.dialogs.Files = {backup};
        w->Backup();
        const int timeout = DefaultBusyTimeout();
        SetDefaultBusyTimeout(300);
        testsupport::TOtroPrograma other(db);
        QVERIFY(other.Ready());
        app.dialogs.Files = {backup};
        app.dialogs.Answers = {true};
        w->Restore();
        SetDefaultBusyTimeout(timeout);
        QVERIFY(app.dialogs.Asked.back().starts_with(
            "Restaurar|No se puede restaurar la base de datos \"" + db +
            "\" mientras otra conexión la tiene abierta"));
        QVERIFY(w->IsConnected());
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        CheckLockKept(db, "the refused restore");

        // Alone again, the window's own readers closed first: it goes ahead.
        other.Close();
        app.dialogs.Files = {backup};
        app.dialogs.Answers = {true};
        w->Restore();
        QVERIFY(app.dialogs.Asked.back().starts_with("Restaurar|Base de datos restaurada desde:"));
        QCOMPARE(w->RowsShown(), int64_t(4));
    }
};

QTEST_MAIN(MainBdTest)
#include "umainbd_test.moc"
