// The chart PDF: table layout and text fitting, page geometry, the file's
// objects, and what independent readers (qpdf, poppler) make of it.
#include "chart/uiepdfimg.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "testsupport.h"

using namespace testsupport;
using testing::HasSubstr;
using testing::Not;

namespace {

std::vector<uint8_t> Pixels(int w, int h, uint8_t value = 200) {
    return std::vector<uint8_t>(static_cast<size_t>(w) * h * 3, value);
}

// Header, n category rows and a totals row, already in code page 1252.
TIETablaTexto Tabla(int n, const std::string& first = "Categoría") {
    TIETablaTexto t{{first, "Importe"}};
    for (int i = 1; i <= n; ++i)
        t.push_back({"Región " + std::to_string(i), std::to_string(i * 10) + ",5"});
    t.push_back({"Totales (No Registros " + std::to_string(n) + ")", "999"});
    for (auto& row : t)
        for (auto& cell : row)
            cell = ToCp1252(cell);
    return t;
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

std::string Write(const TempDir& dir, int w, int h, const TIETablaTexto& table,
                  const std::string& title = "Ventas", const std::string& footer = "pie") {
    const std::string file = dir.File("grafica.pdf");
    // The page is landscape whenever there is a table, or when the image is at least as wide as
    // high. Title and footer are converted here, but the table must already be in code page 1252.
    // The last flag says that the final row holds totals.
    EscribirPdfGrafica(file, Pixels(w, h), w, h, ToCp1252(title), ToCp1252(footer),
                       !table.empty() || w >= h, table, true);
    return file;
}

// The numbers of "q W 0 0 H X Y cm /Im0 Do Q".
std::vector<double> ImagePlacement(const std::string& pdf) {
    std::smatch m;
    const std::regex re("q ([0-9.]+) 0 0 ([0-9.]+) ([0-9.]+) ([0-9.]+) cm /Im0 Do Q");
    // An empty result means that no image operator matched, so callers assert the size 4 before
    // indexing. The values are width, height, x and y, in that order.
    if (!std::regex_search(pdf, m, re)) return {};
    return {std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])};
}

}  // namespace

TEST(PdfImgText, WidthsFollowTheFontMetrics) {
    struct Case {
        std::string text;
        bool bold;
        double width;  // at 10 points
    };
    // Character widths are fractions of the font size and are added up: il is 2 x 0.222 x 10 =
    // 4.44.
    const Case cases[] = {
        {"A", false, 6.67},    {"A", true, 7.22},   {"\xC1", false, 6.67},  // Á measured as A
        {"\xE6", false, 8.33},                                              // æ as m
        {"\x97", false, 10},                                                // em dash
        {"\xB7", true, 2.78},                                               // middle dot
        {"\x80", false, 5.56},  // euro sign: the common width
        {"il", false, 4.44},   {"Wm", true, 18.33},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(AnchoTexto(c.text, 10, c.bold), c.width, 0.005) << c.text;
}

TEST(PdfImgText, LongTextsAreCutWithDots) {
    const std::string text = "Una categoría con un nombre muy largo que no cabe";
    const std::string cut = AjustarTexto(text, 60, 9, false);
    EXPECT_THAT(cut, testing::EndsWith("..."));
    EXPECT_LE(AnchoTexto(cut, 9, false), 60);
    EXPECT_EQ(text.rfind(cut.substr(0, cut.size() - 3), 0), 0u);
    // The cut before the dots drops the spaces it would end with.
    EXPECT_EQ(AjustarTexto("ab      cdefghijklmnop", AnchoTexto("ab   ...", 9, false), 9, false),
              "ab...");
    EXPECT_EQ(AjustarTexto("corto", 60, 9, false), "corto");
    // The dots come back even when they are wider than the limit, so the result can exceed the
    // width asked for.
    EXPECT_EQ(AjustarTexto("WWWW", 1, 9, false), "...");
}

TEST(PdfImgLayout, SizeRowsAndPages) {
    // A short table keeps size 9 and fits on one page.
    const TDisenoTabla small = DisenarTabla(Tabla(3), 770, 497, true);
    EXPECT_DOUBLE_EQ(small.TamLetra, 9);
    EXPECT_DOUBLE_EQ(small.AltoFila, 14.4);
    ASSERT_EQ(small.Anchos.size(), 2u);
    // The widest cell is the bold heading; 8 points of padding are added to it.
    EXPECT_NEAR(small.Anchos[1], AnchoTexto("Importe", 9, true) + 8, 1e-9);
    EXPECT_NEAR(small.AnchoTotal, small.Anchos[0] + small.Anchos[1], 1e-9);
    EXPECT_EQ(small.Paginas, 1);

    // 38 categories (40 rows with header and totals) fit in the height at a
    // smaller size.
    const TDisenoTabla fit = DisenarTabla(Tabla(38), 770, 497, true);
    // 40 rows at size 9 need 576 points and only 497 are there, so the size comes from 40 x 1.6 x
    // size = 497, about 7.77.
    EXPECT_NEAR(fit.TamLetra, 497 / (40 * 1.6), 1e-9);
    EXPECT_NEAR(fit.AltoFila, fit.TamLetra * 1.6, 1e-9);
    EXPECT_EQ(fit.Paginas, 1);

    // 500 rows: size 6 is not reached by the fitting, the rows paginate.
    const TDisenoTabla many = DisenarTabla(Tabla(500), 770, 497, true);
    // Fitting 502 rows would need a size of about 0.6, under the minimum of 6, so the table goes
    // back to 9 and does not paginate at the smallest size.
    EXPECT_DOUBLE_EQ(many.TamLetra, 9);
    // The header repeats on each page and takes one row of its height: 482.6 / 14.4 gives 33 rows.
    // The other 501 rows then need 16 pages, rounded up.
    EXPECT_EQ(many.FilasPorPagina, static_cast<int>((497 - 14.4) / 14.4));
    EXPECT_EQ(many.Paginas, (501 + many.FilasPorPagina - 1) / many.FilasPorPagina);
}

TEST(PdfImgLayout, WideTablesAreSqueezed) {
    // Long category texts: the first column gives way down to what the
    // others leave of 42 % of the width.
    TIETablaTexto wide = Tabla(3, std::string(120, 'x'));
    const TDisenoTabla d = DisenarTabla(wide, 770, 497, true);
    // Squeezing goes with the smallest size; the value column keeps its full measure there and
    // only the category column shrinks.
    EXPECT_DOUBLE_EQ(d.TamLetra, 6);
    EXPECT_NEAR(d.AnchoTotal, 770 * 0.42, 1e-6);
    EXPECT_NEAR(d.Anchos[1], AnchoTexto("Importe", 6, true) + 8, 1e-9);

    // So many wide value columns that the first one stops at 60 points and
    // every column is scaled down to the limit.
    TIETablaTexto columns{{"Cat"}, {"a"}};
    for (int c = 0; c < 12; ++c) {
        columns[0].push_back(std::string(20, 'M'));
        columns[1].push_back("1");
    }
    const TDisenoTabla s = DisenarTabla(columns, 770, 497, false);
    EXPECT_NEAR(s.AnchoTotal, 770 * 0.42, 1e-6);
    const double value = AnchoTexto(std::string(20, 'M'), 6, true) + 8;
    // A value column measures about 108 points, so 60 + 12 x 108 is far above the limit of 323.4
    // and every column shrinks to about 0.24 of its width.
    const double scale = 770 * 0.42 / (60 + 12 * value);
    EXPECT_NEAR(s.Anchos[0], 60 * scale, 1e-6);
    EXPECT_NEAR(s.Anchos[1], value * scale, 1e-6);
}

TEST(PdfImgFile, RejectsMissingPixels) {
    TempDir dir;
    const std::string file = dir.File("g.pdf");
    // An existing file shows that the image is checked before the destination is touched: both
    // refusals must leave its content alone.
    WriteAll(file, "anterior");
    try {
        EscribirPdfGrafica(file, Pixels(4, 4), 0, 4, "", "", false, {}, false);
        FAIL();
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "La imagen para el PDF está vacía.");
    }
    try {
        EscribirPdfGrafica(file, Pixels(4, 3), 4, 4, "", "", false, {}, false);
        FAIL();
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "Faltan datos de imagen (36 bytes para 4x4).");
    }
    EXPECT_EQ(ReadAll(file), "anterior");
}

TEST(PdfImgFile, AFailedWriteLeavesNothingBehind) {
    TempDir dir;
    // A file cannot take the place of this folder, so the first write fails at its destination;
    // the second fails because its parent folder does not exist.
    std::filesystem::create_directory(dir.Path() / "carpeta");
    EXPECT_THROW(
        EscribirPdfGrafica(dir.File("carpeta"), Pixels(4, 4), 4, 4, "", "", false, {}, false),
        EIEError);
    EXPECT_THROW(
        EscribirPdfGrafica(dir.File("no/existe.pdf"), Pixels(4, 4), 4, 4, "", "", false, {}, false),
        EIEError);
    int entries = 0;
    // Every entry counts, so a temporary file left here by either failure would raise the total.
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.Path()))
        ++entries;
    EXPECT_EQ(entries, 1);  // only the folder
}

TEST(PdfImgFile, PortraitImageAloneIsCentred) {
    TempDir dir;
    const std::string pdf = ReadAll(Write(dir, 300, 600, {}));
    EXPECT_THAT(pdf, HasSubstr("/MediaBox [0 0 595 842]"));
    const auto at = ImagePlacement(pdf);
    ASSERT_EQ(at.size(), 4u);
    // The whole usable height (842 - 62 - 54) limits the scale.
    EXPECT_NEAR(at[1], 726, 0.01);
    // 726 / 600 is a scale of 1.21, and 300 x 1.21 = 363, well under the 523 points left between
    // side margins of 36.
    EXPECT_NEAR(at[0], 363, 0.01);
    EXPECT_NEAR(at[2] + at[0] / 2, 595 / 2.0, 0.01);
    EXPECT_NEAR(at[3], 54, 0.01);
    EXPECT_THAT(pdf, HasSubstr("BT /F1 14 Tf 36 792 Td (Ventas) Tj ET\n"));
    EXPECT_THAT(pdf, HasSubstr("0 g BT /F1 8 Tf 36 24 Td (pie) Tj ET\n"));
    EXPECT_THAT(pdf, HasSubstr("/Width 300 /Height 600 /ColorSpace /DeviceRGB "
                               "/BitsPerComponent 8 /Filter /FlateDecode /Length"));
    EXPECT_THAT(pdf, HasSubstr("<< /Type /Pages /Kids [7 0 R] /Count 1 >>"));
    // Size counts entry 0 as well, so the objects are numbered 1 to 8. Writing one more object, or
    // another order, shifts these numbers.
    EXPECT_THAT(pdf, HasSubstr("trailer\n<< /Size 9 /Root 1 0 R /Info 6 0 R >>"));
    EXPECT_THAT(pdf, Not(HasSubstr("re f")));
}

TEST(PdfImgFile, TableAtTheLeftImageAtItsRight) {
    TempDir dir;
    const TIETablaTexto table = Tabla(5);
    const std::string pdf = ReadAll(Write(dir, 900, 520, table));
    EXPECT_THAT(pdf, HasSubstr("/MediaBox [0 0 842 595]"));
    // Works the layout out again for the same area as the page: 842 less two margins of 36, and
    // 595 less 62 above and 54 below.
    const TDisenoTabla d = DisenarTabla(table, 770, 595 - 62 - 54, true);
    const auto at = ImagePlacement(pdf);
    ASSERT_EQ(at.size(), 4u);
    // 36 is the left margin and 14 the gap after the table; the image may start further right but
    // not nearer.
    EXPECT_GE(at[2], 36 + d.AnchoTotal + 14 - 0.01);
    EXPECT_NEAR(at[3] + at[1], 595 - 62, 0.01);  // top-aligned
    // Header and totals bold on light blue; rows 2 and 4 grey.
    EXPECT_EQ(Count(pdf, "0.851 0.882 0.949 rg"), 2);
    EXPECT_EQ(Count(pdf, "0.95 g"), 2);
    EXPECT_EQ(Count(pdf, "BT /F2 9 Tf"), 4);
    EXPECT_THAT(pdf, HasSubstr("(Regi\xF3n 1) Tj"));
}

TEST(PdfImgFile, LongTablesPaginateWithTheImageOnTheFirstPage) {
    TempDir dir;
    const std::string file = Write(dir, 900, 520, Tabla(500), "Gráfica (prueba)");
    const std::string pdf = ReadAll(file);
    const int pages = DisenarTabla(Tabla(500), 770, 595 - 62 - 54, true).Paginas;
    ASSERT_GE(pages, 10);
    EXPECT_EQ(Count(pdf, "/Im0 Do"), 1);
    // /Parent is part of the search because /Type /Page alone would also match /Type /Pages.
    EXPECT_EQ(Count(pdf, "/Type /Page /Parent"), pages);
    // The literal is split after \xED because the a that follows is a hex digit and would be read
    // as part of the escape.
    EXPECT_EQ(Count(pdf,
                    "(Categor\xED"
                    "a) Tj"),
              pages);
    // The page number joins the footer when the table runs over several pages; the portrait test,
    // with one page, finds pie alone.
    EXPECT_THAT(pdf, HasSubstr(Format("(pie   \xB7   p\xE1gina %d de %d) Tj", pages, pages)));
    // Parentheses delimit PDF strings, so those in the title are escaped, both in the document
    // data and on the page.
    EXPECT_THAT(pdf, HasSubstr("/Title (Gr\xE1"
                               "fica \\(prueba\\))"));
    EXPECT_THAT(pdf, HasSubstr("Td (Gr\xE1"
                               "fica \\(prueba\\)) Tj"));

    REQUIRE_TOOL("pdftotext");
    std::string text;
    ASSERT_EQ(RunCommand("pdftotext -f 3 -l 3 " + ShellQuote(file) + " - 2>&1", &text), 0);
    EXPECT_THAT(text, HasSubstr(Format("página 3 de %d", pages)));
}

TEST(PdfImgReaders, QpdfPdfimagesAndPdftotext) {
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdfimages");
    REQUIRE_TOOL("pdftotext");
    TempDir dir;
    TIETablaTexto table{{"Categoría", "Año 2024"}};
    table.push_back({"Logroño", "1.234,5"});
    table.push_back({"Ávila (capital)", "-25,5"});
    table.push_back({"Totales (No Registros 2)", "1.209"});
    for (auto& row : table)
        for (auto& cell : row)
            cell = ToCp1252(cell);
    const std::string file = Write(dir, 640, 360, table, "Señal", "");

    std::string out;
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(file) + " 2>&1", &out), 0) << out;
    EXPECT_THAT(out, HasSubstr("No syntax or stream encoding errors"));

    ASSERT_EQ(RunCommand("pdfimages -list " + ShellQuote(file) + " 2>&1", &out), 0);
    std::vector<std::string> images;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);)
        if (line.find(" image ") != std::string::npos) images.push_back(line);
    ASSERT_EQ(images.size(), 1u) << out;
    EXPECT_THAT(images[0], testing::ContainsRegex(" 640 +360 +rgb +3 +8 +image"));

    // -raw keeps the order of the content stream, which the ordered search below relies on.
    ASSERT_EQ(RunCommand("pdftotext -raw " + ShellQuote(file) + " - 2>&1", &out), 0);
    // These texts are UTF-8 while the table was passed in code page 1252, so a match also shows
    // that a reader decodes the accents.
    const char* expected[] = {"Señal",   "Categoría",       "Año 2024", "Logroño",
                              "1.234,5", "Ávila (capital)", "-25,5",    "Totales (No Registros 2)",
                              "1.209"};
    size_t from = 0;
    for (const char* text : expected) {
        const size_t at = out.find(text, from);
        ASSERT_NE(at, std::string::npos) << text << " in\n" << out;
        // Each search starts after the previous hit, so the texts must appear in this order as
        // well as be present.
        from = at + 1;
    }
}
