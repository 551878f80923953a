// Delimited text: the reader against peers measured in the same run: the
// bare read-and-decode of the file (the floor any reader pays), a plain
// getline-and-split reader that knows nothing of quotes, and Debian's Python
// csv module (C code) collecting the rows in a list; the import driver as a
// whole; and the writer.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/uiesolotexto.h"
#include "core/uietexto.h"
#include "engine/uieengine.h"
#include "formats/uiecsv.h"

namespace {

constexpr int kRows = 200000;

// A file like the exports users feed in: a code, a name (some quoted with
// a separator inside), a date, an amount with decimal comma, a logical.
const std::string& SampleFile() {
    static const std::string path = [] {
        const std::string p = (std::filesystem::temp_directory_path() /
                               ("korvane-bench-" + std::to_string(getpid()) + ".csv"))
                                  .string();
        std::ofstream out(p, std::ios::binary);
        out << "Codigo;Nombre;Fecha;Importe;Pagado;Notas\r\n";
        for (int i = 0; i < kRows; ++i) {
            out << "C" << i << ";";
            if (i % 10 == 0)
                out << "\"Cliente " << i << "; sucursal\"";
            else
                out << "Cliente " << i;
            out << ";" << (1 + i % 28) << "/" << (1 + i % 12) << "/20" << (10 + i % 15) << ";"
                << (i % 9973) << "," << (i % 100) << ";" << (i % 2 ? "si" : "no") << ";"
                << (i % 3 ? "" : "sin novedad") << "\r\n";
        }
        return p;
    }();
    return path;
}

int64_t FileBytes() {
    return static_cast<int64_t>(std::filesystem::file_size(SampleFile()));
}

void BM_ReadAndDecodeOnly(benchmark::State& state) {
    for (auto _ : state) {
        std::string text = ReadTextFile(SampleFile());
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_ReadAndDecodeOnly)->Unit(benchmark::kMillisecond);

// The check that the decoded file is text at all, which the importer makes
// before splitting: one more pass over the text.
void BM_RequireTextOnly(benchmark::State& state) {
    const std::string text = ReadTextFile(SampleFile());
    for (auto _ : state)
        RequireText(text, SampleFile());
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_RequireTextOnly)->Unit(benchmark::kMillisecond);

void BM_GetlineSplitPeer(benchmark::State& state) {
    for (auto _ : state) {
        std::ifstream in(SampleFile(), std::ios::binary);
        std::vector<std::vector<std::string>> rows;
        std::string line;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            std::vector<std::string> fields;
            std::stringstream ss(line);
            std::string field;
            while (std::getline(ss, field, ';'))
                fields.push_back(field);
            rows.push_back(std::move(fields));
        }
        benchmark::DoNotOptimize(rows.data());
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_GetlineSplitPeer)->Unit(benchmark::kMillisecond);

// Seconds Python's csv module takes to read the file into a list of rows,
// timed inside Python (start-up excluded); negative when it cannot run.
double TimePythonCsv() {
    const std::string command =
        "/usr/bin/python3 -c \"import csv, sys, time\n"
        "t = time.perf_counter()\n"
        "with open(sys.argv[1], encoding='utf-8', newline='') as f:\n"
        "    rows = list(csv.reader(f, delimiter=';'))\n"
        "print(time.perf_counter() - t, len(rows))\" '" +
        SampleFile() + "' 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    double seconds = -1;
    long rows = 0;
    if (std::fscanf(p, "%lf %ld", &seconds, &rows) != 2 || rows != kRows + 1) seconds = -1;
    pclose(p);
    return seconds;
}

void BM_PythonCsvPeer(benchmark::State& state) {
    for (auto _ : state) {
        const double seconds = TimePythonCsv();
        if (seconds < 0) {
            state.SkipWithError("Debian's python3 is not available");
            return;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_PythonCsvPeer)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_CsvImporter(benchmark::State& state) {
    TIEOptions options;
    size_t heapPerRow = 0;
    for (auto _ : state) {
        const size_t before = mallinfo2().uordblks;
        TIETable table;
        TIECsvImporter importer;
        importer.OnProgress = [](int64_t, int64_t, bool&) {};  // as the GUI: a call per row
        importer.Import(SampleFile(), table, options);
        heapPerRow = (mallinfo2().uordblks - before) / kRows;
        benchmark::DoNotOptimize(table.Rows.data());
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
    state.counters["heap_bytes_per_row"] = static_cast<double>(heapPerRow);
}
BENCHMARK(BM_CsvImporter)->Unit(benchmark::kMillisecond);

void BM_CsvImportDriver(benchmark::State& state) {
    RegisterCsvFormat();
    for (auto _ : state) {
        auto table = ImportFile(SampleFile(), ifCsv, nullptr, nullptr, nullptr);
        benchmark::DoNotOptimize(table->Rows.data());
    }
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_CsvImportDriver)->Unit(benchmark::kMillisecond);

void BM_CsvExporter(benchmark::State& state) {
    TIETable table;
    TIECsvImporter().Import(SampleFile(), table, TIEOptions());
    const std::string out = SampleFile() + ".out.csv";
    for (auto _ : state) {
        TIECsvExporter exporter;
        exporter.Export(table, out, TIEOptions());
    }
    std::filesystem::remove(out);
    state.SetBytesProcessed(state.iterations() * FileBytes());
}
BENCHMARK(BM_CsvExporter)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Keep freed memory in the process, so that every iteration measures the
    // work and not the page faults of memory handed back by the one before.
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(SampleFile());
    return 0;
}
