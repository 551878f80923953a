/*
 * Exports small in-memory tables to DBF and checks the bytes on disk, the log lines and the errors
 * raised. The Export helpers run a fresh exporter and return file and log together; LE,
 * Descriptors and Record then pick numbers, field descriptors and records out of those bytes
 * without the importer, so an error shared by both directions still shows. Parameterized suites
 * cover field layout and cell formatting, and single tests cover names, limits and cancelling. The
 * closing tests go the whole way round, through the importer, an external Python reader and the
 * engine's registered drivers.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <ctime>
#include <optional>
#include <sstream>

#include "dbfbytes.h"
#include "engine/uieengine.h"
#include "formats/uiedbf.h"
#include "tablebuilder.h"
#include "testsupport.h"

using testing::HasSubstr;
using testsupport::ColumnSpec;
using testsupport::MakeTable;
using testsupport::ReadAll;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

using Cells = std::vector<std::optional<std::string>>;

struct Written {
    std::string bytes;
    std::vector<std::string> log;
};

// The log callback keeps a reference to the local w. That holds because the exporter is local too
// and is gone when the call returns.
Written Export(const TIETable& table, const std::string& path) {
    Written w;
    TIEDbfExporter exporter;
    exporter.OnLog = [&w](const std::string& line) { w.log.push_back(line); };
    exporter.Export(table, path, TIEOptions());
    w.bytes = ReadAll(path);
    return w;
}

// The bytes are read before dir goes out of scope, so the result does not depend on the directory.
// A test that needs the file afterwards has to own a TempDir and call the overload with a path.
Written Export(const TIETable& table) {
    TempDir dir;
    return Export(table, dir.File("salida.dbf"));
}

// Builds the number from its lowest byte up, whatever the host's byte order: bytes 61 00 give 0x61
// = 97. The step through uint8_t keeps a char above 0x7F from being sign-extended over the higher
// bits. The result has room for 4 bytes at most.
uint32_t LE(const std::string& s, size_t at, int bytes) {
    uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= uint32_t(uint8_t(s[at + size_t(i)])) << (8 * i);
    return v;
}

struct Descriptor {
    std::string name;
    char type;
    int width;
    int decimals;
    bool operator==(const Descriptor&) const = default;
};

// Lets a failed comparison print a descriptor as A:N9.2 instead of a dump of its memory.
std::ostream& operator<<(std::ostream& os, const Descriptor& d) {
    return os << d.name << ":" << d.type << d.width << "." << d.decimals;
}

// Steps through the 32-byte descriptors after the 32-byte file header until the 0x0D terminator,
// or until no whole descriptor is left. The name is read as a C string, so it relies on a zero
// byte before the type at offset 11, which leaves 10 characters for the name.
std::vector<Descriptor> Descriptors(const std::string& bytes) {
    std::vector<Descriptor> out;
    for (size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32)
        out.push_back({std::string(bytes.c_str() + at), bytes[at + 11], uint8_t(bytes[at + 16]),
                       uint8_t(bytes[at + 17])});
    return out;
}

// Slices by the lengths the file itself declares, so a wrong header or record length appears as
// shifted text. The result includes the deletion flag at index 0; field bytes start at index 1.
std::string Record(const std::string& bytes, int index) {
    const size_t header = LE(bytes, 8, 2), length = LE(bytes, 10, 2);
    return bytes.substr(header + size_t(index) * length, length);
}

struct LayoutCase {
    ColumnSpec column;
    char type;
    int width;
    int decimals;
};

class Layout : public testing::TestWithParam<LayoutCase> {};

// The table has no rows, so the layout can come from the column's declaration alone and not from
// its values.
TEST_P(Layout, FieldFollowsTheColumn) {
    const LayoutCase& c = GetParam();
    auto table = MakeTable({c.column}, {});
    const auto d = Descriptors(Export(*table).bytes);
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0], (Descriptor{"A", c.type, c.width, c.decimals}));
}

// The expected widths leave room for a sign and, in floats, a point. Integers take size + 1 but at
// least 4 (5 gives 6, 1 gives 4), and large ones stop at 18. Floats take size + 2 up to 20, with 1
// to 15 decimals; size 1 with 20 decimals becomes 15 decimals and width 18, enough for a sign, a
// digit and the point. Text is held between 1 and 254, and date-times, times and memos become
// plain character fields.
INSTANTIATE_TEST_SUITE_P(
    Dbf, Layout,
    testing::Values(
        LayoutCase{{"A", fkInteger, 1}, 'N', 4, 0}, LayoutCase{{"A", fkInteger, 5}, 'N', 6, 0},
        LayoutCase{{"A", fkLargeInt, 12}, 'N', 13, 0},
        LayoutCase{{"A", fkLargeInt, 30}, 'N', 18, 0}, LayoutCase{{"A", fkFloat, 7, 2}, 'N', 9, 2},
        LayoutCase{{"A", fkFloat, 7, 0}, 'N', 9, 1}, LayoutCase{{"A", fkFloat, 40, 3}, 'N', 20, 3},
        LayoutCase{{"A", fkFloat, 1, 20}, 'N', 18, 15}, LayoutCase{{"A", fkBool, 1}, 'L', 1, 0},
        LayoutCase{{"A", fkDate, 10}, 'D', 8, 0}, LayoutCase{{"A", fkDateTime, 19}, 'C', 19, 0},
        LayoutCase{{"A", fkTime, 8}, 'C', 8, 0}, LayoutCase{{"A", fkText, 0}, 'C', 1, 0},
        LayoutCase{{"A", fkText, 40}, 'C', 40, 0}, LayoutCase{{"A", fkText, 300}, 'C', 254, 0},
        LayoutCase{{"A", fkMemo, 100}, 'C', 100, 0}));

// DBF names hold 10 characters, so names that differ only in case, punctuation or their tail
// collide. The number that tells them apart replaces the end of a full name instead of extending
// it: the second IMPORTE_TO becomes IMPORTE_T2. A name with no usable character falls back to
// CAMPO.
TEST(DbfExport, FieldNamesAreShortUpperCaseAndUnique) {
    std::vector<ColumnSpec> columns = {{"Importe total"}, {"importe_total"}, {"%%%"},       {""},
                                       {"Año"},           {"ABCDEFGHIJ"},    {"abcdefghij"}};
    // Ten equal names push the suffix to two digits, X10.
    for (int i = 0; i < 10; ++i)
        columns.push_back({"x"});
    std::vector<std::string> names;
    for (const Descriptor& d : Descriptors(Export(*MakeTable(columns, {})).bytes))
        names.push_back(d.name);
    EXPECT_THAT(names, testing::ElementsAre("IMPORTE_TO", "IMPORTE_T2", "CAMPO", "CAMPO2", "ANO",
                                            "ABCDEFGHIJ", "ABCDEFGHI2", "X", "X2", "X3", "X4", "X5",
                                            "X6", "X7", "X8", "X9", "X10"));
}

TEST(DbfExport, HeaderAndLayoutOfTheFile) {
    auto table = MakeTable({{"Nombre", fkText, 5}, {"Cantidad", fkInteger, 3}},
                           {{"uno", "1"}, {"dos", "22"}, {std::nullopt, std::nullopt}});
    const Written w = Export(*table);
    const std::string& b = w.bytes;
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    EXPECT_EQ(uint8_t(b[0]), 3);
    // The year is one byte counted from 1900, the same base as tm_year, so 2024 is stored as 124.
    EXPECT_EQ(uint8_t(b[1]), today.tm_year);
    EXPECT_EQ(uint8_t(b[2]), today.tm_mon + 1);
    EXPECT_EQ(uint8_t(b[3]), today.tm_mday);
    EXPECT_EQ(LE(b, 4, 4), 3u);
    // 32 bytes of file header, 32 for each of the two descriptors and one for the terminator make
    // 97, which is also where the first record starts.
    EXPECT_EQ(LE(b, 8, 2), 32u * 2 + 33);
    // One byte of deletion flag, 5 of text and 4 for the integer, whose size 3 gains a place for
    // the sign.
    EXPECT_EQ(LE(b, 10, 2), 1u + 5 + 4);
    // Byte 29 is the language mark; 3 declares cp1252, the encoding in which the texts are
    // written.
    EXPECT_EQ(uint8_t(b[29]), 3);
    EXPECT_EQ(b.substr(12, 17), std::string(17, '\0'));
    EXPECT_EQ(b[32 * 3], '\x0D');
    // Three records of 10 bytes and the end mark follow the 97-byte header. This is an ASSERT
    // because the record checks below index into the file.
    ASSERT_EQ(b.size(), 97u + 3 * 10 + 1);
    EXPECT_EQ(b.back(), '\x1A');
    EXPECT_EQ(Record(b, 0), " uno     1");
    EXPECT_EQ(Record(b, 1), " dos    22");
    // Null fields are blanks whatever their type, and the flag of a live record is a blank as
    // well, so the whole record is spaces.
    EXPECT_EQ(Record(b, 2), std::string(10, ' '));
    EXPECT_THAT(w.log, testing::Contains(HasSubstr("Escritas 3 fila(s) y 2 campo(s) en")));
}

struct CellCase {
    ColumnSpec column;
    std::string value;
    std::string field;  // the field's bytes in the record
};

class Cell : public testing::TestWithParam<CellCase> {};

TEST_P(Cell, IsWrittenAsItsType) {
    const CellCase& c = GetParam();
    const std::string record = Record(Export(*MakeTable({c.column}, {{c.value}})).bytes, 0);
    // Index 0 is the deletion flag; the rest of the record is the single field.
    EXPECT_EQ(record.substr(1), c.field) << c.value;
}

// Dates lose their dashes and any time part. Logical values are judged by their first letter after
// leading blanks, in either case, and an empty one stays blank rather than false. Numbers are
// right-aligned and texts left-aligned. The width counts cp1252 bytes, not UTF-8 ones: the euro
// sign and the ñ take one byte each, so four blanks fill the width of 6.
INSTANTIATE_TEST_SUITE_P(
    Dbf, Cell,
    testing::Values(CellCase{{"A", fkDate}, "2024-01-15", "20240115"},
                    CellCase{{"A", fkDate}, "2024-01-15 10:30:00", "20240115"},
                    CellCase{{"A", fkBool}, "1", "T"}, CellCase{{"A", fkBool}, "T", "T"},
                    CellCase{{"A", fkBool}, " s", "T"}, CellCase{{"A", fkBool}, "Y", "T"},
                    CellCase{{"A", fkBool}, "v", "T"}, CellCase{{"A", fkBool}, "0", "F"},
                    CellCase{{"A", fkBool}, "no", "F"}, CellCase{{"A", fkBool}, "", " "},
                    CellCase{{"A", fkInteger, 4}, "-42", "  -42"},
                    CellCase{{"A", fkFloat, 5, 2}, "3.25", "   3.25"},
                    CellCase{{"A", fkDateTime}, "2024-01-15 10:30:00", "2024-01-15 10:30:00"},
                    CellCase{{"A", fkTime}, "10:30:00", "10:30:00"},
                    CellCase{{"A", fkText, 6}, "€ñ", "\x80\xF1    "},
                    CellCase{{"A", fkText, 6}, " a b", " a b  "}));

TEST(DbfExport, ValuesThatDoNotFitAreCountedNotMangled) {
    // Width 5 with one decimal: 123.456 rounds to 123.5; 123456.7 and the
    // integer 123456 (width 4) cannot be written without changing them.
    auto table = MakeTable({{"F", fkFloat, 3, 1}, {"I", fkInteger, 2}, {"T", fkText, 3}},
                           {{"123.456", "123456", "abcdef"}, {"123456.7", "12", "abc"}});
    const Written w = Export(*table);
    // Flag, 123.5 in five places, four blanks for the integer that did not fit, and the text cut
    // to three characters.
    EXPECT_EQ(Record(w.bytes, 0), " 123.5    abc");
    EXPECT_EQ(Record(w.bytes, 1), "        12abc");
    EXPECT_THAT(w.log,
                testing::Contains("AVISO: 1 texto(s) no cabian en su campo y se han recortado."));
    EXPECT_THAT(w.log, testing::Contains(
                           "AVISO: 2 número(s) no cabían en su campo y se han dejado vacíos."));
}

TEST(DbfExport, RefusesWhatTheFormatCannotHold) {
    TempDir dir;
    TIEDbfExporter exporter;
    // A missing error is recorded without leaving the test, so the later limits are still checked.
    // An exception of another type is not caught here and fails the test.
    auto expectError = [&](const TIETable& table, const std::string& message) {
        try {
            exporter.Export(table, dir.File("x.dbf"), TIEOptions());
            ADD_FAILURE() << "no error for " << message;
        } catch (const EIEError& e) {
            EXPECT_THAT(e.what(), HasSubstr(message));
        }
    };
    expectError(*MakeTable({}, {}), "No hay columnas que exportar.");

    // 258 fields of 254 and one of 3: widths 65535, record 65536 with the flag.
    std::vector<ColumnSpec> wide(258, {"T", fkText, 254});
    wide.push_back({"U", fkText, 3});
    expectError(*MakeTable(wide, {}), "El registro supera los 64 KB que admite el formato DBF.");
    // One byte less gives a record of 65535, the largest value the 16-bit length can hold, so the
    // same table must now be accepted.
    wide.back().size = 2;
    EXPECT_NO_THROW(exporter.Export(*MakeTable(wide, {}), dir.File("y.dbf"), TIEOptions()));

    // The 16-bit header length holds at most 2046 descriptors.
    std::vector<ColumnSpec> many(2047, {"C", fkText, 1});
    expectError(*MakeTable(many, {}), "el formato DBF admite como mucho 2046");
    // With 2046 fields the header is 32 * 2046 + 33 = 65505 bytes; one more descriptor would make
    // 65537, past the 16-bit limit of 65535.
    many.pop_back();
    const Written w = Export(*MakeTable(many, {}), dir.File("z.dbf"));
    EXPECT_EQ(LE(w.bytes, 8, 2), 32u * 2046 + 33);
}

// The directory "no" does not exist inside the fresh TempDir, so the file cannot be created.
TEST(DbfExport, UnwritableFileIsAnError) {
    TempDir dir;
    TIEDbfExporter exporter;
    EXPECT_THROW(
        exporter.Export(*MakeTable({{"A"}}, {{"x"}}), dir.File("no/existe.dbf"), TIEOptions()),
        EIEError);
}

TEST(DbfExport, CancelStopsWritingRows) {
    TempDir dir;
    auto table = MakeTable({{"N", fkInteger, 1}}, {{"1"}, {"2"}, {"3"}});
    TIEDbfExporter exporter;
    std::vector<std::string> log;
    exporter.OnLog = [&](const std::string& line) { log.push_back(line); };
    exporter.OnProgress = [](int64_t current, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 3);
        // Cancelling at row 1 still leaves that row in the file, as the size below shows: 65 bytes
        // of header, one 5-byte record and the end mark. Export returns normally, and the caller
        // learns of the stop from Cancelled() and the log.
        cancel = current == 1;
    };
    exporter.Export(*table, dir.File("c.dbf"), TIEOptions());
    EXPECT_TRUE(exporter.Cancelled());
    const std::string bytes = ReadAll(dir.File("c.dbf"));
    EXPECT_EQ(LE(bytes, 4, 4), 3u);  // the header declares the whole table
    EXPECT_EQ(bytes.size(), 65u + 1 * 5 + 1);
    EXPECT_THAT(log, testing::Contains("Exportación cancelada por el usuario."));
}

// ---- Round trips ----

const std::vector<ColumnSpec> kAllKinds = {
    {"Texto", fkText, 20},      {"Memo", fkMemo, 60},        {"Entero", fkInteger, 5},
    {"Grande", fkLargeInt, 15}, {"Real", fkFloat, 10, 3},    {"Logico", fkBool, 1},
    {"Fecha", fkDate, 10},      {"Momento", fkDateTime, 19}, {"Hora", fkTime, 8}};

// The first row has non-ASCII text, a line break inside a text, negative numbers and a leap day.
// The second sets an empty text beside a null and uses zeros and midnight, which must not be taken
// for missing values. The third is null except for one cell.
const std::vector<Cells> kAllKindsRows = {
    {"Año niño €", "línea uno\r\nlínea dos", "-12345", "123456789012345", "-1234.567", "1",
     "2024-02-29", "2024-02-29 23:59:58", "07:05:00"},
    {"", std::nullopt, "0", "-1", "0.5", "0", "1900-01-01", "1999-12-31 00:00:00", "00:00:00"},
    {std::nullopt, "x", std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
     std::nullopt, std::nullopt}};

// What comes back: empty texts are null, as every empty DBF field.
std::optional<std::string> Expected(const std::optional<std::string>& value) {
    if (!value || value->empty()) return std::nullopt;
    return value;
}

TEST(DbfRoundTrip, EveryKindComesBack) {
    TempDir dir;
    const std::string path = dir.File("ida.dbf");
    Export(*MakeTable(kAllKinds, kAllKindsRows), path);
    auto r = dbfbytes::ImportFile(path);
    const TIETable& back = *r.table;
    ASSERT_EQ(back.ColumnCount(), int(kAllKinds.size()));
    ASSERT_EQ(back.RowCount(), int(kAllKindsRows.size()));
    // Memos, date-times and times are exported as character fields, so they come back as text; the
    // other kinds survive.
    const TIEFieldKind kinds[] = {fkText, fkText, fkInteger, fkLargeInt, fkFloat,
                                  fkBool, fkDate, fkText,    fkText};
    for (int c = 0; c < back.ColumnCount(); ++c) {
        EXPECT_EQ(back.Column(c).Kind, kinds[c]) << c;
        for (int row = 0; row < back.RowCount(); ++row) {
            // Expected returns a temporary; binding it to a const reference keeps it alive to the
            // end of the loop body.
            const auto& want = Expected(kAllKindsRows[size_t(row)][size_t(c)]);
            const std::optional<std::string> got =
                back.Row(row).IsNull(c) ? std::nullopt
                                        : std::optional<std::string>(back.Row(row).GetValue(c));
            EXPECT_EQ(got, want) << "row " << row << " column " << back.Column(c).Name;
        }
    }
    EXPECT_TRUE(r.Logged("DBF versión 0x03, 3 registro(s) declarados, codificación cp1252."));
}

// An independent reader sees the same values in what we write.
TEST(DbfRoundTrip, ReadByDbfread) {
    if (!testsupport::PythonHasModule("dbfread"))
        GTEST_SKIP() << "python3-dbfread is not installed";
    TempDir dir;
    const std::string path = dir.File("para_dbfread.dbf");
    Export(*MakeTable(kAllKinds, kAllKindsRows), path);
    const std::string script = dir.File("leer.py");
    // Line breaks inside values are printed as visible escapes, so that one record stays on one
    // output line and the split below matches. Booleans are turned into 1 and 0 because str()
    // would give True and False.
    testsupport::WriteAll(script, R"(import sys, datetime
from dbfread import DBF
def text(v):
    if v is None: return 'NULL'
    if isinstance(v, bool): return '1' if v else '0'
    if isinstance(v, (datetime.date, datetime.datetime)): return v.isoformat()
    if isinstance(v, float): return repr(v)
    return str(v).replace('\r', '\\r').replace('\n', '\\n')
for record in DBF(sys.argv[1], encoding='cp1252'):
    print('|'.join(text(v) for v in record.values()))
)");
    std::string output;
    ASSERT_EQ(testsupport::RunCommand(
                  "/usr/bin/python3 " + ShellQuote(script) + " " + ShellQuote(path), &output),
              0);
    // This reader returns blank character fields as empty text and other blank fields as None. The
    // null row therefore shows NULL for its numbers, logical and date, but nothing for its first
    // and last two columns.
    const std::vector<std::string> expected = {
        "Año niño €|línea uno\\r\\nlínea dos|-12345|123456789012345|-1234.567|1|2024-02-29|"
        "2024-02-29 23:59:58|07:05:00",
        "||0|-1|0.5|0|1900-01-01|1999-12-31 00:00:00|00:00:00", "|x|NULL|NULL|NULL|NULL|NULL||"};
    std::vector<std::string> lines;
    std::istringstream in(output);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    EXPECT_EQ(lines, expected);
}

}  // namespace

namespace {

// Registered for its format, the pair works through the engine's drivers,
// which write through a temporary file and measure and name what they read.
TEST(DbfDrivers, ExportAndImportThroughTheEngine) {
    // Registration has to come before the lookups, which otherwise have no driver to find for
    // ifDbf.
    RegisterDbfFormat();
    const TIEImporterClass* importer = FindImporter(ifDbf);
    const TIEExporterClass* exporter = FindExporter(ifDbf);
    ASSERT_NE(importer, nullptr);
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(importer->Description, "Tabla dBase / FoxPro (.dbf)");
    EXPECT_EQ(exporter->Description, "Tabla dBase III+ (.dbf)");

    TempDir dir;
    const std::string path = dir.File("motor.dbf");
    auto table = MakeTable(kAllKinds, kAllKindsRows);
    // With ifUnknown the .dbf path is what points to the format in this call.
    ExportTable(table.get(), path, ifUnknown, nullptr, nullptr, nullptr);
    auto back = ImportFile(path, ifUnknown, nullptr, nullptr, nullptr);
    ASSERT_EQ(back->RowCount(), 3);
    EXPECT_TRUE(back->TypesDeclared);
    EXPECT_EQ(back->Column(2).Kind, fkInteger);
    EXPECT_EQ(back->Row(0).GetValue(0), "Año niño €");
}

}  // namespace
