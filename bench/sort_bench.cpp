// The grid sorted by a column of 1,000,000 rows jumps to its last page of
// 2048 rows, against its peer: the sqlite3 C library on one connection
// running ORDER BY ... LIMIT 2048 OFFSET n. The grid pages a sorted query by
// OFFSET too, so each jump sorts the rows once, as the peer does. Neither has an index on the
// column: the grid's order never creates one.
//
//   build/default/bench/sort_bench [--benchmark_repetitions=5]
//
// KORVANE_BENCH_ROWS changes the row count; KORVANE_BENCH_DIR the folder of
// the database (default /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/uieorden.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace {

int Rows() {
    const char* env = std::getenv("KORVANE_BENCH_ROWS");
    return env ? std::atoi(env) : 1000000;
}

std::string Database() {
    const char* dir = std::getenv("KORVANE_BENCH_DIR");
    const std::string path =
        std::string(dir ? dir : "/tmp") + "/korvane_sort_bench_" + std::to_string(Rows()) + ".db";
    if (std::filesystem::exists(path)) return path;
    TIEStore store(path);
    // Many ties and some NULLs, as a column of amounts has.
    store.ExecSQL(
        "CREATE TABLE t (id INTEGER, cliente TEXT, importe DOUBLE);"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
        std::to_string(Rows()) +
        ") INSERT INTO t SELECT i, 'Cliente ' || (i % 50000), CASE WHEN i % 17 = 0 THEN NULL "
        "ELSE ((i * 7919) % 100000) / 4.0 END FROM s");
    return path;
}

const char* const kOrder = " ORDER BY \"importe\" NULLS LAST, rowid";

// The jump alone: the grid is open (counted, its first page read) before.
void BM_Sort_Ours_JumpToLastPage(benchmark::State& state) {
    const std::string path = Database();
    TIEStore store(path);
    for (auto _ : state) {
        state.PauseTiming();
        std::string sql;
        store.OpenFilteredInOrder(sql, "t", "", {}, false, OrderByToSQL("importe", fkFloat, false));
        TIEDataset& q = store.Query();
        state.ResumeTiming();
        benchmark::DoNotOptimize(q.Cell(q.RecordCount() - 1, 0));
    }
}

void BM_Sort_Peer_JumpToLastPage(benchmark::State& state) {
    const std::string path = Database();
    ConfigureSqliteLibrary();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const int64_t offset = (Rows() - 1) / 2048 * 2048;
    const std::string sql =
        "SELECT * FROM t" + std::string(kOrder) + " LIMIT 2048 OFFSET " + std::to_string(offset);
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
}

}  // namespace

BENCHMARK(BM_Sort_Ours_JumpToLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sort_Peer_JumpToLastPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
