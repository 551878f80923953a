// The .xlsx writer and reader on a 100,000-row by 12-column table of mixed
// kinds, against two peers in the same run: the floor every DOM reader pays
// (inflating the sheet member and parsing it with pugixml, without making a
// single cell) and the delimited-text writer and reader on the same table.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <pugixml.hpp>

#include "formats/uiecsv.h"
#include "formats/uiexlsx.h"
#include "formats/uiezip.h"

namespace {

constexpr int kRows = 100000;

// The process id in the name keeps two runs at the same time from overwriting each other's files.
std::string TempFile(const std::string& extension) {
    return (std::filesystem::temp_directory_path() /
            ("korvane-bench-xlsx-" + std::to_string(getpid()) + extension))
        .string();
}
// The path is built once, so the benchmarks that write the workbook, those that read it and the
// removal in main all refer to one file.
std::string BenchFile() {
    static const std::string path = TempFile(".xlsx");
    return path;
}
std::string CsvFile() {
    static const std::string path = TempFile(".csv");
    return path;
}

// Fills the table on the first call and returns the same object afterwards; a column count above
// zero marks it as built. Benchmarks that time a writer call it before their loop, so that
// generating the rows is not measured.
const TIETable& SampleTable() {
    static TIETable table;
    if (table.ColumnCount() > 0) return table;
    const TIEFieldKind kinds[12] = {fkInteger,  fkText, fkFloat, fkDate, fkBool,     fkText,
                                    fkLargeInt, fkTime, fkFloat, fkText, fkDateTime, fkMemo};
    for (int c = 0; c < 12; ++c)
        table.AddColumn("Columna " + std::to_string(c + 1), kinds[c]);
    for (int r = 0; r < kRows; ++r) {
        TIERow& row = table.AddRow();
        const std::string n = std::to_string(r);
        row.SetValue(0, n);
        row.SetValue(1, "Cliente " + n);
        row.SetValue(2, n + ".25");
        // Both varying parts stay within one digit, so each date is valid: r = 12 gives month 1 +
        // 3 = 4 and day 12, that is 2024-04-12.
        row.SetValue(3, "2024-0" + std::to_string(1 + r % 9) + "-1" + std::to_string(r % 10));
        row.SetValue(4, r % 2 ? "1" : "0");
        // Rows whose number is a multiple of 5 leave this cell unset, so missing values are
        // measured too.
        if (r % 5) row.SetValue(5, "Madrid");
        // From r = 40993 on the number passes 2^53 (9007199254740992), beyond which a double can't
        // hold every integer exactly.
        row.SetValue(6, "90071992547" + n);
        row.SetValue(7, "0" + std::to_string(r % 10) + ":30:15");
        row.SetValue(8, "-" + n + ".5");
        // The angle brackets and the ampersand can't stand as they are in XML text, so this column
        // makes the .xlsx writer escape each cell.
        row.SetValue(9, "Texto con <marcas> & acentos: año " + n);
        // Adding 10 keeps the minutes at two digits, from 10 to 59: r = 73 gives 10 + 23, so
        // 23:33:00.
        row.SetValue(10, "2023-12-31 23:" + std::to_string(10 + r % 50) + ":00");
        row.SetValue(11, "Primera línea\nsegunda línea " + n);
    }
    return table;
}

// The import and parse benchmarks call this before their loops, so they work even when a filter
// leaves BM_XlsxExport out.
void WriteSample() {
    TIEXlsxExporter exporter;
    exporter.Export(SampleTable(), BenchFile(), TIEOptions());
}

void BM_XlsxExport(benchmark::State& state) {
    SampleTable();
    for (auto _ : state)
        WriteSample();
    // Counting rows rather than iterations makes the reported rate rows per second, comparable
    // across the benchmarks here.
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlsxExport)->Unit(benchmark::kMillisecond);

void BM_XlsxImport(benchmark::State& state) {
    WriteSample();
    for (auto _ : state) {
        // A new table for each pass keeps rows from piling up; destroying it is part of the
        // measured time.
        TIETable table;
        TIEXlsxImporter importer;
        importer.Import(BenchFile(), table, TIEOptions());
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlsxImport)->Unit(benchmark::kMillisecond);

// The peer: the same sheet inflated and parsed into a DOM, nothing more.
void BM_XlsxSheetParseOnly(benchmark::State& state) {
    WriteSample();
    for (auto _ : state) {
        TIEZipReader zip(BenchFile());
        // The in-place parse writes into this buffer and the nodes point into it, so each pass
        // needs its own copy, declared before the document in order to outlive it.
        std::string bytes = *zip.Read("xl/worksheets/sheet1.xml");
        pugi::xml_document document;
        document.load_buffer_inplace(bytes.data(), bytes.size(),
                                     pugi::parse_default | pugi::parse_ws_pcdata_single);
        benchmark::DoNotOptimize(document.first_child());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_XlsxSheetParseOnly)->Unit(benchmark::kMillisecond);

void BM_CsvExportPeer(benchmark::State& state) {
    SampleTable();
    for (auto _ : state) {
        TIECsvExporter exporter;
        exporter.Export(SampleTable(), CsvFile(), TIEOptions());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvExportPeer)->Unit(benchmark::kMillisecond);

void BM_CsvImportPeer(benchmark::State& state) {
    // Writes the text file once, untimed, so the loop measures reading alone.
    TIECsvExporter exporter;
    exporter.Export(SampleTable(), CsvFile(), TIEOptions());
    for (auto _ : state) {
        TIETable table;
        TIECsvImporter importer;
        importer.Import(CsvFile(), table, TIEOptions());
        benchmark::DoNotOptimize(table.RowCount());
    }
    state.SetItemsProcessed(state.iterations() * kRows);
}
BENCHMARK(BM_CsvImportPeer)->Unit(benchmark::kMillisecond);

}  // namespace

// Written out instead of BENCHMARK_MAIN so that the temporary files can be removed after the last
// benchmark. Removing a file that a filtered run never created is not an error.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    std::filesystem::remove(BenchFile());
    std::filesystem::remove(CsvFile());
    return 0;
}
