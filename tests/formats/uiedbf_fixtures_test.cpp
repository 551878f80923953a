// Tables written by other programs, read as their manifest describes them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

#include "dbfbytes.h"
#include "formats/uiedbf.h"
#include "testsupport.h"

using testsupport::SharedFixture;

namespace {

// One cell that a fixture must yield, checked by ReadsAsDescribed after the import.
struct Expect {
    // Zero-based position among the imported rows, so row 9 of dbase_8b.dbf is the last of its 10.
    int row;
    // Looked up through IndexOfColumn, so a case names its columns in whatever order suits it and
    // need not cover the whole table.
    const char* column;
    // std::nullopt demands a null cell. It differs from an empty string, so a reader that turned
    // blanks into "" would fail on Non_circul in dbase_03.dbf.
    std::optional<std::string> value;
};

// One line of the manifest: a file name under dbf/ and what its import must give. The members are
// filled by position in the list at the end of the suite, so a new one belongs after the existing
// ones and needs a default.
struct FixtureCase {
    const char* file;
    // Counts the rows that reach the table. Records marked as deleted are left out: memotest.dbf
    // logs one such record and still expects 2 rows.
    int rows;
    int columns;
    std::vector<std::string> log;  // lines that must be among the log
    std::vector<Expect> cells;
    // Defaults to empty, so cases such as cp1251.dbf can leave it off and the kind loop then
    // checks nothing.
    std::vector<std::pair<const char*, TIEFieldKind>> kinds = {};
};

class SharedDbf : public testing::TestWithParam<FixtureCase> {};

// Checks run from coarse to fine: file present, table size, log, cells, column kinds. EXPECT lets
// the later checks go on after a mismatch, while ASSERT ends this case where going on would make
// no sense.
TEST_P(SharedDbf, ReadsAsDescribed) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const FixtureCase& c = GetParam();
    const std::string path = SharedFixture(std::string("dbf/") + c.file);
    // Stops before the import, so an absent file is reported by its path and not as a reading
    // error. The name's case matters on some file systems, as with DNORDOC.DBF.
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing fixture " << path;
    auto r = dbfbytes::ImportFile(path);
    const TIETable& t = *r.table;
    EXPECT_EQ(t.RowCount(), c.rows);
    EXPECT_EQ(t.ColumnCount(), c.columns);
    // Contains looks for an element equal to the whole line, accents and final full stop included.
    // Other log lines and their order are ignored, so extra messages do not break a case, but
    // rewording one of these does.
    for (const std::string& line : c.log)
        EXPECT_THAT(r.log, testing::Contains(line));
    for (const Expect& e : c.cells) {
        const int column = t.IndexOfColumn(e.column);
        // A negative index means the name was not found. It must not reach IsNull or GetValue
        // below.
        ASSERT_GE(column, 0) << e.column;
        // The row count above is checked with EXPECT, which does not stop the test, so a short
        // table has to be caught here before Row is called.
        ASSERT_LT(e.row, t.RowCount());
        const TIERow& row = t.Row(e.row);
        // Null is asked for first and kept apart from the text. The explicit optional gives both
        // arms of the conditional one type.
        const std::optional<std::string> got =
            row.IsNull(column) ? std::nullopt : std::optional<std::string>(row.GetValue(column));
        EXPECT_EQ(got, e.value) << c.file << " row " << e.row << " " << e.column;
    }
    // Kinds are checked apart from the text, because the text alone does not settle them:
    // UNITPRICE in dbase_31.dbf reads "18" and yet is fkFloat, while PRODUCTID reads "1" and is
    // fkInteger.
    for (const auto& [name, kind] : c.kinds)
        EXPECT_EQ(t.Column(t.IndexOfColumn(name)).Kind, kind) << c.file << " " << name;
}

// Values are written as GetValue renders them: dates as 1951-01-13, logicals as 1 or 0, numbers
// with the decimals shown, such as "0.00". Tests are numbered by position, from
// Dbf/SharedDbf.ReadsAsDescribed/0 on, so a case added in the middle shifts the numbers after it
// and any filter that uses them.
INSTANTIATE_TEST_SUITE_P(
    Dbf, SharedDbf,
    testing::Values(
        FixtureCase{"dbase_03.dbf",
                    14,
                    31,
                    {"DBF versión 0x03, 14 registro(s) declarados, codificación cp437.",
                     "Leídos 14 registro(s) y 31 campo(s)."},
                    {{0, "Type", "CMP"},
                     {0, "Shape", "circular"},
                     {0, "Circular_D", "12"},
                     {0, "Non_circul", std::nullopt},
                     {0, "Flow_prese", "no"},
                     {0, "Date_Visit", "2005-07-12"},
                     {0, "Max_PDOP", "5.2"}},
                    {{"Date_Visit", fkDate}, {"Max_PDOP", fkFloat}}},
        FixtureCase{"dbase_83.dbf",
                    67,
                    15,
                    {"Memos: dbase_83.dbt (bloques de 512 bytes)."},
                    {{0, "ID", "87"}, {0, "CODE", "1"}, {0, "PRICE", "0.00"}, {1, "COST", "28.95"}},
                    {{"ID", fkLargeInt}, {"DESC", fkMemo}, {"TAXABLE", fkBool}}},
        FixtureCase{"dbase_8b.dbf",
                    10,
                    6,
                    {"DBF versión 0x8b, 10 registro(s) declarados, codificación cp437."},
                    {{0, "CHARACTER", "One"},
                     {0, "NUMERICAL", "1.00"},
                     {0, "DATE", "1970-01-01"},
                     {0, "LOGICAL", "1"},
                     {0, "FLOAT", "1.234567890123460000"},
                     {0, "MEMO", "First memo\r\n"},
                     {9, "MEMO", std::nullopt}},
                    {{"NUMERICAL", fkFloat}, {"FLOAT", fkFloat}, {"MEMO", fkMemo}}},
        FixtureCase{"dbase_30.dbf",
                    34,
                    145,
                    {"DBF versión 0x30, 34 registro(s) declarados, codificación cp1252.",
                     "Memos: dbase_30.fpt (bloques de 64 bytes)."},
                    {{0, "ACCESSNO", "1999.1"},
                     {0, "ACQVALUE", std::nullopt},
                     {0, "APPNOTES", std::nullopt},
                     {0, "APPRAISOR", std::nullopt},
                     {0, "CABINET", "File Cabinet 2"},
                     {0, "CAPTION", "Ear & Ernie Wedding 1942"},
                     {0, "CLASSES", "Domestic Life\r\nWeddings\r\n"}}},
        FixtureCase{"dbase_31.dbf",
                    77,
                    11,
                    {"DBF versión 0x31, 77 registro(s) declarados, codificación cp1252."},
                    {{0, "PRODUCTID", "1"},
                     {0, "PRODUCTNAM", "Chai"},
                     {0, "QUANTITYPE", "10 boxes x 20 bags"},
                     {0, "UNITPRICE", "18"},
                     {0, "DISCONTINU", "0"}},
                    {{"PRODUCTID", fkInteger}, {"UNITPRICE", fkFloat}, {"DISCONTINU", fkBool}}},
        FixtureCase{
            "dbase_f5.dbf",
            975,
            59,
            {"Memos: dbase_f5.fpt (bloques de 64 bytes).", "Leídos 975 registro(s) y 59 campo(s)."},
            {{0, "NF", "1"},
             {0, "SEXE", "h"},
             {0, "NOM", "joan-ramon"},
             {0, "TELEFON", "*77665875"},
             {0, "DATN", "1951-01-13"},
             {0, "COMN", "baix penedès"}}},
        FixtureCase{"cp1251.dbf",
                    4,
                    2,
                    {"DBF versión 0x30, 4 registro(s) declarados, codificación cp1251."},
                    {{0, "RN", "1"}, {0, "NAME", "амбулаторно-поликлиническое"}}},
        FixtureCase{"calls.dbf",
                    16,
                    6,
                    {"Memos: calls.FPT (bloques de 64 bytes)."},
                    {{0, "CALL_ID", "1"},
                     {0, "CALL_DATE", "1994-11-21 13:35:39"},
                     {0, "CALL_TIME", "1899-12-30 13:35:39"},
                     {0, "SUBJECT", "Buy flavored coffees."},
                     {0, "NOTES",
                      "Nancy told me about their blends. Thinking about it. Should call back "
                      "later."}},
                    {{"CALL_DATE", fkDateTime}, {"NOTES", fkMemo}}},
        FixtureCase{"memotest.dbf",
                    2,
                    3,
                    {"1 registro(s) marcados como borrados: no se importan.",
                     "Memos: memotest.FPT (bloques de 512 bytes)."},
                    {{0, "NAME", "Alice"},
                     {0, "BIRTHDATE", "1987-03-01"},
                     {0, "MEMO", "Alice memo"},
                     {1, "NAME", "Bob"}}},
        // The text is DOS cp850 behind language driver 0, which names cp437:
        // "Île" (0xD7 0x6C 0x65) comes in as cp437 says.
        FixtureCase{"reg2013.dbf",
                    27,
                    5,
                    {"DBF versión 0x03, 27 registro(s) declarados, codificación cp437."},
                    {{0, "REGION", "01"},
                     {0, "CHEFLIEU", "97105"},
                     {0, "NCC", "GUADELOUPE"},
                     {0, "NCCENR", "Guadeloupe"},
                     {5, "NCCENR", "╫le-de-France"}}},
        FixtureCase{"DNORDOC.DBF",
                    108,
                    6,
                    {"Memos: DNORDOC.DBT (bloques de 512 bytes)."},
                    {{0, "NORMDOCID", "8755876c-3ba8-4454-a00b-f780fb646773"},
                     {0, "DOCDATE", std::nullopt},
                     {0, "DOCNUM", std::nullopt},
                     {0, "DOCTYPE", "0.00000"}}},
        FixtureCase{"wps_write.dbf",
                    3,
                    4,
                    {"Leídos 3 registro(s) y 4 campo(s)."},
                    {{0, "N1", "TRUE"},
                     {0, "N2", "FALSE"},
                     {0, "N3", std::nullopt},
                     {0, "N4", "sheetjs"},
                     {1, "N3", "41689"}}}));

// The memo texts of DNORDOC.DBT are cp866; read as the cp437 that language
// driver 0 names, every byte still becomes a character, none is lost.
TEST(SharedDbfMemo, DosMemoTextsArriveWhole) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const std::string path = SharedFixture("dbf/DNORDOC.DBF");
    ASSERT_TRUE(std::filesystem::exists(path)) << "missing fixture " << path;
    auto r = dbfbytes::ImportFile(path);
    // DOCNAME is checked here and not in the DNORDOC.DBF case above. The expected text follows
    // byte by byte: the first letter is 0x8F in cp866, which cp437 shows as Å, and the second is
    // 0xA5, shown as Ñ. A change in the default code page would therefore change the expected
    // string too.
    const int column = r.table->IndexOfColumn("DOCNAME");
    ASSERT_GE(column, 0);
    // "Переведен в разряд ориентиров" in cp866, decoded as cp437.
    EXPECT_EQ(r.table->Row(0).GetValue(column), "ÅÑαÑóÑñÑ¡ ó αáºα∩ñ «α¿Ñ¡Γ¿α«ó");
}

}  // namespace
