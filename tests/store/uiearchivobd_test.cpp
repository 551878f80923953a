#include "store/uiearchivobd.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "storesupport.h"
#include "tmpfs.h"

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// A connection of the test's own, in the store's journal mode.
class TRaw {
public:
    explicit TRaw(const std::string& file) {
        EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
        sqlite3_busy_timeout(db_, 5000);
        Exec("PRAGMA journal_mode=WAL");
    }
    ~TRaw() { sqlite3_close(db_); }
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
    TRaw db(file);
    db.Exec("CREATE TABLE t (id INTEGER, texto TEXT)");
    db.Exec(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
        "INSERT INTO t SELECT i, printf('%200d', i) FROM n");
}

// The online backup from a connection of its own to file.
int64_t Backup(const std::string& file, const std::string& target) {
    TIESqlConnection source(file);
    source.OpenReadOnly();
    return BackupDatabase(source, target);
}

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
    WriteAll(dir.File("solo_cabecera"), std::string("SQLite format 3\0", 16));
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
    EXPECT_FALSE(fs::exists(dir.File("bd.sqlite-wal")));
    EXPECT_FALSE(fs::exists(dir.File("bd.sqlite-shm")));
}

TEST(DatabaseFile, CheckRefusesTextAndDamage) {
    TempDir dir;
    const std::string damaged = dir.File("dañada.sqlite");
    MakeDatabase(damaged);
    ASSERT_EQ(Quick(damaged), "ok");
    // The header passes; a page of the table's tree is overwritten.
    std::string bytes = ReadAll(damaged);
    ASSERT_GT(bytes.size(), 4u * 4096);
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
        TIEStore store(backup);
        store.Connect();
        store.ExecSQL("INSERT INTO t VALUES (301, 'último')");
    }
    ASSERT_GT(FileSizeOf(backup + "-wal"), 0) << "the last commit should still be in the log";
    const std::string file = dir.File("bd.sqlite");
    MakeDatabase(file);
    TIEUsoExclusivo(file, "restaurar").ReplaceWith(backup);
    EXPECT_EQ(RawColumn(file, "SELECT COUNT(*) FROM t"), std::vector<TCell>{"301"});
    EXPECT_EQ(Quick(file), "ok");
}

TEST(DatabaseFile, SameFile) {
    TempDir dir;
    WriteAll(dir.File("datos.sqlite"), "x");
    fs::create_symlink(dir.File("datos.sqlite"), dir.File("enlace.sqlite"));
    EXPECT_TRUE(SameFile(dir.File("datos.sqlite"), dir.File("DATOS.sqlite")));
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
    std::thread writer([&] {
        TRaw db(file);
        for (int i = 301; !stop; ++i) {
            db.Exec("BEGIN IMMEDIATE");
            db.Exec("INSERT INTO t VALUES (" + std::to_string(i) + ", printf('%200d', 1))");
            db.Exec("UPDATE contador SET n = n + 1");
            db.Exec("COMMIT");
            ++commits;
        }
    });
    while (commits < 20)
        std::this_thread::yield();
    for (int copy = 0; copy < 5; ++copy) {
        const std::string target = dir.File("copia" + std::to_string(copy) + ".sqlite");
        EXPECT_GT(Backup(file, target), 0);
        EXPECT_EQ(Quick(target), "ok");
        const TRows counts =
            RawQuery(target, "SELECT (SELECT COUNT(*) FROM t), (SELECT n FROM contador)");
        ASSERT_EQ(counts.size(), 1u);
        EXPECT_EQ(counts[0][0], counts[0][1]) << "copy " << copy;
    }
    stop = true;
    writer.join();
}

TEST(OnlineBackup, AFullDiskLeavesNoPartialFile) {
    TMontajeTmpfs disk("64k");
    SKIP_WITHOUT_TMPFS(disk);
    TempDir dir;
    MakeDatabase(dir.File("bd.sqlite"));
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
    EXPECT_TRUE(fs::is_empty(disk.Path()));
}
