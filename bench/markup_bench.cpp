// XML, HTML tables and SQL scripts: each importer against peers measured in
// the same run — the bare read of the file (the floor any reader pays), the
// XML library's parse alone, and for scripts the sqlite3 shell loading the
// same script into a database in memory — plus the inputs that would turn a
// careless reader quadratic: a page whose table, rows and cells never close,
// a document nested 100 000 deep, one INSERT of a million tuples.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pugixml.hpp>
#include <string>

#include "core/uietexto.h"
#include "engine/uieengine.h"
#include "formats/uiehtml.h"
#include "formats/uiesql.h"
#include "formats/uiexml.h"

namespace {

std::string TempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            ("korvane-bench-" + std::to_string(getpid()) + "-" + name))
        .string();
}

// Writes a file once per process from a generator; removed at exit.
template <class Generator>
const std::string& Sample(const std::string& name, Generator generate) {
    static std::string path;
    if (path.empty()) {
        path = TempPath(name);
        std::ofstream out(path, std::ios::binary);
        generate(out);
        std::atexit([] { std::filesystem::remove(path); });
    }
    return path;
}

constexpr int kRows = 200000;

const std::string& XmlFile() {
    return Sample("datos.xml", [](std::ofstream& out) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<clientes>\n";
        for (int i = 0; i < kRows; ++i)
            out << "  <cliente id=\"" << i << "\"><nombre>Cliente " << i
                << " &amp; hijos</nombre><direccion><calle>Mayor " << i % 300 << "</calle><cp>"
                << 28000 + i % 100 << "</cp></direccion><alta>2024-0" << 1 + i % 9 << "-1" << i % 10
                << "</alta></cliente>\n";
        out << "</clientes>\n";
    });
}

const std::string& XmlDeepFile() {
    return Sample("profundo.xml", [](std::ofstream& out) {
        for (int i = 0; i < 100000; ++i)
            out << "<e>";
        out << "x";
        for (int i = 0; i < 100000; ++i)
            out << "</e>";
    });
}

const std::string& HtmlFile() {
    return Sample("tabla.html", [](std::ofstream& out) {
        out << "<html><body><table>\n<tr><th>Codigo</th><th>Nombre</th><th>Importe</th></tr>\n";
        for (int i = 0; i < kRows; ++i)
            out << "<tr><td>C" << i << "</td><td>Cliente &aacute; " << i << "<br>sucursal</td><td>"
                << i % 9973 << ".5</td></tr>\n";
        out << "</table></body></html>\n";
    });
}

// About 50 MB of one table whose end tags are all missing.
const std::string& HtmlUnclosedFile() {
    return Sample("abierta.html", [](std::ofstream& out) {
        out << "<table>";
        for (int i = 0; i < 1400000; ++i)
            out << "<tr><td>" << i << "<td>texto de la fila " << i % 1000 << "\n";
    });
}

constexpr int kTuples = 1000000;

const std::string& SqlFile() {
    return Sample("volcado.sql", [](std::ofstream& out) {
        out << "CREATE TABLE t (id INT, nombre VARCHAR(40), importe DECIMAL(10,2));\n"
               "INSERT INTO t VALUES\n";
        for (int i = 0; i < kTuples; ++i)
            out << "(" << i << ",'Cliente ''" << i << "''; (sucursal)'," << i % 9973 << ".25)"
                << (i + 1 < kTuples ? ",\n" : ";\n");
    });
}

int64_t Bytes(const std::string& path) {
    return static_cast<int64_t>(std::filesystem::file_size(path));
}

void ReadOnly(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        std::string text = ReadTextFile(path);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(state.iterations() * Bytes(path));
}

template <class Importer>
void ImportWith(benchmark::State& state, const std::string& path, TIEOptions options = {}) {
    int rows = 0;
    for (auto _ : state) {
        TIETable table;
        Importer importer;
        importer.Import(path, table, options);
        rows = table.RowCount();
    }
    state.SetBytesProcessed(state.iterations() * Bytes(path));
    state.counters["rows"] = rows;
}

void BM_XmlReadOnly(benchmark::State& state) {
    ReadOnly(state, XmlFile());
}
BENCHMARK(BM_XmlReadOnly)->Unit(benchmark::kMillisecond);

void BM_XmlPugixmlParsePeer(benchmark::State& state) {
    for (auto _ : state) {
        pugi::xml_document doc;
        benchmark::DoNotOptimize(doc.load_file(XmlFile().c_str()));
    }
    state.SetBytesProcessed(state.iterations() * Bytes(XmlFile()));
}
BENCHMARK(BM_XmlPugixmlParsePeer)->Unit(benchmark::kMillisecond);

void BM_XmlImport(benchmark::State& state) {
    ImportWith<TIEXmlImporter>(state, XmlFile());
}
BENCHMARK(BM_XmlImport)->Unit(benchmark::kMillisecond);

void BM_XmlImportDeep(benchmark::State& state) {
    ImportWith<TIEXmlImporter>(state, XmlDeepFile());
}
BENCHMARK(BM_XmlImportDeep)->Unit(benchmark::kMillisecond);

void BM_HtmlReadOnly(benchmark::State& state) {
    ReadOnly(state, HtmlFile());
}
BENCHMARK(BM_HtmlReadOnly)->Unit(benchmark::kMillisecond);

void BM_HtmlImport(benchmark::State& state) {
    ImportWith<TIEHtmlImporter>(state, HtmlFile());
}
BENCHMARK(BM_HtmlImport)->Unit(benchmark::kMillisecond);

void BM_HtmlUnclosedReadOnly(benchmark::State& state) {
    ReadOnly(state, HtmlUnclosedFile());
}
BENCHMARK(BM_HtmlUnclosedReadOnly)->Unit(benchmark::kMillisecond);

void BM_HtmlImportUnclosed50MB(benchmark::State& state) {
    TIEOptions options;
    options.HasHeader = false;
    ImportWith<TIEHtmlImporter>(state, HtmlUnclosedFile(), options);
}
BENCHMARK(BM_HtmlImportUnclosed50MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SqlReadOnly(benchmark::State& state) {
    ReadOnly(state, SqlFile());
}
BENCHMARK(BM_SqlReadOnly)->Unit(benchmark::kMillisecond);

void BM_SqlImportMillionTuples(benchmark::State& state) {
    ImportWith<TIESqlImporter>(state, SqlFile());
}
BENCHMARK(BM_SqlImportMillionTuples)->Unit(benchmark::kMillisecond)->Iterations(2);

// The sqlite3 shell parsing and running the same script into a database in
// memory: a whole process, so its start-up is included (a few ms).
void BM_SqlSqlite3ShellPeer(benchmark::State& state) {
    if (std::system("command -v sqlite3 >/dev/null 2>&1") != 0) {
        state.SkipWithError("sqlite3 no disponible");
        return;
    }
    const std::string command = "sqlite3 :memory: < '" + SqlFile() + "'";
    for (auto _ : state)
        benchmark::DoNotOptimize(std::system(command.c_str()));
    state.SetBytesProcessed(state.iterations() * Bytes(SqlFile()));
}
BENCHMARK(BM_SqlSqlite3ShellPeer)->Unit(benchmark::kMillisecond)->Iterations(2);

// Writers, each over the table its importer read, against the bare write of
// a text of the same size.
template <class Importer, class Exporter>
void ExportWith(benchmark::State& state, const std::string& path) {
    TIETable table;
    Importer importer;
    importer.Import(path, table, TIEOptions{});
    const std::string target = TempPath("salida");
    for (auto _ : state) {
        Exporter exporter;
        exporter.Export(table, target, TIEOptions{});
    }
    state.SetBytesProcessed(state.iterations() * Bytes(target));
    std::filesystem::remove(target);
}

void BM_XmlExport(benchmark::State& state) {
    ExportWith<TIEXmlImporter, TIEXmlExporter>(state, XmlFile());
}
BENCHMARK(BM_XmlExport)->Unit(benchmark::kMillisecond);

void BM_HtmlExport(benchmark::State& state) {
    ExportWith<TIEHtmlImporter, TIEHtmlExporter>(state, HtmlFile());
}
BENCHMARK(BM_HtmlExport)->Unit(benchmark::kMillisecond);

void BM_SqlExport(benchmark::State& state) {
    ExportWith<TIESqlImporter, TIESqlExporter>(state, SqlFile());
}
BENCHMARK(BM_SqlExport)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
