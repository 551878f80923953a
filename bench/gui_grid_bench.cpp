// The data grid over a table of the database. Peers in the same run:
// sqlite3 (the C library, on a connection already open, as the store's is)
// running the same COUNT(*) and reading a first page as large as the grid's,
// and the
// result read whole into memory before the grid shows a row, as the grid
// did before it read pages. Also the filtered export's rows (DatasetToTable)
// and the chart computation over the same rows, walked from the database
// against walked from the held result.
//
//   gui_grid_bench [benchmark flags]         1,000,000 x 24 table
//   gui_grid_bench --memoria [rows]          peak memory (VmHWM) over the
//                                            base of opening, scrolling to
//                                            the end and filtering a table
//                                            of 10,000,000 x 24 (or rows)
//
// Tables are built once into $KORVANE_BENCH_DIR (default /tmp).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "app/umodelo.h"
#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "core/uietypes.h"
#include "engine/uiedataset.h"
#include "engine/uieformat.h"
#include "formats/uieregistro.h"
#include "heldrows.h"
#include "provincechart.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace {

constexpr int64_t kRows = 1000000;
constexpr int64_t kPage = TIEDataset::kPageRows;  // the grid's first read

// The condition of the search "S.L." over every column and of the filter
// importe 100 to 500, as the store writes them.
const char* const kSearch = "S.L.";
const TIEFiltrosColumna kFilter = {{"importe", ofRango, "100", "500", fkFloat}};
// A filter that keeps few rows (about 1 in 2000): the first page is then
// most of a scan, as long as the count.
const TIEFiltrosColumna kNarrowFilter = {{"importe", ofRango, "100", "100.5", fkFloat}};

std::string BenchFile(int64_t rows) {
    const char* dir = std::getenv("KORVANE_BENCH_DIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/korvane_grid_" + std::to_string(rows) +
           ".db";
}

void Exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "?");
        std::exit(1);
    }
}

// A table shaped like an imported one: 24 typed columns, some text, dates,
// numbers, a source file column and the date breakdown.
std::string Table(int64_t rows) {
    const std::string file = BenchFile(rows);
    if (std::filesystem::exists(file)) return file;
    const std::string building = file + ".tmp";
    std::filesystem::remove(building);
    sqlite3* db = nullptr;
    sqlite3_open(building.c_str(), &db);
    Exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF");
    Exec(db,
         "CREATE TABLE t (id INTEGER, cliente VARCHAR(40), nif VARCHAR(12), ciudad VARCHAR(30), "
         "provincia VARCHAR(30), fecha DATE, hora TIME, importe DOUBLE, cantidad INTEGER, "
         "precio DOUBLE, descuento DOUBLE, iva DOUBLE, total DOUBLE, estado VARCHAR(10), "
         "pagado BOOLEAN, notas TEXT, producto VARCHAR(40), categoria VARCHAR(20), "
         "vendedor VARCHAR(30), region VARCHAR(20), Archivo_Origen VARCHAR(60), "
         "Fecha_Ano INTEGER, Fecha_Mes INTEGER, Fecha_Dia INTEGER)");
    Exec(db, "WITH RECURSIVE s(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM s WHERE i < " +
                 std::to_string(rows) +
                 ") INSERT INTO t SELECT i, 'Cliente ' || (i * 7919 % 50000) || "
                 "CASE WHEN i % 7 = 0 THEN ' S.L.' ELSE '' END, 'B' || (10000000 + i % 9999991), "
                 "'Ciudad ' || (i % 300), 'Provincia ' || (i % 52), "
                 "date('2020-01-01', '+' || (i % 1500) || ' days'), "
                 "time(i % 86400, 'unixepoch'), (i * 37 % 100000) / 100.0, i % 50, "
                 "(i % 1000) / 10.0, (i % 30) / 100.0, 0.21, (i * 37 % 100000) / 82.6, "
                 "CASE i % 3 WHEN 0 THEN 'abierto' WHEN 1 THEN 'cerrado' ELSE 'anulado' END, "
                 "i % 2, CASE WHEN i % 5 = 0 THEN NULL ELSE 'Nota de la fila ' || i END, "
                 "'Producto ' || (i % 2000), 'Categoria ' || (i % 25), 'Vendedor ' || (i % 80), "
                 "'Region ' || (i % 8), 'ventas_2024.csv', 2020 + i % 5, 1 + i % 12, "
                 "1 + i % 28 FROM s");
    sqlite3_close(db);
    std::filesystem::rename(building, file);
    return file;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "gui_grid_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: at exit Qt's own globals may already be gone, and a
    // crash there would lose the figures still in the output buffer.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The grid's view as the data window sets it up.
void SetUpView(QTableView& view, TIEModeloRejilla& model) {
    view.resize(1200, 800);
    view.setWordWrap(false);
    view.setTextElideMode(Qt::ElideRight);
    view.verticalHeader()->setDefaultSectionSize(22);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.verticalHeader()->setFixedWidth(14);
    view.setModel(&model);
    view.show();
}

// What the window shows once its events run: the view lays itself out and
// paints once, as after a change in the program.
void ShowQueued() {
    QApplication::processEvents();
}

// The store, the grid's model and view, as the main window has them.
struct TGrid {
    QApplication& app = App();
    TIEStore store{Table(kRows)};
    TIEModeloRejilla model;
    QTableView view;
    TGrid() {
        store.Connect();
        SetUpView(view, model);
    }
    void Paint(const TIEDataset* dataset) {
        model.SetDataset(nullptr);
        model.SetDataset(dataset);
        ShowQueued();
    }
};

TGrid& Grid() {
    static TGrid grid;
    return grid;
}

// ---- sqlite3: the count and the first page ----

struct TRaw {
    sqlite3* db = nullptr;
    TRaw() { sqlite3_open_v2(Table(kRows).c_str(), &db, SQLITE_OPEN_READONLY, nullptr); }
    ~TRaw() { sqlite3_close(db); }
    int64_t Count(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        int64_t n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
        sqlite3_finalize(st);
        return n;
    }
    size_t Page(const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr);
        size_t bytes = 0;
        while (sqlite3_step(st) == SQLITE_ROW)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                bytes += static_cast<size_t>(sqlite3_column_bytes(st, i)) +
                         (sqlite3_column_text(st, i) ? 1 : 0);
        sqlite3_finalize(st);
        return bytes;
    }
};

TRaw& Raw() {
    static TRaw raw;
    return raw;
}

std::string Where(const std::string& sql) {
    const size_t at = sql.find(" WHERE ");
    return at == std::string::npos ? std::string() : sql.substr(at);
}

void PeerCountAndPage(benchmark::State& state, const std::string& where) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(Raw().Count("SELECT COUNT(*) FROM t" + where));
        benchmark::DoNotOptimize(
            Raw().Page("SELECT * FROM t" + where + " LIMIT " + std::to_string(kPage)));
    }
}

std::string SearchWhere() {
    return Where(Grid().store.FilteredSQL("t", kSearch, {}));
}
std::string FilterWhere() {
    return Where(Grid().store.FilteredSQL("t", "", kFilter));
}
std::string NarrowFilterWhere() {
    return Where(Grid().store.FilteredSQL("t", "", kNarrowFilter));
}

void BM_Sqlite3_CountAndPage(benchmark::State& state) {
    PeerCountAndPage(state, "");
}
void BM_Sqlite3_SearchCountAndPage(benchmark::State& state) {
    PeerCountAndPage(state, SearchWhere());
}
void BM_Sqlite3_FilterCountAndPage(benchmark::State& state) {
    PeerCountAndPage(state, FilterWhere());
}
void BM_Sqlite3_NarrowFilterCountAndPage(benchmark::State& state) {
    PeerCountAndPage(state, NarrowFilterWhere());
}

// ---- The grid: open, search, filter, each with its first paint ----

// The parts of an open: the store's count alone, a paint of cached pages.
void BM_Store_CountRows(benchmark::State& state) {
    TGrid& g = Grid();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.store.CountRows("t"));
}
void BM_Grid_PaintOnly(benchmark::State& state) {
    TGrid& g = Grid();
    g.store.OpenTable("t");
    for (auto _ : state)
        g.Paint(&g.store.Query());
}

// The store keeps a count while the data is as it was: a change between
// the iterations makes each open count anew, as after an import.
void ChangeData(benchmark::State& state, TGrid& g) {
    state.PauseTiming();
    g.store.ExecSQL("SELECT 1");
    state.ResumeTiming();
}

void BM_Grid_Open(benchmark::State& state) {
    TGrid& g = Grid();
    for (auto _ : state) {
        ChangeData(state, g);
        g.store.OpenTable("t");
        g.Paint(&g.store.Query());
        benchmark::DoNotOptimize(g.store.Query().RecordCount());
    }
}
// Opening the table again with nothing changed (a search cleared).
void BM_Grid_Reopen(benchmark::State& state) {
    TGrid& g = Grid();
    g.store.OpenTable("t");
    for (auto _ : state) {
        g.store.OpenTable("t");
        g.Paint(&g.store.Query());
        benchmark::DoNotOptimize(g.store.Query().RecordCount());
    }
}
void GridFiltered(benchmark::State& state, const char* search, const TIEFiltrosColumna& filters) {
    TGrid& g = Grid();
    std::string sql;
    for (auto _ : state) {
        ChangeData(state, g);
        g.store.OpenFiltered(sql, "t", search, filters);
        g.Paint(&g.store.Query());
    }
}
void BM_Grid_Search(benchmark::State& state) {
    GridFiltered(state, kSearch, {});
}
void BM_Grid_Filter(benchmark::State& state) {
    GridFiltered(state, "", kFilter);
}
void BM_Grid_NarrowFilter(benchmark::State& state) {
    GridFiltered(state, "", kNarrowFilter);
}
// Scrolling to the end and dragging to the middle of the open table.
void BM_Grid_ScrollEndAndMiddle(benchmark::State& state) {
    TGrid& g = Grid();
    g.store.OpenTable("t");
    g.Paint(&g.store.Query());
    QScrollBar* bar = g.view.verticalScrollBar();
    for (auto _ : state) {
        g.view.scrollToBottom();
        g.view.viewport()->repaint();
        bar->setValue(bar->maximum() / 2 + static_cast<int>(state.iterations() % 1000) * 997);
        g.view.viewport()->repaint();
        QApplication::processEvents();
    }
}

// ---- The result read whole first ----

// Every row of sql into a held dataset, as the store read results before.
std::unique_ptr<TIEDataset> HeldResult(const std::string& sql) {
    return HeldRows(Table(kRows), sql);
}

void HeldOpen(benchmark::State& state, const std::string& where) {
    TGrid& g = Grid();
    for (auto _ : state) {
        const std::unique_ptr<TIEDataset> d = HeldResult("SELECT * FROM t" + where);
        g.Paint(d.get());
        g.model.SetDataset(nullptr);
    }
}
void BM_Held_Open(benchmark::State& state) {
    HeldOpen(state, "");
}
void BM_Held_Search(benchmark::State& state) {
    HeldOpen(state, SearchWhere());
}
void BM_Held_Filter(benchmark::State& state) {
    HeldOpen(state, FilterWhere());
}
void BM_Held_NarrowFilter(benchmark::State& state) {
    HeldOpen(state, NarrowFilterWhere());
}

// ---- The filtered export's rows and the chart over a million rows ----

void BM_Grid_ExportRows(benchmark::State& state) {
    TGrid& g = Grid();
    g.store.OpenTable("t");
    for (auto _ : state)
        benchmark::DoNotOptimize(DatasetToTable(&g.store.Query(), 0, nullptr));
}
void BM_Held_ExportRows(benchmark::State& state) {
    const std::unique_ptr<TIEDataset> d = HeldResult("SELECT * FROM t");
    for (auto _ : state)
        benchmark::DoNotOptimize(DatasetToTable(d.get(), 0, nullptr));
}

// The filtered export itself, to CSV: from the query as the window exports
// it, and from the same rows held, as the window exported them before.
void ExportCsv(benchmark::State& state, TIEDataset* rows) {
    RegisterAllFormats();
    const std::string target = BenchFile(kRows) + ".export.csv";
    TIEOptions options;
    for (auto _ : state)
        ExportDataset(rows, "", target, ifCsv, &options, nullptr, nullptr);
    std::filesystem::remove(target);
}
void BM_Grid_FilteredExport(benchmark::State& state) {
    TGrid& g = Grid();
    std::string sql;
    g.store.OpenFiltered(sql, "t", "", kFilter);
    ExportCsv(state, &g.store.Query());
}
void BM_Held_FilteredExport(benchmark::State& state) {
    const std::unique_ptr<TIEDataset> d = HeldResult("SELECT * FROM t" + FilterWhere());
    ExportCsv(state, d.get());
}

void BM_Grid_Chart(benchmark::State& state) {
    TGrid& g = Grid();
    g.store.OpenTable("t");
    for (auto _ : state)
        benchmark::DoNotOptimize(
            CalcularGrafica(&g.store.Query(), ProvinceChart(), nullptr, nullptr));
}
void BM_Held_Chart(benchmark::State& state) {
    const std::unique_ptr<TIEDataset> d = HeldResult("SELECT * FROM t");
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcularGrafica(d.get(), ProvinceChart(), nullptr, nullptr));
}

#define GRID_BENCH(name, iterations) \
    BENCHMARK(name)->Unit(benchmark::kMillisecond)->Iterations(iterations)
GRID_BENCH(BM_Sqlite3_CountAndPage, 10);
GRID_BENCH(BM_Store_CountRows, 10);
GRID_BENCH(BM_Grid_PaintOnly, 10);
GRID_BENCH(BM_Grid_Open, 10);
GRID_BENCH(BM_Grid_Reopen, 10);
GRID_BENCH(BM_Held_Open, 2);
GRID_BENCH(BM_Sqlite3_SearchCountAndPage, 3);
GRID_BENCH(BM_Grid_Search, 3);
GRID_BENCH(BM_Held_Search, 2);
GRID_BENCH(BM_Sqlite3_FilterCountAndPage, 5);
GRID_BENCH(BM_Grid_Filter, 5);
GRID_BENCH(BM_Held_Filter, 2);
GRID_BENCH(BM_Sqlite3_NarrowFilterCountAndPage, 5);
GRID_BENCH(BM_Grid_NarrowFilter, 5);
GRID_BENCH(BM_Held_NarrowFilter, 2);
GRID_BENCH(BM_Grid_ScrollEndAndMiddle, 20);
GRID_BENCH(BM_Grid_ExportRows, 2);
GRID_BENCH(BM_Held_ExportRows, 2);
GRID_BENCH(BM_Grid_FilteredExport, 2);
GRID_BENCH(BM_Held_FilteredExport, 2);
GRID_BENCH(BM_Grid_Chart, 3);
GRID_BENCH(BM_Held_Chart, 3);

// ---- Peak memory over a large table ----

int64_t PeakKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atoll(line.c_str() + 6);
    return -1;
}

int Memory(int64_t rows) {
    const std::string file = Table(rows);
    App();
    TIEStore store(file);
    store.Connect();
    TIEModeloRejilla model;
    QTableView view;
    SetUpView(view, model);
    ShowQueued();
    const int64_t base = PeakKb();
    {
        // "Cancelar" 100 ms into the count of the whole table.
        QElapsedTimer since;
        since.start();
        qint64 cancelledAt = -1;
        store.OnFetchProgress = [&](int64_t, int64_t, bool& cancel) {
            if (since.elapsed() < 100) return;
            cancel = true;
            cancelledAt = since.elapsed();
        };
        try {
            store.OpenTable("t");
        } catch (const EIECancelado&) {
        }
        store.OnFetchProgress = nullptr;
        if (cancelledAt < 0)
            std::printf("open ended before the cancel, in %lld ms\n",
                        static_cast<long long>(since.elapsed()));
        else
            std::printf("open cancelled at %lld ms: stopped %lld ms later\n",
                        static_cast<long long>(cancelledAt),
                        static_cast<long long>(since.elapsed() - cancelledAt));
    }
    QElapsedTimer clock;
    auto step = [&](const char* what) {
        std::printf("%-34s %8.2f s   VmHWM %+8.1f MB over the base\n", what,
                    clock.nsecsElapsed() / 1e9, (PeakKb() - base) / 1024.0);
        clock.restart();
    };
    clock.start();
    store.OpenTable("t");
    model.SetDataset(&store.Query());
    ShowQueued();
    step("open, count and first paint");
    view.scrollToBottom();
    ShowQueued();
    step("scroll to the end");
    view.verticalScrollBar()->setValue(view.verticalScrollBar()->maximum() / 2);
    ShowQueued();
    step("drag to the middle");
    std::string sql;
    store.OpenFiltered(sql, "t", "", kFilter);
    model.SetDataset(&store.Query());
    ShowQueued();
    step("filter importe 100 to 500");
    view.scrollToBottom();
    ShowQueued();
    step("filtered, scroll to the end");
    store.OpenFiltered(sql, "t", kSearch, {});
    model.SetDataset(&store.Query());
    ShowQueued();
    step("search S.L.");
    std::printf("rows %lld, filtered %lld; base VmHWM %.1f MB\n", static_cast<long long>(rows),
                static_cast<long long>(store.Query().RecordCount()), base / 1024.0);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // SQLite set up as the program sets it up, before the peer's connection
    // is the first one.
    ConfigureSqliteLibrary();
    if (argc >= 2 && std::strcmp(argv[1], "--memoria") == 0)
        return Memory(argc >= 3 ? std::atoll(argv[2]) : 10000000);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
