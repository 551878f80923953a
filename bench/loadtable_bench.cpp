// LoadTable against its peer, a plain loop over the SQLite C API that binds
// the same canonical values into one prepared INSERT and commits every 2000
// rows; and opening the loaded table as the grid query.
//
//   build/default/bench/loadtable_bench [--benchmark_repetitions=3]
//
// KORVANE_BENCH_ROWS changes the row count (default 1,000,000; 24 columns).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/uietypes.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

// Unset means 1,000,000 rows. Text that doesn't start with a number makes atoi return 0, and the
// benchmarks then run over an empty table.
int Rows() {
    const char* env = std::getenv("KORVANE_BENCH_ROWS");
    return env ? std::atoi(env) : 1000000;
}

// 24 columns of mixed kinds, three of each, cells in canonical text.
const TIEFieldKind kKinds[8] = {fkInteger, fkLargeInt, fkFloat, fkBool,
                                fkDate,    fkDateTime, fkTime,  fkText};

// Every cell is computed from its row and column alone, so each run loads the same data. Row 1,
// column 4 gives v = 31 + 28 = 59, hence the date "2009-12-04". Days stop at 28, which keeps the
// date valid in every month.
std::string Cell(TIEFieldKind kind, int r, int c) {
    const int v = r * 31 + c * 7;
    char buf[64];
    switch (kind) {
        case fkInteger:
            return std::to_string(v % 100000 - 5000);
        case fkLargeInt:
            // The cast comes before the product, which would not fit in 32 bits: row 1000 already
            // passes 31,000,000,000.
            return std::to_string(int64_t(v) * 1000003);
        case fkFloat:
            return std::to_string(v % 10000) + "." + std::to_string(v % 97);
        case fkBool:
            return v % 2 ? "1" : "0";
        case fkDate:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", 2000 + v % 25, 1 + v % 12, 1 + v % 28);
            return buf;
        case fkDateTime:
            std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", 2000 + v % 25,
                          1 + v % 12, 1 + v % 28, v % 24, v % 60, (v / 7) % 60);
            return buf;
        case fkTime:
            std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", v % 24, v % 60, (v / 3) % 60);
            return buf;
        default:
            return "Cliente " + std::to_string(v % 5000) + " de la zona " + std::to_string(c);
    }
}

// Built on the first call and shared by the three benchmarks, which ask for it before their timed
// loop so that generating the cells isn't measured. The table is never deleted and lives until the
// process ends.
const TIETable& Table() {
    static const TIETable* table = [] {
        auto* t = new TIETable();
        for (int c = 0; c < 24; ++c) {
            TIEColumn& col = t->AddColumn("c" + std::to_string(c), kKinds[c % 8]);
            // The longest text Cell makes, "Cliente 4999 de la zona 23", has 26 characters.
            col.Size = 40;
        }
        const int rows = Rows();
        t->Rows.reserve(rows);
        for (int r = 0; r < rows; ++r) {
            TIERow& row = t->AddRow();
            for (int c = 0; c < 24; ++c)
                if ((r + c) % 50 != 0) row.SetValue(c, Cell(kKinds[c % 8], r, c));  // 2% NULL
        }
        return t;
    }();
    return *table;
}

// Returns a path with no database behind it, so each load starts from nothing.
std::string FreshFile(const char* name) {
    // A folder per process: two runs at once must not share files.
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvane_bench_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
    const auto file = dir / name;
    std::filesystem::remove(file);
    // SQLite would take a journal left beside a new database of the same name for an interrupted
    // transaction and try to roll it back.
    std::filesystem::remove(file.string() + "-journal");
    return file.string();
}

// sqlite3_step reports success as DONE or ROW, the other calls as OK. Anything else ends the
// process, since the time of a failed load would mean nothing.
void Check(int rc, sqlite3* db) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE && rc != SQLITE_ROW) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(db));
        std::abort();
    }
}

// The peer: the same table, statement and commit blocks, written straight
// against the C API.
void PlainLoop(const TIETable& t, const std::string& file) {
    sqlite3* db = nullptr;
    // The store's own open flags, so that only the work around the calls differs.
    Check(
        sqlite3_open_v2(file.c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr),
        db);
    Check(sqlite3_exec(db, CreateTableSQL(t, "datos").c_str(), nullptr, nullptr, nullptr), db);
    std::string sql = "INSERT INTO datos (";
    std::string params;
    // Builds "INSERT INTO datos (c0, c1, ...) VALUES (:p0, :p1, ...)". SQLite numbers named
    // parameters from 1 in order of appearance, so column c is bound at c + 1.
    for (int c = 0; c < t.ColumnCount(); ++c) {
        sql += (c ? ", " : "") + t.Column(c).FieldName;
        params += (c ? ", :p" : ":p") + std::to_string(c);
    }
    sql += ") VALUES (" + params + ")";
    sqlite3_stmt* st = nullptr;
    Check(sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr), db);
    // Outside an explicit transaction every INSERT would commit by itself, and the commits would
    // dominate the time.
    Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
    const int cols = t.ColumnCount();
    for (int r = 0; r < t.RowCount(); ++r) {
        const TIERow& row = t.Row(r);
        for (int c = 0; c < cols; ++c) {
            if (row.IsNull(c)) {
                // Bindings survive sqlite3_reset, so a NULL has to be bound too; otherwise the
                // cell would repeat the value of the row before.
                sqlite3_bind_null(st, c + 1);
                continue;
            }
            const std::string_view v = row.ValueView(c);
            switch (t.Column(c).Kind) {
                case fkInteger:
                case fkLargeInt: {
                    int64_t i = 0;
                    // from_chars works on a pointer range and needs no terminating zero, which a
                    // string_view doesn't promise.
                    std::from_chars(v.data(), v.data() + v.size(), i);
                    sqlite3_bind_int64(st, c + 1, i);
                    break;
                }
                case fkFloat: {
                    double d = 0;
                    std::from_chars(v.data(), v.data() + v.size(), d);
                    sqlite3_bind_double(st, c + 1, d);
                    break;
                }
                case fkBool:
                    sqlite3_bind_int(st, c + 1, v == "1");
                    break;
                default:
                    // Dates, times and text go in as they are. SQLITE_STATIC makes SQLite keep the
                    // pointer without copying, so the bytes must stay put until the step below has
                    // run.
                    sqlite3_bind_text(st, c + 1, v.data(), int(v.size()), SQLITE_STATIC);
            }
        }
        Check(sqlite3_step(st), db);
        // A statement that has been stepped accepts new bindings only after a reset.
        sqlite3_reset(st);
        // Row 1999 closes the first block of 2000 and opens the next one.
        if ((r + 1) % 2000 == 0) {
            Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
            Check(sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr), db);
        }
    }
    // Commits the rows after the last full block. When the row count is a multiple of 2000, as by
    // default, this closes an empty transaction.
    Check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db);
    // sqlite3_close refuses to close a connection that still has unfinalized statements.
    sqlite3_finalize(st);
    sqlite3_close(db);
}

// The time covers opening, creating the table, inserting, committing and closing; only clearing
// the old file is left out.
void BM_PlainCLoop(benchmark::State& state) {
    const TIETable& t = Table();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = FreshFile("plain.db");
        state.ResumeTiming();
        PlainLoop(t, file);
    }
    state.SetItemsProcessed(state.iterations() * t.RowCount());
}

void BM_LoadTable(benchmark::State& state) {
    const TIETable& t = Table();
    for (auto _ : state) {
        state.PauseTiming();
        const std::string file = FreshFile("store.db");
        state.ResumeTiming();
        // The store is built and destroyed inside the timed part, as the peer opens and closes its
        // own connection there.
        TIEStore store(file);
        TIEResultadoCarga result;
        int64_t calls = 0;
        store.OnProgress = [&calls](int64_t, int64_t, bool&) { ++calls; };  // as the GUI does
        store.LoadTable(result, t, "datos", mcReemplazar);
        benchmark::DoNotOptimize(calls);
    }
    state.SetItemsProcessed(state.iterations() * t.RowCount());
}

void BM_OpenTable(benchmark::State& state) {
    const TIETable& t = Table();
    const std::string file = FreshFile("open.db");
    {
        // Loading happens before the timed loop, and the block destroys this store before another
        // opens the same file.
        TIEStore store(file);
        TIEResultadoCarga result;
        store.LoadTable(result, t, "datos", mcReemplazar);
    }
    TIEStore store(file);
    size_t bytes = 0;
    for (auto _ : state) {
        store.OpenTable("datos");
        // Measured while the query is still open; closing it is kept out of the time.
        bytes = store.Query().MemoryBytes();
        state.PauseTiming();
        store.CloseQuery();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytes) / (1 << 20);
    state.counters["bytes_per_cell"] = double(bytes) / (double(t.RowCount()) * t.ColumnCount());
    state.SetItemsProcessed(state.iterations() * t.RowCount());
}

}  // namespace

// One iteration per run, instead of letting the library repeat until it has enough time;
// --benchmark_repetitions gives more samples.
BENCHMARK(BM_PlainCLoop)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LoadTable)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_OpenTable)->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // FreshFile creates the folder if no benchmark did, so its parent is always this process's own
    // folder, removed here with every database in it.
    std::filesystem::remove_all(std::filesystem::path(FreshFile("x")).parent_path());
    return 0;
}
