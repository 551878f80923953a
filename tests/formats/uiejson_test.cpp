/*
 * Covers reading, writing and round trips of JSON in two forms, a single document and one record
 * per line. Import tests on inline text go through ImportJson, or through ImportError when the
 * message of a failure is what matters. The chunk size is state shared by the process, so tests
 * that set it with SetJsonChunkBytes put it back to 0 afterwards. One test drives the chunk reader
 * by hand through its two passes, and those that detect the format or use the drivers call
 * RegisterAllFormats first.
 */
#include "formats/uiejson.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "engine/uieformat.h"
#include "formats/uiejsonlee.h"
#include "formats/uieregistro.h"
#include "formattest.h"

using namespace formattest;
using testsupport::TempDir;
namespace fs = std::filesystem;

namespace {

Imported ImportJson(const TempDir& dir, const std::string& name, const std::string& json,
                    const TIEOptions& options = {}) {
    return ImportText<TIEJsonImporter>(dir, name, json, options);
}

// The message of the EIEError that importing the text raises, "" when none.
std::string ImportError(const TempDir& dir, const std::string& name, const std::string& json,
                        const TIEOptions& options = {}) {
    try {
        ImportJson(dir, name, json, options);
    } catch (const EIEError& e) {
        return e.what();
    }
    return "";
}

// The seven texts hold the same two records. Columns are collected over both records in the order
// first met, so ciudad, seen only in the second, comes third and is null in the first. Blank
// lines, a missing last line feed and a byte order mark make no difference, and the list inside
// previous does not compete with results, as it is not a direct member of the root.
TEST(JsonImport, EveryFormGivesTheSameTable) {
    const std::pair<const char*, std::string> cases[] = {
        {"lista.json", R"([{"id": 1, "nombre": "Ana"}, {"id": 2, "ciudad": "León"}])"},
        {"bonita.json",
         "[\n  {\n    \"id\": 1,\n    \"nombre\": \"Ana\"\n  },\n  {\n    \"id\": 2,"
         "\n    \"ciudad\": \"León\"\n  }\n]\n"},
        {"lineas.jsonl", "{\"id\":1,\"nombre\":\"Ana\"}\r\n\r\n{\"id\":2,\"ciudad\":\"León\"}"},
        {"lineas_sin_extension.json",
         "{\"id\":1,\"nombre\":\"Ana\"}\n{\"id\":2,\"ciudad\":\"León\"}\n"},
        {"sobre.json", R"({"data": [{"id": 1, "nombre": "Ana"}, {"id": 2, "ciudad": "León"}]})"},
        {"sobre_paginado.json",
         R"({"count": 2, "next": null, "results": [{"id": 1, "nombre": "Ana"},
            {"id": 2, "ciudad": "León"}], "previous": {"page": [1]}})"},
        {"bom.ndjson",
         "\xEF\xBB\xBF{\"id\":1,\"nombre\":\"Ana\"}\n{\"id\":2,\"ciudad\":\"León\"}\n"},
    };
    // Sizes of 1 and 5 bytes are smaller than a record, so a size limit is reached inside one; the
    // table must come out the same as with 0.
    for (size_t chunk : {size_t(0), size_t(1), size_t(5)}) {
        SetJsonChunkBytes(chunk);
        for (const auto& [name, json] : cases) {
            SCOPED_TRACE(std::string(name) + " / trozos de " + std::to_string(chunk));
            TempDir dir;
            Imported r = ImportJson(dir, name, json);
            EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"id", "nombre", "ciudad"}));
            EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "Ana", Null}, {"2", Null, "León"}}));
        }
    }
    // Without this, later tests in the same process would go on with 5-byte chunks.
    SetJsonChunkBytes(0);
}

TEST(JsonImport, ValuesKeepTheirJsonMeaning) {
    TempDir dir;
    // The escapes sit in raw literals, so they reach the importer undecoded. 1e3 is written out as
    // 1000, but 2.50 keeps its final zero, -0 its sign and the quoted 12,5 its comma.
    Imported r = ImportJson(dir, "valores.jsonl",
                            R"({"n": 1e3, "d": 2.50, "m": -0, "b": true, "f": false, "z": null,)"
                            R"( "s": "caf\u00e9 \"x\"\n\ttab", "c": "12,5", "g": 1e400,)"
                            R"( "e": 123456789012345678901234567890})"
                            "\n");
    EXPECT_EQ(ColumnNames(*r.Table),
              (std::vector<std::string>{"n", "d", "m", "b", "f", "z", "s", "c", "g", "e"}));
    // Numbers beyond a double's range keep their text.
    EXPECT_EQ(TableCells(*r.Table),
              (Cells{{"1000", "2.50", "-0", "true", "false", Null, "café \"x\"\n\ttab", "12,5",
                      "1e400", "123456789012345678901234567890"}}));
}

// The depth is how many levels of objects are opened into dotted columns; what lies below stays as
// compact JSON text, without the blanks of the source. At depth 1 cliente gives cliente.nombre and
// cliente.dir, the latter as text; at 2 the latter becomes cliente.dir.cp. Lists are not opened at
// any of these depths, and an empty object stays as a pair of braces, so its column is not lost.
TEST(JsonImport, NestedObjectsFlattenToTheDepthAskedFor) {
    const std::string json =
        R"([{"id": 1, "cliente": {"nombre": "Ana", "dir": {"cp": "28001"}}, "tags": [1, "a"],)"
        R"( "vacio": {}}])";
    struct Case {
        int depth;
        std::vector<std::string> names;
        Cells cells;
    } cases[] = {
        {0,
         {"id", "cliente", "tags", "vacio"},
         {{"1", R"({"nombre":"Ana","dir":{"cp":"28001"}})", R"([1,"a"])", "{}"}}},
        {1,
         {"id", "cliente.nombre", "cliente.dir", "tags", "vacio"},
         {{"1", "Ana", R"({"cp":"28001"})", R"([1,"a"])", "{}"}}},
        {2,
         {"id", "cliente.nombre", "cliente.dir.cp", "tags", "vacio"},
         {{"1", "Ana", "28001", R"([1,"a"])", "{}"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        TempDir dir;
        TIEOptions options;
        options.JsonDepth = c.depth;
        Imported r = ImportJson(dir, "anidado.json", json, options);
        EXPECT_EQ(ColumnNames(*r.Table), c.names);
        EXPECT_EQ(TableCells(*r.Table), c.cells);
    }
}

// The column keeps the place of the first a and the value of the last, so the first record gives
// 3, 2. The second record has no a and gets a null there.
TEST(JsonImport, ADuplicatedKeyKeepsItsLastValue) {
    TempDir dir;
    Imported r = ImportJson(dir, "dup.jsonl", "{\"a\":1,\"b\":2,\"a\":3}\n{\"b\":4}\n");
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"3", "2"}, {Null, "4"}}));
}

// In the lines form the list and 42 are skipped, in the list form x and null; the other records
// still load and the log gives the count, 2 in both cases.
TEST(JsonImport, RecordsThatAreNotObjectsAreSkippedWithAWarningOrRefusedWhenStrict) {
    TempDir dir;
    const std::string lines = "{\"a\":1}\n[1,2]\n42\n{\"a\":2}\n";
    Imported r = ImportJson(dir, "mixto.jsonl", lines);
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1"}, {"2"}}));
    EXPECT_TRUE(
        r.HasLog("AVISO: se han omitido 2 línea(s) de \"mixto.jsonl\" que no son un objeto JSON."));
    Imported list = ImportJson(dir, "mixto.json", R"([{"a":1}, "x", null])");
    EXPECT_EQ(TableCells(*list.Table), (Cells{{"1"}}));
    EXPECT_TRUE(
        list.HasLog("AVISO: se han omitido 2 elemento(s) de la lista de \"mixto.json\" "
                    "que no son un objeto JSON."));

    TIEOptions strict;
    strict.Strict = true;
    EXPECT_EQ(ImportError(dir, "estricto.jsonl", lines, strict),
              "En \"" + dir.File("estricto.jsonl") +
                  "\", línea 2, columna 1: el registro no es un objeto JSON.");
}

// Each broken file names itself, the line and the column of the fault.
TEST(JsonImport, SyntaxErrorsNameTheFileLineAndColumn) {
    struct Case {
        const char* name;
        std::string json;
        const char* where;  // "línea L, columna C: texto"
    } cases[] = {
        {"coma.jsonl", "{\"a\":1}\n{\"a\":2,,}\n", "línea 2, columna 8: JSON mal formado"},
        {"cadena.jsonl", "{\"a\":1}\n{\"ñ\":\"sin cerrar}\n",
         "línea 2, columna 1: cadena sin cerrar"},
        {"coma_final.json", "[\n {\"a\":1},\n]", "línea 3, columna 1: coma de más antes de ']'"},
        {"sin_coma.json", "[{\"a\":1} {\"a\":2}]", "línea 1, columna 10: se esperaba ',' o ']'"},
        {"sin_cerrar.json", "[{\"a\":1},\n{\"a\":2}",
         "línea 2, columna 8: lista sin cerrar al final "
         "del archivo"},
        {"sobrante.json", "[{\"a\":1}] x", "línea 1, columna 11: contenido de más tras la lista"},
        {"utf8.jsonl", "{\"a\":\"ok\"}\n{\"a\":\"\xC3\x28\"}\n",
         "línea 2, columna 7: el texto no es UTF-8 válido"},
        {"escalar.json", "42",
         "línea 1, columna 1: se esperaba una lista de objetos, un objeto "
         "por línea o un objeto con una lista"},
        {"elemento.json", "[\n {\"a\": 1},\n {\"a\": tru, \"b\": 2}\n]",
         "línea 3, columna 8: JSON mal formado"},
        {"numero.jsonl", "{\"a\":1.}\n", "línea 1, columna 6: número no válido"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string error = ImportError(dir, c.name, c.json);
        EXPECT_EQ(error,
                  "Error de sintaxis JSON en \"" + dir.File(c.name) + "\", " + c.where + ".");
    }
}

// Nesting deeper than what is flattened is kept as its text, however deep.
TEST(JsonImport, DeepNestingIsKeptAsText) {
    TempDir dir;
    std::string objects;
    for (int i = 0; i < 5000; ++i)
        objects += "{\"a\":";
    objects += "1" + std::string(5000, '}');
    const std::string lists = std::string(5000, '[') + std::string(5000, ']');
    TIEOptions deepest;
    deepest.JsonDepth = 1 << 30;
    Imported r =
        ImportJson(dir, "profundo.jsonl", "{\"l\":" + lists + ",\"o\":" + objects + "}\n", deepest);
    ASSERT_EQ(r.Table->RowCount(), 1);
    EXPECT_EQ(r.Table->Row(0).ValueView(0), lists);
    std::string name = "o";
    for (int i = 0; i < 64; ++i)  // the deepest flattening there is
        name += ".a";
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"l", name}));
    // The whole text is 5000 * 6 + 1 = 30001 characters. Each of the 64 levels opened drops six of
    // them, its two braces, the quoted a and the colon, so 30001 - 384 = 29617 remain in the cell.
    EXPECT_EQ(r.Table->Row(0).ValueView(1).size(), objects.size() - 6 * 64);
}

// An empty list counts too: b holds nothing, yet next to a it makes the choice ambiguous. In the
// second file neither the number nor the object is a list, so no member qualifies.
TEST(JsonImport, AnEnvelopeMustHoldExactlyOneList) {
    TempDir dir;
    EXPECT_EQ(ImportError(dir, "dos.json", R"({"a": [{"x":1}], "b": []})"),
              "El objeto raíz de \"" + dir.File("dos.json") +
                  "\" tiene más de una lista (\"a\" y \"b\"): no se sabe cuál contiene los "
                  "registros.");
    EXPECT_EQ(ImportError(dir, "ninguna.json", "{\"a\": 1,\n \"b\": {\"c\": 2}}"),
              "El archivo \"" + dir.File("ninguna.json") +
                  "\" no contiene una lista de objetos: ni la raíz es una lista ni el objeto "
                  "raíz tiene un miembro que lo sea.");
}

TEST(JsonImport, EmptyFilesAndListsGiveNoRows) {
    // Emptiness is not an error: a file without text, one with blanks, an empty list and an
    // envelope around one give a table without rows or columns.
    for (const char* json : {"", "  \n", "[]", "{\"data\": []}"}) {
        TempDir dir;
        Imported r = ImportJson(dir, "vacio.json", json);
        EXPECT_EQ(r.Table->RowCount(), 0) << json;
        EXPECT_EQ(r.Table->ColumnCount(), 0) << json;
    }
}

TEST(JsonImport, AHugeStringIsReadWholeWhateverTheChunkSize) {
    TempDir dir;
    // The string is 3145728 bytes, 768 times the chunk size set below, so one record has to
    // outgrow that size without being cut, and the short record after it must still be found.
    const std::string big(3 << 20, 'x');
    SetJsonChunkBytes(4096);
    Imported r = ImportJson(dir, "grande.json", "[{\"a\":\"" + big + "\"},{\"a\":\"y\"}]");
    // Restored before the assertion, which leaves the test when it fails.
    SetJsonChunkBytes(0);
    ASSERT_EQ(r.Table->RowCount(), 2);
    EXPECT_EQ(r.Table->Row(0).ValueView(0), big);
    EXPECT_EQ(r.Table->Row(1).ValueView(0), "y");
}

// Workers may parse a later chunk first: the fields still come in file
// order, and the second pass gives the cells in that order.
TEST(JsonChunks, FieldsFollowTheFileWhicheverChunkIsReadFirst) {
    TempDir dir;
    testsupport::WriteAll(dir.File("orden.jsonl"), "{\"a\":1}\n{\"b\":2,\"a\":3}\n");
    SetJsonChunkBytes(1);  // a chunk a line
    JsonChunkSource chunks(dir.File("orden.jsonl"), TIEOptions());
    Chunk first, second;
    ASSERT_TRUE(chunks.Next(first));
    ASSERT_TRUE(chunks.Next(second));
    Cells seen;
    const auto collect = [&](TIERow& row) {
        std::vector<Cell> cells;
        for (int c = 0; c < row.Count(); ++c)
            cells.push_back(row.IsNull(c) ? Null : Cell(row.GetValue(c)));
        seen.push_back(cells);
        return true;
    };
    // The second chunk goes first, as a faster worker might do it. Its fields take cells in the
    // order met, b cell 0 and a cell 1, so the first line, which has only a, comes out as null, 1.
    chunks.ReadRecords(second, collect);
    chunks.ReadRecords(first, collect);
    EXPECT_EQ(seen, (Cells{{"2", "3"}, {Null, "1"}}));  // b met first
    // Names come back in file order, and Cells tells in which cell of the first pass each one
    // sits: a in 1, b in 0.
    const NamedFields fields = chunks.FieldsOfFirstPass(nullptr);
    EXPECT_EQ(fields.Names, (TIEStringArray{"a", "b"}));
    EXPECT_EQ(fields.Cells, (std::vector<int>{1, 0}));
    // Starts the second pass, where cells follow the file's field order: the first line gives a
    // row of one cell, its a, and the second gives 3 for a before 2 for b.
    chunks.Rewind();
    seen.clear();
    for (Chunk chunk; chunks.Next(chunk);)
        chunks.ReadRecords(chunk, collect);
    SetJsonChunkBytes(0);
    EXPECT_EQ(seen, (Cells{{"1"}, {"3", "2"}}));
}

TEST(JsonString, EscapesWhatJsonRequiresAndKeepsTheFileUtf8) {
    // Control characters without a short escape take the four-digit form; the explicit length 3
    // keeps the NUL in the input, which would otherwise end the string. Text beyond ASCII and the
    // slash go out unchanged. An invalid byte is replaced by U+FFFD on its own: after the lone C3
    // the parenthesis survives.
    const std::pair<std::string, std::string> cases[] = {
        {"plano", "\"plano\""},
        {"comilla \" y \\ barra", R"("comilla \" y \\ barra")"},
        {"\n\r\t\b\f", R"("\n\r\t\b\f")"},
        {std::string("\x01\x1f\0", 3), R"("\u0001\u001f\u0000")"},
        {"año € 😀 /", "\"año € 😀 /\""},
        {"roto \xC3( y \xFF", "\"roto \xEF\xBF\xBD( y \xEF\xBF\xBD\""},
    };
    for (const auto& [text, expected] : cases) {
        std::string out;
        AppendJsonString(out, text);
        EXPECT_EQ(out, expected);
    }
}

// A number goes out bare only when its text is a valid JSON number; 007 is not, because of its
// leading zeros, so it is quoted. The text 12 is quoted because its kind is text, however numeric
// it looks. Logicals come in as 1 and 0, and a date-time trades its blank for a T.
TEST(JsonValue, EachKindIsWrittenAsItsJsonType) {
    struct Case {
        TIEFieldKind kind;
        const char* text;
        const char* expected;
    } cases[] = {
        {fkInteger, "-42", "-42"},
        {fkLargeInt, "9223372036854775807", "9223372036854775807"},
        {fkFloat, "3.25", "3.25"},
        {fkFloat, "1e+300", "1e+300"},
        {fkFloat, "no", "\"no\""},  // a text the column could not make a number
        {fkInteger, "007", "\"007\""},
        {fkBool, "1", "true"},
        {fkBool, "0", "false"},
        {fkDate, "2024-02-29", "\"2024-02-29\""},
        {fkDateTime, "2024-05-31 17:05:09", "\"2024-05-31T17:05:09\""},
        {fkTime, "23:59:59", "\"23:59:59\""},
        {fkText, "12", "\"12\""},
    };
    for (const Case& c : cases) {
        std::string out;
        AppendJsonValue(out, c.kind, c.text);
        EXPECT_EQ(out, c.expected) << c.text;
    }
}

// The extensions jsonl and ndjson give one record per line, json a list, and JsonLines overrides
// the extension. Nulls are written out, so both records carry the same keys.
TEST(JsonExport, WritesAListOrLinesByTheExtension) {
    TempDir dir;
    TIETable table;
    table.AddColumn("id", fkInteger);
    table.AddColumn("nombre \"n\"", fkText);
    table.AddColumn("activo", fkBool);
    TIERow& a = table.AddRow();
    a.SetValue(0, "1");
    a.SetValue(1, "Ana");
    a.SetValue(2, "1");
    TIERow& b = table.AddRow();
    b.SetValue(0, "2");
    b.SetNull(1);
    b.SetNull(2);
    const std::string lines =
        "{\"id\":1,\"nombre \\\"n\\\"\":\"Ana\",\"activo\":true}\n"
        "{\"id\":2,\"nombre \\\"n\\\"\":null,\"activo\":null}\n";
    EXPECT_EQ(ExportText<TIEJsonExporter>(dir, "t.jsonl", table), lines);
    EXPECT_EQ(ExportText<TIEJsonExporter>(dir, "t.ndjson", table), lines);
    TIEOptions forced;
    forced.JsonLines = true;
    EXPECT_EQ(ExportText<TIEJsonExporter>(dir, "t.json", table, forced), lines);
    EXPECT_EQ(ExportText<TIEJsonExporter>(dir, "t.json", table),
              "[\n{\"id\":1,\"nombre \\\"n\\\"\":\"Ana\",\"activo\":true},\n"
              "{\"id\":2,\"nombre \\\"n\\\"\":null,\"activo\":null}\n]\n");
    // With no rows the brackets share one line, unlike the list above, which puts them on lines of
    // their own.
    TIETable empty;
    empty.AddColumn("id", fkInteger);
    EXPECT_EQ(ExportText<TIEJsonExporter>(dir, "vacia.json", empty), "[]\n");
}

// Every kind through both forms and back through the import driver, which
// detects the format and infers the kinds again.
TEST(JsonRoundTrip, KindsValuesAndNullsComeBackThroughBothForms) {
    // ExportTable and ImportFile receive ifUnknown, so the formats must be registered before
    // either can settle on one.
    RegisterAllFormats();
    for (const char* name : {"datos.json", "datos.jsonl"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        auto table = AllKindsTable();
        const std::string file = dir.File(name);
        const TIEOptions options = PlainImport();
        ExportTable(table.get(), file, ifUnknown, &options, nullptr, nullptr);
        std::unique_ptr<TIETable> back = ImportFile(file, ifUnknown, &options, nullptr, nullptr);
        ASSERT_EQ(back->ColumnCount(), table->ColumnCount());
        for (int c = 0; c < table->ColumnCount(); ++c) {
            EXPECT_EQ(back->Column(c).Name, table->Column(c).Name);
            // The file carries no column kinds, so they have to be inferred again from the values
            // written.
            EXPECT_EQ(back->Column(c).Kind, table->Column(c).Kind) << table->Column(c).Name;
        }
        // The expected cells are the original ones with two rewrites, for the logicals in column 5
        // and the date-times in column 7. In 2024-05-31 17:05:09 character 10, counted from 0, is
        // the blank between date and time. Nulls are left alone by the has_value checks.
        Cells expected = TableCells(*table);
        // Logicals are written true and false and read back as such.
        for (auto& row : expected)
            if (row[5].has_value()) row[5] = *row[5] == "1" ? "true" : "false";
        // A date-time is written in ISO 8601, with its T.
        for (auto& row : expected)
            if (row[7].has_value()) (*row[7])[10] = 'T';
        // Floats are written as the shortest text that reads back the same.
        Cells got = TableCells(*back);
        EXPECT_EQ(got, expected);
    }
}

TEST(JsonFormat, RegisteredForBothWaysAndDetected) {
    RegisterAllFormats();
    EXPECT_TRUE(HasImporter(ifJson));
    EXPECT_TRUE(HasExporter(ifJson));
    TempDir dir;
    // The txt extension says nothing of JSON, so the content has to decide.
    testsupport::WriteAll(dir.File("api.txt"), "{\"data\": [{\"a\": 1}]}");
    EXPECT_EQ(DetectFormat(dir.File("api.txt")), ifJson);
}

// Files written by other programs, made by generate.sh beside them.
TEST(JsonImport, FilesOfOtherProgramsRead) {
    struct Case {
        const char* file;
        int rows;
        std::vector<std::string> firstColumns;
        Cells firstCells;  // of the first row, the first columns
    } cases[] = {
        {"jq_lista.json", 3, {"id", "nombre", "ciudad.nombre"}, {{"1", "José Pérez", "Málaga"}}},
        {"jq_lineas.jsonl", 3, {"id", "nombre", "ciudad.nombre"}, {{"1", "José Pérez", "Málaga"}}},
        {"pandas_records.json", 3, {"id", "nombre", "importe"}, {{"1", "José Pérez", "1234.5"}}},
        {"pandas_lines.jsonl", 3, {"id", "nombre", "importe"}, {{"1", "José Pérez", "1234.5"}}},
        {"sqlite3.json", 3, {"id", "nombre", "importe"}, {{"1", "José Pérez", "1234.5"}}},
        {"postgres_json_agg.json", 3, {"id", "nombre", "importe"}, {{"1", "José Pérez", "1234.5"}}},
        {"postgres_row_to_json.jsonl",
         3,
         {"id", "nombre", "importe"},
         {{"1", "José Pérez", "1234.5"}}},
        {"api_sobre.json", 3, {"id", "nombre", "importe"}, {{"1", "José Pérez", "1234.5"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        Imported r =
            ImportFileWith<TIEJsonImporter>(testsupport::Fixture(std::string("json/") + c.file));
        ASSERT_EQ(r.Table->RowCount(), c.rows);
        std::vector<std::string> names = ColumnNames(*r.Table);
        // Drops the columns beyond those listed. If a file had fewer, resize would pad the names
        // with empty strings and the comparison would fail.
        names.resize(c.firstColumns.size());
        EXPECT_EQ(names, c.firstColumns);
        Cells first = {TableCells(*r.Table)[0]};
        first[0].resize(c.firstColumns.size());
        EXPECT_EQ(first, c.firstCells);
    }
}

}  // namespace
