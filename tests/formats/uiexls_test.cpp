// The .xls importer: real workbooks of other programs, the record kinds and
// cell formats, sheet choice, row limits, hand-over of other content, and
// damaged files.
#include "formats/uiexls.h"
#include "formats/uieformatonum.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "biffbuilder.h"
#include "core/uienombres.h"
#include "core/uieparseo.h"
#include "core/uietiposql.h"
#include "engine/uieengine.h"
#include "formats/uiebiff.h"
#include "formats/uieregistro.h"
#include "tablecells.h"
#include "testsupport.h"

using namespace biff;
using testing::ElementsAre;
using testing::HasSubstr;

namespace {

// Holds what one import left behind, so a test can check the table, the log and the cancelled flag
// after the importer itself is gone.
struct Imported {
    std::unique_ptr<TIETable> table = std::make_unique<TIETable>();
    std::vector<std::string> log;
    bool cancelled = false;

    // Writes a null as "<null>", so that a test can tell it from an empty text.
    std::string Cell(int row, int col) const {
        const TIERow& r = table->Row(row);
        return r.IsNull(col) ? "<null>" : r.GetValue(col);
    }
};

// Runs the importer directly, without going through ImportFile. The log callback refers to the
// local result, which is sound because the importer does not outlive this function. An EIEError
// passes through to the caller, and the partly filled result is then lost.
Imported ImportPath(const std::string& path, TIEOptions options = {},
                    TIEProgressEvent progress = nullptr) {
    Imported out;
    TIEXlsImporter importer;
    importer.OnLog = [&out](const std::string& line) { out.log.push_back(line); };
    importer.OnProgress = std::move(progress);
    importer.Import(path, *out.table, options);
    out.cancelled = importer.Cancelled();
    return out;
}

// Without a header, row 0 of the sheet is row 0 of the table, so the tests can address cells by
// their sheet position.
TIEOptions NoHeader() {
    TIEOptions o;
    o.HasHeader = false;
    return o;
}

// Imports bytes written to a file of the given name.
Imported ImportBytes(const std::string& bytes, TIEOptions options = NoHeader(),
                     const std::string& name = "libro.xls") {
    // The directory is a local object, so it lives until the import in the return statement has
    // finished reading the file. The file name matters to some callers, since the table name and
    // the error messages are taken from it.
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.File(name), bytes);
    return ImportPath(dir.File(name), options);
}

// Returns the message of the EIEError that the import throws. Without an error it returns a fixed
// text, so that a comparison fails with something readable. Exceptions of other types are not
// caught and fail the test.
std::string ErrorOf(const std::string& bytes, TIEOptions options = NoHeader(),
                    const std::string& name = "libro.xls") {
    try {
        ImportBytes(bytes, options, name);
    } catch (const EIEError& e) {
        return e.what();
    }
    return "(sin error)";
}

// Builds a one-sheet workbook inside a compound file. Records that belong to the whole book, such
// as cell formats, shared strings and the date system, go in globals, and the cells of the sheet
// go in cells.
std::string OneSheet(const std::string& cells, const std::string& globals = {}) {
    return Container(Workbook({{"Hoja1", cells}}, globals));
}

}  // namespace

// ---- Real workbooks ----

TEST(TIEXlsImporter, ReadsRealWorkbooksAsTheirManifestSays) {
    // Skips the test where the shared fixtures are not installed, so a missing file is not
    // reported as a reading error.
    SKIP_WITHOUT_SHARED_FIXTURES();
    struct Expect {
        int row, col;
        const char* text;
    };
    // An empty sheet name leaves the choice to the importer. The expected sizes count the rows and
    // columns of the table, header texts included, because the test reads without a header.
    struct Case {
        const char* file;
        const char* sheet;
        int rows, cols;
        std::vector<Expect> cells;
    } cases[] = {
        {"SampleSS.xls",
         "",
         4,
         2,
         {{0, 0, "Test spreadsheet"}, {0, 1, "<null>"}, {1, 1, "2nd row 2nd column"}}},
        {"SampleSS.xls", "Sheet Number 2", 7, 4, {}},
        {"DateFormats.xls",
         "",
         5,
         2,
         {{0, 0, "US date"}, {0, 1, "2007-08-10"}, {4, 1, "2007-08-10"}}},
        {"1904DateWindowing.xls", "", 1, 2, {{0, 0, "2000-01-01"}, {0, 1, "2000-01-01"}}},
        {"testEXCEL_95.xls",
         "",
         22,
         5,
         {{3, 1, "Number"}, {7, 2, "9"}, {17, 4, "169"}, {19, 4, "1253.82"}}},
        {"testEXCEL_4.xls",
         "",
         163,
         12,
         {{2, 0, "[Money amounts are in thousands of dollars, except as indicated]"}}},
        {"biff5-label-records.xls",
         "",
         17,
         4,
         {{0, 0, "Table for Time Range: 21/01/2017"}, {2, 0, "Date"}, {3, 1, "01:00"}}},
        {"biff5_write.xls",
         "",
         4,
         4,
         {{0, 0, "1"},
          {1, 0, "True"},
          {1, 1, "False"},
          {1, 3, "sheetjs"},
          {2, 2, "2014-02-19 14:30:00"},
          {2, 3, "0.3"}}},
        {"biff5_numfmt_1_russian.xls",
         "",
         14,
         6,
         {{0, 1, "Russian (Russia)"}, {1, 0, "1234567.89"}}},
        {"CRLFX5_2.XLS", "", 2, 2, {{0, 0, "Normal"}, {0, 1, "abc\ndef"}, {1, 1, "abc\r\ndef"}}},
        {"sst_continue.xls",
         "",
         136,
         1,
         {{0, 0, "This is a long string with a serial number at the end 0001"},
          {100, 0, "This is a long string with a serial number at the end 0101"},
          {134, 0, "This is a long string with a serial num"},
          {135, 0, "New CONTINUE block"}}},
        {"deaths.xls",
         "",
         19,
         6,
         {{4, 0, "Name"},
          {5, 0, "David Bowie"},
          {5, 2, "69"},
          {5, 3, "True"},
          {5, 4, "1947-01-08"}}},
        {"deaths.xls", "other", 19, 6, {{4, 0, "Name"}}},
        {"formula_test_sjmachin.xls",
         "",
         8,
         2,
         {{1, 1, "МОСКВА Москва"},
          {2, 1, "0.142857142857143"},
          {3, 1, "ABCDEF"},
          {4, 1, "<null>"},
          {5, 1, "True"},
          {6, 1, "<null>"},
          {7, 1, "МОСКВА Москва"}}},
        {"Formate.xls",
         "",
         10,
         2,
         {{0, 0, "Huber"}, {1, 0, "Äcker"}, {0, 1, "1907-07-03"}, {3, 1, "06:34:00"}}},
        {"Formate.xls", "ÖÄÜ", 3, 3, {{0, 0, "-100"}, {2, 2, "MERGED CELLS"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.sheet);
        TIEOptions o = NoHeader();
        o.SheetName = c.sheet;
        Imported r = ImportPath(testsupport::SharedFixture(std::string("xls/") + c.file), o);
        EXPECT_EQ(r.table->RowCount(), c.rows);
        EXPECT_EQ(r.table->ColumnCount(), c.cols);
        // The table takes the name of the sheet that was asked for. With the default choice the
        // name is not checked.
        if (*c.sheet) {
            EXPECT_EQ(r.table->Name, c.sheet);
        }
        for (const Expect& e : c.cells) {
            // An assertion rather than an expectation, because Cell would otherwise ask the table
            // for a row it does not have. A failure here ends the whole test, so the remaining
            // workbooks are not tried.
            ASSERT_LT(e.row, r.table->RowCount());
            EXPECT_EQ(r.Cell(e.row, e.col), e.text) << e.row << "," << e.col;
        }
    }
}

// Each CODEPAGE value reads its bytes through its own code page; values not
// in the table read as Windows-1252.
TEST(TIEBiffCodePage, EachValueReadsItsCodePage) {
    // Several values share a page: 10000 and 32768 both read 0x8E as é, while 32769 and the
    // unlisted 1234 both read 0x80 as the euro sign, as Windows-1252 does. In page 932 two bytes
    // form one character.
    const struct {
        uint16_t value;
        std::string bytes;
        std::string text;
    } cases[] = {
        {1252, "\x80\xE9", "€é"}, {1251, "\xC0\xFF", "Ая"}, {437, "\x82\xA4", "éñ"},
        {850, "\x9C", "£"},       {10000, "\x8E", "é"},     {32768, "\x8E", "é"},
        {10007, "\x80", "А"},     {932, "\x82\xA0", "あ"},  {367, "abc", "abc"},
        {32769, "\x80", "€"},     {1234, "\x80", "€"},
    };
    for (const auto& c : cases) {
        // A new object for each case, so that no value is decoded with the page set by the one
        // before.
        TIEBiffCodePage page;
        page.Set(c.value);
        EXPECT_EQ(page.Decode(c.bytes), c.text) << c.value;
    }
}

TEST(TIEXlsImporter, HonoursTheCodePageOfOlderWorkbooks) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    // Windows-1251 bytes of a Russian-locale workbook come out as Cyrillic.
    Imported r =
        ImportPath(testsupport::SharedFixture("xls/biff5_numfmt_1_russian.xls"), NoHeader());
    EXPECT_THAT(r.Cell(3, 1), HasSubstr("р."));

    // Builds a bare BIFF5 sheet: a BOF of version 0x0500, the given records and one text cell. The
    // text is a 16-bit length followed by raw bytes, without the flags byte that BIFF8 puts in
    // between, so its meaning depends on the CODEPAGE record alone.
    auto biff5 = [](const std::string& globals) {
        std::string s = Rec(0x0809, Body().u16(0x0500).u16(0x0010).u32(0)) + globals +
                        Rec(0x0204, Body().u16(0).u16(0).u16(0).u16(3).raw("\xCF\xF0\xE8")) + Eof();
        return s;
    };
    // Bytes CF F0 E8 are При in Windows-1251. The next line reads the same bytes without a
    // CODEPAGE record, where they fall back to Windows-1252 and come out as Ïðè.
    EXPECT_EQ(ImportBytes(biff5(Rec(0x0042, Body().u16(1251)))).Cell(0, 0), "При");
    EXPECT_EQ(ImportBytes(biff5("")).Cell(0, 0), "Ïðè");
}

// ---- Sheets ----

TEST(TIEXlsImporter, ChoosesTheFirstVisibleWorksheet) {
    // The 1 marks the first sheet as hidden and 0x0200 makes the second a chart, so the first
    // sheet that is both visible and a worksheet is the third. The log still lists the three names
    // in the order of the book.
    const std::string book = Container(Workbook({{"Oculta", Label(0, 0, "oculta"), 1},
                                                 {"Grafico", "", 0x0200},
                                                 {"Visible", Label(0, 0, "visible")}}));
    Imported r = ImportBytes(book);
    EXPECT_EQ(r.table->Name, "Visible");
    EXPECT_EQ(r.Cell(0, 0), "visible");
    EXPECT_THAT(r.log, testing::Contains("Hoja(s) en el libro: Oculta,Grafico,Visible"));

    // With no visible sheet at all, the first one is read.
    Imported all =
        ImportBytes(Container(Workbook({{"A", Label(0, 0, "a"), 1}, {"B", Label(0, 0, "b"), 2}})));
    EXPECT_EQ(all.Cell(0, 0), "a");
}

TEST(TIEXlsImporter, FindsTheNamedSheetOrListsTheSheets) {
    const std::string book = Container(Workbook({{"Uno", Label(0, 0, "1")},
                                                 {"Con blanco", Label(0, 0, "2")},
                                                 {"Ventas", Label(0, 0, "3")}}));
    // The name is matched without regard to case or to blanks around it, so "  ventas " finds
    // Ventas.
    TIEOptions o = NoHeader();
    o.SheetName = "  ventas ";
    EXPECT_EQ(ImportBytes(book, o).Cell(0, 0), "3");
    o.SheetName = "Compras";
    // The message lists the sheets so that the user can pick one. A name with a blank in it is
    // quoted there, which keeps it apart from its neighbours.
    EXPECT_EQ(ErrorOf(book, o),
              "El libro no tiene la hoja \"Compras\". Hojas: Uno,\"Con blanco\",Ventas.");
}

TEST(TIEXlsImporter, ReadsALooseSheetNamedAfterTheFile) {
    // A BOF of type 0x0010 opens a worksheet directly, with no workbook part in front. The byte
    // count in the log follows from the records: 20 for the BOF, 19 for the label and 4 for the
    // EOF make 43.
    const std::string loose = Bof8(0x0010) + Label(0, 0, "suelta") + Eof();
    Imported r = ImportBytes(loose, NoHeader(), "ventas 2024.xls");
    EXPECT_EQ(r.Cell(0, 0), "suelta");
    // A loose sheet has no name of its own. The expected one is computed with TableNameFromFile,
    // so this test does not depend on how that function cleans up the blank.
    EXPECT_EQ(r.table->Name, TableNameFromFile("ventas 2024.xls"));
    EXPECT_THAT(r.log, testing::Contains("El archivo es una hoja suelta (sin catálogo de hojas)."));
    EXPECT_THAT(r.log, testing::Contains("Flujo BIFF sin contenedor: 43 byte(s) de registros."));

    // Type 0x0005 opens a workbook part, and this one ends without naming a sheet.
    EXPECT_EQ(ErrorOf(Bof8(0x0005) + Eof()), "El libro no declara ninguna hoja.");
}

// ---- Values ----

TEST(TIEXlsImporter, DecodesRkValues) {
    // The lowest bit of an RK value means divide by 100, and the next one says that the upper 30
    // bits are a signed integer. Otherwise those bits are the top of a double. So 0xF02 is 3842,
    // which shifted right by two gives 960, and (12345 << 2) | 3 is 12345 / 100, or 123.45.
    // 0x3FF00000 is the upper half of 1.0, and with the lowest bit set it becomes 0.01.
    struct Case {
        uint32_t rk;
        const char* text;
    } cases[] = {
        {0x00000F02, "960"},           {0x3FF00000, "1"},
        {0x3FF00001, "0.01"},          {static_cast<uint32_t>(-5 * 4) | 2, "-5"},
        {(12345u << 2) | 3, "123.45"}, {0xC0040000, "-2.5"},
    };
    std::string cells;
    // Case i goes to row i, so the checks below can find it by its index.
    for (size_t i = 0; i < std::size(cases); ++i)
        cells += Rk(static_cast<int>(i), 0, 0, cases[i].rk);
    Imported r = ImportBytes(OneSheet(cells, Xf(0)));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.Cell(static_cast<int>(i), 0), cases[i].text) << std::hex << cases[i].rk;
}

TEST(TIEXlsImporter, TurnsNumbersWithDateFormatsIntoDates) {
    // XF 0: General; 1: built-in 14; 2: custom "dd/mm/yyyy"; 3: custom "0.00"; 4: "[h]:mm".
    const std::string globals = Rec(0x041E, Body().u16(164).str8("DD/MM/YYYY")) +
                                Rec(0x041E, Body().u16(165).str8("0.00")) +
                                Rec(0x041E, Body().u16(166).str8("[h]:mm")) + Xf(0) + Xf(14) +
                                Xf(164) + Xf(165) + Xf(166);
    // xf is the position of an Xf record in globals, not a format number: 2 points to the third
    // record, which names format 164. Serial 60 is the 29 February 1900 that Excel counts but the
    // calendar lacks, so it lands on 1 March together with 61. A value below 1 has no day and
    // gives a time alone. A negative value, or an xf without a record such as 99, stays a number.
    struct Case {
        int xf;
        double v;
        const char* text;
    } cases[] = {
        {1, 45000, "2023-03-15"},
        {0, 45000, "45000"},
        {0, 3.5, "3.5"},
        {1, 45000.5, "2023-03-15 12:00:00"},
        {1, 0.75, "18:00:00"},
        {1, 59, "1900-02-28"},
        {1, 60, "1900-03-01"},
        {1, 61, "1900-03-01"},
        {2, 39304, "2007-08-10"},
        {3, 39304, "39304"},
        {4, 1.5, "1900-01-01 12:00:00"},
        {99, 45000, "45000"},
        {1, -3, "-3"},
        {0, 1e20, "100000000000000000000.0"},  // beyond the 64-bit integers: still a number
        {0, -0.1, "-0.1"},
    };
    std::string cells;
    for (size_t i = 0; i < std::size(cases); ++i)
        cells += Number(static_cast<int>(i), 0, cases[i].xf, cases[i].v);
    // The custom formats are declared before the Xf records that refer to them by number.
    Imported r = ImportBytes(OneSheet(cells, globals));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(r.Cell(static_cast<int>(i), 0), cases[i].text)
            << "xf " << cases[i].xf << " " << cases[i].v;
}

TEST(NumberCellText, WritesEveryNumberInThePlainFormTheParsersRead) {
    // No text uses an exponent, however large or small the value is. A whole number that fits 64
    // bits is written without a fraction, and a larger one gets ".0" so that it still reads as a
    // number and not as an integer.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1e-5, "0.00001"},
        {-1.5e-10, "-0.00000000015"},
        {6.02e23, "602000000000000000000000.0"},  // beyond the 64-bit integers
        {1e18, "1000000000000000000"},
        {-42, "-42"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits
        {3.5, "3.5"},
    };
    for (const Case& c : cases) {
        const std::string text = NumberCellText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        // Either parser may accept the text, since 1e18 is written as an integer and 1e-5 as a
        // number. Just the acceptance is checked: the text 0.3 reads back as a slightly different
        // double than 0.1 + 0.2.
        double back = 0;
        int64_t whole = 0;
        EXPECT_TRUE(TryParseNumber(text, back) || TryParseInteger(text, whole)) << text;
    }
}

// Exponent-size values written by xlwt and LibreOffice: whole values beyond
// the 64-bit integers keep a fraction, so the column is one of numbers. The
// fixtures come from tests/fixtures/generate_real_files.py.
TEST(TIEXlsImporter, NumbersBeyondTheIntegersStayNumbers) {
    // ImportFile finds its importer in the registry, so the formats have to be registered first.
    RegisterAllFormats();
    const testsupport::Cells expected = {{"muy pequeno", "0.00001"},
                                         {"diminuto", "0.00000000015"},
                                         {"avogadro", "602000000000000000000000.0"},
                                         {"uno", "1"}};
    for (const char* file : {"xls/exponentes_xlwt.xls", "xls/exponentes_libreoffice.xls"}) {
        SCOPED_TRACE(file);
        TIEOptions options;
        // Without this the table would get one more column, and the cells and the column count
        // below would not match.
        options.AddSourceColumn = false;
        auto table = ImportFile(testsupport::Fixture(file), ifUnknown, &options, nullptr, nullptr);
        EXPECT_EQ(testsupport::TableCells(*table), expected);
        ASSERT_EQ(table->ColumnCount(), 2);
        // One value such as 602000000000000000000000 without its ".0" would be neither an integer
        // of 64 bits nor plainly a number, so the kind of the column depends on that suffix.
        EXPECT_EQ(table->Column(1).Kind, fkFloat);
        // The cell keeps the plain form, and normalising it as a float gives the short form with
        // an exponent.
        EXPECT_EQ(NormalizeValue(fkFloat, table->Row(2).GetValue(1)), "6.02e+23");
    }
}

// Saved with a password: LibreOffice's .xls with a FILEPASS record, and an
// .xlsx that is an encrypted package (a compound file, so it reaches this
// importer). Both are refused as such, naming the file.
TEST(TIEXlsImporter, WorkbooksSavedWithAPasswordAreRefusedAsSuch) {
    RegisterAllFormats();
    for (const char* file : {"xls/cifrado.xls", "xlsx/cifrado.xlsx"}) {
        const std::string path = testsupport::Fixture(file);
        // The first way lets ImportFile detect the format, and the second calls the .xls importer
        // directly. Both have to end in the same refusal.
        const std::function<void()> ways[] = {
            [&] { ImportFile(path, ifUnknown, nullptr, nullptr, nullptr); },
            [&] { ImportPath(path); },
        };
        for (const auto& import : ways) {
            try {
                import();
                // Reached when the import returns normally. It records the failure without
                // throwing, so the other combinations still run.
                ADD_FAILURE() << file << " was read";
            } catch (const EIEError& e) {
                EXPECT_THAT(e.what(), HasSubstr("protegido con contraseña")) << file;
                EXPECT_THAT(e.what(), HasSubstr(path));
            }
        }
    }
}

TEST(IsDateFormatCode, LooksOnlyAtTheCodesOwnLetters) {
    // A day, year or hour letter makes a code a date, so mm:ss alone does not. Letters inside
    // quotes, after a backslash or after an underscore are not codes, and neither is the d of
    // [Red] or a currency in brackets. The hour in [h] does count, which is why [h]:mm:ss is a
    // date.
    struct Case {
        const char* code;
        bool date;
    } cases[] = {
        {"dd/mm/yyyy", true},
        {"YYYY-MM-DD", true},
        {"h:mm AM/PM", true},
        {"[h]:mm:ss", true},
        {"[$-409]d-mmm-yy", true},
        {"[$-F800]dddd\\, mmmm dd\\, yyyy", true},
        {"mm:ss", false},
        {"0.00", false},
        {"General", false},
        {"#,##0.00;[Red]-#,##0.00", false},
        {"[$$-409]#,##0.00;[RED]\\-[$$-409]#,##0.00", false},
        {"#,##0\\ \"р.\";[Red]\\-#,##0\\ \"р.\"", false},
        {"0\" dias\"", false},
        {"0\\h", false},
        {"_-* #,##0_h", false},
        {"[>100]0;0.0", false},
        {"\"sin cerrar", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsDateFormatCode(c.code), c.date) << c.code;
}

TEST(TIEXlsImporter, ReadsDatesOfThe1904DateSystem) {
    // Record 0x0022 with value 1 switches the book to day numbers that start at 1 January 1904.
    // They are 1462 days behind the usual ones, so 35064 stands for 36526, which is 1 January
    // 2000. A fraction without a day is a time in either system.
    const std::string globals = Rec(0x0022, Body().u16(1)) + Xf(0) + Xf(14);
    Imported r = ImportBytes(OneSheet(Number(0, 0, 1, 35064) + Number(1, 0, 1, 0.5), globals));
    EXPECT_EQ(r.Cell(0, 0), "2000-01-01");
    EXPECT_EQ(r.Cell(1, 0), "12:00:00");
}

TEST(TIEXlsImporter, ReadsFormulaResults) {
    // Lays out a FORMULA record in column 0: row, column and cell format, then the eight bytes of
    // the stored result, then options and an empty formula. The importer takes the stored result
    // and calculates nothing.
    auto formula = [](int row, std::string result) {
        return Rec(0x0006, Body().u16(row).u16(0).u16(0).raw(result).u16(0).u32(0).u16(0));
    };
    // Builds a result that is not a number. 0xFFFF in the last two bytes marks it, the first byte
    // gives the kind (0 text, 1 boolean, 2 error, 3 empty) and the third byte the value. An
    // ordinary double does not end in 0xFFFF, so the two forms cannot be confused.
    auto special = [](int kind, int value) {
        return Body().u8(kind).u8(0).u8(value).u8(0).u8(0).u8(0).u16(0xFFFF).bytes();
    };
    const std::string cells =
        formula(0, special(0, 0)) + Rec(0x04BC, Body().u32(0)) + Rec(0x0207, Body().str8("texto")) +
        formula(1, special(1, 1)) + formula(2, special(1, 0)) + formula(3, special(2, 7)) +
        formula(4, special(3, 0)) + formula(5, Body().f64(2.25).bytes()) +
        // A text result whose STRING comes after another cell is lost to that cell.
        formula(6, special(0, 0)) + Number(7, 0, 0, 8) + Rec(0x0207, Body().str8("perdido"));
    Imported r = ImportBytes(OneSheet(cells, Xf(0)));
    // The text of a formula is not in its own record but in a STRING record after it. The shared
    // formula record 0x04BC in between does not break the link.
    EXPECT_EQ(r.Cell(0, 0), "texto");
    EXPECT_EQ(r.Cell(1, 0), "True");
    EXPECT_EQ(r.Cell(2, 0), "False");
    // An error result, here code 7, becomes a null, and so does the empty result in the next row.
    EXPECT_EQ(r.Cell(3, 0), "<null>");
    EXPECT_EQ(r.Cell(4, 0), "<null>");
    EXPECT_EQ(r.Cell(5, 0), "2.25");
    EXPECT_EQ(r.Cell(6, 0), "<null>");
    EXPECT_EQ(r.Cell(7, 0), "8");
}

TEST(TIEXlsImporter, ReadsSharedStringsAcrossContinueRecords) {
    // String 0 starts with 8-bit characters and goes on in 16-bit ones; string
    // 1 has a rich-text run that ends in the next record; string 2 follows.
    const std::string sst =
        Rec(0x00FC, Body().u32(3).u32(3).u16(6).u8(0).raw("abc")) +
        Rec(0x003C,
            Body().u8(1).u16(0x0414).u16(0x0415).u16(0x0424).u16(2).u8(8).u16(1).raw("xy").u16(0)) +
        Rec(0x003C, Body().u16(0).u16(1).u8(0).raw("z"));
    // These cells hold an index into the shared strings in place of a text, and cell i asks for
    // string i.
    const std::string cells = Rec(0x00FD, Body().u16(0).u16(0).u16(0).u32(0)) +
                              Rec(0x00FD, Body().u16(1).u16(0).u16(0).u32(1)) +
                              Rec(0x00FD, Body().u16(2).u16(0).u16(0).u32(2)) +
                              Rec(0x00FD, Body().u16(3).u16(0).u16(0).u32(3));  // no such string
    // String 0 declares six characters, and three of them fit in the first record. The CONTINUE
    // record opens with a new flags byte, here 1 for 16-bit characters, and brings the other
    // three. String 1 has one formatting run of four bytes, cut after two. The next record goes on
    // with the remaining two and has no flags byte, because the cut does not fall among
    // characters. Misjudging either cut would shift the start of string 2.
    Imported r = ImportBytes(OneSheet(cells, sst));
    EXPECT_EQ(r.Cell(0, 0), "abcДЕФ");
    EXPECT_EQ(r.Cell(1, 0), "xy");
    EXPECT_EQ(r.Cell(2, 0), "z");
    EXPECT_EQ(r.table->RowCount(), 3);  // string 3 does not exist
    EXPECT_THAT(r.log, testing::Contains("3 cadena(s) compartida(s) en el libro."));
}

TEST(TIEXlsImporter, IgnoresCellsOutsideTheGrid) {
    // The grid has 256 columns, 0 to 255, so the label in column 300 is dropped. Record 0x00BD
    // holds a run of RK values for row 1 from column 254 to 256: 6, 10 and 14 shifted right by two
    // are 1, 2 and 3, and the 3 falls outside the grid.
    const std::string cells = Label(0, 300, "fuera") + Label(0, 1, "dentro") +
                              Rec(0x00BD, Body()
                                              .u16(1)
                                              .u16(254)
                                              .u16(0)
                                              .u32(0x00000006)
                                              .u16(0)
                                              .u32(0x0000000A)
                                              .u16(0)
                                              .u32(0x0000000E)
                                              .u16(256));
    Imported r = ImportBytes(OneSheet(cells));
    EXPECT_EQ(r.table->ColumnCount(), 256);
    EXPECT_EQ(r.Cell(0, 1), "dentro");
    EXPECT_EQ(r.Cell(1, 254), "1");
    EXPECT_EQ(r.Cell(1, 255), "2");
}

TEST(TIEXlsImporter, StopsAtTheRowLimitAndPromotesTheHeader) {
    std::string cells = Label(0, 0, "Nombre") + Label(0, 1, "Valor");
    // Row i holds the number i, which shows below how far the reading went.
    for (int i = 1; i <= 20; ++i)
        cells += Label(i, 0, "fila") + Number(i, 1, 0, i);
    // The rest of the sheet is never read: a broken record there does no harm.
    cells += Rec(0x0203, Body().u16(30).u16(0));
    TIEOptions o;
    // The limit counts rows of data. The header row comes on top of it, so sheet rows 0 to 5 are
    // needed to fill the five.
    o.MaxRows = 5;
    o.HasHeader = true;
    Imported r = ImportBytes(OneSheet(cells, Xf(0)), o);
    ASSERT_EQ(r.table->RowCount(), 5);
    EXPECT_EQ(r.table->Column(0).Name, "Nombre");
    EXPECT_EQ(r.table->Column(1).Name, "Valor");
    // Sheet row 0 became the column names, so table row 4 is sheet row 5.
    EXPECT_EQ(r.Cell(4, 1), "5");
    EXPECT_EQ(r.log.back(), "Leídas 5 fila(s) y 2 columna(s).");
}

TEST(TIEXlsImporter, TrimsValuesAndTurnsEmptyTextsIntoNulls) {
    // The second text is just blanks. Trimming leaves nothing of it, and so it ends up as a null
    // like the empty third one.
    const std::string cells = Label(0, 0, "  hola  ") + Label(0, 1, "   ") + Label(0, 2, "");
    Imported trimmed = ImportBytes(OneSheet(cells));
    EXPECT_EQ(trimmed.Cell(0, 0), "hola");
    EXPECT_EQ(trimmed.Cell(0, 1), "<null>");
    EXPECT_EQ(trimmed.Cell(0, 2), "<null>");
    TIEOptions o = NoHeader();
    // Without trimming the three blanks are a text of their own and no longer turn into a null.
    o.TrimValues = false;
    Imported kept = ImportBytes(OneSheet(cells), o);
    EXPECT_EQ(kept.Cell(0, 0), "  hola  ");
    EXPECT_EQ(kept.Cell(0, 1), "   ");
}

TEST(TIEXlsImporter, LogsWhatItRead) {
    const std::string sst = Rec(0x00FC, Body().u32(1).u32(1).str8("uno"));
    // Record 0x0200 declares rows 0 to 2 by giving the first row and the one after the last, which
    // is the 3 in the log. Row 1 has no cell but still counts in the total, because row 2 comes
    // after it.
    const std::string cells = Rec(0x0200, Body().u32(0).u32(3).u16(0).u16(1).u16(0)) +
                              Rec(0x00FD, Body().u16(0).u16(0).u16(0).u32(0)) + Number(2, 0, 0, 7);
    Imported r = ImportBytes(OneSheet(cells, sst));
    // ElementsAre fixes the number and the order of the messages, so a new log line in the
    // importer has to be added here too. The 4096 is the size of the whole stream in the container
    // and far more than these few records need.
    EXPECT_THAT(r.log,
                ElementsAre("Contenedor OLE2 leído: 4096 byte(s) de registros BIFF.",
                            "1 cadena(s) compartida(s) en el libro.", "Hoja(s) en el libro: Hoja1",
                            "Hoja: Hoja1", "La hoja declara 3 fila(s).",
                            "Leídas 3 fila(s) y 1 columna(s)."));
}

TEST(TIEXlsImporter, StopsWhenTheUserCancels) {
    std::string cells;
    for (int i = 0; i < 50; ++i)
        cells += Number(i, 0, 0, i);
    // ImportBytes takes no progress callback, so this test writes its file itself.
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.File("a.xls"), OneSheet(cells));
    int calls = 0;
    // The callback asks to stop once the importer reports row 10 or later. That happens on the
    // tenth call, so progress is reported once per row, and the row being reported is already in
    // the table: ten calls leave ten rows.
    Imported r =
        ImportPath(dir.File("a.xls"), NoHeader(), [&](int64_t current, int64_t, bool& cancel) {
            ++calls;
            cancel = current >= 10;
        });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(calls, 10);
    EXPECT_EQ(r.table->RowCount(), 10);
    EXPECT_THAT(r.log, testing::Contains("Importación cancelada por el usuario."));
}

// ---- Other content behind the .xls extension ----

namespace {

// Stands in for the importer of another format and reports through the callbacks.
class TIEFakeCsvImporter : public TIEImporter {
public:
    // The registry is searched by this value. The text "a;b" is recognised as CSV, which leads to
    // this class.
    TIEFormat FileFormat() const override { return ifCsv; }
    std::string Description() const override { return "csv de prueba"; }
    void Import(const std::string&, TIETable& table, const TIEOptions&) override {
        table.EnsureColumns(1);
        for (int i = 0; i < 3; ++i) {
            // Progress is reported before the row is added, so a cancellation at index 1 leaves
            // one row in the table.
            if (!Progress(i, 3)) return;
            table.AddRow().SetValue(0, "otro formato");
        }
    }
};

}  // namespace

TEST(TIEXlsImporter, HandsOtherContentToItsImporter) {
    // Empties the registry first, so that this importer is the one found for CSV.
    ClearRegistry();
    RegisterImporter<TIEFakeCsvImporter>();
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.File("datos.xls"), "a;b\n1;2\n");
    Imported r = ImportPath(dir.File("datos.xls"));
    EXPECT_EQ(r.Cell(0, 0), "otro formato");
    EXPECT_THAT(r.log, testing::Contains(testing::StartsWith(
                           "El archivo tiene extensión .xls, pero su contenido es ")));

    // A cancellation inside the other importer reaches this importer's flag.
    Imported cancelled =
        ImportPath(dir.File("datos.xls"), {},
                   [](int64_t current, int64_t, bool& cancel) { cancel = current == 1; });
    // The other importer is a separate object with a flag of its own. The .xls importer has to
    // take that flag over, or its caller would treat a partial table as complete.
    EXPECT_TRUE(cancelled.cancelled);
    EXPECT_EQ(cancelled.table->RowCount(), 1);

    // With nothing registered there is no importer to hand the content to, and the .xls importer
    // has to report the file itself.
    ClearRegistry();
    try {
        ImportPath(dir.File("datos.xls"));
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(
            e.what(),
            "El archivo no es un libro .xls: no empieza ni por la firma de un contenedor OLE2 ni "
            "por un registro BIFF, y su contenido no se reconoce como ningun otro formato.");
    }
    // The registry is shared by the whole process, so the full set is put back for the tests that
    // run after this one.
    RegisterAllFormats();
}

TEST(TIEXlsImporter, DelimitedTextNamedXlsIsImportedAsCsv) {
    RegisterAllFormats();
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.File("informe.xls"), "Nombre;Edad\nAna;31\nLuis;45\n");
    std::vector<std::string> log;
    // Neither a format nor options are given, so the content decides and the defaults apply. The
    // first of the three lines becomes the header, which leaves two rows.
    auto table = ImportFile(
        dir.File("informe.xls"), ifUnknown, nullptr,
        [&log](const std::string& line) { log.push_back(line); }, nullptr);
    ASSERT_EQ(table->RowCount(), 2);
    EXPECT_EQ(table->Column(1).Name, "Edad");
    EXPECT_EQ(table->Row(1).GetValue(0), "Luis");
    EXPECT_THAT(log, testing::Contains(
                         std::string("El archivo tiene extensión .xls, pero su contenido es ") +
                         FormatNames[ifCsv] + ": se importa con ese formato."));
}

TEST(TIEXlsImporter, MarkupNamedXlsIsImportedByItsOwnImporter) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    RegisterAllFormats();
    struct Case {
        const char* fixture;
        TIEFormat format;
    } cases[] = {{"html/table3.html", ifHtml}, {"xml/SampleSS.xml", ifXml}};
    // Imports the same bytes twice, once under an .xls name and once with the proper format, and
    // expects equal tables. This needs no list of expected cells.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixture);
        testsupport::TempDir dir;
        const std::string original = testsupport::SharedFixture(c.fixture);
        testsupport::WriteAll(dir.File("informe.xls"), testsupport::ReadAll(original));
        TIEOptions options;
        options.AddSourceColumn = false;  // the file names differ
        std::vector<std::string> log;
        // The caller asks for .xls explicitly here, and the content still wins over that request.
        auto viaXls = ImportFile(
            dir.File("informe.xls"), ifXls, &options,
            [&log](const std::string& line) { log.push_back(line); }, nullptr);
        auto direct = ImportFile(original, c.format, &options, nullptr, nullptr);
        EXPECT_THAT(log, testing::Contains(
                             std::string("El archivo tiene extensión .xls, pero su contenido es ") +
                             FormatNames[c.format] + ": se importa con ese formato."));
        // Two empty tables would be equal too, so the direct import has to yield rows first. The
        // two assertions after it keep the loops below inside both tables.
        ASSERT_GT(direct->RowCount(), 0);
        ASSERT_EQ(viaXls->RowCount(), direct->RowCount());
        ASSERT_EQ(viaXls->ColumnCount(), direct->ColumnCount());
        for (int col = 0; col < direct->ColumnCount(); ++col)
            EXPECT_EQ(viaXls->Column(col).Name, direct->Column(col).Name);
        for (int r = 0; r < direct->RowCount(); ++r)
            for (int col = 0; col < direct->ColumnCount(); ++col)
                EXPECT_EQ(viaXls->Row(r).GetValue(col), direct->Row(r).GetValue(col))
                    << r << "," << col;
    }
}

// ---- Damaged files ----

TEST(TIEXlsImporter, ContainerWithoutWorkbookStream) {
    // The stream fills eight sectors of 512 bytes, so the directory sector starts at 512 * 9,
    // counting the header of the file. Its entries take 128 bytes each and the first is the root,
    // so 128 more leads to the stream's entry, which begins with the name. Changing its first
    // letter is enough for the lookup to fail.
    std::string file = OneSheet(Label(0, 0, "x"));
    // Rename the stream in the directory (sector 8 of a 4096-byte stream).
    SetLe16(file.data() + 512 * 9 + 128, 'X');
    EXPECT_EQ(ErrorOf(file),
              "El archivo no contiene un libro de Excel (no hay stream \"Workbook\").");
}

TEST(TIEXlsImporter, DamagedRecordsAreErrorsNamingTheFile) {
    struct Case {
        const char* name;
        std::string stream;
        const char* message;
    };
    // The sheet's entry directly follows the BOF, and its first field, after a record header of 4
    // bytes, is the offset of the sheet. The patched value 90000 lies beyond the end of the
    // stream.
    const std::string sheetOffsetBad = [] {
        std::string s = Workbook({{"Hoja1", Label(0, 0, "x")}});
        SetLe32(s.data() + Bof8(5).size() + 4, 90000);
        return s;
    }();
    // Offset 3 is inside the stream but falls within the first record, so no record starts there.
    const std::string sheetOffsetMid = [] {
        std::string s = Workbook({{"Hoja1", Label(0, 0, "x")}});
        SetLe32(s.data() + Bof8(5).size() + 4, 3);
        return s;
    }();
    // Each stream breaks one length rule. A text of 40 characters has five bytes, and three 16-bit
    // characters need six bytes but have two. A NUMBER record needs 14 bytes and has 10. A cell
    // text that goes on in a CONTINUE record gets its own message, since joining records is done
    // for shared strings and not here.
    Case cases[] = {
        {"string beyond its record",
         Workbook({{"Hoja1", Rec(0x0204, Body().u16(0).u16(0).u16(0).u16(40).u8(0).raw("corto"))}}),
         "no cabe en"},
        {"string going on in a CONTINUE record",
         Workbook({{"Hoja1", Rec(0x0204, Body().u16(0).u16(0).u16(0).u16(6).u8(0).raw("abc")) +
                                 Rec(0x003C, Body().u8(0).raw("def"))}}),
         "sigue en un registro CONTINUE"},
        {"wide string beyond its record",
         Workbook({{"Hoja1", Rec(0x0204, Body().u16(0).u16(0).u16(0).u16(3).u8(1).raw("ab"))}}),
         "no cabe en"},
        {"shared string cut short",
         Workbook({{"Hoja1", ""}}, Rec(0x00FC, Body().u32(1).u32(1).u16(10).u8(0).raw("abc"))),
         "termina en medio de la cadena 0"},
        {"cell record too short",
         Workbook({{"Hoja1", Rec(0x0203, Body().u16(0).u16(0).u16(0).u32(0))}}), "NUMBER"},
        {"sheet outside the stream", sheetOffsetBad, "no hay un registro BOF"},
        {"sheet offset inside a record", sheetOffsetMid, "no hay un registro BOF"},
    };
    for (const Case& c : cases) {
        // The file is called roto.xls so that the message can be checked for the name as well as
        // for the cause.
        const std::string message = ErrorOf(Container(c.stream), NoHeader(), "roto.xls");
        EXPECT_THAT(message, HasSubstr("\"roto.xls\"")) << c.name;
        EXPECT_THAT(message, HasSubstr(c.message)) << c.name;
    }
    // A bare stream whose last record declares more bytes than are left.
    const std::string cut = Bof8(0x0010) + Label(0, 0, "x") +
                            std::string(
                                "\x04\x02\x10\x00"
                                "ab",
                                6);
    // The bytes 04 02 10 00 announce a record 0x0204 of 16 bytes, and "ab" supplies two of them,
    // which are the two numbers in the message.
    EXPECT_THAT(
        ErrorOf(cut, NoHeader(), "roto.xls"),
        testing::AllOf(HasSubstr("\"roto.xls\""),
                       HasSubstr("declara 16 bytes y el flujo de registros termina a los 2")));
}

TEST(IsBiffFile, AcceptsTheBofOfEveryVersion) {
    testsupport::TempDir dir;
    struct Case {
        // The strings are built with an explicit length because they contain NUL bytes, which
        // would otherwise end them early.
        std::string bytes;
        // The four accepted headers differ in the high byte of the record type (00, 02, 04 and 08)
        // and in the declared length. A known type is not enough: lengths 3 and 17 are refused,
        // and so is a file of six bytes.
        bool biff;
    } cases[] = {
        {std::string("\x09\x00\x04\x00\x02\x00\x10\x00", 8), true},
        {std::string("\x09\x02\x06\x00\x00\x00\x10\x00", 8), true},
        {std::string("\x09\x04\x06\x00\x00\x00\x10\x00", 8), true},
        {std::string("\x09\x08\x10\x00\x00\x06\x10\x00", 8), true},
        {std::string("\x09\x08\x11\x00\x00\x06\x10\x00", 8), false},  // length 17
        {std::string("\x09\x08\x03\x00\x00\x06\x10\x00", 8), false},  // length 3
        {std::string("\x09\x08\x10\x00\x00\x06", 6), false},          // too short
        {"id,nombre\n", false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir.File("f" + std::to_string(i));
        testsupport::WriteAll(path, cases[i].bytes);
        EXPECT_EQ(IsBiffFile(path), cases[i].biff) << i;
    }
    // A file that cannot be opened is answered with false and not with an exception.
    EXPECT_FALSE(IsBiffFile(dir.File("missing")));
}

// The compound-file signature with less than a header behind it is a damaged
// workbook, never a text table.
TEST(XlsImport, ASignedFileShorterThanAHeaderIsDamaged) {
    RegisterAllFormats();
    testsupport::TempDir dir;
    // 8 is the signature alone, and 511 is one byte short of the full header.
    for (const size_t size : {size_t(8), size_t(17), size_t(511)}) {
        const std::string path = dir.File("corto.xls");
        std::string bytes = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
        // Keeps the eight bytes of the signature and fills up with letters, so what follows the
        // signature looks like text.
        bytes.resize(size, 'a');
        testsupport::WriteAll(path, bytes);
        try {
            // Goes through format detection, because that is where a signed but short file could
            // be taken for a text table.
            ImportFile(path, ifUnknown, nullptr, nullptr, nullptr);
            ADD_FAILURE() << size << " imported";
        } catch (const EIEError& e) {
            // The message gives the actual size, so the whole text is compared for each of the
            // three lengths.
            EXPECT_EQ(std::string(e.what()),
                      "El archivo \"corto.xls\" esta danado: tiene la firma de un libro .xls pero "
                      "solo " +
                          std::to_string(size) + " byte(s), menos que su cabecera de 512.");
        }
    }
}
