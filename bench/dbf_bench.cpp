// Reading a table of 100,000 records: our reader against python3-dbfread on
// the same file in the same run. The peer's time is measured inside Python
// around its loop over the records, so interpreter start-up is not counted
// against it.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/uieformato.h"
#include "formats/uiedbf.h"

namespace {

// Both readers are checked against this count. The last Codigo, 100000, already fills its six
// digits, so a larger sample needs a wider column.
constexpr int kRecords = 100000;

std::unique_ptr<TIETable> SampleTable() {
    auto table = std::make_unique<TIETable>();
    // Declared widths and decimals for the exporter. The largest Importe is 10006 * 1.25 =
    // 12507.50, eight characters of the ten allowed.
    const struct {
        const char* name;
        TIEFieldKind kind;
        int size, decimals;
    } columns[] = {{"Codigo", fkInteger, 6, 0}, {"Nombre", fkText, 24, 0},
                   {"Ciudad", fkText, 16, 0},   {"Importe", fkFloat, 10, 2},
                   {"Alta", fkDate, 10, 0},     {"Activo", fkBool, 1, 0},
                   {"Notas", fkText, 40, 0}};
    for (const auto& c : columns) {
        TIEColumn& column = table->AddColumn(c.name, c.kind);
        column.Size = c.size;
        column.Decimals = c.decimals;
    }
    const char* cities[] = {"Málaga", "León", "Zaragoza", "A Coruña", "Cádiz"};
    for (int i = 0; i < kRecords; ++i) {
        TIERow& row = table->AddRow();
        row.SetValue(0, std::to_string(i + 1));
        row.SetValue(1, Format("Cliente número %d", i));
        row.SetValue(2, cities[i % 5]);
        row.SetValue(3, FixedText((i % 10007) * 1.25, 2));
        // Ten characters and the terminator. i = 30 gives "2005-07-03"; days end at 28, so every
        // date exists.
        char date[11];
        std::snprintf(date, sizeof date, "20%02d-%02d-%02d", i % 25, i % 12 + 1, i % 28 + 1);
        row.SetValue(4, date);
        row.SetValue(5, i % 3 ? "1" : "0");
        // Every fourth record leaves Notas unset, so the file also has empty fields.
        if (i % 4) row.SetValue(6, "Pedido servido sin incidencias");
    }
    return table;
}

// The sample file, written once per run by our own writer.
const std::string& SampleFile() {
    // Runs on the first call only, which the benchmarks make before their loops, so writing the
    // sample is not timed.
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("korvane-bench-" + std::to_string(getpid()) + ".dbf"))
                                  .string();
        TIEDbfExporter exporter;
        // The temporary table lives until the end of this statement, long enough for the export.
        exporter.Export(*SampleTable(), p, TIEOptions());
        std::atexit([] { std::filesystem::remove(SampleFile()); });
        return p;
    }();
    return path;
}

// Our mean time per read, for the ratio the peer's benchmark reports.
double g_ourSeconds = 0;

// The clock is stopped by hand before the table goes out of scope, so freeing 100,000 rows is not
// counted, while building them is.
void BM_DbfRead_Korvane(benchmark::State& state) {
    const std::string& path = SampleFile();
    double total = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        TIETable table;
        TIEDbfImporter importer;
        importer.Import(path, table, TIEOptions());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (table.RowCount() != kRecords) state.SkipWithError("wrong row count");
        state.SetIterationTime(seconds);
        total += seconds;
    }
    // The library may call this function several times while it settles the iteration count; the
    // mean of the last call is the one that stays.
    g_ourSeconds = total / double(state.iterations());
    // A rate counter is divided by the measured time: a mean of 0.1 s per read shows as 1,000,000
    // records a second.
    state.counters["registros/s"] = benchmark::Counter(
        double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Returns the seconds that Python prints for its loop, or -1 when there is no valid figure.
double TimeDbfread(const std::string& path) {
    const std::string command =
        "/usr/bin/python3 -c \"import sys, time\n"
        "from dbfread import DBF\n"
        "t = time.perf_counter(); n = 0\n"
        "for r in DBF(sys.argv[1], encoding='cp1252'): n += 1\n"
        "print(time.perf_counter() - t, n)\" '" +
        path + "'";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    double seconds = -1;
    long n = 0;
    // popen succeeds even without Python, since it only starts a shell. The failure shows here:
    // nothing is printed and fscanf does not get its two values. A wrong record count is rejected
    // too.
    if (std::fscanf(p, "%lf %ld", &seconds, &n) != 2 || n != kRecords) seconds = -1;
    pclose(p);
    return seconds;
}

// Without the peer the benchmark is skipped, and the return leaves before any rate or ratio is
// worked out.
void BM_DbfRead_Dbfread(benchmark::State& state) {
    const std::string& path = SampleFile();
    double total = 0;
    for (auto _ : state) {
        const double seconds = TimeDbfread(path);
        if (seconds < 0) {
            state.SkipWithError("python3-dbfread is not available");
            return;
        }
        state.SetIterationTime(seconds);
        total += seconds;
    }
    state.counters["registros/s"] = benchmark::Counter(
        double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
    // Our time is still 0 if a filter left our read out of the run; the ratio is then omitted
    // instead of dividing by zero. 0.3 s against 0.1 s gives 3.
    if (g_ourSeconds > 0)
        state.counters["veces_mas_lento_que_korvane"] =
            total / double(state.iterations()) / g_ourSeconds;
}

// The table is built before the loop. Each iteration writes to the same path, so a single file
// remains to be removed.
void BM_DbfWrite_Korvane(benchmark::State& state) {
    const auto table = SampleTable();
    const std::string path = SampleFile() + ".out.dbf";
    for (auto _ : state) {
        TIEDbfExporter exporter;
        exporter.Export(*table, path, TIEOptions());
    }
    std::filesystem::remove(path);
    // This benchmark sets no manual time, so the rate here is per second of CPU time, unlike the
    // two reads.
    state.counters["registros/s"] = benchmark::Counter(
        double(kRecords) * double(state.iterations()), benchmark::Counter::kIsRate);
}

}  // namespace

// Registration order is run order: the peer's ratio needs our time first.
BENCHMARK(BM_DbfRead_Korvane)->UseManualTime()->Unit(benchmark::kMillisecond);
// Fixed at three runs, because each one starts a Python interpreter whose start-up is not in the
// measured time.
BENCHMARK(BM_DbfRead_Dbfread)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DbfWrite_Korvane)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
