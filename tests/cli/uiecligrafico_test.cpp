// korvane-cli chart --pdf and --png as a process without a display: the
// files independent readers see, the drawing options and the errors.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

#include "clirun.h"
#include "testsupport.h"

using testsupport::CliOutcome;
using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Width and height of a PNG file from its header chunk; 0 x 0 when it is none.
std::pair<int, int> PngSize(const std::string& bytes) {
    // The size sits in the first chunk: 8 bytes of signature, 4 of chunk length, 4 of chunk type,
    // then the width at 16 and the height at 20, so 24 bytes are the least that can be read.
    if (bytes.size() < 24 || bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) return {0, 0};
    // PNG stores its integers with the high byte first: 0, 0, 2, 128 gives 2 * 256 + 128 = 640.
    // The cast to unsigned char matters where char is signed, since byte 128 would otherwise be
    // added as -128.
    auto be = [&](size_t at) {
        int v = 0;
        for (size_t i = 0; i < 4; ++i)
            v = v * 256 + static_cast<unsigned char>(bytes[at + i]);
        return v;
    };
    return {be(16), be(20)};
}

// Gives each test a copy of the tool, a small CSV and a database filled by importing it. Run is
// the way the tests start the tool, so they share the same environment and the same database
// within one test.
class ChartFilesCli : public ::testing::Test {
protected:
    void SetUp() override {
#ifndef KORVANE_CON_GRAFICOS
        // Skipping inside SetUp returns at once and keeps the test body from running, so nothing
        // is copied or imported in such a build.
        GTEST_SKIP() << "korvane-cli is built without the Qt chart view (KORVANE_BUILD_GUI=OFF)";
#endif
        // A folder of its own: the settings and logs beside the tool are this test's.
        std::filesystem::copy_file(KORVANE_CLI, dir.File("korvane-cli"));
        // Decimal commas, accents and a name in parentheses are here on purpose for the tests:
        // parentheses delimit strings in PDF syntax, so they have to survive being written and
        // read back.
        WriteAll(dir.File("ventas.csv"),
                 "Zona;Importe;Coste\r\n"
                 "Norte;10,5;3\r\n"
                 "Sur;20;4\r\n"
                 "Logroño;12;2\r\n"
                 "Ávila (capital);7;1\r\n");
        // A fatal failure in SetUp also keeps the test body from running, so no test goes on
        // without the table ventas.
        ASSERT_EQ(Run("import " + ShellQuote(dir.File("ventas.csv")) + " --quiet").status, 0);
    }

    // No display at all: the tool must pick the offscreen platform itself.
    CliOutcome Run(const std::string& args) {
        // env -u removes the variables instead of leaving them empty. The C locale is set as well,
        // yet the tests still expect accented Spanish text.
        return RunCli(dir.File("korvane-cli"), dir.File("datos.sqlite"), args, dir,
                      "env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM LC_ALL=C");
    }

    // The lines of pdfimages -list that describe an image.
    std::vector<std::string> Images(const std::string& pdf) {
        std::string out;
        EXPECT_EQ(RunCommand("pdfimages -list " + ShellQuote(pdf) + " 2>&1", &out), 0);
        std::vector<std::string> images;
        std::istringstream lines(out);
        // The heading and the dashed rule that pdfimages prints first do not contain the word
        // between spaces, so they are not counted.
        for (std::string line; std::getline(lines, line);)
            if (line.find(" image ") != std::string::npos) images.push_back(line);
        return images;
    }

    TempDir dir;
};

}  // namespace

TEST_F(ChartFilesCli, PdfWithTheDataTableReadsBackInOrder) {
    REQUIRE_TOOL("qpdf");
    REQUIRE_TOOL("pdfimages");
    REQUIRE_TOOL("pdftotext");
    const std::string pdf = dir.File("grafica.pdf");
    // The second --y adds a column instead of replacing the first. The title is quoted for the
    // shell, which would otherwise take its parentheses as syntax.
    const CliOutcome o = Run("chart ventas --x Zona --y Importe --y Coste --pdf " +
                             ShellQuote(pdf) + " --data-table --title 'Ventas (2024)'");
    ASSERT_EQ(o.status, 0) << o.err;
    // The notice goes to the error stream even on success, so standard output has to stay empty.
    EXPECT_NE(o.err.find("Gráfica exportada a PDF, con la tabla de datos: " + pdf),
              std::string::npos);
    EXPECT_TRUE(o.out.empty());
    std::string out;
    // qpdf reports mere warnings with a status other than 0 too, so this asks for a file it
    // accepts without remarks.
    EXPECT_EQ(RunCommand("qpdf --check " + ShellQuote(pdf) + " 2>&1", &out), 0) << out;
    const auto images = Images(pdf);
    // One image in the whole file: the chart. The data table has to be real text, which pdftotext
    // reads below.
    ASSERT_EQ(images.size(), 1u);
    // 900 wide at three times, as high as the table's room asks.
    EXPECT_NE(images[0].find(" 2700 "), std::string::npos) << images[0];
    ASSERT_EQ(RunCommand("pdftotext -raw " + ShellQuote(pdf) + " - 2>&1", &out), 0);
    // Each search starts after the place where the previous text began, so the texts must appear
    // in this order. That also makes the last one, which begins like the title, be found after the
    // totals and not at the top.
    size_t from = 0;
    // The totals are those of the four imported rows: 10.5 + 20 + 12 + 7 = 49.5 and 3 + 4 + 2 + 1
    // = 10. Decimals come out with a point although the CSV has commas. The last text stops at a
    // separator, so whatever follows it is left open.
    for (const char* text :
         {"Ventas (2024)", "Zona Importe Coste", "Norte 10.5 3", "Logroño", "Ávila (capital) 7 1",
          "Totales (No Registros 4) 49.5 10", "Ventas (2024) · tabla ventas · "}) {
        const size_t at = out.find(text, from);
        ASSERT_NE(at, std::string::npos) << text << " in\n" << out;
        from = at + 1;
    }
}

TEST_F(ChartFilesCli, PdfAloneHoldsTheChartAtThreeTimesItsSize) {
    REQUIRE_TOOL("pdfimages");
    const std::string pdf = dir.File("sola.pdf");
    ASSERT_EQ(
        Run("chart ventas --x Zona --y Importe --kind lineas --pdf " + ShellQuote(pdf)).status, 0);
    const auto images = Images(pdf);
    ASSERT_EQ(images.size(), 1u);
    // Three times the 900 x 520 that a chart has when no size is given, as the PNG test also
    // expects.
    EXPECT_NE(images[0].find(" 2700  1560 "), std::string::npos) << images[0];
    // In a PDF page, re adds a rectangle and f fills it; the pair is looked for in the raw bytes
    // of the file.
    EXPECT_EQ(ReadAll(pdf).find("re f"), std::string::npos);  // no table bands
}

TEST_F(ChartFilesCli, PngAtTheSizeAsked) {
    struct Case {
        std::string args;
        std::pair<int, int> size;
    };
    // The second case gives no --size and so fixes the default, 900 x 520. The third writes the
    // size with a capital X, which must work as well, and its --y joins the one that Run already
    // gets below.
    const Case cases[] = {
        {"--kind pastel --size 640x400", {640, 400}},
        {"--kind barrash --values --no-legend --no-grid", {900, 520}},
        {"--y Coste --kind area --stacked --size 300X200", {300, 200}},
    };
    std::vector<std::string> pictures;
    for (const Case& c : cases) {
        // The same name in every pass, so the later exports also have to replace an existing file.
        const std::string png = dir.File("g.png");
        const CliOutcome o =
            Run("chart ventas --x Zona --y Importe " + c.args + " --png " + ShellQuote(png));
        ASSERT_EQ(o.status, 0) << c.args << ": " << o.err;
        EXPECT_NE(o.err.find("Gráfica exportada a PNG: " + png), std::string::npos);
        // Kept in memory, because the next pass overwrites the file.
        pictures.push_back(ReadAll(png));
        EXPECT_EQ(PngSize(pictures.back()), c.size) << c.args;
    }
    EXPECT_NE(pictures[0], pictures[1]);
}

TEST_F(ChartFilesCli, FailuresLeaveNoFileAndKeepAnOlderOne) {
    const std::string pdf = dir.File("anterior.pdf");
    // Recognisable text instead of a real PDF: a tool that emptied or rewrote the file before
    // failing would change it.
    WriteAll(pdf, "versión anterior");
    // The computation fails before anything is drawn.
    CliOutcome o = Run("chart ventas --x Zona --y NoExiste --pdf " + ShellQuote(pdf));
    EXPECT_NE(o.status, 0);
    EXPECT_EQ(ReadAll(pdf), "versión anterior");
    // A folder that does not exist.
    o = Run("chart ventas --x Zona --y Importe --pdf " + ShellQuote(dir.File("no/hay/g.pdf")));
    EXPECT_NE(o.status, 0);
    EXPECT_NE(o.err.find("no/hay/g.pdf"), std::string::npos) << o.err;
    // The missing folder must not be created on the way to the error.
    EXPECT_FALSE(std::filesystem::exists(dir.File("no")));

    struct Case {
        std::string args;
        std::string message;
    };
    // Three kinds of mistake: a size with a zero side or only one side, an unknown kind, and
    // options that need --pdf or --png beside them.
    const Case cases[] = {
        {"--png x.png --size 0x10", "--size espera ANCHOxALTO"},
        {"--png x.png --size 20", "--size espera ANCHOxALTO"},
        {"--kind tarta --png x.png", "Valor no válido para --kind: \"tarta\""},
        {"--data-table", "--data-table va con --pdf ARCHIVO."},
        {"--size 10x10", "--size va con --png ARCHIVO."},
    };
    const std::string png = ShellQuote(dir.File("x.png"));
    // Taken by value because the arguments are edited: the 5 characters of x.png give way to the
    // quoted path in the test's folder. The cases without a file name run as they are.
    for (Case c : cases) {
        const size_t at = c.args.find("x.png");
        if (at != std::string::npos) c.args.replace(at, 5, png);
        o = Run("chart ventas --x Zona --y Importe " + c.args);
        EXPECT_NE(o.status, 0) << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << ": " << o.err;
    }
    // Checked once after the loop, since the cases that name a file share this one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.png")));
}
