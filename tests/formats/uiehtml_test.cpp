/*
 * Runs the HTML importer and exporter on small tables and compares column names, cells, log lines
 * and error texts with exact expectations. Most import tests pass a page to ImportHtml, which
 * stores it in a temporary directory and hands back the resulting table and log. Export tests
 * build a table, write it out and then compare the page text, feed it back to the importer or give
 * it to xmllint. Tests that need shared sample pages or an outside tool check for them before
 * touching a file.
 */
#include "formats/uiehtml.h"

#include <gtest/gtest.h>

#include <regex>

#include "formattest.h"

using namespace formattest;
using testsupport::TempDir;

namespace {

// The file name is fixed because other tests rely on it: one builds the end of an error message
// from it, another imports the written file a second time.
Imported ImportHtml(const TempDir& dir, const std::string& html, const TIEOptions& options = {}) {
    return ImportText<TIEHtmlImporter>(dir, "pagina.html", html, options);
}

TIEOptions NoHeader() {
    TIEOptions options;
    options.HasHeader = false;
    return options;
}

TEST(HtmlImport, HeaderRowAndCells) {
    TempDir dir;
    const std::string html =
        "<html><body><p>x</p><TABLE border=1><tr><td>Nombre</td><td>Edad</td></tr>"
        "<tr><td> Ana  María </td><td>30</td></tr></TABLE></body></html>";
    Imported r = ImportHtml(dir, html);
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"Nombre", "Edad"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"Ana María", "30"}}));
    // The table's text runs from its "<" to just before its end tag.
    const size_t length = html.find("</TABLE>") - html.find("<TABLE");
    // The log numbers tables from 1 while HtmlTableIndex starts at 0, so the default choice is
    // reported as number 1.
    EXPECT_TRUE(
        r.HasLog("Tabla HTML número 1 del documento (" + std::to_string(length) + " bytes)."));
}

// Start tags set the numbering: the outer table is 0, the one nested in it 1, and the table after
// both 2.
TEST(HtmlImport, TablesAreCountedInDocumentOrderNestedIncluded) {
    TempDir dir;
    const std::string html =
        "<table><tr><td>fuera</td><td><table><tr><td>dentro</td></tr></table></td></tr>"
        "<tr><td>otra</td></tr></table><table><tr><td>tercera</td></tr></table>";
    TIEOptions options = NoHeader();
    options.HtmlTableIndex = 1;
    EXPECT_EQ(TableCells(*ImportHtml(dir, html, options).Table), (Cells{{"dentro"}}));
    options.HtmlTableIndex = 0;
    // The outer table runs past its nested table to its own end tag.
    Imported outer = ImportHtml(dir, html, options);
    // Row starts inside the nested table count for the outer one as well: the rows of fuera,
    // dentro and otra make three, which puts otra at index 2.
    ASSERT_EQ(outer.Table->RowCount(), 3);
    EXPECT_EQ(outer.Table->Row(2).GetValue(0), "otra");
    options.HtmlTableIndex = 2;
    EXPECT_EQ(TableCells(*ImportHtml(dir, html, options).Table), (Cells{{"tercera"}}));
}

// The first page has no table because a tag name must match whole: tablex is not table. In the
// second, index 2 asks for a third table, hence the number 3 in the message.
TEST(HtmlImport, MissingTablesRaiseErrorsNamingTheFile) {
    TempDir dir;
    const std::string suffix = " Archivo: \"" + dir.File("pagina.html") + "\".";
    TIEOptions options;
    options.HtmlTableIndex = 2;
    const struct {
        std::string html;
        std::string expected;
    } cases[] = {
        {"<p>sin tablas</p><tablex>", "El documento HTML no contiene ninguna tabla <table>."},
        {"<table><tr><td>1</td></tr></table>",
         "El documento solo tiene 1 tabla(s); se pidio la numero 3."},
    };
    for (const auto& c : cases) {
        try {
            ImportHtml(dir, c.html, options);
            ADD_FAILURE() << c.html;
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), c.expected + suffix);
        }
    }
}

// A span of n gives the cell followed by n - 1 nulls: 3 turns a into a, null, null, and b lands
// fourth. In the second row the blanks around the equals sign leave c a single cell, while the
// upper-case, single-quoted attribute still widens d to two, so both rows end up four cells wide.
TEST(HtmlImport, ColspanAddsNullCellsAndBlanksAroundEqualsAreNotRecognised) {
    TempDir dir;
    Imported r =
        ImportHtml(dir,
                   "<table><tr><td colspan=\"3\">a</td><td>b</td></tr>"
                   "<tr><td colspan = 2>c</td><td COLSPAN='2'>d</td><td>e</td></tr></table>",
                   NoHeader());
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"a", Null, Null, "b"}, {"c", "d", Null, "e"}}));
}

TEST(HtmlImport, HugeColspanIsCapped) {
    TempDir dir;
    Imported r = ImportHtml(dir, "<table><tr><td colspan=2000000000>a</td><td>b</td></tr></table>",
                            NoHeader());
    // One span counts for at most 1000 columns, so a fills 0 to 999 and b takes column 1000, the
    // 1001st.
    EXPECT_EQ(r.Table->ColumnCount(), 1001);
    EXPECT_EQ(r.Table->Row(0).GetValue(1000), "b");

    // Spans still cannot widen a short page without bound.
    std::string wide = "<table><tr>";
    // These spans respect the cap one by one, but together they ask for 100000 columns from a page
    // of under 2000 bytes, which is refused.
    for (int i = 0; i < 100; ++i)
        wide += "<td colspan=1000>x";
    try {
        ImportHtml(dir, wide, NoHeader());
        ADD_FAILURE() << "sin error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("más de las que el tamaño del archivo justifica"),
                  std::string::npos)
            << e.what();
    }
}

// The cell c stays in column 0 although a, above it, spans two rows; a browser would push it to
// column 1. Rows shorter than the widest are filled with nulls.
TEST(HtmlImport, RowspanWarnsOnceAndDoesNotShift) {
    TempDir dir;
    Imported r = ImportHtml(dir,
                            "<table><tr><td rowspan=2>a</td><td>b</td></tr><tr><td>c</td></tr>"
                            "<tr><td rowspan=\"3\">d</td></tr></table>",
                            NoHeader());
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"a", "b"}, {"c", Null}, {"d", Null}}));
    // Two cells carry rowspan, in the first and third rows, yet the warning is logged once for the
    // table.
    EXPECT_EQ(
        std::count(r.Log.begin(), r.Log.end(),
                   "Aviso: la tabla usa rowspan; las celdas combinadas solo se importan en su "
                   "primera fila."),
        1);
}

TEST(HtmlImport, ThCellsGiveColumnNamesEvenWithoutHasHeader) {
    TempDir dir;
    Imported r = ImportHtml(
        dir, "<table><tr><th>Id</th><th>Nombre</th></tr><tr><td>1</td><td>x</td></tr></table>",
        NoHeader());
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"Id", "Nombre"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "x"}}));
}

// A cell ends at the next cell or row start, or at the table's end tag: a ends at the second td, b
// at the tr, d at the end of the table, and tras stays out. The th stands in the second row, yet
// it is the first row that becomes the names.
TEST(HtmlImport, UnclosedCellsAndRowsEndAtTheNextStart) {
    TempDir dir;
    Imported r =
        ImportHtml(dir, "<table><tr><td>a<td>b<tr><td>c<th>d</table><p>tras</p>", NoHeader());
    EXPECT_EQ(ColumnNames(*r.Table),
              (std::vector<std::string>{"a", "b"}));  // a th raised the header flag
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"c", "d"}}));
}

TEST(HtmlImport, LineBreakTagsEntitiesAndEmptyCells) {
    TempDir dir;
    TIEOptions options = NoHeader();
    Imported r = ImportHtml(dir,
                            "<table><tr><td>A<br>B</td><td>x <br /> y\n z</td>"
                            "<td>&aacute;&#241;&#xE9; &amp;</td><td>&nbsp;</td><td></td>"
                            "<td><a href=\"#\">enlace</a></td></tr></table>",
                            options);
    // A br becomes a line feed and swallows the blanks beside it, while a line feed in the source
    // is just a blank. Named, decimal and hexadecimal entities are decoded. A cell with nothing
    // but nbsp reads as null, like an empty one, and the link's tags vanish around its text.
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"A\nB", "x\ny z", "áñé &", Null, Null, "enlace"}}));
}

TEST(HtmlImport, CellsBeforeTheFirstRowFormARow) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    Imported r = ImportFileWith<TIEHtmlImporter>(testsupport::SharedFixture("html/table4.html"));
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "english"}, {"2", "中国人"}}));
}

TEST(HtmlImport, MaxRowsCountsTheHeaderAndCancelStops) {
    TempDir dir;
    std::string html = "<table><tr><td>h</td></tr>";
    for (int i = 0; i < 10; ++i)
        html += "<tr><td>" + std::to_string(i) + "</td></tr>";
    html += "</table>";
    TIEOptions options;
    options.MaxRows = 3;
    // The limit leaves three data rows besides the header: h gives the column name, then 0, 1 and
    // 2 are kept.
    EXPECT_EQ(TableCells(*ImportHtml(dir, html, options).Table), (Cells{{"0"}, {"1"}, {"2"}}));

    TIEHtmlImporter importer;
    std::vector<std::string> log;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    importer.OnProgress = [](int64_t current, int64_t total, bool& cancel) {
        // With NoHeader the h row is data too, so the total is 1 + 10 rows. Asking to cancel at 4
        // keeps the four rows read up to then.
        EXPECT_EQ(total, 11);
        cancel = current == 4;
    };
    TIETable table;
    // Reads the page that ImportHtml left in the directory. Cancelling raises no exception: Import
    // returns, the table holds the rows so far and the log closes with the notice.
    importer.Import(dir.File("pagina.html"), table, NoHeader());
    EXPECT_EQ(table.RowCount(), 4);
    EXPECT_EQ(log.back(), "Importación cancelada por el usuario.");
}

// A table that never closes, with rows and cells that never close either:
// every search for an end tag fails, and must not be repeated per cell.
TEST(HtmlImport, LargeUnclosedTableIsReadInOnePass) {
    TempDir dir;
    std::string html = "<table>";
    // At 35 bytes a row or fewer the page comes close to 7 million bytes. Nothing here measures
    // time, so a search to the end repeated for each of the 400000 cells would show up only as a
    // very long run.
    const int rows = 200000;
    html.reserve(rows * 40);
    for (int i = 0; i < rows; ++i)
        html += "<tr><td>" + std::to_string(i) + "<td>texto de la fila\n";
    Imported r = ImportHtml(dir, html, NoHeader());
    ASSERT_EQ(r.Table->RowCount(), rows);
    EXPECT_EQ(TableCells(*r.Table).back(),
              (std::vector<Cell>{std::to_string(rows - 1), "texto de la fila"}));
}

TEST(HtmlImportFixtures, RealPages) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const struct {
        const char* file;
        int index;
        int rows;
        std::vector<std::string> firstColumns;
        std::vector<Cell> firstRow;
    } cases[] = {
        {"html/table3.html", 1, 2, {"id", "name"}, {"1", "english"}},
        {"html/mysql_html_Employee.html", 0, 8, {"EmployeeId", "LastName"}, {"1", "Adams"}},
        {"html/psql_html_employee.html", 0, 8, {"employee_id", "last_name"}, {"1", "Adams"}},
        {"html/construction.html", 0, 226, {"von", "bis"}, {"08.04.2019", "08.05.2019"}},
        {"html/crlf.htm", 0, 3, {"Normal", "abc\ndef"}, {"Formula", "abc\n\ndef"}},
    };
    for (const auto& c : cases) {
        TIEOptions options;
        options.HtmlTableIndex = c.index;
        Imported r = ImportFileWith<TIEHtmlImporter>(testsupport::SharedFixture(c.file), options);
        EXPECT_EQ(r.Table->RowCount(), c.rows) << c.file;
        std::vector<std::string> names = ColumnNames(*r.Table);
        // Only the leading columns are compared. Taking the smaller size keeps a page with too few
        // columns from being padded, so the failure shows what was really read.
        names.resize(std::min(names.size(), c.firstColumns.size()));
        EXPECT_EQ(names, c.firstColumns) << c.file;
        ASSERT_GT(r.Table->RowCount(), 0) << c.file;
        std::vector<Cell> first = TableCells(*r.Table)[0];
        first.resize(std::min(first.size(), c.firstRow.size()));
        EXPECT_EQ(first, c.firstRow) << c.file;
    }
    // psql writes NULL as &nbsp;, which reads as a null cell.
    Imported psql =
        ImportFileWith<TIEHtmlImporter>(testsupport::SharedFixture("html/psql_html_employee.html"));
    EXPECT_TRUE(psql.Table->Row(0).IsNull(4));
}

// The column kind picks the cell class: num for the integer, fec for the date, log for the logical
// and none for text. The null logical leaves an empty cell that keeps its class, the CR LF pair
// inside the text gives one br, and the title is escaped in both places where it appears.
TEST(HtmlExport, PageLayout) {
    TempDir dir;
    TIETable table;
    table.Name = "t";
    table.AddColumn("N<1>", fkInteger);
    table.AddColumn("Texto");
    table.AddColumn("Si", fkBool);
    table.AddColumn("Dia", fkDate);
    TIERow& row = table.AddRow();
    row.SetValue(0, "5");
    row.SetValue(1, "a & \"b\"\r\nc");
    row.SetNull(2);
    row.SetValue(3, "2024-01-31");
    TIEOptions options;
    options.Title = "Ventas <2024>";
    const std::string text = ExportText<TIEHtmlExporter>(dir, "p.html", table, options);
    const std::string expected =
        "<!DOCTYPE html>\r\n<html lang=\"es\">\r\n<head>\r\n<meta charset=\"utf-8\" />\r\n"
        "<meta name=\"generator\" content=\"Korvane\" />\r\n<title>Ventas &lt;2024&gt;</title>\r\n"
        "<style>\r\n"
        "  body{font-family:Segoe UI,Tahoma,sans-serif;font-size:13px;margin:16px;color:#222}\r\n"
        "  h1{font-size:18px;margin:0 0 4px}\r\n"
        "  .meta{color:#666;font-size:12px;margin:0 0 12px}\r\n"
        "  table{border-collapse:collapse;width:100%}\r\n"
        "  th,td{border:1px solid #c8c8c8;padding:4px 7px;vertical-align:top}\r\n"
        "  thead th{background:#26547c;color:#fff;position:sticky;top:0;text-align:left}\r\n"
        "  tbody tr:nth-child(even){background:#f4f6f9}\r\n"
        "  td.num,td.fec{text-align:right;white-space:nowrap}\r\n"
        "  td.log{text-align:center}\r\n"
        "</style>\r\n</head>\r\n<body>\r\n<h1>Ventas &lt;2024&gt;</h1>\r\n"
        "<p class=\"meta\">1 fila(s), 4 columna(s). Generado el FECHA.</p>\r\n"
        "<table>\r\n<thead><tr>\r\n<th>N&lt;1&gt;</th>\r\n<th>Texto</th>\r\n<th>Si</th>\r\n"
        "<th>Dia</th>\r\n</tr></thead>\r\n<tbody>\r\n<tr>\r\n<td class=\"num\">5</td>\r\n"
        "<td>a &amp; &quot;b&quot;<br />c</td>\r\n<td class=\"log\"></td>\r\n"
        "<td "
        "class=\"fec\">2024-01-31</td>\r\n</tr>\r\n</tbody>\r\n</table>\r\n</body>\r\n</html>\r\n";
    // Only the date and time of the meta line vary.
    const std::string fixed = std::regex_replace(
        text, std::regex(R"(Generado el \d\d/\d\d/\d{4} \d\d:\d\d\.)"), "Generado el FECHA.");
    EXPECT_EQ(fixed, expected);

    options.WriteHeader = false;
    EXPECT_EQ(ExportText<TIEHtmlExporter>(dir, "p.html", table, options).find("<thead>"),
              std::string::npos);
}

TEST(HtmlExport, RoundTripKeepsValuesAndNulls) {
    TempDir dir;
    auto table = AllKindsTable();
    ExportText<TIEHtmlExporter>(dir, "t.html", *table);
    Imported back = ImportFileWith<TIEHtmlImporter>(dir.File("t.html"));
    EXPECT_EQ(ColumnNames(*back.Table), ColumnNames(*table));
    // HTML has no empty text apart from null, and tabs are blanks there.
    Cells expected = TableCells(*table);
    expected[2][0] = Null;
    expected[1][1] = "tab here; punto y coma";
    EXPECT_EQ(TableCells(*back.Table), expected);
}

TEST(HtmlExport, PagePassesXmllint) {
    REQUIRE_TOOL("xmllint");
    TempDir dir;
    auto table = AllKindsTable();
    ExportText<TIEHtmlExporter>(dir, "t.html", *table);
    std::string out;
    // Messages are merged into the captured output, so a complaint that leaves the exit status at
    // 0 still fails the test.
    const int status = testsupport::RunCommand(
        "xmllint --html --noout " + testsupport::ShellQuote(dir.File("t.html")) + " 2>&1", &out);
    EXPECT_EQ(status, 0) << out;
    EXPECT_EQ(out, "");
}

}  // namespace
