// Helpers of the store tests: a store on a fresh database file, tables built
// from literals, and an independent look at the file through the SQLite C
// API (not through the store).
#pragma once

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "store/uiestore.h"
#include "tablebuilder.h"
#include "testsupport.h"

using testsupport::MakeTable;
using TCell = std::optional<std::string>;
using TRows = std::vector<std::vector<TCell>>;
inline const TCell kNull = std::nullopt;

// Rows of a statement run on a connection of its own; NULL is kNull.
inline TRows RawQuery(const std::string& file, const std::string& sql) {
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    TRows rows;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
        sqlite3_close(db);
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::vector<TCell> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            row.push_back(p ? TCell(p) : kNull);
        }
        rows.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// First column of every row.
inline std::vector<TCell> RawColumn(const std::string& file, const std::string& sql) {
    std::vector<TCell> out;
    for (const auto& row : RawQuery(file, sql))
        out.push_back(row.empty() ? kNull : row[0]);
    return out;
}

class StoreTest : public ::testing::Test {
protected:
    void SetUp() override { store = NewStore(); }

    std::unique_ptr<TIEStore> NewStore() {
        auto s = std::make_unique<TIEStore>(path);
        s->OnLog = [this](const std::string& line) { log.push_back(line); };
        return s;
    }
    bool Logged(const std::string& line) const {
        for (const auto& l : log)
            if (l == line) return true;
        return false;
    }

    testsupport::TempDir dir;
    std::string path = dir.File("datos.db");
    std::vector<std::string> log;
    std::unique_ptr<TIEStore> store;
};
