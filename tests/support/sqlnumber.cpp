/*
 * Reads one number through a read-only SQLite connection that lives only for the call.
 */
#include "sqlnumber.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace testsupport {

double SqlNumber(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    double value = -1;
    // A query that runs but yields no row fails too; a NULL in the first column reads as 0.
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        value = sqlite3_column_double(st, 0);
    else
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
    sqlite3_finalize(st);
    sqlite3_close(db);
    return value;
}

}  // namespace testsupport
