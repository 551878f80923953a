// The .xlsx writer: the bytes of the package, the typed cells, and the
// written file read back by our reader and by an independent one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/uietiposql.h"
#include "formats/uiexlsx.h"
#include "tablebuilder.h"
#include "testsupport.h"
#include "xlsxpaquete.h"

using testsupport::ColumnSpec;
using testsupport::MakeTable;
using testsupport::TempDir;
using namespace xlsxtest;

namespace {

// Checks the .xlsx exporter by its exact output and by reading it back. The Export() helpers write
// a table, unzip the package and return its members with the log and the cancelled flag; Sheet()
// and Member() then pick the XML to compare with text built by SheetStart() and Width10Cols(). Two
// more tests read a written file through our importer and through Python's openpyxl, so that an
// error common to our writer and reader would still show. Column letters, sheet names,
// cancellation and a target that cannot be written have tests of their own.
constexpr const char kDeclaration[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>";

// The exporter and its file may be gone when a test looks at this, so the flag and the contents
// are copied here. Members keep the order of the archive, which one test relies on.
struct Written {
    Members members;
    std::vector<std::string> log;
    bool cancelled = false;
};

// For tests that need the file afterwards or want to cancel: the caller picks the path and has to
// keep its folder alive.
Written Export(const TIETable& table, const std::string& path, TIEOptions options = {},
               std::function<void(int64_t, int64_t, bool&)> progress = nullptr) {
    Written w;
    TIEXlsxExporter exporter;
    exporter.OnLog = [&w](const std::string& line) { w.log.push_back(line); };
    exporter.OnProgress = progress;
    exporter.Export(table, path, options);
    w.cancelled = exporter.Cancelled();
    // The package is unzipped after Export() has returned, when the file is finished. This holds
    // for a cancelled run too, which must also leave a readable package.
    w.members = ReadZip(path);
    return w;
}

// For tests that only look at the contents: they are already in memory when the temporary folder
// goes out of scope.
Written Export(const TIETable& table, TIEOptions options = {}) {
    TempDir dir;
    return Export(table, dir.File("salida.xlsx"), options);
}

// A missing member gives a text that names it instead of an exception, so the failed comparison
// itself says what was not there.
std::string Member(const Written& w, const std::string& name) {
    for (const auto& [n, text] : w.members)
        if (n == name) return text;
    return "(no existe " + name + ")";
}

std::string Sheet(const Written& w) {
    return Member(w, "xl/worksheets/sheet1.xml");
}

// The sheet's text up to its first row. cols is the whole <cols> element, or empty for a table
// with no columns. The sheet breaks its lines with \r\n, while the package's other members use a
// bare \n.
std::string SheetStart(const std::string& cols) {
    return std::string(kDeclaration) + "\r\n<worksheet xmlns=\"" + kMainNs + "\">" + cols +
           "<sheetData>\r\n";
}

// Expected <cols> for n columns of short names and small sizes, which all get the minimum width of
// 10. Columns count from 1 here, and each has its own element even when the widths are equal.
std::string Width10Cols(int n) {
    std::string cols = "<cols>";
    for (int i = 1; i <= n; ++i)
        cols += "<col min=\"" + std::to_string(i) + "\" max=\"" + std::to_string(i) +
                "\" width=\"10\" customWidth=\"1\"/>";
    return cols + "</cols>";
}

// One column of each kind the writer treats differently. The order matters: the expected cells
// name them by letter, from A for Id to G for Nota.
const std::vector<ColumnSpec> kSevenKinds = {
    {"Id", fkInteger},       {"Importe", fkFloat}, {"Activo", fkBool}, {"Fecha", fkDate},
    {"Momento", fkDateTime}, {"Hora", fkTime},     {"Nota", fkText}};

}  // namespace

TEST(XlsxWriter, WorksheetOfEveryKind) {
    // The first row is valid throughout. The others mix in values that fail their kind, nulls, a
    // control character that XML 1.0 does not allow, and the lowest 64-bit integer, which a double
    // could not carry digit by digit in general.
    auto table = MakeTable(
        kSevenKinds,
        {{"1", "0.1", "1", "2023-03-15", "2023-03-15 12:00:00", "18:00:00", "a<b\tc&d\r\n"},
         {"12a", "7", "0", "1900-01-01", std::nullopt, "00:00:00", "x\x01y"},
         {"-9223372036854775808", "1.5", "sí", "1899-12-31", "no es fecha", "25:00",
          std::nullopt}});
    // Style 1 is the header, 2 a date, 3 a date and time, 4 a time; plain numbers have none. Nulls
    // give no cell, so E3 and G4 are absent. "12a" and "25:00" stay as texts, "sí" becomes 1 and
    // the \x01 is dropped. Tab and line breaks go out as &#9;, &#13; and &#10;, because an XML
    // parser turns a literal \r\n into a single \n.
    const std::string expected =
        SheetStart(Width10Cols(7)) +
        "<row r=\"1\">"
        "<c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Id</t></is></c>"
        "<c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Importe</t></is></c>"
        "<c r=\"C1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Activo</t></is></c>"
        "<c r=\"D1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Fecha</t></is></c>"
        "<c r=\"E1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Momento</t></is></c>"
        "<c r=\"F1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Hora</t></is></c>"
        "<c r=\"G1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">Nota</t></is></c>"
        "</row>\r\n"
        "<row r=\"2\"><c r=\"A2\"><v>1</v></c><c r=\"B2\"><v>0.1</v></c>"
        "<c r=\"C2\" t=\"b\"><v>1</v></c><c r=\"D2\" s=\"2\"><v>45000</v></c>"
        "<c r=\"E2\" s=\"3\"><v>45000.5</v></c><c r=\"F2\" s=\"4\"><v>0.75</v></c>"
        "<c r=\"G2\" t=\"inlineStr\"><is><t xml:space=\"preserve\">a&lt;b&#9;c&amp;d&#13;&#10;</t>"
        "</is></c></row>\r\n"
        "<row r=\"3\"><c r=\"A3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">12a</t></is></c>"
        "<c r=\"B3\"><v>7</v></c><c r=\"C3\" t=\"b\"><v>0</v></c><c r=\"D3\" s=\"2\"><v>1</v></c>"
        "<c r=\"F3\" s=\"4\"><v>0</v></c>"
        "<c r=\"G3\" t=\"inlineStr\"><is><t xml:space=\"preserve\">xy</t></is></c></row>\r\n"
        "<row r=\"4\"><c r=\"A4\"><v>-9223372036854775808</v></c><c r=\"B4\"><v>1.5</v></c>"
        "<c r=\"C4\" t=\"b\"><v>1</v></c>"
        // Before 1 January 1900 there is no date serial: the text is kept.
        "<c r=\"D4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">1899-12-31</t></is></c>"
        "<c r=\"E4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">no es fecha</t></is></c>"
        "<c r=\"F4\" t=\"inlineStr\"><is><t xml:space=\"preserve\">25:00</t></is></c>"
        "</row>\r\n"
        "</sheetData></worksheet>\r\n";
    // The whole sheet is compared, so any change in attribute order, spacing or line ends fails
    // here even if Excel would read it the same.
    EXPECT_EQ(Sheet(Export(*table)), expected);
}

// A sheet must be well formed with nothing in it. With no rows there is still the header, unless
// the options turn it off, and the widths are written in both cases.
TEST(XlsxWriter, EmptyTables) {
    auto noRows = MakeTable({{"A", fkText}, {"B", fkInteger}}, {});
    TIEOptions header;
    EXPECT_EQ(Sheet(Export(*noRows, header)),
              SheetStart(Width10Cols(2)) +
                  "<row r=\"1\"><c r=\"A1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">A"
                  "</t></is></c><c r=\"B1\" s=\"1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">B"
                  "</t></is></c></row>\r\n</sheetData></worksheet>\r\n");
    TIEOptions bare;
    bare.WriteHeader = false;
    EXPECT_EQ(Sheet(Export(*noRows, bare)),
              SheetStart(Width10Cols(2)) + "</sheetData></worksheet>\r\n");
    // With no columns the <cols> element is left out, since the schema asks for at least one col
    // inside it, and the header is an empty row.
    auto noColumns = MakeTable({}, {});
    EXPECT_EQ(Sheet(Export(*noColumns)), SheetStart("") +
                                             "<row r=\"1\"></row>\r\n"
                                             "</sheetData></worksheet>\r\n");
}

TEST(XlsxWriter, ColumnWidths) {
    // Name, field size and expected width. The width is the larger of the size and the name's
    // length, plus 2, held between 10 and 62: size 9 gives 11, size 3 gives 5 and is raised to 10,
    // and size 100 is cut to 62. The name counts in UTF-8 bytes: "Descripción" has 11 letters but
    // 12 bytes, so 14.
    const std::vector<std::tuple<std::string, int, int>> cases = {
        {"ab", 3, 10}, {"ab", 100, 62}, {"Descripción", 0, 14}, {"x", 9, 11}, {"", 60, 62}};
    for (const auto& [name, size, width] : cases) {
        auto t = MakeTable({{name, fkText, size}}, {});
        const std::string sheet = Sheet(Export(*t));
        EXPECT_THAT(sheet, testing::HasSubstr("<cols><col min=\"1\" max=\"1\" width=\"" +
                                              std::to_string(width) + "\" customWidth=\"1\"/>"))
            << name << " " << size;
    }
}

TEST(XlsxWriter, ColumnLettersAndReferences) {
    // Letters count in base 26 without a zero, so after Z (25) comes AA (26), and after ZZ (701)
    // comes AAA (702). 16383 is XFD, the last column an .xlsx sheet has.
    const std::vector<std::pair<int, std::string>> cases = {
        {0, "A"}, {25, "Z"}, {26, "AA"}, {27, "AB"}, {701, "ZZ"}, {702, "AAA"}, {16383, "XFD"}};
    for (const auto& [index, letters] : cases) {
        EXPECT_EQ(XlsxColumnLetters(index), letters);
        // The inverse takes a full cell reference, so a row number is added to the letters.
        EXPECT_EQ(XlsxColumnIndex(letters + "1"), index);
    }
    std::vector<ColumnSpec> columns(28, {"c", fkInteger});
    testsupport::RowSpec cells(28, std::nullopt);
    // Only the last of the 28 columns has a value. Empty cells are not written, so the reference
    // AB2 is all that tells a reader where the 5 goes.
    cells[27] = "5";
    auto t = MakeTable(columns, {cells});
    EXPECT_THAT(Sheet(Export(*t)),
                testing::HasSubstr("<row r=\"2\"><c r=\"AB2\"><v>5</v></c></row>"));
}

TEST(XlsxWriter, SheetNames) {
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"Ventas 2024/Q1 [final]?", "t", "Ventas 2024-Q1 (final)"},
        {"a:b\\c*d", "t", "a-b-cd"},
        {"", "clientes", "clientes"},
        {"", "", "Datos"},
        {"??**", "t", "Datos"},
        {"Resumen de las ventas del año 2024", "t", "Resumen de las ventas del año "},
        {"ñññññññññññññññññññññññññññ", "t", "ñññññññññññññññ"},
    };
    for (const auto& [title, tableName, expected] : cases) {
        TIETable t;
        t.Name = tableName;
        TIEOptions o;
        o.Title = title;
        EXPECT_EQ(XlsxSheetName(t, o), expected) << title;
    }
}

TEST(XlsxWriter, PackageMembersInOrder) {
    auto t = MakeTable({{"A", fkText}}, {{"1"}});
    TIEOptions o;
    // The title ends up as the sheet name inside an XML attribute, so it has characters that must
    // be escaped there, quotes included.
    o.Title = "Pérez & \"hijos\" <sa>";
    Written w = Export(*t, o);
    std::vector<std::string> names;
    for (const auto& [name, text] : w.members)
        names.push_back(name);
    // The archive order is fixed, with the content types first and the sheet last.
    EXPECT_THAT(names, testing::ElementsAre("[Content_Types].xml", "_rels/.rels", "xl/workbook.xml",
                                            "xl/_rels/workbook.xml.rels", "xl/styles.xml",
                                            "xl/worksheets/sheet1.xml"));
    // Stops before the last member: the sheet uses \r\n and has many lines, while these have the
    // declaration, one \n and the rest on a single line.
    for (size_t i = 0; i + 1 < w.members.size(); ++i) {
        const std::string& text = w.members[i].second;
        EXPECT_EQ(text.rfind(std::string(kDeclaration) + "\n<", 0), 0u) << names[i];
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1) << names[i];
        EXPECT_EQ(text.find('\r'), std::string::npos) << names[i];
        EXPECT_EQ(text.back(), '>') << names[i];
    }
    EXPECT_EQ(Member(w, "xl/workbook.xml"),
              std::string(kDeclaration) + "\n<workbook xmlns=\"" + kMainNs +
                  "\" xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
                  "relationships\"><sheets><sheet name=\"Pérez &amp; &quot;hijos&quot; "
                  "&lt;sa&gt;\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>");
    // The hyphens and the blank are escaped with a backslash so that the format code takes them as
    // plain characters.
    EXPECT_THAT(Member(w, "xl/styles.xml"),
                testing::HasSubstr("<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\\ "
                                   "hh:mm:ss\"/>"));
}

// Writes and reads back 6000 rows of nine kinds, and compares name, nulls and value for each cell.
TEST(XlsxWriter, RoundTripKeepsCanonicalTexts) {
    const std::vector<ColumnSpec> columns = {
        {"Entero", fkInteger}, {"Grande", fkLargeInt}, {"Real", fkFloat},
        {"Logico", fkBool},    {"Fecha", fkDate},      {"Momento", fkDateTime},
        {"Hora", fkTime},      {"Texto", fkText},      {"Memo", fkMemo}};
    std::vector<std::vector<std::optional<std::string>>> rows;
    // Enough rows for the sheet to be written in several pieces.
    for (int i = 0; i < 6000; ++i) {
        const std::string n = std::to_string(i);
        // The numbers in Grande pass 2^53 from i = 93 on, where a double no longer holds every
        // integer. One row in seven has a null date, beginning with row 0. The seconds run from 10
        // to 59, so they have two digits without padding.
        rows.push_back({n, "-90071992547409" + n, "0." + n, i % 2 ? "1" : "0",
                        i % 7 ? std::optional<std::string>("2024-02-29") : std::nullopt,
                        "1999-12-31 23:59:" + std::to_string(10 + i % 50), "07:08:09",
                        " con  blancos " + n, "línea 1\nlínea 2\t€"});
    }
    auto table = MakeTable(columns, rows);
    TempDir dir;
    const std::string path = dir.File("ida.xlsx");
    Export(*table, path);

    TIETable back;
    TIEOptions o;
    // Texto starts with a blank and has two in a row, which trimming could change.
    o.TrimValues = false;
    TIEXlsxImporter importer;
    importer.Import(path, back, o);
    ASSERT_EQ(back.RowCount(), table->RowCount());
    ASSERT_EQ(back.ColumnCount(), table->ColumnCount());
    for (int c = 0; c < table->ColumnCount(); ++c) {
        EXPECT_EQ(back.Column(c).Name, table->Column(c).Name);
        const TIEFieldKind kind = table->Column(c).Kind;
        for (int r = 0; r < table->RowCount(); ++r) {
            const TIERow& a = table->Row(r);
            const TIERow& b = back.Row(r);
            // Nulls are compared first, so that a null read back as an empty text does not pass as
            // equal. ASSERT stops at the first bad cell instead of reporting up to 54000.
            ASSERT_EQ(a.IsNull(c), b.IsNull(c)) << r << "," << c;
            if (a.IsNull(c)) continue;
            // Both sides are normalized with the kind of the original column, so what must match
            // is the value's canonical form and not the spelling the reader happens to return.
            ASSERT_EQ(NormalizeValue(kind, b.GetValue(c)), NormalizeValue(kind, a.GetValue(c)))
                << r << "," << c << " " << b.GetValue(c);
        }
    }
}

// Openpyxl converts cells by their style, so a date that arrives as a datetime shows that the
// styles work and not only the numbers. The test is skipped where it is not installed.
TEST(XlsxWriter, IndependentReaderSeesTheCells) {
    if (!testsupport::PythonHasModule("openpyxl"))
        GTEST_SKIP() << "python3-openpyxl no está instalado";
    auto table = MakeTable(kSevenKinds, {{"1", "2.5", "1", "2023-03-15", "2023-03-15 12:30:00",
                                          "18:00:00", "Año & <más>"},
                                         {"-7", std::nullopt, "0", "1900-03-01",
                                          "2000-01-01 00:00:01", "00:00:01", "dos\nlíneas"}});
    TempDir dir;
    const std::string path = dir.File("ajeno.xlsx");
    TIEOptions o;
    o.Title = "Mis datos";
    Export(*table, path, o);
    const std::string script =
        "import openpyxl,sys\n"
        "wb=openpyxl.load_workbook(sys.argv[1])\n"
        "ws=wb.active\n"
        "print(ws.title)\n"
        "for row in ws.iter_rows(values_only=True):\n"
        "    print('|'.join('<null>' if v is None else repr(v) for v in row))\n";
    testsupport::WriteAll(dir.File("leer.py"), script);
    std::string out;
    ASSERT_EQ(
        testsupport::RunCommand("/usr/bin/python3 " + testsupport::ShellQuote(dir.File("leer.py")) +
                                    " " + testsupport::ShellQuote(path),
                                &out),
        0);
    // repr puts texts in quotes, so a number written as text would show. It also prints the line
    // break as \n, which keeps each row on one line. The entities must come back as & and <>, and
    // 1900-03-01, the day after Excel's false leap day, must not shift.
    EXPECT_EQ(out,
              "Mis datos\n"
              "'Id'|'Importe'|'Activo'|'Fecha'|'Momento'|'Hora'|'Nota'\n"
              "1|2.5|True|datetime.datetime(2023, 3, 15, 0, 0)|datetime.datetime(2023, 3, 15, 12, "
              "30)|datetime.time(18, 0)|'Año & <más>'\n"
              "-7|<null>|False|datetime.datetime(1900, 3, 1, 0, 0)|datetime.datetime(2000, 1, 1, "
              "0, 0, 1)|datetime.time(0, 0, 1)|'dos\\nlíneas'\n");
}

// Called directly, the exporter does not throw on cancel: Export() returns, Cancelled() is true,
// and the file is a complete package with fewer rows.
TEST(XlsxWriter, CancelStopsAddingRowsButClosesTheSheet) {
    auto table = MakeTable({{"n", fkInteger}}, {{"1"}, {"2"}, {"3"}, {"4"}});
    TempDir dir;
    Written w = Export(*table, dir.File("parcial.xlsx"), {},
                       [](int64_t current, int64_t total, bool& cancel) {
                           // The total counts data rows only, without the header. cancel is true
                           // just for the call where current is 1, so the writer has to act on it
                           // at that call.
                           EXPECT_EQ(total, 4);
                           cancel = current == 1;
                       });
    EXPECT_TRUE(w.cancelled);
    EXPECT_THAT(w.log, testing::Contains("Exportación cancelada por el usuario."));
    const std::string sheet = Sheet(w);
    // The header is row 1, so row 3 is the second data row, the last one written. The closing tags
    // must still follow, or the sheet would not be valid XML.
    EXPECT_THAT(sheet, testing::HasSubstr("<row r=\"3\">"));
    EXPECT_THAT(sheet, testing::Not(testing::HasSubstr("<row r=\"4\">")));
    EXPECT_THAT(sheet, testing::EndsWith("</sheetData></worksheet>\r\n"));
}

TEST(XlsxWriter, UnwritableTargetNamesTheFile) {
    auto table = MakeTable({{"n", fkInteger}}, {{"1"}});
    TempDir dir;
    // The folders in between do not exist, so the file cannot be created.
    const std::string path = dir.File("no/existe/salida.xlsx");
    TIEXlsxExporter exporter;
    try {
        exporter.Export(*table, path, {});
        ADD_FAILURE() << "sin error";
    } catch (const EIEError& e) {
        // Only the start of the message is fixed, up to the path; what follows it is left open.
        EXPECT_THAT(e.what(), testing::StartsWith("No se pudo escribir el archivo \"" + path));
    }
}
