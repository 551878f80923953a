// Loads that are interrupted, fail, or meet another process: the former
// table survives, no half-loaded table carries the user's name, leftovers of
// a dead process go at the next connection, and locks are waited for.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "store/uiesqltexto.h"
#include "storesupport.h"

namespace {

std::unique_ptr<TIETable> Numbered(int n, const std::string& text = "fila") {
    auto table = MakeTable({{"Id", fkInteger}, {"Nombre", fkText}}, {});
    for (int i = 1; i <= n; ++i) {
        TIERow& row = table->AddRow();
        row.SetValue(0, std::to_string(i));
        row.SetValue(1, text + " " + std::to_string(i));
    }
    return table;
}

std::vector<TCell> TableNames(const std::string& file) {
    return RawColumn(file, "SELECT name FROM sqlite_master WHERE type='table' ORDER BY name");
}

// A child process that runs body(fd) and exits; the parent gets its pid and
// the read end of a pipe to which Signal(fd) in body writes one byte. The
// parent must have no database connection open when it forks.
struct Child {
    pid_t pid = -1;
    int ready = -1;
};

template <class Body>
Child Spawn(Body body) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        body(fds[1]);
        _exit(0);
    }
    close(fds[1]);
    return {pid, fds[0]};
}

void Signal(int fd) {
    const char byte = 1;
    (void)!write(fd, &byte, 1);
}

bool WaitReady(const Child& c) {
    char byte = 0;
    return read(c.ready, &byte, 1) == 1;
}

int Reap(Child& c) {
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.ready);
    return status;
}

}  // namespace

TEST_F(StoreTest, AKilledLoadLeavesTheFormerTableAndItsLeftoverGoesAtTheNextConnection) {
    for (const TIEModoCarga mode : {mcReemplazar, mcNueva}) {
        SCOPED_TRACE(mode);
        store->ExecSQL("DROP TABLE IF EXISTS ventas");
        TIEResultadoCarga first;
        store->LoadTable(first, *Numbered(5), "ventas", mcReemplazar);
        store->Disconnect();

        Child child = Spawn([&](int fd) {
            TIEStore loader(path);
            loader.OnProgress = [fd](int64_t current, int64_t, bool&) {
                if (current == 3000) {
                    Signal(fd);  // two blocks committed into the work table
                    pause();
                }
            };
            TIEResultadoCarga r;
            loader.LoadTable(r, *Numbered(4500), "ventas", mode);
        });
        ASSERT_TRUE(WaitReady(child));
        // The load in progress is another process's: its work table stays,
        // and it is not listed.
        {
            TIEStore other(path);
            TIEStringArray names;
            other.GetTableNames(names);
            EXPECT_EQ(names, TIEStringArray({"ventas"}));
        }
        EXPECT_EQ(TableNames(path).size(), 2u);
        kill(child.pid, SIGKILL);
        Reap(child);

        EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM ventas"), std::vector<TCell>({"5"}));
        store->Connect();
        EXPECT_TRUE(Logged("Eliminada(s) 1 tabla(s) de una carga interrumpida."));
        EXPECT_EQ(TableNames(path), std::vector<TCell>({"ventas"}));
        log.clear();
    }
}

TEST_F(StoreTest, AFullDiskDuringAReplaceKeepsTheFormerTable) {
    TIEResultadoCarga first;
    store->LoadTable(first, *Numbered(5), "ventas", mcReemplazar);
    const std::string pages = *RawColumn(path, "PRAGMA page_count")[0];
    // The connection may grow the file by a few pages only: as a full disk.
    store->ExecSQL("PRAGMA max_page_count = " + std::to_string(std::stoi(pages) + 20));
    for (const TIEModoCarga mode : {mcReemplazar, mcNueva, mcAnadir}) {
        SCOPED_TRACE(mode);
        const std::string target = mode == mcAnadir ? "nueva" : "ventas";
        TIEResultadoCarga result;
        try {
            store->LoadTable(result, *Numbered(6000, std::string(400, 'x')), target, mode);
            FAIL() << "the disk did not fill";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find("No queda espacio"), std::string::npos)
                << e.what();
        }
        EXPECT_EQ(result.Filas, 0);
        EXPECT_FALSE(store->InTransaction());
    }
    store.reset();
    EXPECT_EQ(TableNames(path), std::vector<TCell>({"ventas"}));
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM ventas"), std::vector<TCell>({"5"}));
}

TEST_F(StoreTest, ATableCreatedByAnotherLoadMeanwhileIsNotOverwritten) {
    // The other load runs while this one is between two blocks.
    struct Case {
        TIEModoCarga mode;
        const char* finalName;  // empty: this load is refused
    } cases[] = {{mcReemplazar, ""}, {mcAnadir, ""}, {mcNueva, "ventas_2"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        store->ExecSQL("DROP TABLE IF EXISTS ventas; DROP TABLE IF EXISTS ventas_2");
        auto other = NewStore();
        bool ran = false;
        store->OnProgress = [&](int64_t current, int64_t, bool&) {
            if (current != 0 || ran) return;
            ran = true;
            TIEResultadoCarga r;
            other->LoadTable(r, *Numbered(3), "ventas", c.mode);
        };
        TIEResultadoCarga result;
        if (*c.finalName) {
            store->LoadTable(result, *Numbered(10), "ventas", c.mode);
            EXPECT_EQ(result.Tabla, c.finalName);
            EXPECT_EQ(result.SqlTabla, CreateTableSQL(*Numbered(1), c.finalName));
        } else {
            try {
                store->LoadTable(result, *Numbered(10), "ventas", c.mode);
                FAIL() << "replaced the other load's table";
            } catch (const EIEError& e) {
                EXPECT_NE(std::string(e.what()).find("la ha creado otro proceso"),
                          std::string::npos)
                    << e.what();
            }
        }
        store->OnProgress = nullptr;
        EXPECT_TRUE(ran);
        EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM ventas"), std::vector<TCell>({"3"}));
        if (*c.finalName) {
            EXPECT_EQ(RawColumn(path, std::string("SELECT COUNT(*) FROM ") + c.finalName),
                      std::vector<TCell>({"10"}));
        }
        EXPECT_EQ(TableNames(path).size(), *c.finalName ? 2u : 1u);
    }
}

TEST_F(StoreTest, AWriteLockOfAnotherProcessIsWaitedForUpToTheTimeout) {
    store->Connect();  // the file exists, in its journal mode
    const auto holdLock = [this](int milliseconds) {
        store->Disconnect();  // no connection crosses the fork
        return Spawn([this, milliseconds](int fd) {
            sqlite3* db = nullptr;
            sqlite3_open(path.c_str(), &db);
            sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
            Signal(fd);
            usleep(milliseconds * 1000);
            sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
            sqlite3_close(db);
        });
    };
    // Held for a second: the load waits and succeeds.
    Child holder = holdLock(1000);
    ASSERT_TRUE(WaitReady(holder));
    TIEResultadoCarga result;
    EXPECT_NO_THROW(store->LoadTable(result, *Numbered(2500), "ventas", mcReemplazar));
    EXPECT_EQ(result.Filas, 2500);
    Reap(holder);

    // Held past the timeout: the clear message, nothing half done.
    store->SetBusyTimeout(200);
    holder = holdLock(1000);
    ASSERT_TRUE(WaitReady(holder));
    for (const TIEModoCarga mode : {mcReemplazar, mcNueva, mcAnadir}) {
        SCOPED_TRACE(mode);
        try {
            store->LoadTable(result, *Numbered(10), "ventas", mode);
            FAIL() << "the lock was not in the way";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find(
                          "La base de datos está ocupada por otro proceso y no se liberó a tiempo"),
                      std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        }
    }
    Reap(holder);
    EXPECT_EQ(TableNames(path), std::vector<TCell>({"ventas"}));
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM ventas"), std::vector<TCell>({"2500"}));
}

TEST_F(StoreTest, ReservedNamesAreRefusedBeforeAnythingIsWritten) {
    store->Connect();
    for (const char* name : {"sqlite_x", "SQLITE_master"}) {
        TIEResultadoCarga result;
        try {
            store->LoadTable(result, *Numbered(3), name, mcReemplazar);
            FAIL() << name;
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find("está reservado para SQLite"), std::string::npos)
                << e.what();
        }
    }
    EXPECT_TRUE(TableNames(path).empty());
}

TEST_F(StoreTest, ATableWiderThanSQLiteAllowsIsRefusedWithTheLimit) {
    store->Connect();
    TIETable wide;
    for (int c = 0; c < 2001; ++c)
        wide.AddColumn("C" + std::to_string(c));
    wide.AddRow();
    TIEResultadoCarga result;
    try {
        store->LoadTable(result, wide, "ancha", mcReemplazar);
        FAIL() << "loaded";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(),
                     "La tabla tendría 2.001 columnas y SQLite admite como mucho 2.000: 1.999 "
                     "columnas de datos más la columna Archivo_Origen (o 2.000 sin ella). No se "
                     "ha creado la tabla.");
    }
    EXPECT_TRUE(TableNames(path).empty());
    // At the limit the table is made.
    wide.Columns.pop_back();
    wide.NormalizeRows();
    EXPECT_NO_THROW(store->LoadTable(result, wide, "ancha", mcReemplazar));
}

// A database on a medium that cannot be written (here a read-only mount,
// which also stops root): it opens for reading, lists and shows its tables,
// and a load says that the database is read-only.
TEST(ReadOnlyDatabase, OpensForReadingAndRefusesWrites) {
    testsupport::TempDir dir;
    const std::string mount = dir.File("ro");
    std::filesystem::create_directory(mount);
    if (testsupport::RunCommand("mount -t tmpfs -o size=1m tmpfs " +
                                testsupport::ShellQuote(mount) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "no file system can be mounted here";
    const testsupport::TUnmount unmount(mount);
    const std::string path = mount + "/datos.sqlite";
    {
        TIEStore writer(path);
        TIEResultadoCarga r;
        writer.LoadTable(r, *Numbered(3), "ventas", mcReemplazar);
    }
    ASSERT_EQ(testsupport::RunCommand("mount -o remount,ro " + testsupport::ShellQuote(mount)), 0);
    {
        std::vector<std::string> log;
        TIEStore reader(path);
        reader.OnLog = [&](const std::string& l) { log.push_back(l); };
        TIEStringArray names;
        reader.GetTableNames(names);
        EXPECT_EQ(names, TIEStringArray({"ventas"}));
        reader.OpenTable("ventas");
        EXPECT_EQ(reader.Query().RecordCount(), 3);
        EXPECT_NE(log.back().find("se ha abierto solo para leer"), std::string::npos) << log.back();
        TIEResultadoCarga r;
        try {
            reader.LoadTable(r, *Numbered(2), "otra", mcReemplazar);
            ADD_FAILURE() << "wrote on a read-only medium";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find("es de solo lectura"), std::string::npos)
                << e.what();
        }
    }
}
