// CalcularGrafica on the open grid query against its peer, SQLite itself
// running SELECT x, SUM(a), SUM(b) FROM t GROUP BY x on the same database in
// the same run; and opening the query plus the computation, for context.
//
//   build/default/bench/chart_bench [--benchmark_repetitions=3]
//
// KORVANE_BENCH_ROWS changes the row count (default 1,000,000; 1,000
// categories, two numeric value fields).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "chart/uiechartdata.h"
#include "store/uiestore.h"

namespace {

int Rows() {
    const char* env = std::getenv("KORVANE_BENCH_ROWS");
    return env ? std::atoi(env) : 1000000;
}

void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "?");
        std::exit(1);
    }
}

// Category texts as a table of customers would hold them, in no order.
const std::string& Database() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("korvane_chart_bench_" + std::to_string(getpid()) + ".sqlite"))
                                  .string();
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        Exec(db, "CREATE TABLE t (x VARCHAR(30), a DOUBLE, b INTEGER); BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &st, nullptr);
        const int rows = Rows();
        for (int r = 0; r < rows; ++r) {
            const int k = static_cast<int>((static_cast<int64_t>(r) * 7919) % 1000);
            const std::string x =
                "Cliente " + std::to_string(k) + " de la zona " + std::to_string(k % 7);
            sqlite3_bind_text(st, 1, x.c_str(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 2, (r % 10007) * 0.25);
            sqlite3_bind_int(st, 3, r % 1000);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove(Database()); });
        return p;
    }();
    return path;
}

TIEChartSpec TwoSeriesChart() {
    TIEChartSpec spec;
    spec.CampoX = "x";
    spec.CamposY = {"a", "b"};
    spec.MaxCategorias = 0;
    return spec;
}

void BM_CalcularGrafica(benchmark::State& state) {
    TIEStore store(Database());
    store.Connect();
    store.OpenTable("t");
    const TIEChartSpec spec = TwoSeriesChart();
    for (auto _ : state) {
        auto datos = CalcularGrafica(&store.Query(), spec, nullptr, nullptr);
        if (datos->CategoriaCount() != 1000) state.SkipWithError("wrong category count");
        benchmark::DoNotOptimize(datos);
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

void BM_SqliteGroupBy(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT x, SUM(a), SUM(b) FROM t GROUP BY x", -1, &st, nullptr);
    for (auto _ : state) {
        int n = 0;
        double sum = 0;
        while (sqlite3_step(st) == SQLITE_ROW) {
            sum += sqlite3_column_double(st, 1);
            ++n;
        }
        sqlite3_reset(st);
        if (n != 1000) state.SkipWithError("wrong group count");
        benchmark::DoNotOptimize(sum);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    state.SetItemsProcessed(state.iterations() * Rows());
}

void BM_AbrirYCalcular(benchmark::State& state) {
    TIEStore store(Database());
    store.Connect();
    const TIEChartSpec spec = TwoSeriesChart();
    for (auto _ : state) {
        store.OpenTable("t");
        auto datos = CalcularGrafica(&store.Query(), spec, nullptr, nullptr);
        benchmark::DoNotOptimize(datos);
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

}  // namespace

BENCHMARK(BM_SqliteGroupBy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalcularGrafica)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AbrirYCalcular)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
