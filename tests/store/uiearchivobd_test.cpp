/*
 * Checks the operations that work on a SQLite database as a file: recognising it, testing its
 * soundness, comparing paths, copying it online, and taking sole use of it to replace it or drop
 * its tables. MakeDatabase gives most tests the same 300-row database in write-ahead-log mode.
 * Results are read back through connections independent of the store, by RawColumn and RawQuery or
 * by the sqlite3 program. Many tests hinge on which connections are open at a given moment, so the
 * inner scopes that close them are part of the test.
 */
#include "store/uiearchivobd.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "otroprograma.h"
#include "storesupport.h"
#include "tmpfs.h"

namespace fs = std::filesystem;
using testsupport::LocksHeldOn;
using testsupport::OutsideQuery;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::TOtroPrograma;
using testsupport::WriteAll;

namespace {

// A connection of the test's own, in the store's journal mode.
class TRaw {
public:
    // Creates the file if it isn't there. Journal mode WAL is recorded in the database, so later
    // connections find it set.
    explicit TRaw(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
    }
    // Closing the last connection to a database folds its log into the main file and removes the
    // -wal and -shm files. Several tests depend on that, or on another connection preventing it.
    ~TRaw() { sqlite3_close(db_); }
    // Takes several statements separated by semicolons. A failure is recorded but doesn't stop the
    // test. The message belongs to SQLite and is released with sqlite3_free, which accepts null.
    void Exec(const std::string& sql) {
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << sql;
        sqlite3_free(error);
    }

private:
    sqlite3* db_ = nullptr;
};

// A database of a few pages: 300 rows of 200 bytes.
void MakeDatabase(const std::string& file) {
    // The connection ends with the function, so on return the rows are in the main file and not in
    // a log beside it.
    TRaw db(file);
    db.Exec("CREATE TABLE t (id INTEGER, texto TEXT)");
    // The recursive query counts from 1 to 300, which makes 301 the next unused id; other tests go
    // on from there.
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO t SELECT i, printf('%200d', i) FROM n");
}

// The online backup from a connection of its own to file.
int64_t Backup(const std::string& file, const std::string& target) {
    TIESqlConnection source(file);
    // Read-only is enough for the source: the copy is written through target.
    source.OpenReadOnly();
    return BackupDatabase(source, target);
}

// While one lives, a new connection waits at most ms for a lock.
class TBusyTimeout {
public:
    // The old value is saved in the initialiser, before the body replaces it, and the destructor
    // puts it back even when a failed ASSERT leaves the test early.
    explicit TBusyTimeout(int ms) : before_(DefaultBusyTimeout()) { SetDefaultBusyTimeout(ms); }
    ~TBusyTimeout() { SetDefaultBusyTimeout(before_); }

private:
    int before_;
};

// Tries to take sole use and returns the message of the refusal, or "" if it was granted. In that
// case the sole use ends again with the try block.
std::string Refusal(const std::string& file, const std::string& action) {
    try {
        TIEUsoExclusivo sole(file, action);
    } catch (const EIEError& e) {
        return e.what();
    }
    return "";
}

// The pid of a process that has certainly ended. The child leaves with _exit, which skips the exit
// handlers and stream buffers it inherited from the test program.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    // Until it is waited for, an ended child stays in the process table and its pid would still
    // look alive.
    waitpid(pid, nullptr, 0);
    return pid;
}

// The first line of SQLite's own check, "ok" for a sound file, or "" if it gave no line.
std::string Quick(const std::string& file) {
    const auto rows = RawColumn(file, "PRAGMA quick_check");
    return rows.empty() || !rows[0] ? "" : *rows[0];
}

}  // namespace

TEST(DatabaseFile, HeaderTest) {
    TempDir dir;
    MakeDatabase(dir.File("bd.sqlite"));
    WriteAll(dir.File("diez"), "0123456789");
    WriteAll(dir.File("texto.sqlite"), "Esto es un archivo de texto, no una base de datos.\n");
    // The length is given because the header's 16th byte is a NUL, at which a plain C string would
    // end. These 16 bytes alone are enough to be recognised, although no database follows them.
    WriteAll(dir.File("solo_cabecera"), std::string("SQLite format 3\0", 16));
    // Differs from the header in the last byte only, a blank in place of the NUL, so a comparison
    // of the visible 15 characters would wrongly accept it.
    WriteAll(dir.File("casi"), std::string("SQLite format 3 ", 16));
    const struct {
        const char* file;
        bool database;
    } cases[] = {{"bd.sqlite", true},     {"diez", false}, {"texto.sqlite", false},
                 {"solo_cabecera", true}, {"casi", false}, {"no_existe", false}};
    for (const auto& c : cases)
        EXPECT_EQ(IsSQLiteFile(dir.File(c.file)), c.database) << c.file;
}

TEST(DatabaseFile, CheckAcceptsASoundFileAndLeavesNothingBesideIt) {
    TempDir dir;
    MakeDatabase(dir.File("bd.sqlite"));
    EXPECT_NO_THROW(CheckDatabaseFile(dir.File("bd.sqlite")));
    // The database is in write-ahead-log mode, where reading it normally creates these two files.
    EXPECT_FALSE(fs::exists(dir.File("bd.sqlite-wal")));
    EXPECT_FALSE(fs::exists(dir.File("bd.sqlite-shm")));
}

TEST(DatabaseFile, CheckRefusesTextAndDamage) {
    TempDir dir;
    const std::string damaged = dir.File("dañada.sqlite");
    MakeDatabase(damaged);
    // Sound before the damage, so the refusal below can only come from the overwritten page.
    ASSERT_EQ(Quick(damaged), "ok");
    // The header passes; a page of the table's tree is overwritten.
    std::string bytes = ReadAll(damaged);
    ASSERT_GT(bytes.size(), 4u * 4096);
    // Bytes 8192 to 12287, the third page of 4096. The first page with the header stays whole, and
    // the size check above ensures that the range lies inside the file.
    std::fill(bytes.begin() + 2 * 4096, bytes.begin() + 3 * 4096, '\x7f');
    WriteAll(damaged, bytes);
    WriteAll(dir.File("texto"), "hola, mundo; esto no es una base de datos");
    const struct {
        std::string file;
        const char* message;
    } cases[] = {{damaged, "es una base de datos SQLite dañada"},
                 {dir.File("texto"), "no es una base de datos SQLite"}};
    for (const auto& c : cases) {
        try {
            CheckDatabaseFile(c.file);
            ADD_FAILURE() << c.file << " was accepted";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.file), std::string::npos) << e.what();
        }
    }
}

TEST(SoleUse, ARestoreReadsTheBackupThroughItsLog) {
    TempDir dir;
    const std::string backup = dir.File("copia_viva.sqlite");
    MakeDatabase(backup);
    TRaw other(backup);  // keeps the log from being folded at close
    {
        // Commits row 301 and closes. As the other connection is still open, this one isn't the
        // last, and the commit stays in the log.
        TIEStore store(backup);
        store.Connect();
        store.ExecSQL("INSERT INTO t VALUES (301, 'último')");
    }
    ASSERT_GT(FileSizeOf(backup + "-wal"), 0) << "the last commit should still be in the log";
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    // The temporary lives to the end of this statement, so the sole use is over before the next
    // line opens its own connection.
    TIEUsoExclusivo(file, "restaurar").ReplaceWith(backup);
    // 300 rows from the main file and one from its log; copying the main file alone would give
    // 300.
    EXPECT_EQ(RawColumn(file, "SELECT COUNT(*) FROM t"), std::vector<TCell>{"301"});
    EXPECT_EQ(Quick(file), "ok");
}

TEST(DatabaseFile, SameFile) {
    TempDir dir;
    WriteAll(dir.File("datos.sqlite"), "x");
    fs::create_symlink(dir.File("datos.sqlite"), dir.File("enlace.sqlite"));
    // Only the lower-case file was written: names that differ just in case count as the same file.
    EXPECT_TRUE(SameFile(dir.File("datos.sqlite"), dir.File("DATOS.sqlite")));
    // The directory sub doesn't exist, so the path can't be settled by walking through it.
    EXPECT_TRUE(SameFile(dir.File("datos.sqlite"), dir.File("./sub/../datos.sqlite")));
    EXPECT_TRUE(SameFile(dir.File("datos.sqlite"), dir.File("enlace.sqlite")));
    EXPECT_FALSE(SameFile(dir.File("datos.sqlite"), dir.File("otros.sqlite")));
}

TEST(OnlineBackup, ConsistentWhileAnotherConnectionWrites) {
    TempDir dir;
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    {
        TRaw db(file);
        // Every commit adds one row to t and one to the counter: a copy
        // taken between two statements of a commit would see them differ.
        db.Exec("CREATE TABLE contador (n INTEGER)");
        db.Exec("INSERT INTO contador VALUES (300)");
    }
    std::atomic<bool> stop{false};
    std::atomic<int> commits{0};
    // The writer has a connection of its own in this thread; with the main thread it shares only
    // the two atomics and the file name.
    std::thread writer([&] {
        TRaw db(file);
        for (int i = 301; !stop; ++i) {
            // Takes the write lock at the start, so the insert and the update become visible
            // together at COMMIT.
            db.Exec("BEGIN IMMEDIATE");
            db.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", printf('%200d', 1))");
            db.Exec("UPDATE contador SET n = n + 1");
            db.Exec("COMMIT");
            ++commits;
        }
    });
    // Holds the first copy back until the writer is well under way; otherwise the copies might
    // finish before anything was written.
    while (commits < 20)
        std::this_thread::yield();
    for (int copy = 0; copy < 5; ++copy) {
        const std::string target = dir.File("copia" + std::to_string(copy) + ".sqlite");
        EXPECT_GT(Backup(file, target), 0);
        EXPECT_EQ(Quick(target), "ok");
        // Both counts are read by one statement from the copy, which nobody writes to, so a
        // difference can only have come from the copying.
        const TRows counts =
            RawQuery(target, "SELECT (SELECT COUNT(*) FROM t), (SELECT n FROM contador)");
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0][0], counts[0][1]) << "copy " << copy;
    }
    // The writer uses locals of this test and a file in dir, so it has to end before they go.
    stop = true;
    writer.join();
}

TEST(OnlineBackup, AFullDiskLeavesNoPartialFile) {
    // Only the target is on the small disk; the source lies in an ordinary directory, so what runs
    // out of space is the copy.
    TMontajeTmpfs disk("64k");
    SKIP_WITHOUT_TMPFS(disk);
    TempDir dir;
    MakeDatabase(dir.File("bd.sqlite"));
    // The database must exceed the 65,536 bytes of the disk, or the copy would fit and the test
    // would show nothing.
    ASSERT_GT(FileSizeOf(dir.File("bd.sqlite")), 64 * 1024);
    try {
        Backup(dir.File("bd.sqlite"), disk.File("copia.sqlite"));
        ADD_FAILURE() << "the copy cannot fit";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo copiar a \"" + disk.File("copia.sqlite")),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("no queda espacio"), std::string::npos) << e.what();
    }
    // Neither the target nor a temporary file under another name may stay behind.
    EXPECT_TRUE(fs::is_empty(disk.Path()));
}

TEST(DatabaseFile, WhatTouchesTheFileKeepsTheLocksOfTheOpenConnection) {
    REQUIRE_TOOL("sqlite3");
    TempDir dir;
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    fs::create_symlink(file, dir.File("enlace.sqlite"));
    // A symbolic link can be resolved to the file's path, a hard link can't: it is a second name
    // of equal rank, to be recognised only by the file's identity.
    fs::create_hard_link(file, dir.File("duro.sqlite"));
    TIEStore store(file);
    store.Connect();
    // Opening a SQLite connection reads nothing yet; this query is what makes it take the lock
    // counted next.
    ASSERT_EQ(store.CountRows("t"), 300);
    const int held = LocksHeldOn(file);
    ASSERT_GT(held, 0) << "a connection in write-ahead-log mode holds a shared lock";

    // Whatever would read the file with a descriptor of its own, closed
    // afterwards, gives up every lock of the process on it.
    for (const char* spelling : {"bd.sqlite", "enlace.sqlite", "duro.sqlite", "./bd.sqlite"})
        EXPECT_TRUE(IsSQLiteFile(dir.File(spelling))) << spelling;
    EXPECT_TRUE(SameFile(file, dir.File("duro.sqlite")));
    EXPECT_GT(store.Backup(dir.File("copia.sqlite")), 0);
    EXPECT_NO_THROW(CheckDatabaseFile(dir.File("copia.sqlite")));
    // The sizes aren't checked here. Compact is called because it works on the open file, and the
    // number of locks must be the same after it as before.
    int64_t before = 0, after = 0;
    store.Compact(before, after);
    EXPECT_EQ(LocksHeldOn(file), held);

    // Another program reading it then leaves the log that holds this
    // connection's commits, and sees them.
    store.ExecSQL("UPDATE t SET texto = 'nuevo' WHERE id = 1");
    EXPECT_EQ(OutsideQuery(file, "SELECT texto FROM t WHERE id = 1"), "nuevo\n");
    // Had the locks been lost, the other program would have taken itself for the last connection
    // and removed the log on closing.
    EXPECT_TRUE(fs::exists(file + "-wal"));
    // A second round, after the other program has come and gone: this connection must still write
    // where others can read it.
    store.ExecSQL("UPDATE t SET texto = 'otra' WHERE id = 2");
    EXPECT_EQ(OutsideQuery(file, "SELECT texto FROM t WHERE id = 2"), "otra\n");
}

TEST(SoleUse, WaitsForOtherConnectionsAndRefusesWhileOneStays) {
    REQUIRE_TOOL("sqlite3");
    TempDir dir;
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    {
        // Short, because the refusals in this block come only after the wait has run out.
        const TBusyTimeout quick(300);
        TOtroPrograma other(file);
        // The other program must really have the file open before the sole use is tried.
        ASSERT_TRUE(other.Ready());
        EXPECT_EQ(Refusal(file, "restaurar"),
                  "No se puede restaurar la base de datos \"" + file +
                      "\" mientras otra conexión la tiene abierta (otro programa, o una "
                      "importación o una consulta en curso). Ciérrela y vuelva a intentarlo.");
        // A connection of this process, idle on the file, counts the same.
        other.Close();
        TIEStore idle(file);
        idle.Connect();
        // The query makes the connection take its lock, which it then keeps between statements;
        // without it the open store might go unnoticed.
        idle.CountRows("t");
        EXPECT_NE(Refusal(file, "reiniciar").find("mientras otra conexión"), std::string::npos);
    }
    // One that closes within the busy timeout is waited for; then nobody
    // else gets in until the sole use ends.
    const TBusyTimeout patient(5000);
    auto other = std::make_unique<TOtroPrograma>(file);
    ASSERT_TRUE(other->Ready());
    // Closes the other program after 300 ms, well within the 5,000 ms that the sole use is ready
    // to wait.
    std::thread closer([&other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        other->Close();
    });
    {
        TIEUsoExclusivo sole(file, "restaurar");
        closer.join();
        // With a busy timeout of 0 the other program reports the lock at once instead of waiting
        // for the sole use to end.
        EXPECT_NE(
            OutsideQuery(file, "PRAGMA busy_timeout = 0; SELECT COUNT(*) FROM t").find("locked"),
            std::string::npos);
    }
    EXPECT_EQ(OutsideQuery(file, "SELECT COUNT(*) FROM t"), "300\n");
}

TEST(SoleUse, DroppingTablesIsAllOrNothing) {
    TempDir dir;
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    {
        TRaw db(file);
        db.Exec("CREATE TABLE a (x); CREATE VIEW v AS SELECT * FROM t");
    }
    // "v" is a view: DROP TABLE fails on it, after "a" was dropped.
    EXPECT_THROW(TIEUsoExclusivo(file, "reiniciar").DropTables({"a", "v", "t"}), EIEError);
    // Table a is there again, so its drop was undone along with the failed one. The inner query
    // sorts the names to give group_concat a fixed order.
    EXPECT_EQ(RawColumn(file,
                        "SELECT group_concat(name) FROM (SELECT name FROM sqlite_master "
                        "WHERE type = 'table' ORDER BY name)"),
              std::vector<TCell>{"a,t"});
    // The same tables without the view: now both go. The count that follows looks at tables only,
    // since v is still in the schema.
    TIEUsoExclusivo(file, "reiniciar").DropTables({"a", "t"});
    EXPECT_EQ(RawColumn(file, "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table'"),
              std::vector<TCell>{"0"});
}

TEST(SoleUse, AReadOnlyFileIsRefusedAsSuch) {
    TMontajeTmpfs disk("1m");
    SKIP_WITHOUT_TMPFS(disk);
    const std::string file = disk.File("bd.sqlite");
    MakeDatabase(file);
    ASSERT_TRUE(disk.SetReadOnly(true));
    const std::string refusal = Refusal(file, "reiniciar");
    // Writable again before the checks: the last one opens the database, which in write-ahead-log
    // mode needs to create files beside it.
    disk.SetReadOnly(false);
    // Position 0 means that the message begins with this text. The reason must be the read-only
    // medium, not another connection.
    EXPECT_EQ(refusal.find("No se puede reiniciar la base de datos \"" + file +
                           "\": es de solo "
                           "lectura"),
              0u)
        << refusal;
    EXPECT_EQ(RawColumn(file, "SELECT COUNT(*) FROM t"), std::vector<TCell>{"300"});
}

TEST(OnlineBackup, AWriteAheadLogDatabaseOnAReadOnlyMediumIsCopiedAsItIsRead) {
    TMontajeTmpfs disk("1m");
    SKIP_WITHOUT_TMPFS(disk);
    const std::string file = disk.File("bd.sqlite");
    MakeDatabase(file);  // write-ahead-log mode, which needs a -shm file to read
    ASSERT_TRUE(disk.SetReadOnly(true));
    TempDir dir;
    int64_t size = -1;
    {
        // The store has to connect and read here although no -wal or -shm file can be created on
        // the medium. The copy goes to an ordinary directory, and the scope closes the store
        // before the medium becomes writable.
        TIEStore store(file);
        store.Connect();
        EXPECT_EQ(store.CountRows("t"), 300);
        size = store.Backup(dir.File("copia.sqlite"));
    }
    disk.SetReadOnly(false);
    EXPECT_GT(size, 0);
    EXPECT_EQ(RawColumn(dir.File("copia.sqlite"), "SELECT COUNT(*) FROM t"),
              std::vector<TCell>{"300"});
}

TEST(DatabaseFile, ConnectingRemovesWhatKilledCopiesLeftBesideIt) {
    TempDir dir;
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    const std::string dead = std::to_string(DeadPid());
    const std::string mine = std::to_string(getpid());
    // Names of unfinished copies: a dot, the stem, ".tmp-", the pid of the process, a number and
    // the extension. The stem may be longer than that of the database, as in the second one.
    const std::vector<std::string> gone = {
        ".bd.tmp-" + dead + "-3.sqlite",
        ".bd_antes_de_restaurar_20240131_142530.tmp-" + dead + "-1.sqlite"};
    // Each misses one condition: the first has the pid of this running process, the second lacks
    // the leading dot, the third has x where the pid should be.
    const std::vector<std::string> kept = {".bd.tmp-" + mine + "-4.sqlite",
                                           "bd.tmp-" + dead + "-1.sqlite", ".bd.tmp-x-1.sqlite"};
    for (const auto& names : {gone, kept})
        for (const std::string& name : names)
            WriteAll(dir.File(name), "x");
    TIEStore store(file);
    // Connecting is what removes the leftovers; nothing else is called before the directory is
    // looked at.
    store.Connect();
    for (const std::string& name : gone)
        EXPECT_FALSE(fs::exists(dir.File(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
}
