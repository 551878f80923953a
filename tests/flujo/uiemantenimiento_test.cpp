/*
 * Drives the maintenance flows (backup, restore, compaction, reset and the check before switching
 * databases) against real SQLite files. The fixture fills a TIEContextoMantto with lambdas in
 * place of the dialogs, file pickers and clock. A test queues its replies in answers and files,
 * runs one flow, and then compares the returned result with the recorded boxes, the log and the
 * tables in the store. Replies must be queued before the flow is called, because the lambdas
 * consume them while it runs. Failure cases use small tmpfs mounts, an immutable file or a second
 * connection, and check that the database in use keeps its contents.
 */
#include "flujo/uiemantenimiento.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>

#include <sys/stat.h>

#include "core/uiecopia.h"
#include "otroprograma.h"
#include "store/uiesqlite.h"
#include "testsupport.h"
#include "tmpfs.h"

namespace fs = std::filesystem;
using testsupport::OutsideQuery;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::TOtroPrograma;
using testsupport::WriteAll;

namespace {

// One box the flow put on screen. Pregunta is true when it came through Confirmar and false when
// it came through Mostrar, so a test can tell questions from notices.
struct TCaja {
    std::string Caption, Text;
    TIETipoAviso Kind;
    bool Pregunta;
};

// 14:25:30 on 31 January 2024, local time.
std::time_t Moment() {
    std::tm t{};
    // tm_year counts from 1900, so 124 is 2024, and tm_mon counts from 0, so 0 is January.
    t.tm_year = 124;
    t.tm_mon = 0;
    t.tm_mday = 31;
    t.tm_hour = 14;
    t.tm_min = 25;
    t.tm_sec = 30;
    // A negative value lets mktime work out whether daylight saving applies, which keeps the hour
    // at 14 in whatever time zone the test runs.
    t.tm_isdst = -1;
    return std::mktime(&t);
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The database, its settings file and the window around them, scripted.
class Mantto : public ::testing::Test {
protected:
    void SetUp() override { Open(dir.File("datos.sqlite")); }

    // Points the whole fixture at a database. SetUp calls it with a file in dir, and the tests
    // that need a special disk call it again with a path on their mount, which replaces the store
    // and every callback.
    void Open(const std::string& database) {
        db = database;
        store = std::make_unique<TIEStore>(db);
        // Messages of the store go to the same log as those of the flows, so Logged searches both.
        store->OnLog = [this](const std::string& s) { log.Log(s); };
        store->Connect();
        ctx.Store = store.get();
        ctx.Bitacora = &log;
        // This is only a path: the settings file exists when a test writes it, and the backup
        // tests cover both situations.
        ctx.SettingsFile = ini;
        // The name that RefreshAndOpen is expected to receive after a restore or a compaction.
        ctx.TablaAbierta = "ventas";
        // A fixed clock makes the stamped file names predictable. It also gives two operations in
        // one test the same stamp unless the test replaces this lambda.
        ctx.Now = [] { return Moment(); };
        ctx.Ui.Confirmar = [this](const std::string& c, const std::string& t, TIETipoAviso k) {
            boxes.push_back({c, t, k, true});
            // An unplanned question gets "No", so the flow gives up rather than going on; calling
            // front() on an empty deque would be undefined behaviour.
            if (answers.empty()) return false;
            const bool a = answers.front();
            answers.pop_front();
            return a;
        };
        ctx.Ui.Mostrar = [this](const std::string& c, const std::string& t, TIETipoAviso k) {
            boxes.push_back({c, t, k, false});
        };
        ctx.ElegirRespaldo = [this](const std::string& folder, const std::string& name) {
            // Folder and name are joined with a bar so that one comparison checks both proposals;
            // the restore picker below proposes a folder alone.
            proposed = folder + "|" + name;
            return Next();
        };
        ctx.ElegirRestaurar = [this](const std::string& folder) {
            proposed = folder;
            return Next();
        };
        ctx.RefreshAndOpen = [this](const std::string& t) { refreshed.push_back(t); };
        ctx.BorrarEstadoFiltro = [this](const std::string& t) { erased.push_back(t); };
        ctx.OlvidarTabla = [this] { ++forgotten; };
    }
    std::string Next() {
        // Once the queue is used up the picker behaves as if the user had cancelled it.
        if (files.empty()) return "";
        std::string f = files.front();
        files.pop_front();
        return f;
    }
    // Two tables with 3 + 1 rows. The name with a space makes the flows quote it wherever they put
    // it into SQL.
    void Sample() {
        store->ExecSQL(
            "CREATE TABLE ventas (id INTEGER, nombre TEXT);"
            "INSERT INTO ventas VALUES (1, 'Ana'), (2, 'Luis'), (3, 'Marta');"
            "CREATE TABLE \"mis datos\" (x INTEGER);"
            "INSERT INTO \"mis datos\" VALUES (7);");
    }
    // Reduces the database to one comparable string of names and row counts; after Sample it is
    // "mis datos=1;ventas=3;". A change inside a row that keeps the count does not show here.
    std::string Tables() {
        TIEStringArray names;
        store->GetTableNames(names);
        std::string out;
        for (const auto& n : names)
            out += n + "=" + std::to_string(store->CountRows(n)) + ";";
        return out;
    }
    // Matches a part of a line, so callers can leave out whatever the log writes around the
    // message.
    bool Logged(const std::string& text) const {
        for (const auto& line : log.Lines())
            if (Contains(line, text)) return true;
        return false;
    }
    size_t Questions() const {
        size_t n = 0;
        for (const auto& b : boxes)
            n += b.Pregunta;
        return n;
    }

    // Declaration order matters: ini and log are built from dir, so dir comes first. Members are
    // destroyed in reverse, so the store goes before the log its callback writes to and before the
    // folder that holds its file.
    TempDir dir;
    std::string db;
    std::string ini = dir.File("korvane.ini");
    TIEBitacora log{dir.File("logs")};
    std::unique_ptr<TIEStore> store;
    TIEContextoMantto ctx;
    std::vector<TCaja> boxes;
    std::deque<bool> answers;
    std::deque<std::string> files;
    std::string proposed;
    std::vector<std::string> refreshed, erased;
    int forgotten = 0;
};

}  // namespace

// The unit is picked before rounding: 1048575 is still under 1 MB, so it is divided by 1024 and
// 1023.999 rounds up to "1.024,0 KB". MB is the largest unit, hence 3 << 40 bytes read as 3 *
// 1048576 = 3.145.728 MB. A negative size gives "?".
TEST(MaintenanceTexts, HumanSizesAndSafetyCopyName) {
    const struct {
        int64_t size;
        const char* text;
    } cases[] = {{-1, "?"},
                 {0, "0 bytes"},
                 {1023, "1023 bytes"},
                 {1024, "1,0 KB"},
                 {1536, "1,5 KB"},
                 {1048575, "1.024,0 KB"},
                 {1048576, "1,0 MB"},
                 {int64_t(3) << 40, "3.145.728,0 MB"}};
    for (const auto& c : cases)
        EXPECT_EQ(HumanSize(c.size), c.text) << c.size;
    EXPECT_EQ(SafetyCopyName("/d/datos.sqlite", Moment()),
              "/d/datos_antes_de_restaurar_20240131_142530.sqlite");
}

// ---- Backup ----

TEST_F(Mantto, BackupProposesTheStampedNameAndRefusesTheDatabaseItself) {
    Sample();
    // The first choice differs from the open database in letter case alone and must be refused,
    // even where the file system would treat it as another file. The second choice is the
    // cancelled dialog.
    files = {dir.File("DATOS.sqlite"), ""};
    EXPECT_EQ(Respaldar(ctx).Fin, ffError);
    EXPECT_EQ(proposed, dir.Path().string() + "|datos_20240131_142530.sqlite");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Respaldo");
    EXPECT_EQ(boxes[0].Text, "El respaldo no puede ser el mismo archivo.");
    EXPECT_EQ(boxes[0].Kind, taError);
    EXPECT_EQ(Respaldar(ctx).Fin, ffDesistido);  // cancelled
    EXPECT_EQ(boxes.size(), 1u);
    // Neither a refusal nor a cancelled dialog leaves a trace: the log folder has not even been
    // created.
    EXPECT_FALSE(fs::exists(dir.File("logs")));
}

TEST_F(Mantto, BackupCopiesTheDatabaseAndTheSettingsUnderOneStamp) {
    Sample();
    // The text is 10 + 13 = 23 bytes, the size that the log and the final box must report.
    WriteAll(ini, "[General]\nTabla=ventas\n");
    fs::create_directory(dir.File("copias"));
    const std::string target = dir.File("copias/respaldo.sqlite");
    // The settings copy goes beside the chosen target but takes its name from the .ini plus the
    // stamp, not from "respaldo".
    const std::string iniCopy = dir.File("copias/korvane_20240131_142530.ini");
    files = {target};
    int saved = 0;
    ctx.GuardarEstado = [&saved] { ++saved; };
    const TIEResultadoMantto r = Respaldar(ctx);
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    EXPECT_EQ(saved, 1);
    EXPECT_EQ(ReadAll(iniCopy), "[General]\nTabla=ventas\n");
    {
        // Opening the copy as a database shows that it is usable, not merely present. The block
        // closes this connection before the size is measured.
        TIEStore copy(target);
        copy.Connect();
        EXPECT_EQ(copy.CountRows("ventas"), 3);
    }
    const std::string size = GroupThousands(FileSizeOf(target));
    EXPECT_TRUE(Logged("=== Respaldo de la base de datos: datos.sqlite -> " + target + " ==="));
    EXPECT_TRUE(Logged("Respaldo generado: " + target + " (" + size + " bytes)."));
    EXPECT_TRUE(Logged("Respaldo del .ini: " + iniCopy + " (23 bytes)."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, taInformacion);
    EXPECT_EQ(boxes[0].Text, "Copias generadas:\r\n\r\n" + target + "\r\n   " + size +
                                 " bytes\r\n\r\n" + iniCopy + "\r\n   23 bytes");
    EXPECT_TRUE(store->Connected());
    EXPECT_EQ(fs::directory_iterator(dir.File("logs"))->path().extension(), ".log");
}

TEST_F(Mantto, BackupWithoutSettingsFileWarns) {
    Sample();
    files = {dir.File("respaldo.sqlite")};
    // A missing settings file does not make the backup fail: it completes, and the box turns from
    // information into a warning.
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    EXPECT_TRUE(fs::exists(dir.File("respaldo.sqlite")));
    EXPECT_TRUE(Logged("AVISO: No había .ini que respaldar."));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Kind, taAdvertencia);
    EXPECT_TRUE(Contains(
        boxes[0].Text, "Copia de la base generada:\r\n" + dir.File("respaldo.sqlite") + "\r\n   "));
    EXPECT_TRUE(boxes[0].Text.ends_with(" bytes\r\n\r\nNo había .ini que respaldar."));
}

TEST_F(Mantto, BackupToAFullDiskLeavesNoPartialFile) {
    TMontajeTmpfs disk("32k");
    SKIP_WITHOUT_TMPFS(disk);
    Sample();
    // 2000 rows of 100 characters are at least 200,000 bytes, so the copy cannot fit in the 32 KB
    // mount. The database itself stays in dir and has room.
    store->ExecSQL(
        "CREATE TABLE relleno AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 2000) SELECT i, printf('%100d', i) AS t FROM n");
    files = {disk.File("respaldo.sqlite")};
    const TIEResultadoMantto r = Respaldar(ctx);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "No se pudo copiar a \"" + disk.File("respaldo.sqlite") + "\"."))
        << r.Error;
    EXPECT_TRUE(Logged("ERROR al respaldar: "));
    // An empty mount rules out a truncated target as well as any temporary file left beside it.
    EXPECT_TRUE(fs::is_empty(disk.Path()));
    EXPECT_TRUE(store->Connected());
    EXPECT_EQ(store->CountRows("relleno"), 2000);
}

// ---- Restore ----

TEST_F(Mantto, RestoreRefusesWhatIsNotASoundBackupBeforeTouchingAnything) {
    Sample();
    const std::string damaged = dir.File("dañada.sqlite");
    {
        // The block closes this store before the file is read below, so the rows have reached the
        // main file and not just its log.
        TIEStore other(damaged);
        other.Connect();
        other.ExecSQL(
            "CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
            "WHERE i < 300) SELECT i, printf('%200d', i) AS x FROM n");
    }
    std::string bytes = ReadAll(damaged);
    // Overwrites bytes 8192 to 12287 and leaves the first page intact. The file still starts like
    // a SQLite database, so checking its header is not enough to reject it. The 300 rows of 200
    // characters guarantee that the range exists.
    std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\x55');
    WriteAll(damaged, bytes);
    // Ten bytes are fewer than the 16 of the SQLite signature, so the check must cope with a short
    // read.
    WriteAll(dir.File("diez.sqlite"), "0123456789");
    WriteAll(dir.File("texto.db"), "CREATE TABLE ventas (id INTEGER);\n");
    const struct {
        std::string file;
        std::string message;
    } cases[] = {
        {dir.File("DATOS.SQLITE"), "Ese archivo es la base de datos en uso."},
        {dir.File("diez.sqlite"),
         "El archivo elegido no es una base de datos SQLite:\r\n" + dir.File("diez.sqlite")},
        {dir.File("texto.db"),
         "El archivo elegido no es una base de datos SQLite:\r\n" + dir.File("texto.db")},
        {damaged, "El archivo \"" + damaged + "\" es una base de datos SQLite dañada"},
    };
    // Disconnecting folds the log into the main file, so its raw bytes can be compared. The same
    // is done before the second reading.
    store->Disconnect();
    const std::string before = ReadAll(db);
    store->Connect();
    for (const auto& c : cases) {
        boxes.clear();
        files = {c.file};
        // A "Yes" is waiting, so a flow that asked first would go on. The single error box shows
        // that the file is rejected before any confirmation.
        answers = {true};
        EXPECT_EQ(Restaurar(ctx).Fin, ffError) << c.file;
        ASSERT_EQ(boxes.size(), 1u) << c.file;
        EXPECT_EQ(boxes[0].Caption, "Restaurar");
        EXPECT_EQ(boxes[0].Kind, taError);
        EXPECT_TRUE(boxes[0].Text.starts_with(c.message)) << boxes[0].Text;
    }
    EXPECT_TRUE(store->Connected());
    store->Disconnect();
    EXPECT_EQ(ReadAll(db), before);
    // No safety copy either: the checks on the chosen file come before the first write.
    EXPECT_FALSE(fs::exists(SafetyCopyName(db, Moment())));
}

TEST_F(Mantto, RestoreThenRestoreOfTheSafetyCopyBringsTheOldStateBack) {
    Sample();
    const std::string backup = dir.File("respaldo.sqlite");
    files = {backup};
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    // Changes the set of tables, not just the rows, so that the state before the restore and the
    // state in the backup cannot be confused.
    store->ExecSQL(
        "DROP TABLE ventas; CREATE TABLE nueva (z TEXT); INSERT INTO nueva VALUES ('n')");
    const std::string later = Tables();

    boxes.clear();
    files = {backup};
    answers = {false};  // "No" changes nothing
    EXPECT_EQ(Restaurar(ctx).Fin, ffDesistido);
    EXPECT_EQ(Tables(), later);
    EXPECT_EQ(proposed, dir.Path().string());

    const std::string safety = dir.File("datos_antes_de_restaurar_20240131_142530.sqlite");
    boxes.clear();
    files = {backup};
    answers = {true};
    refreshed.clear();
    const TIEResultadoMantto r = Restaurar(ctx);
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    // The backup replaces the whole database: ventas is back and nueva is gone, rather than the
    // two being merged.
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
    EXPECT_EQ(refreshed, std::vector<std::string>{"ventas"});
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].Caption, "Restaurar respaldo");
    EXPECT_TRUE(Contains(boxes[0].Text,
                         "una copia en datos_antes_de_restaurar_20240131_142530"
                         ".sqlite.\r\n\r\n¿Continuar?"));
    EXPECT_TRUE(boxes[1].Text.starts_with("Base de datos restaurada desde:\r\n" + backup));
    EXPECT_TRUE(boxes[1].Text.ends_with("La base anterior quedó guardada en:\r\n" + safety));
    EXPECT_TRUE(Logged("Copia previa de la base actual: " + safety));
    EXPECT_TRUE(Logged("Base de datos restaurada desde " + backup));

    files = {safety};
    answers = {true};
    // One minute later the new safety copy is stamped 142630, so its name does not clash with the
    // file being restored.
    ctx.Now = [] { return Moment() + 60; };
    ASSERT_EQ(Restaurar(ctx).Fin, ffCompletado);
    EXPECT_EQ(Tables(), later);
    EXPECT_FALSE(fs::exists(db + "-journal"));
}

TEST_F(Mantto, RestoreFoldsTheLogOfTheCurrentDatabaseIntoTheSafetyCopy) {
    Sample();
    const std::string backup = dir.File("respaldo.sqlite");
    files = {backup};
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    // Another connection keeps the log from being folded when the store
    // closes; the last commit lives only in the -wal file.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(db.c_str(), &other), SQLITE_OK);
    store->ExecSQL("INSERT INTO ventas VALUES (4, 'Último')");
    files = {backup};
    answers = {true};
    ASSERT_EQ(Restaurar(ctx).Fin, ffCompletado);
    sqlite3_close(other);
    TIEStore safety(SafetyCopyName(db, Moment()));
    safety.Connect();
    // The backup holds 3 rows and the insert came after it, so 4 rows here mean that the last
    // commit reached the safety copy, while the store is back to 3.
    EXPECT_EQ(safety.CountRows("ventas"), 4);
    EXPECT_EQ(store->CountRows("ventas"), 3);
}

TEST_F(Mantto, RestoreThatRunsOutOfDiskLeavesTheDatabaseAsItWas) {
    TMontajeTmpfs disk("160k");
    SKIP_WITHOUT_TMPFS(disk);
    // Moves the database in use to the small mount; the backup to restore stays in dir, so it
    // takes no room there.
    Open(disk.File("datos.sqlite"));
    Sample();
    const std::string big = dir.File("grande.sqlite");
    {
        TIEStore other(big);
        other.Connect();
        other.ExecSQL(
            "CREATE TABLE ventas AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 "
            "FROM n WHERE i < 3000) SELECT i AS id, printf('%100d', i) AS nombre FROM n");
    }
    // Guards the premise of the test: 3000 rows of 100 characters exceed the 163,840 bytes of the
    // mount, so the restore has to run out of space.
    ASSERT_GT(FileSizeOf(big), 160 * 1024);
    files = {big};
    answers = {true};
    const TIEResultadoMantto r = Restaurar(ctx);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "no queda espacio en el disco")) << r.Error;
    EXPECT_TRUE(Contains(r.Error, "La base de datos en uso sigue como estaba")) << r.Error;
    EXPECT_TRUE(Logged("ERROR al restaurar: "));
    ASSERT_TRUE(store->Connected());
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
    // Reading is not enough: the insert shows that the store came back in a state where it can
    // write.
    store->ExecSQL("INSERT INTO ventas VALUES (4, 'sigue')");
    EXPECT_EQ(store->CountRows("ventas"), 4);
    // directory_iterator leaves out "." and "..", so a name with a leading dot can only be a
    // leftover working file.
    for (const auto& e : fs::directory_iterator(disk.Path()))
        EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
}

TEST_F(Mantto, RestoreOverAFileThatCannotBeReplacedLeavesItAsItWas) {
    Sample();
    const std::string backup = dir.File("respaldo.sqlite");
    files = {backup};
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    store->ExecSQL("DELETE FROM ventas WHERE id = 1");
    // Closes the database while its file can still be written, so that the delete is folded in
    // before the file is locked.
    store->Disconnect();
    // An immutable file cannot be renamed over, not even by root.
    const int fd = ::open(db.c_str(), O_RDONLY);
    int flags = 0;
    ASSERT_GE(fd, 0);
    // The second call runs only if the first has read the current flags, so the others are kept.
    // The assignment inside the argument leaves the new bit in flags, which the clean-up below
    // clears.
    const bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
                           ::ioctl(fd, FS_IOC_SETFLAGS, &(flags |= FS_IMMUTABLE_FL)) == 0;
    // Setting this flag needs a privilege and a file system that supports it, so a refusal skips
    // the test instead of failing it.
    if (!immutable) {
        ::close(fd);
        GTEST_SKIP() << "No se puede marcar " << db << " como inmutable en este sistema.";
    }
    store->Connect();
    files = {backup};
    answers = {true};
    const TIEResultadoMantto r = Restaurar(ctx);
    // The flag is lifted before the checks, because a failed ASSERT returns at once and would
    // leave a file that cannot be deleted.
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "No se puede restaurar la base de datos \"" + db + "\""))
        << r.Error;
    EXPECT_TRUE(Contains(r.Error, "permiso denegado")) << r.Error;
    ASSERT_TRUE(store->Connected());
    // ventas keeps 2 rows, the state after the delete; the backup would have brought back 3.
    EXPECT_EQ(Tables(), "mis datos=1;ventas=2;");
}

TEST_F(Mantto, RestoreWaitsForOtherConnectionsAndRefusesWhileOneStays) {
    REQUIRE_TOOL("sqlite3");
    Sample();
    const std::string backup = dir.File("respaldo.sqlite");
    files = {backup};
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    store->ExecSQL("DELETE FROM ventas WHERE id = 1");
    // Kept so that the default can be put back as soon as Restaurar returns; stores opened later
    // would otherwise inherit the 300 set for this test.
    const int timeout = DefaultBusyTimeout();
    SetDefaultBusyTimeout(300);
    TOtroPrograma other(db);  // an import or a query of another program
    ASSERT_TRUE(other.Ready());
    files = {backup};
    answers = {true};
    const TIEResultadoMantto r = Restaurar(ctx);
    SetDefaultBusyTimeout(timeout);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "No se puede restaurar la base de datos \"" + db +
                                      "\" mientras otra conexión la tiene abierta"))
        << r.Error;
    EXPECT_TRUE(Logged("ERROR al restaurar: No se puede restaurar"));
    // The refusal comes before the safety copy, so a blocked restore leaves no extra file behind.
    EXPECT_FALSE(fs::exists(SafetyCopyName(db, Moment())));
    // The other program's commits go on landing in the database in use.
    ASSERT_TRUE(store->Connected());
    EXPECT_EQ(
        OutsideQuery(db, "INSERT INTO ventas VALUES (9, 'otro'); SELECT COUNT(*) FROM ventas"),
        "3\n");
    // 3 rows, minus the one deleted, plus the one the other program inserted. Had the backup been
    // put in place, the count would be 4.
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
}

// Both restores share one stamp. The first saves the database with 2 rows and leaves it with the
// backup's 3; the second saves those 3 under the same name plus "_2" instead of overwriting the
// first copy.
TEST_F(Mantto, TwoRestoresWithinOneSecondKeepTwoSafetyCopies) {
    Sample();
    const std::string backup = dir.File("respaldo.sqlite");
    files = {backup};
    ASSERT_EQ(Respaldar(ctx).Fin, ffCompletado);
    store->ExecSQL("DELETE FROM ventas WHERE id = 1");
    for (int i = 0; i < 2; ++i) {
        files = {backup};
        answers = {true};
        ASSERT_EQ(Restaurar(ctx).Fin, ffCompletado);
    }
    const std::string first = SafetyCopyName(db, Moment());
    const std::string second = dir.File("datos_antes_de_restaurar_20240131_142530_2.sqlite");
    TIEStore older(first), newer(second);
    EXPECT_EQ(older.CountRows("ventas"), 2) << "the state before the first restore";
    EXPECT_EQ(newer.CountRows("ventas"), 3);
    // The user is told the name really used, suffix included.
    EXPECT_TRUE(Contains(boxes.back().Text, "quedó guardada en:\r\n" + second));
}

TEST_F(Mantto, BackupRefusesWhatAnExportRefuses) {
    Sample();
    ::mkfifo(dir.File("tuberia").c_str(), 0600);
    // The two links have names unrelated to the database but lead to the same file, so comparing
    // paths as text would let them through.
    fs::create_symlink(db, dir.File("enlace.sqlite"));
    fs::create_hard_link(db, dir.File("duro.sqlite"));
    // Makes sure the log exists, since otherwise the "-wal" case and the comparison after the loop
    // would check nothing.
    ASSERT_TRUE(fs::exists(db + "-wal"));
    const std::string wal = ReadAll(db + "-wal");
    const struct {
        std::string target, message;
    } cases[] = {
        {"/dev/null", "No se respalda sobre \"/dev/null\": ya existe y no es un archivo normal"},
        {dir.File("tuberia"), "No se respalda sobre \"" + dir.File("tuberia") + "\": ya existe"},
        {db + "-wal", "No se respalda sobre \"" + db +
                          "-wal\": es un archivo de la base de datos "
                          "abierta."},
        {dir.File("sub/../datos.sqlite-shm"), "es un archivo de la base de datos abierta."},
        {dir.File("enlace.sqlite"), "El respaldo no puede ser el mismo archivo."},
        {dir.File("duro.sqlite"), "El respaldo no puede ser el mismo archivo."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        // symlink_status does not follow links, so a link replaced by a regular file would show up
        // as a change of type.
        const fs::file_type before = fs::symlink_status(c.target).type();
        boxes.clear();
        files = {c.target};
        const TIEResultadoMantto r = Respaldar(ctx);
        EXPECT_EQ(r.Fin, ffError);
        EXPECT_TRUE(Contains(r.Error, c.message)) << r.Error;
        EXPECT_EQ(fs::symlink_status(c.target).type(), before);
    }
    EXPECT_EQ(ReadAll(db + "-wal"), wal);
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
}

// ---- Compaction ----

TEST_F(Mantto, CompactionReportsWhatItRecovered) {
    Sample();
    answers = {false};
    EXPECT_EQ(Compactar(ctx).Fin, ffDesistido);
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].Text.starts_with(db + "\r\nOcupa ahora "));
    // Declining leaves no log folder, as with a cancelled backup.
    EXPECT_FALSE(fs::exists(dir.File("logs")));

    boxes.clear();
    answers = {true};
    ASSERT_EQ(Compactar(ctx).Fin, ffCompletado);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[1].Caption, "Compactar");
    EXPECT_EQ(boxes[1].Text, "Listo: el archivo ocupa " + HumanSize(FileSizeOf(db)) +
                                 ".\r\nNo había espacio que recuperar.");
    // One entry after two runs: the declined compaction did not refresh the window.
    EXPECT_EQ(refreshed, std::vector<std::string>{"ventas"});

    // Dropping a filled table leaves free pages inside the file. That gives this compaction
    // something to recover, unlike the one above, and selects the other wording of the box.
    store->ExecSQL(
        "CREATE TABLE relleno AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 3000) SELECT i, printf('%100d', i) AS t FROM n;"
        "DROP TABLE relleno");
    boxes.clear();
    answers = {true};
    ASSERT_EQ(Compactar(ctx).Fin, ffCompletado);
    EXPECT_TRUE(boxes[1].Text.starts_with("Listo: de ")) << boxes[1].Text;
    EXPECT_TRUE(Contains(boxes[1].Text, ".\r\nSe han recuperado ")) << boxes[1].Text;
    EXPECT_TRUE(Logged("Compactada: de "));
}

// ---- Reset ----

TEST_F(Mantto, ResetOfAnEmptyDatabaseAsksNothing) {
    // With nothing to drop there is no question; the flow counts as completed and shows a single
    // notice.
    EXPECT_EQ(Reiniciar(ctx).Fin, ffCompletado);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].Caption, "Reiniciar");
    EXPECT_EQ(boxes[0].Text, "La base de datos ya está vacía.");
    EXPECT_FALSE(boxes[0].Pregunta);
}

TEST_F(Mantto, ResetAsksTwiceAndDropsEveryTable) {
    Sample();
    // This table is dropped with the rest but left out of what the user reads: the question counts
    // 2 tables and 4 rows.
    store->ExecSQL("CREATE TABLE " + std::string(kLoadsTable) + " (Tabla TEXT)");
    // The cases share one database, so the one that drops the tables has to be last. A "No" to
    // either question must leave everything in place.
    const struct {
        std::deque<bool> answers;
        size_t questions;
        bool dropped;
    } cases[] = {{{false}, 1, false}, {{true, false}, 2, false}, {{true, true}, 2, true}};
    for (const auto& c : cases) {
        boxes.clear();
        answers = c.answers;
        Reiniciar(ctx);
        EXPECT_EQ(Questions(), c.questions);
        EXPECT_EQ(Tables().empty(), c.dropped);
    }
    EXPECT_EQ(boxes[0].Caption, "Reiniciar la base de datos");
    EXPECT_EQ(boxes[0].Text,
              "Se van a eliminar 2 tabla(s) con 4 fila(s) en total:\r\n\"mis datos\", "
              "ventas\r\n\r\nEsto no se puede deshacer. ¿Continuar?");
    EXPECT_EQ(boxes[1].Text, "Última confirmación: ¿eliminar TODAS las tablas de\r\n" + db + "?");
    EXPECT_EQ(boxes[2].Text, "Listo: se eliminaron 2 tabla(s).");
    // None of these records is cleared between cases, so their exact contents also show that the
    // two declined runs touched neither the filters nor the open table.
    EXPECT_EQ(erased, (std::vector<std::string>{"mis datos", "ventas"}));
    EXPECT_FALSE(store->TableExists(kLoadsTable));
    EXPECT_EQ(forgotten, 1);
    EXPECT_EQ(refreshed, std::vector<std::string>{""});
    EXPECT_TRUE(Logged("Base de datos reiniciada: 2 tabla(s) eliminada(s)."));
    EXPECT_TRUE(Logged("Base de datos compactada: de "));
}

TEST_F(Mantto, ResetOnAReadOnlyMediumDropsNothingAndSaysSo) {
    TMontajeTmpfs disk("1m");
    SKIP_WITHOUT_TMPFS(disk);
    Open(disk.File("datos.sqlite"));
    Sample();
    // A mount cannot be made read-only while a file on it is open for writing, so the store is
    // closed around each switch.
    store->Disconnect();
    ASSERT_TRUE(disk.SetReadOnly(true));
    store->Connect();
    answers = {true, true};
    const TIEResultadoMantto r = Reiniciar(ctx);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "es de solo lectura")) << r.Error;
    EXPECT_EQ(boxes.back().Kind, taError);
    EXPECT_FALSE(Logged("Base de datos reiniciada"));
    EXPECT_TRUE(Logged("ERROR al reiniciar: "));
    // Filter state is kept when the drop fails; erasing it first would lose the filters of tables
    // that still exist.
    EXPECT_TRUE(erased.empty());
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
    store->Disconnect();
    disk.SetReadOnly(false);
}

TEST_F(Mantto, ResetOnAFullDiskDropsNothingAndSaysSo) {
    TMontajeTmpfs disk("256k");
    SKIP_WITHOUT_TMPFS(disk);
    Open(disk.File("datos.sqlite"));
    Sample();
    // Every byte left taken: the journal of the drops has no room.
    {
        std::ofstream filler(disk.File("relleno"), std::ios::binary);
        const std::string block(4096, 'x');
        // flush hands each 4096-byte block to the system at once, so a full disk is noticed here
        // and ends the loop instead of staying hidden in the stream's buffer.
        while (filler.write(block.data(), block.size()) && filler.flush()) {
        }
    }
    answers = {true, true};
    const TIEResultadoMantto r = Reiniciar(ctx);
    // Frees the space before the checks, so that reading the tables afterwards does not fail for
    // lack of room.
    fs::remove(disk.File("relleno"));
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_TRUE(Contains(r.Error, "No se puede reiniciar la base de datos \"" + db +
                                      "\": No "
                                      "queda espacio"))
        << r.Error;
    EXPECT_FALSE(Logged("Base de datos reiniciada"));
    EXPECT_TRUE(Logged("ERROR al reiniciar: "));
    ASSERT_TRUE(store->Connected());
    EXPECT_EQ(Tables(), "mis datos=1;ventas=3;");
}

// ---- Switching ----

TEST_F(Mantto, SwitchTargetChecks) {
    WriteAll(dir.File("texto.sqlite"), "no soy una base de datos");
    WriteAll(dir.File("vacio.sqlite"), "");
    const struct {
        std::string file;
        std::deque<bool> answers;
        bool allowed;
        bool asked;
    } cases[] = {{db, {}, true, false},
                 {dir.File("vacio.sqlite"), {}, true, false},
                 {dir.File("nueva.sqlite"), {true}, true, true},
                 {dir.File("nueva.sqlite"), {false}, false, true},
                 {dir.File("texto.sqlite"), {}, false, false}};
    for (const auto& c : cases) {
        boxes.clear();
        answers = c.answers;
        EXPECT_EQ(PuedeCambiarBaseDatos(ctx.Ui, c.file), c.allowed) << c.file;
        EXPECT_EQ(Questions() == 1, c.asked) << c.file;
    }
    EXPECT_EQ(boxes[0].Text,
              "El archivo elegido no es una base de datos SQLite:\r\n" + dir.File("texto.sqlite"));
    // Even the accepted case creates nothing: the function decides, and making the new file is
    // left to whoever opens it.
    EXPECT_FALSE(fs::exists(dir.File("nueva.sqlite")));
}
