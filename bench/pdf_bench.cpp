// PDF export of a 100,000 x 12 table against the CSV export of the same table,
// both through the drivers, in the same run; and the import of what each
// wrote.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/uieengine.h"
#include "formats/uieregistro.h"

namespace {

constexpr int kRows = 100000;

std::unique_ptr<TIETable> MakeTable() {
    auto t = std::make_unique<TIETable>();
    t->Name = "ventas";
    // The order must match that of the SetValue calls below, which fill the columns by position.
    const TIEFieldKind kinds[12] = {fkInteger, fkText, fkText,    fkDate, fkFloat,    fkFloat,
                                    fkText,    fkBool, fkInteger, fkText, fkDateTime, fkText};
    for (int c = 0; c < 12; ++c)
        t->AddColumn("Columna " + std::to_string(c + 1), kinds[c]);
    for (int r = 0; r < kRows; ++r) {
        TIERow& row = t->AddRow();
        int c = 0;
        const std::string n = std::to_string(r);
        row.SetValue(c++, n);
        row.SetValue(c++, "Cliente " + n);
        row.SetValue(c++, r % 3 ? "Logroño" : "Cádiz");
        // Month 1 to 9 and day 10 to 19, so every date is valid: row 12 gives "2024-04-12".
        row.SetValue(c++, "2024-0" + std::to_string(r % 9 + 1) + "-1" + std::to_string(r % 10));
        row.SetValue(c++, std::to_string(r % 1000) + "." + std::to_string(r % 100));
        row.SetValue(c++, "-" + std::to_string(r % 77) + ".5");
        row.SetValue(c++, "Referencia larga del pedido numero " + n);
        row.SetValue(c++, r % 2 ? "1" : "0");
        row.SetValue(c++, std::to_string(r * 7 % 10000));
        // One row in five carries parentheses, the characters that delimit literal strings in PDF.
        row.SetValue(c++, r % 5 ? "pendiente" : "servido (parcial)");
        row.SetValue(
            c++, "2024-03-1" + std::to_string(r % 10) + " 10:2" + std::to_string(r % 10) + ":00");
        row.SetValue(c++, r % 4 ? "" : "nota");
    }
    return t;
}

// Built once and shared by the export and import benchmarks.
const TIETable& Table() {
    static const std::unique_ptr<TIETable> table = MakeTable();
    return *table;
}

std::string TempFile(const char* ext) {
    return (std::filesystem::temp_directory_path() /
            ("korvane-bench-" + std::to_string(getpid()) + ext))
        .string();
}

// A figure of /proc/self/status ("VmHWM:", "VmRSS:"), in bytes.
double StatusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    // Matches the key only at the start of the line. stod skips the blanks and stops at the unit,
    // and the kernel counts in kB: "VmRSS: 2048 kB" gives 2,097,152. Without a matching line the
    // result is 0.
    while (std::getline(status, line))
        if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size())) * 1024;
    return 0;
}

// Starts a new peak of resident memory at the present size.
void ResetPeak() {
    // Without this, VmHWM would still hold the peak of an earlier benchmark or of building the
    // table. The temporary stream closes at the end of the statement, which sends the write.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The order matters: the table must exist before the peak is reset and the starting size read, or
// its own memory would count as the export's.
void BM_Export(benchmark::State& state, TIEFormat format, const char* ext) {
    RegisterAllFormats();
    const TIETable& table = Table();
    const std::string file = TempFile(ext);
    TIEOptions options;
    options.Landscape = false;
    ResetPeak();
    const double before = StatusBytes("VmRSS:");
    for (auto _ : state)
        ExportTable(&table, file, format, &options, nullptr, nullptr);
    // Read before the file is removed below; megabytes here are 1e6 bytes.
    state.counters["MB_archivo"] = static_cast<double>(std::filesystem::file_size(file)) / 1e6;
    // What the export held at its peak beyond the table already in memory.
    state.counters["MB_pico_extra"] = (StatusBytes("VmHWM:") - before) / 1e6;
    state.SetItemsProcessed(state.iterations() * kRows);
    std::remove(file.c_str());
}

// Reads back what the export wrote, through the import driver.
void BM_Import(benchmark::State& state, TIEFormat format, const char* ext) {
    // Repeated in each benchmark, since a filter may run any of them alone.
    RegisterAllFormats();
    const std::string file = TempFile(ext);
    TIEOptions options;
    options.Landscape = false;
    // The file is written once, outside the loop, so only the import is timed.
    ExportTable(&Table(), file, format, &options, nullptr, nullptr);
    for (auto _ : state) {
        auto t = ImportFile(file, format, &options, nullptr, nullptr);
        // Using the row count keeps the compiler from dropping the result. The imported table is
        // freed within each iteration, so that time is included.
        benchmark::DoNotOptimize(t->RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
    std::remove(file.c_str());
}

}  // namespace

// The second argument only names the case in the report, as in BM_Export/pdf; the format and
// extension after it are passed to the function.
BENCHMARK_CAPTURE(BM_Export, pdf, ifPdf, ".pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Export, csv, ifCsv, ".csv")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, pdf, ifPdf, ".pdf")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Import, csv, ifCsv, ".csv")->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
