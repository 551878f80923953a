// Reading and writing .xls workbooks of 100 000 rows by 12 columns: two
// sheets of 50 000 rows read from one workbook, and two one-sheet workbooks
// of 50 000 rows written. bench/xls_vs_xlrd.py runs it against xlrd and xlwt
// on the same workbook; on its own it reads a workbook it writes itself.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/uiefechas.h"
#include "core/uieinferencia.h"
#include "core/uienumtexto.h"
#include "formats/uiexls.h"

namespace {

constexpr int kRowsPerSheet = 50000;

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("korvane-xls-bench-" + name)).string();
}

// The table our writer writes: the first sheet of the workbook named by
// XLS_BENCH_FILE (kinds inferred), or rows of our own making.
const TIETable& SourceTable() {
    static TIETable table;
    if (table.RowCount() > 0) return table;
    if (const char* file = std::getenv("XLS_BENCH_FILE")) {
        TIEXlsImporter importer;
        TIEOptions options;
        importer.Import(file, table, options);
        InferKinds(table);
        return table;
    }
    const TIEFieldKind kinds[12] = {fkInteger, fkText,     fkText, fkInteger, fkFloat,   fkFloat,
                                    fkDate,    fkDateTime, fkBool, fkText,    fkInteger, fkFloat};
    for (int c = 0; c < 12; ++c)
        table.AddColumn("Columna" + std::to_string(c + 1), kinds[c]);
    for (int r = 0; r < kRowsPerSheet; ++r) {
        TIERow& row = table.AddRow();
        row.SetValue(0, std::to_string(r + 1));
        row.SetValue(1, "Cliente " + std::to_string(r % 977));
        row.SetValue(2, r % 3 == 0 ? "Norte" : r % 3 == 1 ? "Sur" : "Centro");
        row.SetValue(3, std::to_string((r * 37) % 10000));
        row.SetValue(4, FloatText((r % 1000) / 8.0 + 0.125));
        row.SetValue(5, FloatText(r / 7.0));
        row.SetValue(6, FormatDate(40000 + r % 3000));
        row.SetValue(7, FormatDateTime(40000 + (r % 3000) + (r % 86400) / 86400.0));
        row.SetValue(8, r % 2 ? "1" : "0");
        row.SetValue(9, "COD-" + std::to_string(r * 13 % 100000));
        row.SetValue(10, std::to_string(r % 50));
        row.SetValue(11, FloatText(r * 1.01));
    }
    return table;
}

// The workbook read: XLS_BENCH_FILE (two sheets), or our own one-sheet file
// read twice.
std::string WorkbookToRead(std::vector<std::string>& sheets) {
    if (const char* file = std::getenv("XLS_BENCH_FILE")) {
        sheets = {"Hoja1", "Hoja2"};
        return file;
    }
    static const std::string own = [] {
        const std::string path = TempPath("lectura.xls");
        TIEXlsExporter exporter;
        TIEOptions options;
        options.SheetName = "Hoja1";
        exporter.Export(SourceTable(), path, options);
        return path;
    }();
    sheets = {"Hoja1", "Hoja1"};
    return own;
}

void BM_XlsRead100kRows(benchmark::State& state) {
    std::vector<std::string> sheets;
    const std::string file = WorkbookToRead(sheets);
    int64_t cells = 0;
    for (auto _ : state) {
        for (const std::string& sheet : sheets) {
            TIETable table;
            TIEXlsImporter importer;
            TIEOptions options;
            options.SheetName = sheet;
            importer.Import(file, table, options);
            cells += int64_t{table.RowCount()} * table.ColumnCount();
            benchmark::DoNotOptimize(table.Rows.data());
        }
    }
    state.counters["cells/s"] =
        benchmark::Counter(static_cast<double>(cells), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_XlsRead100kRows)->Unit(benchmark::kMillisecond);

void BM_XlsWrite100kRows(benchmark::State& state) {
    const TIETable& table = SourceTable();
    const std::string a = TempPath("escritura1.xls"), b = TempPath("escritura2.xls");
    for (auto _ : state) {
        TIEXlsExporter first, second;
        first.Export(table, a, {});
        second.Export(table, b, {});
    }
    std::filesystem::remove(a);
    std::filesystem::remove(b);
}
BENCHMARK(BM_XlsWrite100kRows)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
