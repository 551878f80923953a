// korvane-cli's maintenance commands as a process: backup, restore, compact
// and reset, their exit statuses and what they leave on disk.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <thread>

#include "clirun.h"
#include "otroprograma.h"
#include "store/uiestore.h"
#include "testsupport.h"
#include "tmpfs.h"

namespace fs = std::filesystem;
using testsupport::CliOutcome;
using testsupport::LocksHeldOn;
using testsupport::OutsideQuery;
using testsupport::RunCli;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Drives the maintenance commands as separate processes against a small database and judges each
// by its exit status, its printed text and the files it leaves. Before every test SetUp builds
// ventas with two rows and clientes with one, and the expected strings count on those numbers. Run
// launches a command, Tables then opens a database file itself and condenses its contents into one
// string, and Matching finds files whose stamped names cannot be known beforehand. Tests that need
// a confirmation first run the command without --yes and check that nothing changed, then run it
// again with it.
class CliMantto : public ::testing::Test {
protected:
    void SetUp() override {
        // The store is local, so it is gone before a test starts its first command; a test that
        // wants a second connection opens its own.
        TIEStore store(db);
        store.Connect();
        store.ExecSQL(
            "CREATE TABLE ventas (id INTEGER, nombre TEXT);"
            "INSERT INTO ventas VALUES (1, 'Ana'), (2, 'Luis');"
            "CREATE TABLE clientes (c INTEGER); INSERT INTO clientes VALUES (9);");
    }
    CliOutcome Run(const std::string& args) { return RunCli(KORVANE_CLI, db, args, dir); }
    // Gives name=rows; for each table in the order GetTableNames returns them, such as
    // "clientes=1;ventas=2;". A database without tables gives an empty string, which is what the
    // reset test expects.
    std::string Tables(const std::string& file) {
        TIEStore store(file);
        store.Connect();
        TIEStringArray names;
        store.GetTableNames(names);
        std::string out;
        for (const auto& n : names)
            out += n + "=" + std::to_string(store.CountRows(n)) + ";";
        return out;
    }
    // Files of the folder whose name matches pattern.
    std::vector<std::string> Matching(const std::string& folder, const std::string& pattern) {
        // regex_match has to cover the whole name, so the plain stamp pattern leaves out the
        // safety copy of a restore and companions such as -wal. Directory order is unspecified, so
        // callers check the size before they index.
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(folder))
            if (std::regex_match(e.path().filename().string(), std::regex(pattern)))
                out.push_back(e.path().string());
        return out;
    }

    // Must stay declared before db: members are initialised in declaration order, and db takes its
    // path from dir.
    TempDir dir;
    std::string db = dir.File("datos.sqlite");
};

}  // namespace

TEST_F(CliMantto, BackupBesideTheDatabaseIntoAFolderOrToAFile) {
    CliOutcome o = Run("backup");
    ASSERT_EQ(o.status, 0) << o.err;
    const auto stamped = Matching(dir.Path().string(), R"(datos_\d{8}_\d{6}\.sqlite)");
    ASSERT_EQ(stamped.size(), 1u);
    EXPECT_EQ(Tables(stamped[0]), "clientes=1;ventas=2;");
    EXPECT_NE(o.err.find("Respaldo generado: " + stamped[0]), std::string::npos) << o.err;

    // The folder has to exist by now: the same argument means a folder here and a file name in the
    // next step.
    fs::create_directory(dir.File("copias"));
    ASSERT_EQ(Run("backup " + ShellQuote(dir.File("copias"))).status, 0);
    EXPECT_EQ(Matching(dir.File("copias"), R"(datos_\d{8}_\d{6}\.sqlite)").size(), 1u);

    ASSERT_EQ(Run("backup " + ShellQuote(dir.File("uno.sqlite"))).status, 0);
    EXPECT_EQ(Tables(dir.File("uno.sqlite")), "clientes=1;ventas=2;");

    o = Run("backup " + ShellQuote(db));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("El respaldo no puede ser el mismo archivo."), std::string::npos);
}

TEST_F(CliMantto, RestoreNeedsYesAndKeepsASafetyCopy) {
    ASSERT_EQ(Run("backup " + ShellQuote(dir.File("respaldo.sqlite"))).status, 0);
    {
        // Emptying ventas after the backup makes the two states differ, so a restore shows: 2 rows
        // in the backup, 0 in the database.
        TIEStore store(db);
        store.Connect();
        store.ExecSQL("DELETE FROM ventas");
    }
    // Without --yes the command only warns, naming the database it would replace, and ends with 2.
    // The count of 0 rows afterwards shows the backup was not applied.
    CliOutcome o = Run("restore " + ShellQuote(dir.File("respaldo.sqlite")));
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("Se va a sustituir la base de datos\n" + db), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("--yes"), std::string::npos);
    EXPECT_EQ(Tables(db), "clientes=1;ventas=0;");

    o = Run("restore " + ShellQuote(dir.File("respaldo.sqlite")) + " --yes");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Tables(db), "clientes=1;ventas=2;");
    // The safety copy holds the state just before the restore, hence ventas=0 while the database
    // itself is back at 2.
    const auto safety =
        Matching(dir.Path().string(), R"(datos_antes_de_restaurar_\d{8}_\d{6}\.sqlite)");
    ASSERT_EQ(safety.size(), 1u);
    EXPECT_EQ(Tables(safety[0]), "clientes=1;ventas=0;");

    // Even confirmed, a file that is no SQLite database is refused, with status 1 because the
    // command line itself was right.
    WriteAll(dir.File("notas.txt"), "una lista de la compra\n");
    o = Run("restore " + ShellQuote(dir.File("notas.txt")) + " --yes");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no es una base de datos SQLite"), std::string::npos) << o.err;
    EXPECT_EQ(Run("restore").status, 2);  // the backup is missing
}

TEST_F(CliMantto, CompactAndReset) {
    CliOutcome o = Run("compact");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("No había espacio que recuperar."), std::string::npos) << o.out;

    // The totals come from SetUp: two tables, and 2 + 1 = 3 rows.
    o = Run("reset");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("Se van a eliminar 2 tabla(s) con 3 fila(s) en total:"), std::string::npos)
        << o.err;
    EXPECT_EQ(Tables(db), "clientes=1;ventas=2;");

    o = Run("reset --yes");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.out.find("Listo: se eliminaron 2 tabla(s)."), std::string::npos);
    EXPECT_NE(o.err.find("Base de datos reiniciada: 2 tabla(s) eliminada(s)."), std::string::npos);
    EXPECT_EQ(Tables(db), "");

    // Resetting an empty database counts as success, so the command can be repeated.
    o = Run("reset --yes");
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.out.find("La base de datos ya está vacía."), std::string::npos);
}

TEST_F(CliMantto, UsageAndAMissingDatabase) {
    EXPECT_EQ(Run("compact --yes").status, 2);  // nothing to confirm
    EXPECT_EQ(Run("backup a b").status, 2);
    // SQLite creates a missing file when it opens one by default; the last check makes sure
    // compact reports the absence instead of leaving a new empty database.
    fs::remove(db);
    const CliOutcome o = Run("compact");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("No existe la base de datos"), std::string::npos);
    EXPECT_FALSE(fs::exists(db));
}

TEST_F(CliMantto, BackupWhileAnotherConnectionWrites) {
    {
        TIEStore store(db);
        store.Connect();
        // contador keeps the number of rows in ventas: 2 from SetUp plus the 4998 values from 3 to
        // 5000 make 5000. Padding each text to 200 characters brings the table to about 1 MB, so
        // the backup has many pages to copy while the writer runs.
        store.ExecSQL(
            "CREATE TABLE contador (n INTEGER); INSERT INTO contador VALUES (2);"
            "INSERT INTO ventas SELECT value, printf('%200d', value) FROM "
            "(WITH RECURSIVE n(value) AS (SELECT 3 UNION ALL SELECT value + 1 FROM n "
            "WHERE value < 5000) SELECT value FROM n);"
            "UPDATE contador SET n = 5000");
    }
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    std::thread writer([&] {
        sqlite3* w = nullptr;
        sqlite3_open(db.c_str(), &w);
        sqlite3_busy_timeout(w, 5000);
        for (int i = 5001; !stop; ++i) {
            // Row and counter change in one transaction, so every committed state has as many rows
            // as contador says. BEGIN IMMEDIATE takes the write lock at the start, and the busy
            // timeout makes it wait for up to 5 seconds instead of failing at once.
            const std::string sql = "BEGIN IMMEDIATE; INSERT INTO ventas VALUES (" +
                                    std::to_string(i) +
                                    ", 'x'); UPDATE contador SET n = n + 1; COMMIT;";
            if (sqlite3_exec(w, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK) ++commits;
        }
        sqlite3_close(w);
    });
    // Ten commits prove the writer is at work before the backup starts.
    while (commits < 10)
        std::this_thread::yield();
    const CliOutcome o = Run("backup " + ShellQuote(dir.File("enmarcha.sqlite")));
    // Stop and join come before the first ASSERT, which returns from the test on failure:
    // destroying a thread that is still joinable ends the whole process.
    stop = true;
    writer.join();
    ASSERT_EQ(o.status, 0) << o.err;
    sqlite3* copy = nullptr;
    ASSERT_EQ(
        sqlite3_open_v2(dir.File("enmarcha.sqlite").c_str(), &copy, SQLITE_OPEN_READONLY, nullptr),
        SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(copy,
                                 "SELECT (SELECT COUNT(*) FROM ventas), (SELECT n FROM contador), "
                                 "(SELECT quick_check FROM pragma_quick_check)",
                                 -1, &st, nullptr),
              SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    // Equal numbers mean the copy shows a single moment of the database; pages mixed from before
    // and after a commit could break this or the quick_check.
    EXPECT_EQ(sqlite3_column_int64(st, 0), sqlite3_column_int64(st, 1));
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 2)), "ok");
    sqlite3_finalize(st);
    sqlite3_close(copy);
}

TEST_F(CliMantto, BackupsWithoutATargetNeverShareAName) {
    // Three within a second or two: at least two share their time stamp.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(Run("backup").status, 0);
    // The optional number after the time stamp is what keeps copies of the same second apart. Had
    // one overwritten another, fewer than three files would be found.
    const auto copies = Matching(dir.Path().string(), R"(datos_\d{8}_\d{6}(_\d+)?\.sqlite)");
    ASSERT_EQ(copies.size(), 3u);
    for (const std::string& copy : copies)
        EXPECT_EQ(Tables(copy), "clientes=1;ventas=2;") << copy;
}

TEST_F(CliMantto, ResetOnAReadOnlyMediumFailsAndDropsNothing) {
    TMontajeTmpfs disk("1m");
    SKIP_WITHOUT_TMPFS(disk);
    const std::string file = disk.File("datos.sqlite");
    // The copy has to be made while the disk can still be written.
    fs::copy_file(db, file);
    ASSERT_TRUE(disk.SetReadOnly(true));
    const CliOutcome o = RunCli(KORVANE_CLI, file, "reset --yes", dir);
    EXPECT_EQ(Tables(file), "clientes=1;ventas=2;");
    disk.SetReadOnly(false);
    EXPECT_EQ(o.status, 1) << o.out << o.err;
    EXPECT_EQ(o.out.find("Listo"), std::string::npos) << o.out;
    EXPECT_NE(
        o.err.find("No se puede reiniciar la base de datos \"" + file + "\": es de solo lectura"),
        std::string::npos)
        << o.err;
}

TEST_F(CliMantto, AConnectionHeldOpenKeepsItsLockAndLogThroughEveryCommand) {
    REQUIRE_TOOL("sqlite3");
    TIEStore held(db);
    held.Connect();
    // SQLite opens the file lazily, so this read is what makes the held connection take its locks;
    // without it there might be nothing to compare with.
    ASSERT_EQ(held.CountRows("ventas"), 2);
    const int locks = LocksHeldOn(db);
    ASSERT_GT(locks, 0);
    const std::string csv = dir.Write("nuevos.csv", "a;b\n1;x\n2;y\n");
    // Order matters: the import comes before the backup, so the copy checked at the end also holds
    // nuevos, and the UPDATE turns Ana into Eva for the later query.
    for (const std::string& command :
         {"import " + ShellQuote(csv), std::string("tables"),
          std::string("sql \"SELECT COUNT(*) FROM ventas\""),
          std::string("sql --yes \"UPDATE ventas SET nombre = 'Eva' WHERE id = 1\""),
          "export ventas " + ShellQuote(dir.File("ventas.csv")),
          "backup " + ShellQuote(dir.File("copia.sqlite")), std::string("compact")}) {
        SCOPED_TRACE(command);
        const CliOutcome o = Run(command);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(LocksHeldOn(db), locks);
        EXPECT_TRUE(fs::exists(db + "-wal"));
    }
    // The held connection must see what the other processes wrote and still be able to write
    // itself; the outside query then finds both changes, Eva and Iris.
    EXPECT_EQ(held.CountRows("nuevos"), 2);
    held.ExecSQL("UPDATE ventas SET nombre = 'Iris' WHERE id = 2");
    EXPECT_EQ(OutsideQuery(db, "SELECT group_concat(nombre) FROM ventas"), "Eva,Iris\n");
    EXPECT_EQ(Tables(dir.File("copia.sqlite")), "clientes=1;nuevos=2;ventas=2;");
}

TEST_F(CliMantto, TheDatabaseInUseIsNotImportedAsAFile) {
    // The tool's own connection makes the log beside the database.
    for (const std::string& file : {db, db + "-wal"}) {
        // Had either file been taken for data, a table x would appear in the listing after the
        // loop.
        const CliOutcome o = Run("import " + ShellQuote(file) + " --table x");
        EXPECT_EQ(o.status, 1) << file;
        EXPECT_NE(o.err.find("No se importa \"" + file +
                             "\": es la base de datos abierta o uno de sus archivos."),
                  std::string::npos)
            << o.err;
    }
    EXPECT_EQ(Tables(db), "clientes=1;ventas=2;");
}
