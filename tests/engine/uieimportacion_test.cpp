// The streamed import of delimited text against the table path: every file
// read both ways must leave the same table in the database, column types and
// cell storage classes included, and the same log lines. The streamed side
// runs on one thread with tiny chunks (cuts everywhere, characters split
// across reads), on several threads with small chunks, and as configured.
#include "engine/uieimportacion.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <regex>

#include "core/uiememoria.h"
#include "core/uietexto.h"
#include "formats/uiecsvtrozos.h"
#include "formats/uiejsonlee.h"
#include "formats/uieregistro.h"
#include "store/uiestore.h"
#include "testsupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

// Every cell as "type:literal", row by row, after the table's CREATE text
// with its name left out.
std::vector<std::string> Dump(const std::string& dbFile, const std::string& table) {
    // A separate read-only connection sees just what the store has committed, which is what the
    // tests on failed loads need to compare.
    sqlite3* db = nullptr;
    // A function that returns a value cannot use ASSERT_EQ, so a failed open is reported and the
    // queries below add their own failures.
    EXPECT_EQ(sqlite3_open_v2(dbFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    std::vector<std::string> out;
    // Appends one line to out for every row of the query, its columns joined with "|". A query
    // that cannot be prepared fails the test and adds nothing.
    const auto run = [&](const std::string& sql) {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sqlite3_errmsg(db) << " in " << sql;
            return;
        }
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string line;
            for (int i = 0; i < sqlite3_column_count(st); ++i) {
                // SQLite's pointer lasts until the next step or finalize, so the text is copied
                // into line at once. It is null for an SQL NULL.
                const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
                line += std::string(i ? "|" : "") + (p ? p : "<null>");
            }
            out.push_back(line);
        }
        sqlite3_finalize(st);
    };
    // Cutting the text at its first parenthesis drops the table name, so "por_tabla" and
    // "por_trozos" can compare equal while column names, order and declared types still count.
    run("SELECT substr(sql, instr(sql, '(')) FROM sqlite_master WHERE name = '" + table + "'");
    std::vector<std::string> columns;
    {
        // The column names pass through out because run writes there; they are moved to columns
        // and taken off again, so they do not appear in the dump by themselves.
        const size_t before = out.size();
        run("SELECT name FROM pragma_table_info('" + table + "')");
        columns.assign(out.begin() + long(before), out.end());
        out.resize(before);
    }
    std::string cells;
    // typeof keeps apart values that print alike: the integer 1 gives "integer:1", the text gives
    // "text:'1'" and a NULL gives "null:NULL". A load that stored a number as text would show
    // here.
    for (const std::string& c : columns)
        cells += std::string(cells.empty() ? "" : ", ") + "typeof(\"" + c +
                 "\") || ':' || quote(\"" + c + "\")";
    // The order by rowid makes row order part of the comparison. A table that does not exist has
    // no columns, so its dump is empty.
    if (!cells.empty()) run("SELECT " + cells + " FROM \"" + table + "\" ORDER BY rowid");
    sqlite3_close(db);
    return out;
}

// Text in UTF-16 with its byte-order mark; \xD800 and the like make lone
// surrogates.
std::string Utf16(const std::u16string& text, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    // A character above U+FFFF is already two units in a u16string, and each is written on its
    // own. For the unit 0x0061 little endian gives 61 00 and big endian 00 61.
    for (const char16_t unit : text) {
        const char low = char(unit & 0xFF), high = char(unit >> 8);
        out += littleEndian ? low : high;
        out += littleEndian ? high : low;
    }
    return out;
}

// The first line where two dumps differ, cut short, or "" when they agree.
std::string FirstDifference(const std::vector<std::string>& got,
                            const std::vector<std::string>& expected) {
    // Runs to the length of the longer dump, so missing or extra rows at the end count as
    // differences too and show as "<nada>".
    for (size_t i = 0; i < std::max(got.size(), expected.size()); ++i) {
        const std::string a = i < got.size() ? got[i] : "<nada>";
        const std::string b = i < expected.size() ? expected[i] : "<nada>";
        if (a != b)
            return "línea " + std::to_string(i) + ":\n  " + a.substr(0, 400) + "\n  " +
                   b.substr(0, 400);
    }
    return "";
}

std::string Dos850(const std::string& text) {
    return ConvertCodePage(text, "UTF-8", "ibm-850");
}

// ASCII well beyond the start that settles the encoding, then DOS 850.
std::string LateDos850() {
    // The header and the 20000 numbered lines make 148902 bytes of ASCII, which is more than 36
    // chunks of 4096 bytes before the first byte that is not UTF-8.
    std::string text = "nombre;nota\n";
    for (int i = 0; i < 20000; ++i)
        text += "x;" + std::to_string(i) + "\n";
    return text + Dos850("Peña;Mañana\n");
}

// What one import leaves besides its table. An empty error means that it finished; the log keeps
// the lines written before a failure, so failed runs can be compared too.
struct TRun {
    std::vector<std::string> log;
    std::string error;
};

// The log lines without the seconds a reading took.
std::vector<std::string> Timeless(std::vector<std::string> lines) {
    // Turns " en 0.12 s." at the end of a line into " en - s."; seconds anywhere else in a line
    // are left alone. The regex is static so that it is compiled once.
    static const std::regex seconds(" en [0-9]+\\.[0-9]+ s\\.$");
    for (std::string& line : lines)
        line = std::regex_replace(line, seconds, " en - s.");
    return lines;
}

// Settings for one streamed run. As TearDown uses them, -1 threads and 0 chunk bytes stand for the
// defaults.
struct TMode {
    const char* name;
    int threads;
    size_t chunkBytes;
};
// Chunks of 7 bytes fall inside nearly every field, quote or multibyte character, while 301 bytes
// on several threads give neighbouring chunks to different workers. The default mode comes last,
// so the table load of the next option set runs with default settings.
const TMode kModes[] = {{"un hilo, trozos diminutos", 0, 7},
                        {"varios hilos, trozos pequeños", 3, 301},
                        {"por defecto", -1, 0}};

struct TOptionSet {
    const char* name;
    TIEOptions options;
};

// The options are reset before each set, so a set differs from the defaults in its own settings
// and nothing carries over from the one before.
std::vector<TOptionSet> OptionSets() {
    std::vector<TOptionSet> sets;
    sets.push_back({"por defecto", TIEOptions()});
    TIEOptions o;
    o.HasHeader = false;
    sets.push_back({"sin cabecera", o});
    o = TIEOptions();
    o.InferTypes = false;
    sets.push_back({"sin inferencia", o});
    o = TIEOptions();
    // Stopping after three rows matters most for the streamed side, where chunks beyond the limit
    // may already be in the hands of other threads.
    o.MaxRows = 3;
    sets.push_back({"tres filas", o});
    o = TIEOptions();
    o.TrimValues = false;
    o.DeriveDates = false;
    o.AddSourceColumn = false;
    sets.push_back({"sin recortar ni derivar", o});
    return sets;
}

class StreamedImport : public ::testing::Test {
protected:
    // Formats have to be registered before the first import, since the tests pass ifUnknown and
    // leave the choice of reader to the engine.
    void SetUp() override {
        RegisterAllFormats();
        store.Connect();
    }
    // These settings belong to the engine and not to the fixture, so without the reset a chunk
    // size of 7 would carry over into the next test.
    void TearDown() override {
        SetImportWorkerThreads(-1);
        SetCsvChunkBytes(0);
        SetJsonChunkBytes(0);
    }

    // The reference side: ImportFile builds the whole table in memory and LoadTable writes it,
    // replacing any table of that name. An EIEError becomes part of the result, while any other
    // exception fails the test.
    TRun ByTable(const std::string& file, const TIEOptions& options, const std::string& name) {
        TRun run;
        try {
            auto table = ImportFile(file, ifUnknown, &options, Collect(run), nullptr);
            TIEResultadoCarga result;
            store.LoadTable(result, *table, name, mcReemplazar);
        } catch (const EIEError& e) {
            run.error = e.what();
        }
        return run;
    }

    // "n;m" and rows 0..count-1 of "i;x".
    static std::string NumberedRows(int count) {
        // The row number is also the first cell, so a lost, repeated or misplaced row is visible
        // in a dump. 5000 rows take 33894 bytes.
        std::string text = "n;m\n";
        for (int i = 0; i < count; ++i)
            text += std::to_string(i) + ";x\n";
        return text;
    }

    // ventas.csv of 5000 rows, loaded into "ventas" by the table path; before
    // is that table. The file is then read in small chunks.
    void LoadSales(std::string& file, std::vector<std::string>& before) {
        file = Write("ventas.csv", NumberedRows(5000));
        // ASSERT needs a function returning void, hence the two output parameters; callers wrap
        // the call in ASSERT_NO_FATAL_FAILURE so that they stop as well.
        ASSERT_EQ(ByTable(file, TIEOptions(), "ventas").error, "");
        before = Dump(store.FileName(), "ventas");
        // Set after the table load. At 512 bytes the file takes 67 chunks, so a change or a cancel
        // halfway finds the reading split into many pieces.
        SetCsvChunkBytes(512);
    }

    // The side under test, in two passes: AbrirImportacion goes through the file to settle
    // encoding, columns and types, and the rows are read again while LoadRows stores them. run is
    // declared outside the try because the log event refers to it, and so it outlives import and
    // rows.
    TRun Streamed(const std::string& file, const TIEOptions& options, const std::string& name) {
        TRun run;
        try {
            auto import = AbrirImportacion(file, ifUnknown, &options, Collect(run), nullptr);
            auto rows = import->OpenRows();
            TIEResultadoCarga result;
            store.LoadRows(result, *rows, name, mcReemplazar);
        } catch (const EIEError& e) {
            run.error = e.what();
        }
        return run;
    }

    // Imports file both ways under every option set and mode and compares.
    void ExpectSameBothWays(const std::string& file) {
        // Five option sets by three modes make 15 streamed loads for every file, each compared
        // with the one table load of its option set.
        for (const TOptionSet& set : OptionSets()) {
            const TRun expected = ByTable(file, set.options, "por_tabla");
            const std::vector<std::string> table = Dump(store.FileName(), "por_tabla");
            for (const TMode& mode : kModes) {
                // Names the file, option set and mode in any failure below, which the comparisons
                // alone would not tell.
                SCOPED_TRACE(file + " / " + set.name + " / " + mode.name);
                SetImportWorkerThreads(mode.threads);
                // Tiny chunks on a large file would only make the test slow.
                const size_t chunkBytes =
                    fs::file_size(file) > 65536 ? mode.chunkBytes * 131 : mode.chunkBytes;
                // Above 65536 bytes the sizes 7 and 301 become 917 and 39431, and 0 times 131 is
                // still the default. Both readers get the size because the file may be CSV or
                // JSON.
                SetCsvChunkBytes(chunkBytes);
                SetJsonChunkBytes(chunkBytes);
                // Dropped before the run, so that a streamed load that fails cannot pass on the
                // table left by the mode before it.
                store.DropTable("por_trozos");
                const TRun got = Streamed(file, set.options, "por_trozos");
                // Error, log and table are compared separately: when both loads fail both dumps
                // may be empty, and then the error and the log are what can differ.
                EXPECT_EQ(got.error, expected.error);
                EXPECT_EQ(Timeless(got.log), Timeless(expected.log));
                EXPECT_EQ(FirstDifference(Dump(store.FileName(), "por_trozos"), table), "");
            }
            // Keeps a failed table load under the next option set from being compared with this
            // set's table.
            store.DropTable("por_tabla");
        }
    }

    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string path = dir.File(name);
        WriteAll(path, bytes);
        return path;
    }

    // The event holds a reference to run, so run must outlive whatever the event is handed to.
    static TIELogEvent Collect(TRun& run) {
        return [&run](const std::string& line) { run.log.push_back(line); };
    }

    // The order of these two matters: store opens a file inside dir, so dir has to be built first,
    // and on destruction the store goes before its folder.
    TempDir dir;
    TIEStore store{dir.File("datos.sqlite")};
};

// Every file in the folder is taken, so a new CSV fixture is covered by being put there.
TEST_F(StreamedImport, OurFixturesLoadAsTheTablePathLoadsThem) {
    for (const auto& entry : fs::directory_iterator(Fixture("csv")))
        ExpectSameBothWays(entry.path().string());
}

// The fields of JSON records come in the order the file first shows them,
// whichever worker meets them first.
TEST_F(StreamedImport, JsonFilesLoadAsTheTablePathLoadsThem) {
    // The folder also holds a shell script, which is not data to import.
    for (const auto& entry : fs::directory_iterator(Fixture("json")))
        if (entry.path().extension() != ".sh") ExpectSameBothWays(entry.path().string());
    std::string late;  // fields that first turn up far into the file, in another order
    for (int i = 0; i < 400; ++i) {
        late += "{\"n\":" + std::to_string(i);
        // "tarde" first shows at record 50, then at 147, 244 and 341, while "fin" and "anidado"
        // start at 301. The column order must therefore be n, tarde and then the late ones, even
        // if a worker reaches a later chunk first.
        if (i % 97 == 50) late += ",\"tarde\":\"" + std::to_string(i) + "\"";
        if (i > 300) late += ",\"fin\":true,\"anidado\":{\"x\":[1],\"y\":\"01/02/2020\"}";
        // Mixes line ends and leaves a blank line after every thirteenth record; the next
        // statement adds an array after records 7, 157 and 307, a line that is valid JSON but no
        // object.
        late += i % 13 == 0 ? "}\n\n" : "}\r\n";
        if (i % 150 == 7) late += "[\"no es un objeto\"]\n";
    }
    ExpectSameBothWays(Write("tarde.jsonl", late));
    std::string everyLineNew;  // workers on neighbouring chunks meet new fields at once
    // Each of the 200 records brings a key of its own besides n, so the columns keep growing until
    // the last line.
    for (int i = 0; i < 200; ++i)
        everyLineNew += "{\"n\":" + std::to_string(i) + ",\"c" + std::to_string(i) + "\":\"x\"}\n";
    ExpectSameBothWays(Write("claves.jsonl", everyLineNew));
    // The records sit in a list inside an outer object, with other members before and after it, so
    // the reader must find both ends of the list across chunk cuts. Every forty-first record adds
    // a nested object with a number in exponent form.
    std::string list = "{\"total\": 3, \"datos\": [";
    for (int i = 0; i < 300; ++i)
        list += std::string(i ? ",\n  " : "") + "{\"a\": \"" + std::to_string(i) + "\"" +
                (i % 41 == 3 ? ", \"b\": {\"c\": 1.5e2}" : "") + "}";
    ExpectSameBothWays(Write("sobre.json", list + "], \"pagina\": 1}"));
    // The bad literal stands on the last line, after all the good records. Whatever the table path
    // makes of it, error text included, the streamed path must match.
    ExpectSameBothWays(Write("roto.jsonl", late + "{\"n\": tru}\n"));
}

TEST_F(StreamedImport, ForeignFixturesLoadAsTheTablePathLoadsThem) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    int files = 0;
    for (const auto& entry : fs::directory_iterator(SharedFixture("csv"))) {
        const std::string ext = ExtractFileExt(entry.path().string());
        if (ext != ".csv" && ext != ".txt" && ext != ".tsv") continue;
        ExpectSameBothWays(entry.path().string());
        ++files;
    }
    // Guards against a fixture folder where no file passes the extension filter.
    EXPECT_GT(files, 0) << "no delimited text among the foreign fixtures";
}

// Files that put each rule of reading, inference and derivation to work,
// and that cut at any byte fall on quotes, line ends and characters.
TEST_F(StreamedImport, AwkwardFilesLoadAsTheTablePathLoadsThem) {
    // Some literals are split in two because a hex escape takes every hex digit that follows:
    // without the split, the d of "diz" would join \xE1. The "z" after utf16.csv leaves an odd
    // byte at the end. In mes_primero.csv 03/15/2020 can only be month first, which then has to
    // settle the ambiguous 01/02/2003. The column l of numeros.csv holds 3000000000, beyond a
    // 32-bit integer.
    const std::pair<const char*, std::string> cases[] = {
        {"cp1252.csv",
         "nombre;ciudad;importe\r\nJos\xE9;M\xE1laga;1,5\r\n\xD1o\xF1o;C\xE1"
         "diz;2\r\n"},
        {"utf8_al_final_roto.csv",
         std::string("a;b\n") + std::string(3000, 'x') + ";caf\xC3\xA9\n2;caf\xE9\n"},
        {"marca_rota.csv",
         "\xEF\xBB\xBF"
         "a;b\n1;caf\xE9\n2;\xC3\xB1u\n"},
        {"utf16.csv", Utf16(u"a\tb\r\n1\t\U0001F600x\r\n2\t\u00F1\xD800\r\n", true) + "z"},
        {"utf16be.csv", Utf16(u"a;b\n1;\xDC00\U0001F600\n", false)},
        {"solo_cr.csv", "a;b\r1;2\r3;\"x\ry\"\r"},
        {"mes_primero.csv",
         "f;fh;t;z\n03/15/2020;03/15/2020 10:30;10:30 PM;2020-01-01 10:00+02:00\n"
         "12/31/1999;01/02/2003 00:00;11:00;2020-01-02 11:00+0200\n;  ;;\n"},
        {"zonas_distintas.csv", "h\n10:00+01:00\n11:00+02:00\n"},
        {"origen_propio.csv", "x;Archivo_Origen;ok\n1;2;si\n2;3;no\n"},
        {"vacio.csv", ""},
        {"solo_marca.csv", "\xEF\xBB\xBF"},
        {"solo_cabecera.csv", "a;b;c\n"},
        {"filas_vacias_y_largas.csv", "a,b\n\n  ,  \n1,\"2\n3\"\n,\n4,5,6,7\n\n"},
        {"comillas.csv", "a;b\n\"x\"\"y\";  \"z;w\"  \nq\"r;\"\"\n\"sin cerrar;1\n2;3\n"},
        {"sin_fin_de_linea.csv", "n;m\n1;2\n3;4"},
        {"horas.csv",
         "h;dt;n\n10:00;2020-01-01 00:00:00;1.5\n23:59:59;2020-01-01;2e3\n;2020-01-01 "
         "12:00;-3\n"},
        {"numeros.csv", "i;l;d;b\n1;3000000000;1,25;si\n-2;1;0.5;no\n;; ;\n+7;4;3;S\n"},
        {"dos850.csv", "nombre;ciudad\r\n" + Dos850("Peña;Málaga\r\nÑoño;Cádiz\r\n")},
        {"titulo.csv", "Informe de ventas\n\nFecha: 01/02/2024\na;b;c\n1;2;3\n4;5;6\n7;8;9\n"},
        {"latin9.csv", ConvertCodePage("precio;nota\n100 €;Peña\n", "UTF-8", "ISO-8859-15")},
    };
    for (const auto& [name, bytes] : cases)
        ExpectSameBothWays(Write(name, bytes));
}

// A chunk far into the file that is not UTF-8 starts the reading over in
// the code page it shows; a forced encoding is taken as it is.
TEST_F(StreamedImport, ACodePageShownLateReadsTheFileAgainInIt) {
    // Small chunks keep the DOS 850 line far from the first one, so the first pass has accepted
    // many chunks before it meets a byte that is not UTF-8.
    SetCsvChunkBytes(4096);
    const std::string file = Write("tarde.csv", LateDos850());
    // The ñ is byte A4 in DOS 850. DOS 437 has the same letter there, so the first two cases agree
    // on the name and differ in the log; Windows-1252 has the currency sign, C2 A4 in UTF-8, which
    // shows that a forced encoding is not corrected. The literals are split so that the final "a"
    // is not read as part of the hex escape.
    struct Case {
        const char* encoding;
        const char* lastName;
        const char* logged;
    } cases[] = {
        {"",
         "Pe\xC3\xB1"
         "a",
         "Codificación: DOS 850 (no es UTF-8; así sus letras quedan dentro de las palabras, y "
         "en Windows-1252 se leerían símbolos o caracteres de control)."},
        {"cp437",
         "Pe\xC3\xB1"
         "a",
         "Codificación: DOS 437 (indicada en las opciones)."},
        {"windows-1252",
         "Pe\xC2\xA4"
         "a",
         "Codificación: Windows-1252 (indicada en las opciones)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.encoding);
        TIEOptions options;
        options.Encoding = c.encoding;
        // Without the source column the dump holds the file's own cells.
        options.AddSourceColumn = false;
        const TRun run = Streamed(file, options, "tarde");
        ASSERT_EQ(run.error, "");
        EXPECT_NE(std::find(run.log.begin(), run.log.end(), c.logged), run.log.end());
        const std::vector<std::string> dump = Dump(store.FileName(), "tarde");
        // The last dump line is the last row, and the part before the first "|" is its first cell.
        EXPECT_EQ(dump.back().substr(0, dump.back().find('|')),
                  std::string("text:'") + c.lastName + "'");
    }
}

// Only the columns asked for are imported, in the file's order, with their
// kinds and derived columns; both ways alike. A name the file lacks stops the
// import naming it.
TEST_F(StreamedImport, OnlyTheColumnsKeptAreLoaded) {
    const std::string file = Write(
        "ventas.csv", "zona;fecha;importe;nota\nNorte;01/02/2024;1,5;x\nSur;02/02/2024;2;\n;;;y\n");
    TIEOptions options;
    // The names come in another order than the file's, and "Importe" in another letter case, so
    // matching has to ignore both.
    options.KeptColumns = {"Importe", "fecha"};
    options.AddSourceColumn = false;
    const TRun expected = ByTable(file, options, "por_tabla");
    // Stops here on a failed load, because the lines below read the first two entries of the dump.
    ASSERT_EQ(expected.error, "");
    const std::vector<std::string> table = Dump(store.FileName(), "por_tabla");
    // The kept columns in the file's order, then the date's derived ones.
    EXPECT_TRUE(table.front().starts_with("(\r\n  fecha DATE,\r\n  importe DOUBLE,\r\n  "))
        << table.front();
    // 01/02/2024 is read day first and stored as 2024-02-01, "1,5" becomes the real 1.5, and the
    // first derived column holds the year.
    EXPECT_TRUE(table[1].starts_with("text:'2024-02-01'|real:1.5|integer:2024|")) << table[1];
    // The CREATE text and three rows. The row ";;;y" still counts, although its one filled cell is
    // in a column that was not kept.
    EXPECT_EQ(table.size(), 4u);
    for (const TMode& mode : kModes) {
        SCOPED_TRACE(mode.name);
        SetImportWorkerThreads(mode.threads);
        SetCsvChunkBytes(mode.chunkBytes);
        // Removes the table of the mode before, so a failed run cannot be compared with an old
        // result.
        store.DropTable("por_trozos");
        const TRun got = Streamed(file, options, "por_trozos");
        EXPECT_EQ(got.error, "");
        EXPECT_EQ(Timeless(got.log), Timeless(expected.log));
        EXPECT_EQ(FirstDifference(Dump(store.FileName(), "por_trozos"), table), "");
    }
    // One name exists and the other does not; the message must name the missing one, with the same
    // words on both paths.
    options.KeptColumns = {"importe", "total"};
    EXPECT_EQ(Streamed(file, options, "nada").error,
              "No hay ninguna columna \"total\" en \"" + file + "\".");
    EXPECT_EQ(ByTable(file, options, "nada").error,
              "No hay ninguna columna \"total\" en \"" + file + "\".");
}

TEST_F(StreamedImport, ARunOfRowsOnManyThreadsKeepsItsOrder) {
    std::string text = "n;texto;fecha\n";
    // Each record has a line break inside quotes, so a cut at a line end may fall in the middle of
    // a record. Days run from 1 to 28 and are valid for February 2021. The file is well above
    // 65536 bytes, so it is read in chunks of 917 and 39431 bytes and by default.
    for (int i = 0; i < 6000; ++i)
        text += std::to_string(i) + ";\"linea " + std::to_string(i) + "\nsegunda\";" +
                std::to_string(1 + i % 28) + "/02/2021\n";
    ExpectSameBothWays(Write("largo.csv", text));
}

// ---- Errors ----

TEST_F(StreamedImport, AFileChangedBetweenThePassesLoadsNothing) {
    const std::string file = Write("ventas.csv", "a;b\n1;2\n3;4\n");
    ASSERT_EQ(ByTable(file, TIEOptions(), "ventas").error, "");
    // The contents the table must still have after the refused loads, although these ask to
    // replace it.
    const std::vector<std::string> before = Dump(store.FileName(), "ventas");
    for (const bool sameSize : {false, true}) {
        SCOPED_TRACE(sameSize ? "mismo tamaño" : "otro tamaño");
        auto import = AbrirImportacion(file, ifUnknown, nullptr, nullptr, nullptr);
        WriteAll(file, sameSize ? "a;b\n9;9\n9;9\n" : "a;b\n1;2\n3;4\n5;6\n");
        // A file rewritten within the same clock tick keeps its time stamp.
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
        // The try covers both OpenRows and LoadRows, so the change may be noticed at either point.
        try {
            auto rows = import->OpenRows();
            TIEResultadoCarga result;
            store.LoadRows(result, *rows, "ventas", mcReemplazar);
            ADD_FAILURE() << "no error";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find("ha cambiado"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
        }
        // Compared after each attempt, so a load that cleared the table before noticing the change
        // would be caught.
        EXPECT_EQ(Dump(store.FileName(), "ventas"), before);
    }
}

TEST_F(StreamedImport, AFileChangedDuringTheLoadLeavesTheTableAsItWas) {
    std::string file;
    std::vector<std::string> before;
    ASSERT_NO_FATAL_FAILURE(LoadSales(file, before));
    auto import = AbrirImportacion(file, ifUnknown, nullptr, nullptr, nullptr);
    auto rows = import->OpenRows();
    // Appends a row to the file while the load is halfway through its second pass. The test relies
    // on the callback receiving exactly 2500 as a row number; otherwise the file would stay as it
    // was and no exception would come.
    store.OnProgress = [&](int64_t row, int64_t, bool&) {
        if (row == 2500) {
            std::FILE* f = std::fopen(file.c_str(), "ab");
            std::fputs("5000;y\n", f);
            std::fclose(f);
        }
    };
    TIEResultadoCarga result;
    // By now rows have already been handed to the store, so leaving the old table intact means
    // undoing the part already written.
    EXPECT_THROW(store.LoadRows(result, *rows, "ventas", mcReemplazar), EIEError);
    // The callback refers to a local variable of this test, while store lives on in the fixture.
    store.OnProgress = nullptr;
    EXPECT_EQ(Dump(store.FileName(), "ventas"), before);
}

TEST_F(StreamedImport, CancellingEitherPassLeavesTheDatabaseAsItWas) {
    std::string file;
    std::vector<std::string> before;
    ASSERT_NO_FATAL_FAILURE(LoadSales(file, before));
    TRun run;
    // Asks to stop on the first progress call, whatever its numbers.
    const TIEProgressEvent cancelAtOnce = [](int64_t, int64_t, bool& cancel) { cancel = true; };
    // The exception must come from opening the import, which shows that the first pass reports
    // progress and can be cancelled before any row is asked for.
    EXPECT_THROW(AbrirImportacion(file, ifUnknown, nullptr, Collect(run), cancelAtOnce),
                 EIECancelado);
    EXPECT_EQ(run.log.back(), "Importación cancelada por el usuario.");

    auto import = AbrirImportacion(file, ifUnknown, nullptr, nullptr, nullptr);
    auto rows = import->OpenRows();
    // The assignment also writes false for the other rows, so the load goes on until row 3000 and
    // is cancelled with part of the table already replaced.
    store.OnProgress = [](int64_t row, int64_t, bool& cancel) { cancel = row == 3000; };
    TIEResultadoCarga result;
    EXPECT_THROW(store.LoadRows(result, *rows, "ventas", mcReemplazar), EIECancelado);
    store.OnProgress = nullptr;
    EXPECT_EQ(Dump(store.FileName(), "ventas"), before);
}

TEST_F(StreamedImport, ANulCharacterFarInTheFileIsRefusedNamingIt) {
    std::string text = NumberedRows(30000);
    // The length 3 keeps the null character; built from the bare literal, the string would end at
    // "1;". It lies after 228894 bytes of plain rows, far beyond the first chunk of 4096.
    text += std::string("1;\0", 3) + "\n";
    const std::string file = Write("binario.csv", text);
    SetCsvChunkBytes(4096);
    try {
        // The refusal comes from the first pass, with no rows opened and no table touched.
        AbrirImportacion(file, ifUnknown, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("bytes nulos"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
}

TEST_F(StreamedImport, ARecordLargerThanTheBudgetStopsNamingTheFile) {
    // An unclosed quote makes the rest of the file one field.
    const std::string file = Write("sin_cerrar.csv", "a;b\n1;\"" + std::string(3 << 20, 'x'));
    // One MiB of budget against a field of three MiB. The record cannot be cut into smaller
    // pieces, so reading has to stop with an error instead of holding ever more text.
    SetImportMemoryBudget(1 << 20);
    try {
        AbrirImportacion(file, ifUnknown, nullptr, nullptr, nullptr);
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("más memoria"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
    // TearDown does not touch the budget, so it is put back here for the tests that follow.
    SetImportMemoryBudget(0);
}

}  // namespace
