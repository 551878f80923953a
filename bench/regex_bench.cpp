// A regular-expression filter over 1,000,000 rows as the grid opens it (the
// count of the rows it leaves and their first page), against its peer: the
// sqlite3 C library on one connection with an ICU regexp() function of the
// usual kind (the pattern compiled once per statement, kept as the
// statement's auxiliary data), running the same COUNT(*) and reading a first
// page of 2048 rows.
//
//   build/default/bench/regex_bench [--benchmark_repetitions=5]
//
// KORVANE_BENCH_ROWS changes the row count; KORVANE_BENCH_DIR the folder of
// the database (default /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unicode/uregex.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace {

int Rows() {
    const char* env = std::getenv("KORVANE_BENCH_ROWS");
    return env ? std::atoi(env) : 1000000;
}

const char* const kPattern = "^cliente [0-9]*7 s\\.l\\.$";

std::string Database() {
    const char* dir = std::getenv("KORVANE_BENCH_DIR");
    const std::string path =
        std::string(dir ? dir : "/tmp") + "/korvane_regex_bench_" + std::to_string(Rows()) + ".db";
    if (std::filesystem::exists(path)) return path;
    TIEStore store(path);
    store.ExecSQL(
        "CREATE TABLE t (id INTEGER, cliente TEXT, importe DOUBLE);"
        "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
        std::to_string(Rows()) +
        ") INSERT INTO t SELECT i, 'Cliente ' || (i % 50000) || CASE i % 3 WHEN 0 THEN ' S.L.' "
        "WHEN 1 THEN ' S.A.' ELSE ' y Cía' END, (i % 1000) / 4.0 FROM s");
    return path;
}

// The peer's function: regexp(pattern, text) on ICU, compiled once per
// statement.
void IcuRegexp(sqlite3_context* ctx, int, sqlite3_value** argv) {
    auto* re = static_cast<URegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    UErrorCode err = U_ZERO_ERROR;
    if (!re) {
        const auto* pattern = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
        UText* source = utext_openUTF8(nullptr, pattern, -1, &err);
        re = uregex_openUText(source, UREGEX_CASE_INSENSITIVE, nullptr, &err);
        utext_close(source);
        sqlite3_set_auxdata(ctx, 0, re,
                            [](void* p) { uregex_close(static_cast<URegularExpression*>(p)); });
        re = static_cast<URegularExpression*>(sqlite3_get_auxdata(ctx, 0));
    }
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[1]));
    if (!re || !text) return sqlite3_result_null(ctx);
    UText* ut = utext_openUTF8(nullptr, text, sqlite3_value_bytes(argv[1]), &err);
    uregex_setUText(re, ut, &err);
    sqlite3_result_int(ctx, uregex_find(re, 0, &err));
    utext_close(ut);
}

void BM_Regex_Ours_CountAndPage(benchmark::State& state) {
    const std::string path = Database();
    TIEStore store(path);
    const TIEFiltrosColumna filters = {{"cliente", ofCoincide, kPattern, "", fkText}};
    int64_t rows = 0;
    for (auto _ : state) {
        std::string sql;
        store.OpenFiltered(sql, "t", "", filters);
        rows = store.Query().RecordCount();
        benchmark::DoNotOptimize(store.Query().AsText(0));
        state.PauseTiming();
        store.ExecSQL("UPDATE t SET importe = importe WHERE id = 1");  // a count anew each time
        state.ResumeTiming();
    }
    state.counters["rows"] = static_cast<double>(rows);
}

void BM_Regex_Peer_CountAndPage(benchmark::State& state) {
    const std::string path = Database();
    ConfigureSqliteLibrary();
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_create_function_v2(db, "regexp", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                               IcuRegexp, nullptr, nullptr, nullptr);
    const std::string where = std::string(" FROM t WHERE regexp('") + kPattern + "', cliente)";
    int64_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, ("SELECT COUNT(*)" + where).c_str(), -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW) rows = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        sqlite3_prepare_v2(db, ("SELECT *" + where + " LIMIT 2048").c_str(), -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW)
            benchmark::DoNotOptimize(sqlite3_column_text(st, 1));
        sqlite3_finalize(st);
    }
    sqlite3_close(db);
    state.counters["rows"] = static_cast<double>(rows);
}

// The same rows found by LIKE: what a pattern costs over a plain search.
void BM_Regex_Ours_LikeCountAndPage(benchmark::State& state) {
    const std::string path = Database();
    TIEStore store(path);
    const TIEFiltrosColumna filters = {{"cliente", ofContiene, "7 S.L.", "", fkText}};
    for (auto _ : state) {
        std::string sql;
        store.OpenFiltered(sql, "t", "", filters);
        benchmark::DoNotOptimize(store.Query().RecordCount());
        state.PauseTiming();
        store.ExecSQL("UPDATE t SET importe = importe WHERE id = 1");
        state.ResumeTiming();
    }
}

}  // namespace

BENCHMARK(BM_Regex_Ours_CountAndPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Regex_Peer_CountAndPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Regex_Ours_LikeCountAndPage)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
