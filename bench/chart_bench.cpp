// CalcularGrafica on the open grid query against its peers in the same run:
// SQLite itself running SELECT x, SUM(a), SUM(b) FROM t GROUP BY x on a
// three-column table; and, on a table of 24 columns shaped like an imported
// one, the same chart computed over the rows held in memory, as the
// dataset held them before it read its query in pages. Opening the query
// plus the computation, for context.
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

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "heldrows.h"
#include "provincechart.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace {

// Times the chart computation over a store's query against SQLite's own grouping and against rows
// held in memory. Two temporary databases feed the runs, one of three columns and one of 24; each
// is built by the first benchmark that asks for its path and shared by the later ones. What a
// benchmark places inside its loop decides what is measured: the computation alone, or the opening
// or loading of the rows as well. The row count both fills the tables and turns iterations into
// rows per second.
int Rows() {
    const char* env = std::getenv("KORVANE_BENCH_ROWS");
    // BM_CalcularGrafica and BM_SqliteGroupBy check for exactly 1000 categories, so a count under
    // 1000 makes both report an error.
    return env ? std::atoi(env) : 1000000;
}

// Runs one or more statements separated by semicolons. A failure ends the process, since timings
// over a table that was not filled would mean nothing.
void Exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "?");
        std::exit(1);
    }
}

// Category texts as a table of customers would hold them, in no order.
const std::string& Database() {
    // The static is initialised once, on the first call; later calls only return the path. The
    // library may enter a benchmark function several times while it settles the iteration count,
    // and the table must not be rebuilt each time.
    static const std::string path = [] {
        // The process id in the name keeps two runs at the same time from writing to one file.
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("korvane_chart_bench_" + std::to_string(getpid()) + ".sqlite"))
                                  .string();
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        // BEGIN stays open until the COMMIT below, so all the inserts form one transaction;
        // otherwise each would be committed on its own, which is far slower.
        Exec(db, "CREATE TABLE t (x VARCHAR(30), a DOUBLE, b INTEGER); BEGIN");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?, ?, ?)", -1, &st, nullptr);
        const int rows = Rows();
        for (int r = 0; r < rows; ++r) {
            // 7919 shares no factor with 1000, so any 1000 consecutive rows visit each category
            // once, out of order: rows 0, 1 and 2 give 0, 919 and 838. The product needs 64 bits:
            // at a million rows it nears 7.9 billion.
            const int k = static_cast<int>((static_cast<int64_t>(r) * 7919) % 1000);
            // The zone is derived from k, so it lengthens the text without adding categories:
            // there are still 1000 distinct values.
            const std::string x =
                "Cliente " + std::to_string(k) + " de la zona " + std::to_string(k % 7);
            // SQLite must take its own copy, because the binding outlives x, which is destroyed at
            // the end of each turn.
            sqlite3_bind_text(st, 1, x.c_str(), static_cast<int>(x.size()), SQLITE_TRANSIENT);
            // Multiples of 0.25 are exact in binary, so adding them up brings in no rounding.
            sqlite3_bind_double(st, 2, (r % 10007) * 0.25);
            sqlite3_bind_int(st, 3, r % 1000);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        // The statement has to go before the connection: sqlite3_close refuses to close while one
        // is still prepared.
        sqlite3_finalize(st);
        Exec(db, "COMMIT");
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove(Database()); });
        return p;
    }();
    return path;
}

TIEChartSpec TwoSeriesChart() {
    TIEChartSpec chart;
    chart.CampoX = "x";
    chart.CamposY = {"a", "b"};
    // Zero means no limit, so all 1000 categories reach the result, as they do in the GROUP BY
    // peer.
    chart.MaxCategorias = 0;
    return chart;
}

void BM_CalcularGrafica(benchmark::State& state) {
    TIEStore store(Database());
    store.Connect();
    // Opened before the loop, so only the walk over the query and the computation are timed.
    store.OpenTable("t");
    const TIEChartSpec chart = TwoSeriesChart();
    for (auto _ : state) {
        auto datos = CalcularGrafica(&store.Query(), chart, nullptr, nullptr);
        if (datos->CategoriaCount() != 1000) state.SkipWithError("wrong category count");
        benchmark::DoNotOptimize(datos);
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

// The peer: the statement is prepared once, outside the loop, so that only its execution is timed.
void BM_SqliteGroupBy(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(Database().c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT x, SUM(a), SUM(b) FROM t GROUP BY x", -1, &st, nullptr);
    for (auto _ : state) {
        int n = 0;
        double sum = 0;
        // There is no index on x, so SQLite has to sort the rows before it can return the first
        // group; most of the time goes into the first step.
        while (sqlite3_step(st) == SQLITE_ROW) {
            // Only the sum of a is read, but SQLite computes SUM(b) for each group all the same.
            sum += sqlite3_column_double(st, 1);
            ++n;
        }
        // Rewinds the statement, so that the next iteration runs the whole query again.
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
    const TIEChartSpec chart = TwoSeriesChart();
    for (auto _ : state) {
        // Inside the loop, unlike in BM_CalcularGrafica: the difference between the two is the
        // cost of opening.
        store.OpenTable("t");
        auto datos = CalcularGrafica(&store.Query(), chart, nullptr, nullptr);
        benchmark::DoNotOptimize(datos);
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

// ---- 24 columns: the query walked against the rows held ----

// Texts, dates, times, numbers with few and with many decimals, nulls.
const std::string& WideDatabase() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("korvane_chart_bench_24_" + std::to_string(getpid()) + ".sqlite"))
                                  .string();
        sqlite3* db = nullptr;
        sqlite3_open(p.c_str(), &db);
        // Without a rollback journal a failed insert could not be undone, which is acceptable for
        // a file that only this process uses.
        Exec(db,
             "PRAGMA journal_mode=OFF; CREATE TABLE t (id INTEGER, cliente VARCHAR(40), "
             "nif VARCHAR(12), ciudad VARCHAR(30), provincia VARCHAR(30), fecha DATE, hora TIME, "
             "importe DOUBLE, cantidad INTEGER, precio DOUBLE, descuento DOUBLE, iva DOUBLE, "
             "total DOUBLE, estado VARCHAR(10), pagado BOOLEAN, notas TEXT, producto VARCHAR(40), "
             "categoria VARCHAR(20), vendedor VARCHAR(30), region VARCHAR(20), "
             "origen VARCHAR(60), ano INTEGER, mes INTEGER, dia INTEGER)");
        const std::string rows = std::to_string(Rows());
        // The recursive query counts i from 1 to the row count and derives every column from it.
        // Row 5 gets 'Provincia 5', 2020-01-06, 00:00:05, importe 1.85, 'anulado' and a null note.
        // importe has at most two decimals, while total divides the same number by 82.6 and gets
        // many. The parentheses matter: in SQLite || binds tighter than * and %.
        Exec(db,
             ("WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " + rows +
              ") INSERT INTO t SELECT i, 'Cliente ' || (i * 7919 % 50000), "
              "'B' || (10000000 + i % 9999991), 'Ciudad ' || (i % 300), "
              "'Provincia ' || (i % 52), date('2020-01-01', '+' || (i % 1500) || ' days'), "
              "time(i % 86400, 'unixepoch'), (i * 37 % 100000) / 100.0, i % 50, "
              "(i % 1000) / 10.0, (i % 30) / 100.0, 0.21, (i * 37 % 100000) / 82.6, "
              "CASE i % 3 WHEN 0 THEN 'abierto' WHEN 1 THEN 'cerrado' ELSE 'anulado' END, "
              "i % 2, CASE WHEN i % 5 = 0 THEN NULL ELSE 'Nota ' || i END, "
              "'Producto ' || (i % 2000), 'Categoria ' || (i % 25), 'Vendedor ' || (i % 80), "
              "'Region ' || (i % 8), 'ventas_2024.csv', 2020 + i % 5, 1 + i % 12, "
              "1 + i % 28 FROM s")
                 .c_str());
        sqlite3_close(db);
        std::atexit([] { std::filesystem::remove(WideDatabase()); });
        return p;
    }();
    return path;
}

// The whole table read into a dataset that holds its rows, cell by cell as
// the program shows them.
std::unique_ptr<TIEDataset> HeldTable() {
    return HeldRows(WideDatabase(), "SELECT * FROM t");
}

void BM_Wide_ChartOverHeldRows(benchmark::State& state) {
    // Loaded once before the loop, so the figure leaves out reading the file.
    const std::unique_ptr<TIEDataset> held = HeldTable();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcularGrafica(held.get(), ProvinceChart(), nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * Rows());
}

void BM_Wide_ChartOverQuery(benchmark::State& state) {
    TIEStore store(WideDatabase());
    store.Connect();
    store.OpenTable("t");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CalcularGrafica(&store.Query(), ProvinceChart(), nullptr, nullptr));
    state.SetItemsProcessed(state.iterations() * Rows());
}

void BM_Wide_HoldAndChart(benchmark::State& state) {
    for (auto _ : state) {
        // Loaded anew in each iteration and destroyed at its end, so reading, holding and freeing
        // the rows all count.
        const std::unique_ptr<TIEDataset> held = HeldTable();
        benchmark::DoNotOptimize(CalcularGrafica(held.get(), ProvinceChart(), nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

void BM_Wide_OpenAndChart(benchmark::State& state) {
    TIEStore store(WideDatabase());
    store.Connect();
    for (auto _ : state) {
        // The counterpart of BM_Wide_HoldAndChart: opening the query takes the place of loading
        // every row.
        store.OpenTable("t");
        benchmark::DoNotOptimize(
            CalcularGrafica(&store.Query(), ProvinceChart(), nullptr, nullptr));
    }
    state.SetItemsProcessed(state.iterations() * Rows());
}

}  // namespace

// Real time makes the rates count time spent waiting for the disk, which CPU time would leave out.
BENCHMARK(BM_SqliteGroupBy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CalcularGrafica)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_AbrirYCalcular)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wide_ChartOverHeldRows)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wide_ChartOverQuery)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wide_HoldAndChart)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Wide_OpenAndChart)->Unit(benchmark::kMillisecond)->UseRealTime();
// Written out instead of using BENCHMARK_MAIN, so that the library is configured before a
// benchmark opens a connection; the databases are built on demand, so none exists yet.
int main(int argc, char** argv) {
    // SQLite set up as the program sets it up, before the peer's connection
    // is the first one.
    ConfigureSqliteLibrary();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
