// The .xlsx reader on small packages made for each rule, and on workbooks
// written by spreadsheet programs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/uieengine.h"
#include "formats/uieregistro.h"
#include "formats/uiexlsx.h"
#include "tablecells.h"
#include "testsupport.h"
#include "xlsxpaquete.h"

using testsupport::SharedFixture;
using testsupport::TempDir;
using namespace xlsxtest;

namespace {

// Stands for a null cell in the expected values. It is ordinary text, so a sheet whose cell really
// held "<null>" could not be told from a null here.
constexpr const char kNull[] = "<null>";

// What one import leaves behind: the rows, the log lines in the order they came, and whether the
// reading was cancelled. The table is held by pointer, so a Result can be returned by value
// without copying the rows.
struct Result {
    std::unique_ptr<TIETable> table = std::make_unique<TIETable>();
    std::vector<std::string> log;
    bool cancelled = false;
};

// Without a header the first sheet row stays in the table, so sheet row n is found at table index
// n - 1.
TIEOptions Raw() {
    TIEOptions o;
    o.HasHeader = false;
    return o;
}

// Runs the reader directly, without the import driver. An EIEError from Import passes through to
// the caller, and the partly filled Result is then lost.
Result ImportPath(const std::string& path, const TIEOptions& options,
                  std::function<void(int64_t, int64_t, bool&)> progress = nullptr) {
    Result r;
    TIEXlsxImporter importer;
    // The callback holds r by reference. This works because the importer is local and is destroyed
    // before r leaves the function.
    importer.OnLog = [&r](const std::string& line) { r.log.push_back(line); };
    importer.OnProgress = progress;
    importer.Import(path, *r.table, options);
    // The flag lives in the importer, so it has to be copied after Import and before the importer
    // goes out of scope.
    r.cancelled = importer.Cancelled();
    return r;
}

// Packs the members under the fixed name libro.xlsx, which the error tests expect to find at the
// end of the messages. The directory object must outlive the call to ImportPath, since the file is
// read from there.
Result ImportMembers(const Members& members, const TIEOptions& options = Raw()) {
    TempDir dir;
    const std::string path = dir.File("libro.xlsx");
    WriteZip(path, members);
    return ImportPath(path, options);
}

// The order of the tests matters: the row is checked before it is fetched, and its own length
// before the column is asked for. A cell beyond the end of a short row therefore reads as null
// instead of being accessed. Negative indexes are not checked.
std::string Cell(const TIETable& t, int row, int column) {
    if (row >= t.RowCount() || column >= t.Row(row).Count() || t.Row(row).IsNull(column))
        return kNull;
    return t.Row(row).GetValue(column);
}

// Goes by the column count of the table and not by that of the row, so the result has the full
// width and short rows are filled up with kNull.
std::vector<std::string> RowTexts(const TIETable& t, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < t.ColumnCount(); ++c)
        cells.push_back(Cell(t, row, c));
    return cells;
}

// Returns the message of the EIEError raised by the import. An exception of another type is not
// caught and fails the test. When nothing is raised the fixed text comes back, so a comparison
// with an expected message fails and shows why.
std::string ErrorOf(const Members& members, const TIEOptions& options = Raw()) {
    try {
        ImportMembers(members, options);
    } catch (const EIEError& e) {
        return e.what();
    }
    return "(sin error)";
}

// The value read from one cell A1 written with the given attributes and body.
std::string OneCell(const std::string& attributes, const std::string& body, Members extra = {}) {
    // The attributes are pasted right after r="A1", so they must begin with a space, as in '
    // t="b"'. Extra members, such as styles or shared strings, go into the same package.
    Result r = ImportMembers(
        OneSheet("<row r=\"1\"><c r=\"A1\"" + attributes + ">" + body + "</c></row>", extra));
    // An empty cell may leave the table without rows, because trailing empty rows are not added.
    // Both that and a null cell are reported as kNull.
    return r.table->RowCount() ? Cell(*r.table, 0, 0) : kNull;
}

}  // namespace

// A row number ahead of the current position leaves null rows between. A number that is behind, or
// is no number, puts the row right after the last one, so rows already read are not overwritten.
TEST(XlsxReader, RowGapsBecomeNullRowsAndRowsNeverGoBack) {
    Result gaps = ImportMembers(
        OneSheet("<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row>"
                 "<row r=\"2\"><c r=\"A2\" t=\"inlineStr\"><is><t>b</t></is></c></row>"
                 "<row r=\"5\"><c r=\"A5\" t=\"inlineStr\"><is><t>e</t></is></c></row>"));
    ASSERT_EQ(gaps.table->RowCount(), 5);
    EXPECT_EQ(Cell(*gaps.table, 1, 0), "b");
    EXPECT_EQ(Cell(*gaps.table, 2, 0), kNull);
    EXPECT_EQ(Cell(*gaps.table, 3, 0), kNull);
    EXPECT_EQ(Cell(*gaps.table, 4, 0), "e");

    // Row 3 goes to index 2 after two null rows. The next three numbers are 2, the lowest 64-bit
    // integer and x; none of them can move forward, so their rows take indexes 3, 4 and 5 and the
    // total is 6.
    Result back =
        ImportMembers(OneSheet("<row r=\"3\"><c><v>3</v></c></row>"
                               "<row r=\"2\"><c><v>2</v></c></row>"
                               "<row r=\"-9223372036854775808\"><c><v>m</v></c></row>"
                               "<row r=\"x\"><c><v>x</v></c></row>"));
    ASSERT_EQ(back.table->RowCount(), 6);
    EXPECT_EQ(Cell(*back.table, 2, 0), "3");
    EXPECT_EQ(Cell(*back.table, 3, 0), "2");
    EXPECT_EQ(Cell(*back.table, 4, 0), "m");
    EXPECT_EQ(Cell(*back.table, 5, 0), "x");
}

TEST(XlsxReader, CellReferencesPlaceColumns) {
    // C is the third letter, so the value goes to index 2 and the two columns before it exist as
    // nulls.
    Result c1 = ImportMembers(OneSheet("<row r=\"1\"><c r=\"C1\"><v>7</v></c></row>"));
    EXPECT_THAT(RowTexts(*c1.table, 0), testing::ElementsAre(kNull, kNull, "7"));

    // Without r every cell lands in the first column and the last one wins.
    Result none = ImportMembers(OneSheet("<row><c><v>1</v></c><c><v>2</v></c></row>"));
    EXPECT_THAT(RowTexts(*none.table, 0), testing::ElementsAre("2"));

    // Dollar signs are skipped and small letters count as capitals: AB is 1 * 26 + 2 = 28, thus
    // index 27 and 28 columns.
    Result odd = ImportMembers(OneSheet("<row><c r=\"$ab$7\"><v>1</v></c></row>"));
    EXPECT_EQ(odd.table->ColumnCount(), 28);
}

TEST(XlsxReader, ColumnIndexOfReferences) {
    // Letters are digits in base 26 with A as 1, and the index is one less: BA is 2 * 26 + 1 = 53,
    // index 52, and XFD is 24 * 676 + 6 * 26 + 4 = 16384, index 16383. A reference without letters
    // gives column 0.
    const std::vector<std::pair<std::string, int>> cases = {
        {"A1", 0},   {"Z9", 25},      {"AA1", 26}, {"AZ1", 51},
        {"BA1", 52}, {"xfd3", 16383}, {"12", 0},   {"", 0}};
    // The function returns an optional, which equals a plain int only when it holds a value, so a
    // missing result fails here too.
    for (const auto& [ref, index] : cases)
        EXPECT_EQ(XlsxColumnIndex(ref), index) << ref;
    // XFE would be column 16385, one past the last. The long run of Z goes far beyond the range of
    // an int and must also give no value, not a wrapped number that looks valid.
    EXPECT_FALSE(XlsxColumnIndex("XFE1").has_value());
    EXPECT_FALSE(XlsxColumnIndex("ZZZZZZZZZZZZZZ1").has_value());
}

TEST(XlsxReader, SharedStringsByIndexAndRichText) {
    // Seven items, indexes 0 to 6. The runs of a rich text are joined, and the phonetic text
    // inside rPh is joined as well. The empty item keeps its place in the list, otherwise index 6
    // would not read as 6.
    Members strings = {
        {"xl/sharedStrings.xml",
         SharedStringsXml({"<t>cero</t>", "<r><rPr><b/></rPr><t>Ho</t></r><r><t>la</t></r>",
                           "<t>漢</t><rPh sb=\"0\" eb=\"1\"><t>かん</t></rPh>",
                           "<t><![CDATA[a<b]]></t>", "<t/>", "<t>5</t>", "<t>6</t>"})}};
    // Index 7 is one past the end. Like a negative index or one that is no number, it gives a null
    // cell and not an error.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"0", "cero"}, {"1", "Hola"}, {"2", "漢かん"}, {"3", "a<b"},  {"4", kNull},
        {"6", "6"},    {"7", kNull},  {"-1", kNull},   {"abc", kNull}};
    for (const auto& [index, expected] : cases)
        EXPECT_EQ(OneCell(" t=\"s\"", "<v>" + index + "</v>", strings), expected) << index;

    Result r = ImportMembers(OneSheet("<row><c t=\"s\"><v>0</v></c></row>", strings));
    // The count in the log includes the empty item.
    EXPECT_THAT(r.log, testing::Contains("7 cadena(s) compartida(s) en el libro."));
}

TEST(XlsxReader, CellTypes) {
    // A boolean is True for the text 1 alone; the word true and a missing value both read as
    // False. A formula is never calculated: the stored v is the value, and without one the cell is
    // null. Empty text, or text that trimming leaves empty, is null as well.
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {" t=\"b\"", "<v>1</v>", "True"},
        {" t=\"b\"", "<v>0</v>", "False"},
        {" t=\"b\"", "<v>true</v>", "False"},
        {" t=\"b\"", "", "False"},
        {" t=\"e\"", "<f>1/0</f><v>#DIV/0!</v>", "#DIV/0!"},
        {" t=\"str\"", "<f>UPPER(A2)</f><v>HOLA</v>", "HOLA"},
        {" t=\"d\"", "<v>2024-02-29T10:00:00</v>", "2024-02-29T10:00:00"},
        {"", "<f>1+1</f><v>2</v>", "2"},
        {"", "<f>1+1</f>", kNull},
        {" t=\"inlineStr\"", "<is><t>uno</t></is>", "uno"},
        {" t=\"inlineStr\"", "<is><r><t>do</t></r><r><t>s</t></r></is>", "dos"},
        {" t=\"inlineStr\"", "<is><t></t></is>", kNull},
        {" t=\"inlineStr\"", "", kNull},
        {" t=\"inlineStr\"", "<is><t xml:space=\"preserve\">  </t></is>", kNull},
        // Exponent forms are handed over in the plain form the parsers read.
        {" t=\"n\"", "<v>1.5e3</v>", "1500"},
        {" t=\"n\"", "<v>1E-005</v>", "0.00001"},
        {"", "<v>6.02E+023</v>", "602000000000000000000000.0"},
    };
    // The attributes and the body are printed on failure, since several cases share the same type
    // and differ only in the body.
    for (const auto& [attributes, body, expected] : cases)
        EXPECT_EQ(OneCell(attributes, body), expected) << attributes << body;
}

TEST(XlsxReader, TrimValuesOption) {
    // The text holds a leading space, an inner space and a trailing tab. Trimming is on by default
    // and takes both ends, but leaves the space inside.
    Members m =
        OneSheet("<row><c t=\"inlineStr\"><is><t xml:space=\"preserve\"> a b\t</t></is></c></row>");
    EXPECT_EQ(Cell(*ImportMembers(m).table, 0, 0), "a b");
    TIEOptions keep = Raw();
    keep.TrimValues = false;
    EXPECT_EQ(Cell(*ImportMembers(m, keep).table, 0, 0), " a b\t");
}

// The s attribute of a cell is a position in the list of cell formats, not a format number: s="2"
// picks the third entry, 164, whose code is dd/mm/yyyy. Format 166, mm:ss, does not count as a
// date here, while the elapsed hours of 168 do.
TEST(XlsxReader, DateFormatsTurnSerialsIntoDates) {
    // Style 0: general; 1: built-in date 14; 2: custom dd/mm/yyyy; 3: a quoted
    // literal with h; 4: mm:ss; 5: built-in time 21; 6: a currency whose
    // bracketed locale and literal hold a d; 7: elapsed hours.
    Members styles = {{"xl/styles.xml", StylesXml({{164, "dd/mm/yyyy"},
                                                   {165, "0.0&quot; horas&quot;"},
                                                   {166, "mm:ss"},
                                                   {167, "[$-409]#,##0.00&quot; USD&quot;"},
                                                   {168, "[h]:mm"}},
                                                  {0, 14, 164, 165, 166, 21, 167, 168})}};
    // The whole part is the day and the fraction the time, so 45000.5 is noon and 0.75, with no
    // day, is just 18:00:00. Serial 60 is a 29 February 1900 that never existed; it reads as 1
    // March, the same as 61. Text, a decimal comma, negatives and values out of range stay as they
    // are written, apart from the expanded exponent. Style 8 lies past the end of the list and
    // counts as no date format.
    const std::vector<std::tuple<int, std::string, std::string>> cases = {
        {1, "45000", "2023-03-15"},
        {1, "45000.5", "2023-03-15 12:00:00"},
        {1, "0.75", "18:00:00"},
        {1, "59", "1900-02-28"},
        {1, "60", "1900-03-01"},
        {1, "61", "1900-03-01"},
        {1, "1", "1900-01-01"},
        {1, "abc", "abc"},
        {1, "1,5", "1,5"},
        {1, "-3", "-3"},
        {1, "1e300", "1" + std::string(300, '0') + ".0"},
        {2, "45000", "2023-03-15"},
        {3, "45000", "45000"},
        {4, "0.5", "0.5"},
        {5, "0.25", "06:00:00"},
        {0, "45000", "45000"},
        {6, "169", "169"},
        {7, "0.75", "18:00:00"},
        {8, "45000", "45000"},
        {-1, "45000", "45000"},
    };
    for (const auto& [style, v, expected] : cases) {
        // A style of -1 leaves the attribute out, which must read the same as style 0.
        const std::string s = style < 0 ? "" : " s=\"" + std::to_string(style) + "\"";
        EXPECT_EQ(OneCell(s, "<v>" + v + "</v>", styles), expected) << style << " " << v;
    }
}

TEST(XlsxReader, Workbook1904DateSystem) {
    Members styles = {{"xl/styles.xml", StylesXml({}, {14})}};
    // Both spellings of the flag have to switch the date system, so the same sheet is read twice.
    for (const std::string value : {"1", "true"}) {
        Members m = {
            {"xl/workbook.xml", WorkbookXml({"Hoja1"}, "<workbookPr date1904=\"" + value + "\"/>")},
            {"xl/worksheets/sheet1.xml",
             SheetXml("<row><c r=\"A1\" s=\"0\"><v>43000</v></c><c r=\"B1\" s=\"0\"><v>0</v></c>"
                      "<c r=\"C1\" s=\"0\"><v>1.25</v></c></row>")},
            styles[0]};
        Result r = ImportMembers(m);
        // In this system day 0 is 1 January 1904. A serial of 0 still shows as a bare time, and
        // 1.25 is the following day at a quarter of its length, 06:00.
        EXPECT_THAT(RowTexts(*r.table, 0),
                    testing::ElementsAre("2021-09-23", "00:00:00", "1904-01-02 06:00:00"))
            << value;
    }
    // An explicit 0 must act like a missing attribute; otherwise 45000 would come out about four
    // years later.
    Members plain = {
        {"xl/workbook.xml", WorkbookXml({"Hoja1"}, "<workbookPr date1904=\"0\"/>")},
        {"xl/worksheets/sheet1.xml", SheetXml("<row><c s=\"0\"><v>45000</v></c></row>")},
        styles[0]};
    EXPECT_EQ(Cell(*ImportMembers(plain).table, 0, 0), "2023-03-15");
}

TEST(XlsxReader, SerialTexts) {
    // The range ends with the last day that has a four-digit year. The next serial, and anything
    // below zero, has no text, and the caller is told so by an empty optional.
    EXPECT_EQ(XlsxSerialText(2958465, false), "9999-12-31");
    EXPECT_FALSE(XlsxSerialText(2958466, false).has_value());
    EXPECT_FALSE(XlsxSerialText(-0.5, false).has_value());
    // 0.999999 of a day is 86399.91 seconds, which rounds to 86400. That must wrap to midnight,
    // not show as 24:00:00 or 23:59:60.
    EXPECT_EQ(XlsxSerialText(0.999999, false), "00:00:00");
}

TEST(XlsxReader, ChoosesSheetByNameWithoutCase) {
    Members m = {{"xl/workbook.xml", WorkbookXml({"Resumen", "Ventas", "Mis datos"})},
                 {"xl/worksheets/sheet1.xml", SheetXml("<row><c><v>1</v></c></row>")},
                 {"xl/worksheets/sheet2.xml", SheetXml("<row><c><v>2</v></c></row>")},
                 {"xl/worksheets/sheet3.xml", SheetXml("<row><c><v>3</v></c></row>")}};
    TIEOptions o = Raw();
    // Surrounding spaces and letter case are ignored in the search, but the log gives the name as
    // the workbook spells it. In the list of sheets only the name with a space is quoted.
    o.SheetName = "  ventas ";
    Result r = ImportMembers(m, o);
    EXPECT_EQ(Cell(*r.table, 0, 0), "2");
    EXPECT_THAT(r.log,
                testing::Contains("Hoja \"Ventas\" (de 3 hoja(s): Resumen,Ventas,\"Mis datos\")."));
    // With no name asked for, the first sheet is read.
    EXPECT_EQ(Cell(*ImportMembers(m).table, 0, 0), "1");

    // A name that matches nothing is an error listing the sheets there are; the reader does not
    // fall back to the first sheet.
    o.SheetName = "Compras";
    EXPECT_THAT(ErrorOf(m, o),
                testing::StartsWith("El libro no tiene ninguna hoja llamada \"Compras\". Hojas: "
                                    "Resumen,Ventas,\"Mis datos\"."));
}

TEST(XlsxReader, RelationshipTargets) {
    const std::string rels = "xl/_rels/workbook.xml.rels";
    // Builds a workbook of one sheet whose relationship points to the given target. The two sheet
    // parts hold different texts, so the value read tells which of them was opened.
    auto package = [&](const std::string& target) {
        return Members{{"xl/workbook.xml", WorkbookXml({"Hoja1"})},
                       {rels, "<Relationships><Relationship Id=\"rId1\" Target=\"" + target +
                                  "\"/></Relationships>"},
                       {"xl/worksheets/sheet1.xml", SheetXml("<row><c><v>uno</v></c></row>")},
                       {"xl/worksheets/sheet2.xml", SheetXml("<row><c><v>dos</v></c></row>")}};
    };
    // A leading slash counts from the root of the package and other targets from xl/. Dot segments
    // are resolved and member names are compared without case. An empty target falls back to
    // sheet1.xml.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/xl/worksheets/sheet2.xml", "dos"},
        {"worksheets/sheet2.xml", "dos"},
        {"./worksheets/../worksheets/Sheet2.XML", "dos"},
        {"", "uno"}};
    for (const auto& [target, expected] : cases)
        EXPECT_EQ(Cell(*ImportMembers(package(target)).table, 0, 0), expected) << target;
    // Two steps up from xl/ would leave the package. The extra step is dropped, so the name looked
    // for is fuera.xml in the root, and it is reported as not found.
    EXPECT_THAT(ErrorOf(package("../../fuera.xml")),
                testing::StartsWith("No se encontro la hoja dentro del libro (fuera.xml)."));
}

TEST(XlsxReader, MaxRowsCountsHeaderAndGaps) {
    // Thirty numbered rows with 4 and 5 left out. Each value equals its sheet row, so a cell shows
    // where it came from.
    std::string rows;
    for (int r = 1; r <= 30; ++r)
        if (r != 4 && r != 5)
            rows += "<row r=\"" + std::to_string(r) + "\"><c><v>" + std::to_string(r) +
                    "</v></c></row>";
    TIEOptions o;
    o.MaxRows = 10;
    o.HasHeader = true;
    Result r = ImportMembers(OneSheet(rows), o);
    ASSERT_EQ(r.table->RowCount(), 10);  // 11 read, the first became the header
    EXPECT_EQ(r.table->Column(0).Name, "1");
    // With row 1 as header, table index i holds sheet row i + 2. Index 2 is the missing row 4, and
    // index 9 is row 11: the gaps used up two of the ten rows allowed.
    EXPECT_EQ(Cell(*r.table, 2, 0), kNull);
    EXPECT_EQ(Cell(*r.table, 9, 0), "11");
}

TEST(XlsxReader, HeaderRowGivesColumnNames) {
    // The default options take the first row as the header.
    TIEOptions o;
    Result r = ImportMembers(OneSheet("<row><c r=\"A1\" t=\"inlineStr\"><is><t>Nombre</t></is></c>"
                                      "<c r=\"B1\" t=\"inlineStr\"><is><t>Edad</t></is></c></row>"
                                      "<row><c r=\"A2\" t=\"inlineStr\"><is><t>Ana</t></is></c>"
                                      "<c r=\"B2\"><v>30</v></c></row>"),
                             o);
    ASSERT_EQ(r.table->ColumnCount(), 2);
    EXPECT_EQ(r.table->Column(1).Name, "Edad");
    EXPECT_THAT(RowTexts(*r.table, 0), testing::ElementsAre("Ana", "30"));
    // The log counts the rows of the sheet, header included, though the table keeps one row.
    EXPECT_THAT(r.log, testing::Contains("La hoja tiene 2 fila(s)."));
}

TEST(XlsxReader, PrefixedAndCapitalisedElementNames) {
    // Elements are matched without their prefix and without regard to case, in the workbook part
    // as well as in the sheet.
    Members m = {{"xl/workbook.xml", std::string("<x:workbook xmlns:x=\"") + kMainNs +
                                         "\"><x:SHEETS><x:Sheet name=\"H\" id=\"rId1\"/></x:SHEETS>"
                                         "</x:workbook>"},
                 {"xl/worksheets/sheet1.xml",
                  std::string("<x:worksheet xmlns:x=\"") + kMainNs +
                      "\"><x:sheetData><x:Row><x:C r=\"B1\"><x:V>9</x:V></x:C></x:Row>"
                      "</x:sheetData></x:worksheet>"}};
    EXPECT_THAT(RowTexts(*ImportMembers(m).table, 0), testing::ElementsAre(kNull, "9"));
}

TEST(XlsxReader, SheetWithoutDataIsEmpty) {
    Members m = {
        {"xl/workbook.xml", WorkbookXml({"Hoja1"})},
        {"xl/worksheets/sheet1.xml", std::string("<worksheet xmlns=\"") + kMainNs + "\"/>"}};
    // A sheet without sheetData is valid: the import ends normally with no rows and says so in the
    // log.
    Result r = ImportMembers(m);
    EXPECT_EQ(r.table->RowCount(), 0);
    EXPECT_THAT(r.log, testing::Contains("La hoja no tiene datos."));
}

TEST(XlsxReader, TrailingEmptyRowsAddNothing) {
    // Formatted but empty rows and cells as far as the sheet goes.
    Result r =
        ImportMembers(OneSheet("<row r=\"1\"><c><v>1</v></c></row>"
                               "<row r=\"1048576\" s=\"1\"><c r=\"C1048576\" s=\"1\"/></row>"));
    // The null rows up to 1048576 are added only once a later row has a value, so a formatted tail
    // costs nothing. The empty cell in column C still counts for the width, hence three columns.
    EXPECT_EQ(r.table->RowCount(), 1);
    EXPECT_EQ(r.table->ColumnCount(), 3);
}

TEST(XlsxReader, CancelStopsReading) {
    TempDir dir;
    const std::string path = dir.File("libro.xlsx");
    WriteZip(path, OneSheet("<row><c><v>1</v></c></row><row><c><v>2</v></c></row>"
                            "<row><c><v>3</v></c></row>"));
    // The total is the number of rows in the sheet. Setting cancel ends the reading without an
    // exception, and the two rows read by then stay in the table.
    Result r = ImportPath(path, Raw(), [](int64_t current, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 3);
        cancel = current >= 2;
    });
    EXPECT_TRUE(r.cancelled);
    EXPECT_EQ(r.table->RowCount(), 2);
    EXPECT_THAT(r.log, testing::Contains("Importación cancelada por el usuario."));
}

TEST(XlsxReader, BrokenPackagesRaiseErrorsNamingTheFile) {
    Members noSheets = {{"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMainNs + "\"/>"}};
    Members emptySheets = {{"xl/workbook.xml", std::string("<workbook xmlns=\"") + kMainNs +
                                                   "\"><sheets/></workbook>"}};
    Members missingSheet = {{"xl/workbook.xml", WorkbookXml({"A", "B"})}};
    // The row is closed while its cell is still open. The message has to name the part within the
    // package that failed.
    Members badXml = OneSheet("<row><c><v>1</v></row>");
    // The sheet is empty, so no cell uses these strings; the broken part is an error all the same.
    Members badStrings = OneSheet("", {{"xl/sharedStrings.xml", "<sst><si><t>x</si></sst>"}});
    // One step past each limit: column 16385 here, and row 1048577 in the next package.
    Members farColumn = OneSheet("<row><c r=\"XFE1\"><v>1</v></c></row>");
    Members farRow = OneSheet("<row r=\"1048577\"><c><v>1</v></c></row>");
    // Both cells lie within the limits, but together they span 1048576 * 16384, about 17 thousand
    // million cells. The reader has to refuse the size instead of trying to fill it with nulls.
    Members wideAndLong = OneSheet(
        "<row r=\"1\"><c r=\"XFD1\"><v>1</v></c></row>"
        "<row r=\"1048576\"><c><v>1</v></c></row>");
    const std::vector<std::pair<Members, std::string>> cases = {
        {{{"docProps/app.xml", "<x/>"}},
         "El ZIP no contiene xl/workbook.xml: no es un libro .xlsx."},
        {noSheets, "El libro no contiene hojas (workbook.xml sin <sheets>)."},
        {emptySheets, "El libro no contiene hojas."},
        {missingSheet, "No se encontro la hoja dentro del libro (sheet1.xml)."},
        {badXml, "El XML de xl/worksheets/sheet1.xml no es válido: etiqueta de cierre"},
        {badStrings, "El XML de xl/sharedStrings.xml no es válido"},
        {farColumn, "La celda \"XFE1\" pasa de la última columna posible"},
        {farRow, "La fila 1048577 pasa de la última fila posible"},
        {wideAndLong, "La hoja ocupa 1048576 filas por 16384 columnas"},
    };
    for (const auto& [members, message] : cases) {
        const std::string error = ErrorOf(members);
        EXPECT_THAT(error, testing::StartsWith(message));
        // The message ends with the bare file name, without the temporary directory.
        EXPECT_THAT(error, testing::EndsWith("Archivo: \"libro.xlsx\"."));
    }
}

TEST(XlsxReader, FilesThatAreNoZipPackages) {
    TempDir dir;
    TempDir& d = dir;
    WriteZip(d.File("bueno.xlsx"), OneSheet("<row><c><v>1</v></c></row>"));
    // The directory of a ZIP stands at its end, so half of a good package still begins like a ZIP
    // but cannot be opened.
    const std::string good = testsupport::ReadAll(d.File("bueno.xlsx"));
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"texto.xlsx", "Nombre;Edad\nAna;30\n"},
        {"vacio.xlsx", ""},
        {"cortado.xlsx", good.substr(0, good.size() / 2)},
    };
    for (const auto& [name, bytes] : cases) {
        testsupport::WriteAll(d.File(name), bytes);
        try {
            ImportPath(d.File(name), Raw());
            // Reached only when the import raised nothing, which is a failure for these files.
            ADD_FAILURE() << name;
        } catch (const EIEError& e) {
            EXPECT_THAT(e.what(), testing::StartsWith("El archivo no es un libro .xlsx valido ("))
                << name;
            EXPECT_THAT(e.what(), testing::HasSubstr(name));
        }
    }
}

TEST(XlsxReader, RefusesDecompressionBombs) {
    // 8 MiB of one repeated row inflates from a few kilobytes.
    std::string rows;
    // The row is 26 bytes long, so 8 MiB makes some 322,600 of them. That is below the limit of
    // 1048576 rows, so the refusal comes from the inflated size and not from the row count.
    while (rows.size() < (8u << 20))
        rows += "<row><c><v>1</v></c></row>";
    TempDir dir;
    const std::string path = dir.File("bomba.xlsx");
    WriteZip(path, OneSheet(rows));
    // Checks the premise first: under 200000 bytes for 8 MiB is a ratio of more than 41 to 1. If
    // the archive were larger, the test would no longer show what it is meant to.
    ASSERT_LT(testsupport::ReadAll(path).size(), 200000u);
    try {
        ImportPath(path, Raw());
        ADD_FAILURE() << "sin error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("xl/worksheets/sheet1.xml se descomprime en"));
        EXPECT_THAT(e.what(), testing::HasSubstr("bomba.xlsx"));
    }
}

// ---- Workbooks written by spreadsheet programs ----

struct FixtureCase {
    std::string file;
    // Empty means the first sheet.
    std::string sheet;
    int rows, columns;  // as read without a header row
    // The table index of the row to compare, counted from 0 with the header as row 0. With -1 only
    // the size of the table is checked.
    int row;
    std::vector<std::string> cells;
};

TEST(XlsxReader, RealWorkbooks) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    // The row counts include the header: iris has 151 here, but 150 when its first row becomes the
    // column names. The row from merged_range is null throughout and still counts, since rows with
    // values follow it or stand around it in the sheet's extent.
    const std::vector<FixtureCase> cases = {
        {"deaths.xlsx",
         "",
         19,
         6,
         4,
         {"Name", "Profession", "Age", "Has kids", "Date of birth", "Date of death"}},
        {"deaths.xlsx",
         "other",
         19,
         6,
         5,
         {"Vera Rubin", "scientist", "88", "True", "1928-07-23", "2016-12-25"}},
        // Numbers come as the file stores them.
        {"datasets.xlsx",
         "quakes",
         1001,
         5,
         1,
         {"-20.420000000000002", "181.62", "562", "4.8", "41"}},
        {"datasets.xlsx", "CHICKWTS", 72, 2, 0, {"weight", "feed"}},
        {"types.xlsx", "", 6, 5, 1, {kNull, "True", "2017-02-27", "1", "hello"}},
        {"inlineStr.xlsx",
         "",
         2,
         9,
         0,
         {"NN", "Hierarchy", kNull, "Outline Number", "ID", "Name", "Type", "Description", kNull}},
        {"dates-1900-LibreOffice.xlsx",
         "",
         1,
         5,
         0,
         {"2000-01-01", "2000-01-01", "2000-01-01", "2000-01-01", "2000-01-01"}},
        {"iris-google-doc.xlsx", "", 151, 5, 1, {"5.1", "3.5", "1.4", "0.2", "setosa"}},
        {"no-styles-or-sharedStrings-parts.xlsx",
         "",
         12,
         3,
         1,
         {"german", "73", "0.14329266500000001"}},
        {"merged_range.xlsx",
         "",
         4,
         8,
         1,
         {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull}},
        {"errors.xlsx", "Feuil1", 7, 1, 1, {"#NAME?"}},
        {"SampleSS.xlsx", "sheet number 2", 7, 4, -1, {}},
        {"whitespace_trim.xlsx", "SharedStrings", 3, 4, 2, {"日期 时间", kNull, kNull, kNull}},
    };
    for (const FixtureCase& c : cases) {
        TIEOptions o = Raw();
        o.SheetName = c.sheet;
        Result r = ImportPath(SharedFixture("xlsx/" + c.file), o);
        // Several cases use the same workbook, so a failure has to show the sheet as well as the
        // file.
        SCOPED_TRACE(c.file + " " + c.sheet);
        EXPECT_EQ(r.table->RowCount(), c.rows);
        EXPECT_EQ(r.table->ColumnCount(), c.columns);
        if (c.row >= 0) {
            EXPECT_EQ(RowTexts(*r.table, c.row), c.cells);
        }
    }
}

TEST(XlsxReader, RealWorkbookFormulasKeepCachedValues) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    // Index 4 is sheet row 5. Its values are the results stored by the program that saved the
    // file: C2 is 2017-02-27, so the cached C2+1 is 2017-02-28, kept as a date by its format.
    Result r = ImportPath(SharedFixture("xlsx/types.xlsx"), Raw());
    // Row 5 holds TRUE(), C2+1, D2+D3 and UPPER(E2).
    EXPECT_THAT(RowTexts(*r.table, 4),
                testing::ElementsAre(kNull, "True", "2017-02-28", "3", "HELLO"));
    Result errors = ImportPath(SharedFixture("xlsx/errors.xlsx"), Raw());
    // The error values are gathered in sheet order. They must arrive as their own texts, not as
    // nulls.
    std::vector<std::string> column;
    for (int i = 0; i < errors.table->RowCount(); ++i)
        column.push_back(Cell(*errors.table, i, 0));
    EXPECT_THAT(column, testing::ElementsAre("#DIV/0!", "#NAME?", "#VALUE!", "#NULL!", "#REF!",
                                             "#NUM!", "#N/A"));
}

TEST(XlsxReader, ThroughTheImportDriver) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    // The format has to be registered before ImportFile, which gets ifUnknown and must find the
    // format by itself.
    RegisterXlsxFormat();
    std::vector<std::string> log;
    TIEOptions o;
    // The table must have just the five columns of the sheet, so no source column is added.
    o.AddSourceColumn = false;
    auto table = ImportFile(
        SharedFixture("xlsx/iris-google-doc.xlsx"), ifUnknown, &o,
        [&log](const std::string& line) { log.push_back(line); }, nullptr);
    EXPECT_THAT(log, testing::Contains("Formato detectado: " + std::string(FormatNames[ifExcel])));
    EXPECT_THAT(log, testing::Contains("Hoja \"iris\" (de 1 hoja(s): iris)."));
    ASSERT_EQ(table->RowCount(), 150);
    ASSERT_EQ(table->ColumnCount(), 5);
    EXPECT_EQ(table->Column(0).Name, "Sepal.Length");
    // The tests above call the reader directly and look at texts; here the columns also have a
    // kind, a number for the measures and text for the species.
    EXPECT_EQ(table->Column(0).Kind, fkFloat);
    EXPECT_EQ(table->Column(4).Kind, fkText);
    EXPECT_EQ(Cell(*table, 149, 4), "virginica");
}

// ---- Workbooks of other programs (tests/fixtures/generate_real_files.py) ----

// A cell typed as a number stays a number whatever notation its writer used:
// openpyxl writes 1e-05, LibreOffice 1E-005.
TEST(XlsxReader, NumbersInExponentFormStayNumbers) {
    RegisterAllFormats();
    // The same expected cells serve both files, so the two notations must lead to identical text.
    // The whole number 1 stays without decimals in a column that also holds fractions.
    const testsupport::Cells expected = {{"muy pequeno", "0.00001"},
                                         {"diminuto", "0.00000000015"},
                                         {"avogadro", "602000000000000000000000.0"},
                                         {"uno", "1"}};
    for (const char* file : {"xlsx/exponentes_openpyxl.xlsx", "xlsx/exponentes_libreoffice.xlsx"}) {
        SCOPED_TRACE(file);
        TIEOptions options;
        options.AddSourceColumn = false;
        auto table = ImportFile(testsupport::Fixture(file), ifUnknown, &options, nullptr, nullptr);
        EXPECT_EQ(testsupport::ColumnNames(*table), (std::vector<std::string>{"nombre", "valor"}));
        EXPECT_EQ(testsupport::TableCells(*table), expected);
        ASSERT_EQ(table->ColumnCount(), 2);
        // Matching texts alone would not show that the column was taken as numbers, so its kind is
        // checked too.
        EXPECT_EQ(table->Column(1).Kind, fkFloat);
    }
}

// Every element written as x:sst, x:si, x:t, x:row, x:c with x bound to the
// spreadsheet namespace: the texts are read as those of any other workbook.
TEST(XlsxReader, ElementsWithANamespacePrefixKeepTheirTexts) {
    // Default options, so the first row gives the column names and the cells compared below are
    // the two rows after it.
    Result r = ImportPath(testsupport::Fixture("xlsx/prefijos_x.xlsx"), TIEOptions());
    EXPECT_EQ(testsupport::ColumnNames(*r.table),
              (std::vector<std::string>{"nombre", "ciudad", "saldo"}));
    EXPECT_EQ(testsupport::TableCells(*r.table),
              (testsupport::Cells{{"Ana", "Sevilla", "10.5"}, {"Luis", "Bilbao", "3"}}));
}

// Only a t of the spreadsheet namespace is the text of a string item.
TEST(XlsxReader, TextElementsAreMatchedWithinTheSpreadsheetNamespace) {
    // Two namespace addresses are accepted, the usual one and that of the strict variant. The
    // strict item has two runs, es and tricto, which must be joined. In the last item the element
    // is also called t but belongs to another namespace, so its text is left out.
    struct Case {
        const char* item;
        const char* text;
    } cases[] = {
        {"<t>plano</t>", "plano"},
        {"<x:t xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">a</x:t>", "a"},
        {"<s:r xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><s:t>es</s:t></s:r>"
         "<s:r xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><s:t>tricto</s:t></s:r>",
         "estricto"},
        {"<t>visto</t><o:t xmlns:o=\"urn:otra-cosa\">oculto</o:t>", "visto"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(
            OneCell(" t=\"s\"", "<v>0</v>", {{"xl/sharedStrings.xml", SharedStringsXml({c.item})}}),
            c.text)
            << c.item;
}

// An .xlsx saved with a password is a compound file with an encrypted
// package, not a ZIP: refused as such, naming the file.
TEST(XlsxReader, EncryptedPackageIsRefusedAsPasswordProtected) {
    const std::string path = testsupport::Fixture("xlsx/cifrado.xlsx");
    try {
        ImportPath(path, TIEOptions());
        // An import that succeeds is the failure here, as no readable table can come from an
        // encrypted package.
        ADD_FAILURE() << "read";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("protegido con contraseña"));
        EXPECT_THAT(e.what(), testing::HasSubstr(path));
    }
}

// The sheet is read as it streams; its texts follow the same rules as those
// of the shared strings, which are read as a whole document.
TEST(XlsxReader, StreamedTextsReadAsTheSharedStrings) {
    // Trimming would turn texts made of spaces into nulls on both sides and hide any difference in
    // how white space is read.
    TIEOptions untrimmed = Raw();
    untrimmed.TrimValues = false;
    // Does the same as OneCell but with the untrimmed options, which OneCell has no way to pass
    // on.
    const auto cell = [&](const std::string& attributes, const std::string& body,
                          Members extra = {}) {
        Result r = ImportMembers(
            OneSheet("<row r=\"1\"><c r=\"A1\"" + attributes + ">" + body + "</c></row>", extra),
            untrimmed);
        return r.table->RowCount() ? Cell(*r.table, 0, 0) : kNull;
    };
    // Each item is the inside of a string item and covers a way in which text can be split or
    // mixed: comments, CDATA, character references, line ends, runs, phonetic text, foreign or
    // prefixed elements, and a t within a t.
    const char* const items[] = {
        "<t>plano</t>",
        "<t> </t>",
        "<t> <!--nota--></t>",
        "<t><![CDATA[ ]]></t>",
        "<t>a<!--nota-->b</t>",
        "<t>a &amp; b&#13;&#10;c</t>",
        "<t>uno\r\ndos</t>",
        "<t> <b/> </t>",
        "<t>x<![CDATA[<y>]]> z</t>",
        "<r><t> con </t></r><r><t> </t></r><r><t>runs</t></r>",
        "<r><rPr><b/></rPr><t>negrita</t></r><rPh><t>fon</t></rPh>",
        "<t>visto</t><o:t xmlns:o=\"urn:otra-cosa\">oculto</o:t>",
        "<x:t xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">pref</x:t>",
        "<t>fuera<t>dentro</t></t>",
    };
    for (const char* item : items) {
        // The text read through the shared strings is the expected value, so the items need no
        // expected text of their own. The same markup then goes inside an is element of the sheet.
        const std::string shared =
            cell(" t=\"s\"", "<v>0</v>", {{"xl/sharedStrings.xml", SharedStringsXml({item})}});
        EXPECT_EQ(cell(" t=\"inlineStr\"", std::string("<is>") + item + "</is>"), shared) << item;
    }
    // The space before a plain value is kept as well when trimming is off.
    EXPECT_EQ(cell("", "<v> 12</v>"), " 12");
    // The comment cuts the value in two pieces of text, which must be joined to 12 and not cut
    // short at 1.
    EXPECT_EQ(cell("", "<v>1<!--c-->2</v><v>3</v>"), "12");  // the first v only
}

// A sheet of many pieces: rows, cells and texts cut anywhere between pieces
// are read whole, and the row limit stops the reading.
TEST(XlsxReader, LargeSheetsAreReadAcrossPieces) {
    // A single text of 100000 characters, against at most 10 for the others, so that one cell is
    // likely to stretch over several pieces.
    const std::string wide(100000, 'w');
    std::string rows;
    const int count = 6000;
    for (int r = 1; r <= count; ++r) {
        const std::string n = std::to_string(r);
        // The long text goes into sheet row 3000 and the other rows carry their own number, so a
        // lost or repeated row shows up as a wrong value.
        rows += "<row r=\"" + n + "\"><c r=\"A" + n + "\"><v>" + n + "</v></c><c r=\"B" + n +
                "\" t=\"inlineStr\"><is><t>" + (r == 3000 ? wide : "texto " + n) +
                "</t></is></c></row>";
    }
    Result r = ImportMembers(OneSheet(rows));
    ASSERT_EQ(r.table->RowCount(), count);
    EXPECT_EQ(RowTexts(*r.table, 0), (std::vector<std::string>{"1", "texto 1"}));
    EXPECT_EQ(Cell(*r.table, 2999, 1), wide);
    EXPECT_EQ(RowTexts(*r.table, count - 1), (std::vector<std::string>{"6000", "texto 6000"}));
    EXPECT_THAT(r.log, testing::Contains("La hoja tiene 6000 fila(s)."));

    TIEOptions limited = Raw();
    // Without a header the limit is the exact number of rows kept: sheet row 4500 is the last, at
    // index 4499. With a header one more row would be read.
    limited.MaxRows = 4500;
    r = ImportMembers(OneSheet(rows), limited);
    ASSERT_EQ(r.table->RowCount(), 4500);
    EXPECT_EQ(Cell(*r.table, 4499, 0), "4500");
}
