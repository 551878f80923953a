// The database file is whole whenever the store is disconnected: the
// write-ahead log used while connected is folded back into it.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <filesystem>

#include "store/uiestore.h"
#include "testsupport.h"

TEST(StoreJournal, FileIsWholeAfterDisconnect) {
    testsupport::TempDir dir;
    const std::string db = dir.File("datos.sqlite");
    {
        TIEStore store(db);
        store.Connect();
        store.ExecSQL("CREATE TABLE t (a INTEGER)");
        store.ExecSQL("INSERT INTO t VALUES (1), (2), (3)");
        EXPECT_TRUE(std::filesystem::exists(db + "-wal"));
        store.Disconnect();
        EXPECT_FALSE(std::filesystem::exists(db + "-wal"));
    }
    // A copy of the bare file holds everything.
    const std::string copy = dir.File("copia.sqlite");
    std::filesystem::copy_file(db, copy);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(copy.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(raw, "SELECT COUNT(*) FROM t", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 3);
    sqlite3_finalize(st);
    sqlite3_close(raw);
}
