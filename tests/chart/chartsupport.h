// Chart tests run over real stores: a database file built from SQL, opened
// through TIEStore like the grid's query.
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <string>

#include "sqlnumber.h"
#include "store/uiestore.h"
#include "testsupport.h"

class ChartStore {
public:
    // Runs the script on a fresh database and opens table t in the store.
    explicit ChartStore(const std::string& script, const std::string& table = "t") {
        sqlite3* db = nullptr;
        EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, script.c_str(), nullptr, nullptr, &error), SQLITE_OK)
            << (error ? error : "") << " in " << script;
        sqlite3_free(error);
        sqlite3_close(db);
        store = std::make_unique<TIEStore>(path);
        store->Connect();
        store->OpenTable(table);
    }
    TIEDataset& Query() { return store->Query(); }

    // A single number that SQL computes on the same file.
    double Scalar(const std::string& sql) const { return testsupport::SqlNumber(path, sql); }

    testsupport::TempDir dir;
    std::string path = dir.File("chart.sqlite");
    std::unique_ptr<TIEStore> store;
};
