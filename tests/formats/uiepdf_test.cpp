/*
 * Checks writing tables as PDF, reading them back, and reading PDFs that are built by hand,
 * damaged or made by other programs. The export tests look at the raw content streams, so they pin
 * exact coordinates, fonts and escapes; a change of layout in the exporter shows up here first.
 * The import tests mostly build a small page from positioned texts and compare the resulting names
 * and rows. Most tests call the exporter and importer classes directly, and a few go through the
 * registered drivers, which need the formats registered first. Files live in a TempDir that must
 * outlast their use.
 */
#include "formats/uiepdf.h"
#include "formats/uiepdfpaginas.h"
#include "formats/uieregistro.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>
#include <regex>

#include "core/uietiposql.h"
#include "core/uietypes.h"
#include "pdfdeflate.h"
#include "tablebuilder.h"
#include "testsupport.h"

using testing::HasSubstr;
using testsupport::Fixture;
using testsupport::MakeTable;
using testsupport::ReadAll;
using testsupport::RunCommand;
using testsupport::SharedFixture;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Row i can be recognised by its contents wherever it lands: row 57 holds "57", "fila 57" and
// "n1", as 57 % 7 is 1. Lost, repeated or shifted rows thus show up after paging.
std::unique_ptr<TIETable> NumberedTable(int rows) {
    auto t = MakeTable({"Numero", "Nombre", "Nota"}, {}, "ventas");
    for (int i = 1; i <= rows; ++i) {
        TIERow& row = t->AddRow();
        row.SetValue(0, std::to_string(i));
        row.SetValue(1, "fila " + std::to_string(i));
        row.SetValue(2, "n" + std::to_string(i % 7));
    }
    return t;
}

// The bytes and streams are copies, but the path in file is good only while the TempDir given to
// Export exists.
struct Exported {
    std::string file;
    std::string bytes;
    std::vector<std::string> pages;  // content streams
    std::vector<std::string> log;
};

// Exports through the exporter itself; cancelAt > 0 asks to cancel at that
// progress call.
Exported Export(const TempDir& dir, const TIETable& t, const TIEOptions& o, int cancelAt = 0) {
    Exported e;
    // The name is fixed, so a second export into the same directory replaces the first file; only
    // the strings already read from it stay as they were.
    e.file = dir.File("t.pdf");
    TIEPdfExporter x;
    x.OnLog = [&](const std::string& s) { e.log.push_back(s); };
    int calls = 0;
    // The counter is raised before the comparison, so the first call is number 1 and the default
    // cancelAt of 0 matches none. The flag is set on one call alone and is false again on the
    // next.
    x.OnProgress = [&](int64_t, int64_t, bool& cancel) { cancel = ++calls == cancelAt; };
    x.Export(t, e.file, o);
    e.bytes = ReadAll(e.file);
    // Finds the streams by their "/Length " keys, in file order. This relies on the length being a
    // plain number written before its stream, on the data being uncompressed, and on only page
    // contents carrying that key.
    for (size_t p = e.bytes.find("/Length "); p != std::string::npos;
         p = e.bytes.find("/Length ", p + 1)) {
        size_t length = 0;
        std::from_chars(e.bytes.data() + p + 8, e.bytes.data() + e.bytes.size(), length);
        // The data begins right after the keyword and its newline, seven bytes on. Cutting by the
        // declared length also tests that the exporter counted its bytes correctly, as several
        // tests compare how a page ends.
        const size_t start = e.bytes.find("stream\n", p) + 7;
        e.pages.push_back(e.bytes.substr(start, length));
    }
    return e;
}

TIEOptions Portrait() {
    TIEOptions o;
    o.Landscape = false;
    return o;
}

// The search moves on by one character, so overlapping matches count too: "aa" is found twice in
// "aaa".
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t p = text.find(what); p != std::string::npos; p = text.find(what, p + 1))
        ++n;
    return n;
}

// Reads with the importer alone, without the drivers' format detection. An EIEError passes through
// to the caller, which the tests of unreadable files depend on.
std::unique_ptr<TIETable> Import(const std::string& file, const TIEOptions& o = {},
                                 std::vector<std::string>* log = nullptr) {
    auto t = std::make_unique<TIETable>();
    TIEPdfImporter imp;
    if (log) imp.OnLog = [log](const std::string& s) { log->push_back(s); };
    imp.Import(file, *t, o);
    return t;
}

// A PDF of one page per content stream, in Helvetica with the Windows
// encoding, its cross-reference table left for the reader to rebuild.
std::string MakePdf(const std::vector<std::string>& contents, bool compressed = false) {
    std::string pdf = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
    std::string kids;
    // Objects 1 to 3 are the catalog, the page list and the font; page i is object 4 + 2i and its
    // content the next one. Two pages give "4 0 R 6 0 R ", and the loop below must number them the
    // same way.
    for (size_t i = 0; i < contents.size(); ++i)
        kids += std::to_string(4 + 2 * i) + " 0 R ";
    pdf += "2 0 obj\n<< /Type /Pages /Kids [" + kids + "] /Count " +
           std::to_string(contents.size()) + " >>\nendobj\n";
    pdf +=
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding "
        "/WinAnsiEncoding >>\nendobj\n";
    int n = 4;
    for (const auto& c : contents) {
        const std::string data = compressed ? Deflate(c) : c;
        pdf += std::to_string(n) +
               " 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font "
               "<< /F1 3 0 R >> >> /Contents " +
               std::to_string(n + 1) + " 0 R >>\nendobj\n";
        // The length is that of the data as stored, so it is taken after compression.
        pdf += std::to_string(n + 1) + " 0 obj\n<< " + (compressed ? "/Filter /FlateDecode " : "") +
               "/Length " + std::to_string(data.size()) + " >>\nstream\n" + data +
               "\nendstream\nendobj\n";
        n += 2;
    }
    // After the loop n is one past the last object, which is what /Size must hold: with one page
    // the objects end at 5 and /Size is 6.
    return pdf + "trailer\n<< /Size " + std::to_string(n) + " /Root 1 0 R >>\n%%EOF\n";
}

// The PDF with its first stream's /Length replaced.
std::string WithLength(std::string pdf, const std::string& length) {
    // The old value runs from after the key to the next space, which MakePdf writes before ">>".
    // Without a stream in the file the search would fail and the position would be meaningless.
    const size_t at = pdf.find("/Length ") + 8;
    return pdf.replace(at, pdf.find(' ', at) - at, length);
}

// One text per fragment: "x y (text)".
std::string Page(const std::vector<std::tuple<double, double, std::string>>& texts) {
    // Coordinates come out with six decimals, 650.5 as "650.500000". The text goes into the PDF
    // string as it is, so a parenthesis or backslash in it has to be escaped by the caller.
    std::string s;
    for (const auto& [x, y, text] : texts)
        s += "BT /F1 8 Tf " + std::to_string(x) + " " + std::to_string(y) + " Td (" + text +
             ") Tj ET\n";
    return s;
}

std::vector<std::string> RowTexts(const TIETable& t, int r) {
    // Nulls get a visible mark, so that a comparison can tell a null cell from one holding empty
    // text.
    std::vector<std::string> v;
    for (int c = 0; c < t.ColumnCount(); ++c)
        v.push_back(t.Row(r).IsNull(c) ? "<null>" : t.Row(r).GetValue(c));
    return v;
}

std::vector<std::string> Names(const TIETable& t) {
    std::vector<std::string> v;
    for (const auto& c : t.Columns)
        v.push_back(c->Name);
    return v;
}

}  // namespace

// ---- Export ----

TEST(PdfExport, EmptyTableGivesOnePageWithTitleHeaderAndFooter) {
    TempDir dir;
    auto t = MakeTable({"Cliente", "Importe"}, {}, "ventas");
    const Exported e = Export(dir, *t, Portrait());
    ASSERT_EQ(e.pages.size(), 1u);
    const std::string& p = e.pages[0];
    // The parentheses of "fila(s)" are escaped inside the PDF string, so the expression below has
    // to match a backslash before each of them.
    EXPECT_TRUE(p.starts_with("0.4 w 0.65 G\r\nBT /F2 12 Tf 28 802 Td (ventas) Tj ET\r\n"));
    // The moment is zero-padded: "dd/mm/yyyy hh:nn" and "yyyymmddhhnnss".
    EXPECT_TRUE(std::regex_search(
        p, std::regex(
               R"(BT /F1 7 Tf 417 802 Td \(0 fila\\\(s\\\) - \d\d/\d\d/\d{4} \d\d:\d\d\) Tj)")));
    EXPECT_TRUE(std::regex_search(e.bytes, std::regex(R"(/CreationDate \(D:\d{14}\) >>)")));
    // The header band is as wide as the page less a margin of 28 points on each side: 595 - 56 =
    // 539.
    EXPECT_THAT(p, HasSubstr("0.87 g 28 780 539 13 re f 0 g\r\n"));
    EXPECT_THAT(p, HasSubstr("BT /F2 8 Tf 30 783 Td (Cliente) Tj ET\r\n"));
    EXPECT_TRUE(p.ends_with("BT /F1 7 Tf 267.5 20 Td (Pagina 1 de 1) Tj ET\r\n"));
    // Two horizontal rules around the header, three verticals.
    EXPECT_EQ(Count(p, " l S\r\n"), 5);
    // Page objects begin at 6, each followed by its content stream. One page therefore ends at
    // object 7, and /Size, one more than the highest number, is 8.
    EXPECT_THAT(e.bytes, HasSubstr("<< /Type /Pages /Kids [6 0 R] /Count 1 >>"));
    EXPECT_THAT(e.bytes, HasSubstr("/MediaBox [0 0 595 842]"));
    EXPECT_THAT(e.bytes, HasSubstr("<< /Producer (Korvane) /Title (ventas) /CreationDate (D:"));
    EXPECT_THAT(e.bytes, HasSubstr("trailer\n<< /Size 8 /Root 1 0 R /Info 5 0 R >>\nstartxref\n"));
}

TEST(PdfExport, TitleFallsBackFromOptionToTableNameToDefault) {
    TempDir dir;
    // The three sources are tried in turn: the title option wins over the table's name, and with
    // neither one a fixed text is used. The parentheses in the option also have to come out
    // escaped.
    auto t = MakeTable({"A"}, {}, "ventas");
    TIEOptions o = Portrait();
    o.Title = "Informe (2024)";
    EXPECT_THAT(Export(dir, *t, o).pages[0], HasSubstr("(Informe \\(2024\\)) Tj"));
    t->Name.clear();
    EXPECT_THAT(Export(dir, *t, Portrait()).pages[0], HasSubstr("(Datos exportados) Tj"));
}

TEST(PdfExport, PaginatesAndRepeatsTheHeader) {
    // The first two cases stand on either side of a full portrait page: 56 rows fill one, and row
    // 57 opens another. Landscape holds 37 rows whether or not the header is written, as the last
    // two cases show.
    const struct {
        int rows;
        bool landscape;
        bool header;
        std::vector<int> perPage;
        const char* mediaBox;
    } cases[] = {
        {57, false, true, {56, 1}, "/MediaBox [0 0 595 842]"},
        {56, false, true, {56}, "/MediaBox [0 0 595 842]"},
        {75, true, true, {37, 37, 1}, "/MediaBox [0 0 842 595]"},
        {38, true, false, {37, 1}, "/MediaBox [0 0 842 595]"},
    };
    for (const auto& c : cases) {
        TempDir dir;
        auto t = NumberedTable(c.rows);
        TIEOptions o;
        o.Landscape = c.landscape;
        o.WriteHeader = c.header;
        const Exported e = Export(dir, *t, o);
        ASSERT_EQ(e.pages.size(), c.perPage.size()) << c.rows;
        EXPECT_EQ(Count(e.bytes, c.mediaBox), static_cast<int>(c.perPage.size()));
        const int pages = static_cast<int>(c.perPage.size());
        for (int j = 0; j < pages; ++j) {
            const std::string& p = e.pages[static_cast<size_t>(j)];
            // Body cells are 8 pt regular, three per row.
            EXPECT_EQ(Count(p, "BT /F1 8 Tf"), 3 * c.perPage[static_cast<size_t>(j)]) << j;
            EXPECT_EQ(Count(p, "(Numero) Tj"), c.header ? 1 : 0);
            EXPECT_THAT(p, HasSubstr("(Pagina " + std::to_string(j + 1) + " de " +
                                     std::to_string(pages) + ") Tj"));
            // One horizontal rule per row, one more for the header if there is one, one to close
            // the grid, and four verticals around three columns. The first page of 57 rows has 56
            // + 1 + 1 + 4 = 62 of them, its last page 1 + 1 + 1 + 4 = 7.
            EXPECT_EQ(Count(p, " l S\r\n"),
                      c.perPage[static_cast<size_t>(j)] + (c.header ? 1 : 0) + 1 + 4);
        }
        // The figure logged is the capacity of a page. The first page is full in each case, so its
        // row count can stand for it.
        EXPECT_EQ(e.log.back(), "PDF de " + std::to_string(pages) + " página(s), " +
                                    std::to_string(c.perPage[0]) + " fila(s) por página.");
    }
}

TEST(PdfExport, CellsAreEscapedCutAlignedAndEncoded) {
    TempDir dir;
    // A single column gets the full width, so this text is drawn whole; the same text is cut in
    // the narrow table below.
    auto wide = MakeTable({"Texto"}, {{"Ventas (Q1) \\ total"}}, "ventas");
    EXPECT_THAT(Export(dir, *wide, Portrait()).pages[0],
                HasSubstr("BT /F1 8 Tf 30 770 Td (Ventas \\(Q1\\) \\\\ total) Tj ET\r\n"));

    // Nine columns of weight 6 share 539 points: 59.89 each, room for 13
    // characters at 8 pt.
    auto t = MakeTable({"Texto", {"Cifra", fkFloat}, "c", "d", "e", "f", "g", "h", "i"},
                       {{"Ventas (Q1) \\ total", "3.5", "ñé α", nullptr, "",
                         "123456789012345678901234567890123456789012345678901234567890",
                         "a\tb\r\n  c\xC2\xA0"
                         "d"}},
                       "ventas");
    // The 13 characters include the "~" that marks a cut, leaving 12 of the text. They are counted
    // before escaping: "Ventas (Q1) " is 12 characters, though its two backslashes make it 14 in
    // the file.
    const std::string p = Export(dir, *t, Portrait()).pages[0];
    EXPECT_THAT(p, HasSubstr("BT /F1 8 Tf 30 770 Td (Ventas \\(Q1\\) ~) Tj ET\r\n"));
    // Right-aligned: 28 + 2 * 539 / 9 - 2 - 3 * 0.52 * 8 = 133.298
    EXPECT_THAT(p, HasSubstr("BT /F1 8 Tf 133.3 770 Td (3.5) Tj ET\r\n"));
    // Text is written in the one-byte Windows encoding, ñ as F1 and é as E9. The Greek letter has
    // no code there and is dropped, while the blank before it stays.
    EXPECT_THAT(p, HasSubstr("(\xF1\xE9 ) Tj"));
    EXPECT_THAT(p, HasSubstr("(123456789012~) Tj"));
    // A run of blanks of any of these kinds becomes one space: the tab, the line break with its
    // two spaces, and the no-break space each give a single one.
    EXPECT_THAT(p, HasSubstr("(a b c d) Tj"));
    // Null and empty cells draw nothing: seven cells, five drawn.
    EXPECT_EQ(Count(p, "BT /F1 8 Tf"), 5);
}

TEST(PdfExport, ValidForIndependentReaders) {
    TempDir dir;
    auto t = MakeTable({{"Ciudad", fkText}, {"Población", fkInteger}, {"Año", fkInteger}},
                       {{"Logroño", "152485", "2023"},
                        {"Cádiz", "111811", "2022"},
                        {"Ávila (capital)", "57744", "2021"}},
                       "ventas");
    // With the three rows above this makes 73, more than the 56 of a portrait page, so the readers
    // also see a second page. The other cells of these rows are left null.
    for (int i = 0; i < 70; ++i)
        t->AddRow().SetValue(0, "relleno " + std::to_string(i));
    const Exported e = Export(dir, *t, Portrait());
    std::string out;
    // Error output is joined to the normal one, so that a failed check prints what qpdf objected
    // to.
    const int rc = RunCommand("qpdf --check " + ShellQuote(e.file) + " 2>&1", &out);
    EXPECT_EQ(rc, 0) << out;
    EXPECT_THAT(out, HasSubstr("No syntax or stream encoding errors"));
    EXPECT_EQ(RunCommand("pdftotext -layout " + ShellQuote(e.file) + " - 2>&1", &out), 0);
    for (const char* text : {"Logroño", "Población", "Año", "Cádiz", "Ávila (capital)", "152485",
                             "111811", "57744", "relleno 69", "Pagina 2 de 2"})
        EXPECT_THAT(out, HasSubstr(text));
}

TEST(PdfExport, CancelKeepsAValidFileOfThePagesMade) {
    TempDir dir;
    auto t = NumberedTable(200);
    // 200 rows would take four pages. Cancelling at the second progress call leaves two, and the
    // page list, its count and the offsets must all describe just those two, or qpdf would
    // complain.
    const Exported e = Export(dir, *t, Portrait(), 2);
    EXPECT_EQ(e.pages.size(), 2u);
    EXPECT_THAT(e.log, testing::Contains("Exportación cancelada por el usuario."));
    EXPECT_THAT(e.bytes, HasSubstr("/Kids [6 0 R 8 0 R] /Count 2 >>"));
    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(e.file) + " 2>&1", &out), 0) << out;
}

// ---- Round trips ----

TEST(PdfRoundTrip, OnePageComesBackCellForCell) {
    for (bool landscape : {false, true}) {
        TempDir dir;
        // The cells include characters that need escaping in a PDF string, and a null between two
        // filled cells. Nothing is drawn for the null, so it can only come back in its place if
        // the importer goes by position, not by order in the line.
        auto t = MakeTable({{"Cliente", fkText}, {"Ciudad", fkText}, {"Importe", fkFloat}},
                           {{"Peña (SL)", "Logroño", "1250.5"},
                            {"Müller", nullptr, "-3"},
                            {"O'Neill \\ hijos", "Cádiz", "0.25"}},
                           "ventas");
        TIEOptions o;
        o.Landscape = landscape;
        const Exported e = Export(dir, *t, o);
        auto back = Import(e.file);
        EXPECT_EQ(Names(*back), Names(*t));
        ASSERT_EQ(back->RowCount(), 3);
        for (int r = 0; r < 3; ++r)
            EXPECT_EQ(RowTexts(*back, r), RowTexts(*t, r)) << r;
    }
}

TEST(PdfRoundTrip, RightAlignedNumbersBesideTextKeepTheirColumns) {
    // Our widths are estimates: a long number drawn right-aligned runs to
    // within a couple of points of the next column's text.
    RegisterAllFormats();
    TIEOptions typed;
    // These would change the columns from those in the CSV; number kinds are still inferred, which
    // this test needs.
    typed.DeriveDates = typed.DeriveLogicals = typed.AddSourceColumn = false;
    auto t = ImportFile(Fixture("pdf/ventas.csv"), ifCsv, &typed, nullptr, nullptr);
    // Only number columns are drawn right-aligned, so if this one were read as text the test would
    // pass without trying the case it is about.
    ASSERT_EQ(t->Column(4).Kind, fkFloat);
    for (bool landscape : {false, true}) {
        TempDir dir;
        TIEOptions o;
        o.Landscape = landscape;
        auto back = Import(Export(dir, *t, o).file);
        EXPECT_EQ(Names(*back), Names(*t));
        ASSERT_EQ(back->RowCount(), t->RowCount());
        for (int r = 0; r < t->RowCount(); ++r) {
            // The page shows each cell's canonical text; an empty one, nothing.
            std::vector<std::string> shown = RowTexts(*t, r);
            for (int c = 0; c < t->ColumnCount(); ++c) {
                // The null mark is not a value and must not be normalised. The check for empty
                // text comes second, so that it also covers a value that is empty once normalised;
                // an undrawn cell reads back as null.
                if (shown[c] != "<null>") shown[c] = NormalizeValue(t->Column(c).Kind, shown[c]);
                if (shown[c].empty()) shown[c] = "<null>";
            }
            EXPECT_EQ(RowTexts(*back, r), shown) << r;
        }
    }
}

TEST(PdfRoundTrip, LaterPagesDropTheirTitleAndRepeatedHeader) {
    TempDir dir;
    auto t = NumberedTable(120);  // 56 + 56 + 8
    std::vector<std::string> log;
    auto back = Import(Export(dir, *t, Portrait()).file, {}, &log);
    ASSERT_EQ(back->RowCount(), 120);
    for (int r = 0; r < back->RowCount(); ++r) {
        // The numbers must run on across pages. A title, header or footer taken for data would
        // shift the rows after it, and the comparison would fail from there on.
        const int n = r + 1;
        EXPECT_EQ(RowTexts(*back, r),
                  (std::vector<std::string>{std::to_string(n), "fila " + std::to_string(n),
                                            "n" + std::to_string(n % 7)}));
    }
    EXPECT_THAT(log, testing::Contains("Página 2: 56 fila(s); omitidas: 1 de título o nota, 1 de "
                                       "encabezado, 1 de pie de página."));
}

// ---- Import ----

TEST(PdfImport, CompressedAndPlainStreamsReadAlike) {
    TempDir dir;
    const std::string page = Page({{50, 700, "Nombre"},
                                   {150, 700, "Edad"},
                                   {50, 680, "Ana"},
                                   {150, 680, "31"},
                                   {50, 660, "Luis"},
                                   {150, 660, "40"}});
    // The same content is read both ways, so the names, rows and logged counts must agree. Six
    // texts are placed, and the header is the first line since nothing stands above it.
    for (bool compressed : {false, true}) {
        WriteAll(dir.File("p.pdf"), MakePdf({page}, compressed));
        std::vector<std::string> log;
        auto t = Import(dir.File("p.pdf"), {}, &log);
        EXPECT_EQ(Names(*t), (std::vector<std::string>{"Nombre", "Edad"}));
        ASSERT_EQ(t->RowCount(), 2);
        EXPECT_EQ(RowTexts(*t, 1), (std::vector<std::string>{"Luis", "40"}));
        EXPECT_THAT(log, testing::Contains("6 palabra(s) de texto localizadas en 1 página(s)."));
        EXPECT_THAT(log, testing::Contains("Encabezado detectado con 2 columna(s) en la linea 1."));
    }
}

TEST(PdfImport, LinesByBaselineAndColumnsByAlignment) {
    TempDir dir;
    // 8-point text: words within 2.4 points of height share a line.
    WriteAll(dir.File("p.pdf"), MakePdf({Page({{100, 700, "Titulo"},  // above
                                               {100, 650, "A"},
                                               {200, 650.5, "B"},
                                               {300, 650, "C"},  // header
                                               {100, 630, "a1"},
                                               {200, 631.5, "b1"},
                                               {100, 610, "d1"},
                                               {301, 610, "c1"},
                                               {100, 606, "e1"},  // 4 points lower
                                               {200, 590, "b2"},
                                               {212, 590, "mas"},
                                               {300, 590, "c2"},
                                               {100, 570, "sola"},
                                               {300, 550, "derecha"},
                                               {100, 530, "P\xE1gina 2"},
                                               {100, 510, "Pagina 3 de 9"},
                                               {100, 490, "---------"},
                                               {100, 470, "A"},
                                               {200, 470, "B"},
                                               {300, 470, "C"},
                                               {100, 450, "f1"},
                                               {200, 450, "f2"},
                                               {300, 450, "f3"}})}));
    // At 8 points the height limit is 2.4: "b1" is 1.5 above "a1" and shares its line, while "e1"
    // is 4 below "d1" and starts a new one. Likewise "c1" is one point off its header and still
    // falls in column C.
    auto t = Import(dir.File("p.pdf"));
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"A", "B", "C"}));
    // Several lines leave no row: the title above the header, both page numbers, the dashes and
    // the repeated header. So does "derecha", alone in the last column, whereas "sola", alone in
    // the first, is kept.
    const std::vector<std::vector<std::string>> want = {
        {"a1", "b1", "<null>"},       {"d1", "<null>", "c1"}, {"e1", "<null>", "<null>"},
        {"<null>", "b2 mas", "c2"},  // closer than half the font size: one cell
        {"sola", "<null>", "<null>"}, {"f1", "f2", "f3"},
    };
    ASSERT_EQ(t->RowCount(), static_cast<int>(want.size()));
    for (size_t r = 0; r < want.size(); ++r)
        EXPECT_EQ(RowTexts(*t, static_cast<int>(r)), want[r]) << r;
}

TEST(PdfImport, MaxRowsAndCancellationStopEarly) {
    TempDir dir;
    auto t = NumberedTable(30);
    const std::string file = Export(dir, *t, Portrait()).file;
    TIEOptions o;
    o.MaxRows = 10;
    EXPECT_EQ(Import(file, o)->RowCount(), 10);

    TIETable into;
    TIEPdfImporter imp;
    std::vector<std::string> log;
    imp.OnLog = [&](const std::string& s) { log.push_back(s); };
    // Asked once per page: cancelled before the second, the first page's rows stay.
    imp.OnProgress = [](int64_t current, int64_t, bool& cancel) { cancel = current == 1; };
    // This export replaces the file used above, which has already been read. The table has three
    // pages of 56, 56 and 8 rows, so 56 rows at the end mean that exactly the first was taken in.
    imp.Import(Export(dir, *NumberedTable(120), Portrait()).file, into, {});
    EXPECT_TRUE(imp.Cancelled());
    EXPECT_THAT(log, testing::Contains("Importación cancelada por el usuario."));
    EXPECT_EQ(into.RowCount(), 56);
}

TEST(PdfImport, UnreadableFilesSayWhy) {
    TempDir dir;
    const struct {
        const char* name;
        std::string bytes;
        const char* message;
    } cases[] = {
        {"texto.pdf", "hola, no soy un PDF", "El archivo no empieza por %PDF: no es un PDF."},
        {"vacio.pdf", "", "El archivo no empieza por %PDF: no es un PDF."},
        // A user password, which the empty one does not open.
        {"cifrado.pdf", ReadAll(Fixture("pdf/qpdf_con_clave.pdf")),
         "El PDF esta cifrado; no se puede extraer su texto. Pide una contraseña"},
        {"imagenes.pdf",
         MakePdf({"q 100 0 0 100 50 50 cm BI /W 2 /H 2 /CS /G /BPC 8 ID \x10\x80"
                  "\xF0\x40 EI Q"}),
         "El PDF no contiene texto extraible (¿escaneado?)."},
        {"escaneado.pdf", ReadAll(Fixture("pdf/escaneado.pdf")),
         "El PDF no contiene texto extraible (¿escaneado?)."},
        {"sin_paginas.pdf",
         "%PDF-1.4\n1 0 obj\n<< /Type /Catalog >>\nendobj\ntrailer\n<< /Root 1 0 R >>\n",
         "El PDF está dañado y no se puede leer"},
        {"danado.pdf", ReadAll(Fixture("pdf/danado.pdf")), "El PDF está dañado y no se puede leer"},
        {"blancos.pdf", MakePdf({"BT (   ) Tj ET"}),
         "El PDF no contiene texto extraible (¿escaneado?)."},
    };
    // Fixture bytes are copied under a new name first, so the path looked for in the message is
    // that of the file just written. An empty file gets the same reason as one holding plain text.
    for (const auto& c : cases) {
        const std::string file = dir.File(c.name);
        WriteAll(file, c.bytes);
        try {
            Import(file);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EIEError& e) {
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(file)) << c.name;
        }
    }
}

TEST(PdfImport, DamagedFilesGiveATableOrACleanError) {
    TempDir dir;
    const std::string good =
        Page({{50, 700, "Nombre"}, {150, 700, "Edad"}, {50, 680, "Ana"}, {150, 680, "31"}});
    // Makes one line of single letters 10 points apart, far enough to be separate cells, so the
    // argument is the number of columns the header should have.
    auto header = [](int columns) {
        std::string s;
        for (int i = 0; i < columns; ++i)
            s += "BT " + std::to_string(10 * i) + " 9 Td (h) Tj ET ";
        return s;
    };
    // 10000 columns by 4000 rows would be 40 million cells from a small compressed file. The
    // import has to end with an error and not build that table.
    std::string manyRows = header(10000);
    for (int i = 0; i < 4000; ++i)
        manyRows += "BT 5 " + std::to_string(-i) + " Td (r) Tj ET ";
    // The sound page gives one row under its header, hence the 1 wherever the damage can be got
    // round. In flate.pdf a broken stream comes before a whole PDF, whose nine-byte first line is
    // cut off so that the signature appears once; both parts define object 1.
    const struct {
        const char* name;
        std::string bytes;
        int rows;  // -1: an EIEError naming the file
    } cases[] = {
        // Offsets and lengths pointing outside the file are never followed.
        {"xref.pdf", MakePdf({good}) + "xref\n0 2\n9999999999 00000 n \nstartxref\n999999999\n", 1},
        {"longitud.pdf", WithLength(MakePdf({good}), "99999999"), 1},
        {"sinfin.pdf", "%PDF-1.4\n1 0 obj\n<< >>\nstream\n" + good, -1},
        {"cadena.pdf", MakePdf({good + "BT (nunca se cierra Tj ET"}), 1},
        // Nesting past the reader's depth drops the page's content.
        {"anidado.pdf", MakePdf({std::string(200000, '[') + good + std::string(200000, ']')}), -1},
        {"flate.pdf",
         "%PDF-1.4\n1 0 obj\n<< /Filter /FlateDecode >>\nstream\nxx\nendstream\n" +
             MakePdf({good}).substr(9),
         1},
        // Inflated as it is read, never held whole.
        {"bomba.pdf", MakePdf({std::string(64 << 20, ' ') + good}, true), 1},
        {"columnas.pdf", MakePdf({header(20000)}, true), -1},
        {"celdas.pdf", MakePdf({manyRows}, true), -1},
    };
    for (const auto& c : cases) {
        const std::string file = dir.File(c.name);
        WriteAll(file, c.bytes);
        try {
            auto t = Import(file);
            // No table has -1 rows, so an import that succeeds where an error is expected fails
            // here, and the opposite case fails in the handler below.
            EXPECT_EQ(t->RowCount(), c.rows) << c.name;
        } catch (const EIEError& e) {
            EXPECT_EQ(c.rows, -1) << c.name << ": " << e.what();
            EXPECT_THAT(e.what(), HasSubstr(file)) << c.name;
        }
    }
}

// ---- Files made by other programs ----

TEST(PdfImport, EncryptedFixtureIsRefused) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    try {
        Import(SharedFixture("pdf/encrypted.pdf"));
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("El PDF esta cifrado; no se puede extraer su texto."));
    }
}

TEST(PdfImport, LiteralStringFixturesReadAsTheirTablesShow) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    auto t = Import(SharedFixture("pdf/should_detect_rulings.pdf"));
    // Two columns share the name "Amount £", and both keep it: the importer does not make names
    // unique.
    EXPECT_EQ(Names(*t),
              (std::vector<std::string>{"Full Name", "Grouping", "Sub-Type", "Reason",
                                        "Date Incurred", "Amount £", "Amount £", "Notes"}));
    ASSERT_GE(t->RowCount(), 2);
    EXPECT_EQ(RowTexts(*t, 0),
              (std::vector<std::string>{"Helen Boaden", "Hotels", "Hotel", "Taunton", "15/03/2012",
                                        "£94.67", "0", "<null>"}));
    // The reason is missing in this row, and the date and amounts after it must still stay in
    // their own columns.
    EXPECT_EQ(RowTexts(*t, 1),
              (std::vector<std::string>{"Helen Boaden", "Taxis", "MINICAB", "<null>", "16/11/2011",
                                        "£13.22", "0", "<null>"}));

    // Words spaced by kerning alone are parted by their glyphs' advances.
    t = Import(SharedFixture("pdf/frx_2012_disclosure.pdf"));
    // These checks stop the test when columns or rows are too few, as the lines after them index
    // into both.
    ASSERT_GE(t->ColumnCount(), 4);
    EXPECT_THAT(t->Column(0).Name, testing::StartsWith("Physician"));
    EXPECT_EQ(t->Column(3).Name, "Amount ($USD) * **");
    ASSERT_GE(t->RowCount(), 2);
    EXPECT_EQ(RowTexts(*t, 0)[0], "AALAEI, BEHZAD");
    EXPECT_EQ(RowTexts(*t, 0)[1], "HIGHLAND, IN");
    EXPECT_EQ(RowTexts(*t, 0)[3], "$51.24");
    EXPECT_EQ(RowTexts(*t, 1)[0], "TOTAL");
}

TEST(PdfImport, EveryFixtureGivesATableOrTheReason) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const struct {
        const char* file;
        const char* message;  // nullptr: a table
    } cases[] = {
        {"12s0324.pdf", nullptr},
        {"20.pdf", nullptr},
        {"AnimalSounds.pdf", nullptr},
        {"argentina_diputados_voting_record.pdf", nullptr},
        {"encrypted.pdf", "El PDF esta cifrado; no se puede extraer su texto."},
        {"failing_sort.pdf", nullptr},
        {"frx_2012_disclosure.pdf", nullptr},
        {"indictb1h_14.pdf", nullptr},
        {"schools.pdf", nullptr},
        {"should_detect_rulings.pdf", nullptr},
        {"spanning_cells.pdf", nullptr},
        {"sydney_disclosure_contract.pdf", nullptr},
    };
    for (const auto& c : cases) {
        const std::string file = SharedFixture(std::string("pdf/") + c.file);
        try {
            auto t = Import(file);
            EXPECT_EQ(c.message, nullptr) << c.file;
            EXPECT_GE(t->ColumnCount(), 1) << c.file;
            // Code that walks the columns relies on each row having a cell for each of them, so
            // short or long rows would count as damage even when the names look right.
            for (const auto& row : t->Rows)
                EXPECT_EQ(row->Count(), t->ColumnCount()) << c.file;
        } catch (const EIEError& e) {
            // Has to stop the test: with a null message, HasSubstr below would build a string from
            // a null pointer. The remaining files are then not tried.
            ASSERT_NE(c.message, nullptr) << c.file << ": " << e.what();
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.file;
        }
    }
}

// ---- Through the drivers ----

TEST(PdfFormat, RegisteredForExportAndImportByExtension) {
    RegisterPdfFormat();
    ASSERT_TRUE(HasImporter(ifPdf));
    ASSERT_TRUE(HasExporter(ifPdf));
    TempDir dir;
    const std::string file = dir.File("informe.pdf");
    auto t = MakeTable({{"Producto", fkText}, {"Unidades", fkInteger}, {"Precio", fkFloat}},
                       {{"Tornillo", "120", "0.15"}, {"Tuerca", "80", "0.1"}}, "ventas");
    std::vector<std::string> log;
    auto onLog = [&](const std::string& s) { log.push_back(s); };
    // With the format unknown and no options, the driver goes by the extension. The 37 rows logged
    // below are the landscape capacity.
    ExportTable(t.get(), file, ifUnknown, nullptr, onLog, nullptr);
    EXPECT_THAT(log, testing::Contains("PDF de 1 página(s), 37 fila(s) por página."));
    TIEOptions o;
    // The import driver would otherwise derive kinds or add a column of its own, and the names and
    // texts would no longer equal those of the source table.
    o.DeriveDates = o.DeriveLogicals = o.AddSourceColumn = false;
    auto back = ImportFile(file, ifUnknown, &o, onLog, nullptr);
    EXPECT_EQ(Names(*back), Names(*t));
    ASSERT_EQ(back->RowCount(), 2);
    EXPECT_EQ(RowTexts(*back, 1), RowTexts(*t, 1));
}

// ---- Pages ----

TEST(PdfPages, RangesReadAndRefused) {
    // The document has 9 pages. An open end means the first or last page, and an end past the last
    // is brought back to it, so "7-20" gives 7 to 9. A start past the last page is refused, as are
    // a reversed range, zero, a lone dash and a list.
    const struct {
        const char* text;
        int from, to;  // 0, 0: refused
    } cases[] = {
        {"", 1, 9},   {"2-5", 2, 5},  {" 3 ", 3, 3}, {"4-", 4, 9},
        {"-3", 1, 3}, {"7-20", 7, 9}, {"5-2", 0, 0}, {"0", 0, 0},
        {"-", 0, 0},  {"2-x", 0, 0},  {"1,3", 0, 0}, {"12", 0, 0},  // past the last page
    };
    for (const auto& c : cases) {
        try {
            // The file name serves only for the error text, so none has to exist. For a refused
            // case a returned range fails the comparison with 0.
            const PdfPageRange r = ParsePageRange(c.text, 9, "f.pdf");
            EXPECT_EQ(r.Desde, c.from) << c.text;
            EXPECT_EQ(r.Hasta, c.to) << c.text;
        } catch (const EIEError& e) {
            EXPECT_EQ(c.from, 0) << c.text << ": " << e.what();
            EXPECT_THAT(e.what(), HasSubstr("\"f.pdf\"")) << c.text;
        }
        // IsPageRange judges the text without knowing how many pages there are. That is why "12"
        // passes here though a 9-page file refuses it, while "0" and "5-2" fail both checks.
        EXPECT_EQ(IsPageRange(c.text), c.from != 0 || std::string(c.text) == "12") << c.text;
    }
}

TEST(PdfPages, OnlyThePagesAskedAreRead) {
    TempDir dir;
    const std::string file = Export(dir, *NumberedTable(120), Portrait()).file;  // 56 + 56 + 8
    TIEOptions o;
    o.Paginas = "2-3";
    auto t = Import(file, o);
    // The header repeated on page 2 heads the table.
    EXPECT_EQ(Names(*t), (std::vector<std::string>{"Numero", "Nombre", "Nota"}));
    // Pages 2 and 3 hold 56 + 8 = 64 rows, numbered 57 to 120. Checking the first and last number
    // shows that nothing from page 1 came in and nothing was lost at the end.
    ASSERT_EQ(t->RowCount(), 64);
    EXPECT_EQ(RowTexts(*t, 0)[0], "57");
    EXPECT_EQ(RowTexts(*t, 63)[0], "120");
    // The file has three pages, so this asks for one past the end and must raise an error instead
    // of giving an empty table.
    o.Paginas = "4";
    EXPECT_THROW(Import(file, o), EIEError);
}
