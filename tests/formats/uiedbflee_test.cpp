/*
 * Builds DBF and memo files byte by byte and checks the table, log and errors the importer
 * produces from them. The dbfbytes helpers assemble a file from fields and raw records, PutLE then
 * falsifies single header numbers, and ImportBytes or ImportFile return the table with its log.
 * The cases run from field types, code pages and header lengths to damaged files, row limits and
 * cancelling. Memo tests put a second file beside the table, since the importer finds it by name.
 * Raw records start with their deletion flag, a blank or an asterisk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <optional>

#include "dbfbytes.h"
#include "engine/uieengine.h"
#include "formats/uiedbf.h"
#include "testsupport.h"

using dbfbytes::BE;
using dbfbytes::Field;
using dbfbytes::ImportBytes;
using dbfbytes::LE;
using testing::HasSubstr;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Copies the bits with memcpy, which is defined where a pointer cast would not be, and writes them
// lowest byte first, as the file stores them.
std::string DoubleBytes(double value) {
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return LE(bits, 8);
}

// Turns a null cell into nullopt, so that a null and an empty text remain different in
// comparisons.
std::optional<std::string> Cell(const TIETable& table, int row, int column) {
    if (table.Row(row).IsNull(column)) return std::nullopt;
    return table.Row(row).GetValue(column);
}

struct TypeCase {
    const char* what;
    Field field;
    std::string bytes;
    TIEFieldKind kind;
    std::optional<std::string> value;
};

class FieldTypes : public testing::TestWithParam<TypeCase> {};

TEST_P(FieldTypes, ReadAsDeclared) {
    const TypeCase& c = GetParam();
    // Guards the test data itself: a value shorter or longer than its field would shift the record
    // and blame the importer for it.
    ASSERT_EQ(c.bytes.size(), size_t(c.field.width)) << c.what;
    auto r = ImportBytes(dbfbytes::Table({c.field}, {" " + c.bytes}));
    ASSERT_EQ(r.table->RowCount(), 1);
    EXPECT_EQ(r.table->Column(0).Kind, c.kind) << c.what;
    // A character column has no decimals to report, so 0 is expected for it whatever its
    // descriptor holds.
    EXPECT_EQ(r.table->Column(0).Decimals, c.field.type == 'C' ? 0 : c.field.decimals);
    EXPECT_EQ(Cell(*r.table, 0, 0), c.value) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Dbf, FieldTypes,
    testing::Values(
        TypeCase{"C trailing blanks go", {"T", 'C', 6}, "Hola  ", fkText, "Hola"},
        TypeCase{"C leading blanks stay", {"T", 'C', 4}, "  x ", fkText, "  x"},
        TypeCase{"C blank is null", {"T", 'C', 3}, "   ", fkText, std::nullopt},
        TypeCase{"C zero padding goes", {"T", 'C', 4}, std::string("ab\0\0", 4), fkText, "ab"},
        TypeCase{"N narrow is integer", {"N", 'N', 5}, "   42", fkInteger, "42"},
        TypeCase{"N width 12 is large", {"N", 'N', 12}, "123456789012", fkLargeInt, "123456789012"},
        TypeCase{"N with decimals", {"N", 'N', 8, 2}, "   -3.14", fkFloat, "-3.14"},
        TypeCase{"N blank is null", {"N", 'N', 5}, "     ", fkInteger, std::nullopt},
        TypeCase{"F", {"F", 'F', 20, 18}, "  1.23456789012346  ", fkFloat, "1.23456789012346"},
        TypeCase{"I negative", {"I", 'I', 4}, LE(uint32_t(-5), 4), fkInteger, "-5"},
        TypeCase{"I narrow, high bytes zero", {"I", 'I', 2}, "\xFF\xFF", fkInteger, "65535"},
        TypeCase{"B double", {"B", 'B', 8}, DoubleBytes(1.5), fkFloat, "1.5"},
        TypeCase{"O double", {"O", 'O', 8}, DoubleBytes(-0.25), fkFloat, "-0.25"},
        TypeCase{"B not a number is null",
                 {"B", 'B', 8},
                 DoubleBytes(std::nan("")),
                 fkFloat,
                 std::nullopt},
        TypeCase{"Y currency", {"Y", 'Y', 8, 4}, LE(123450000, 8), fkFloat, "12345"},
        TypeCase{"Y negative fraction", {"Y", 'Y', 8, 4}, LE(uint64_t(-25000), 8), fkFloat, "-2.5"},
        TypeCase{"L question mark", {"L", 'L', 1}, "?", fkBool, std::nullopt},
        TypeCase{"L blank", {"L", 'L', 1}, " ", fkBool, std::nullopt},
        TypeCase{"L y", {"L", 'L', 1}, "y", fkBool, "1"},
        TypeCase{"L T", {"L", 'L', 1}, "T", fkBool, "1"},
        TypeCase{"L f", {"L", 'L', 1}, "f", fkBool, "0"},
        TypeCase{"L N", {"L", 'L', 1}, "N", fkBool, "0"},
        TypeCase{"D date", {"D", 'D', 8}, "20240115", fkDate, "2024-01-15"},
        TypeCase{"D year one", {"D", 'D', 8}, "00010101", fkDate, "0001-01-01"},
        TypeCase{"D blanks", {"D", 'D', 8}, "        ", fkDate, std::nullopt},
        TypeCase{"D zeros", {"D", 'D', 8}, "00000000", fkDate, std::nullopt},
        TypeCase{"D short", {"D", 'D', 8}, "2024011 ", fkDate, std::nullopt},
        TypeCase{"D not digits", {"D", 'D', 8}, "2024-1-1", fkDate, std::nullopt},
        TypeCase{"T noon",
                 {"T", 'T', 8},
                 LE(2451545, 4) + LE(43200000, 4),
                 fkDateTime,
                 "2000-01-01 12:00:00"},
        TypeCase{
            "T day zero is null", {"T", 'T', 8}, LE(0, 4) + LE(1000, 4), fkDateTime, std::nullopt},
        TypeCase{"T beyond year 9999 is null",
                 {"T", 'T', 8},
                 LE(9000000, 4) + LE(0, 4),
                 fkDateTime,
                 std::nullopt},
        TypeCase{"M without memo file", {"M", 'M', 10}, "         1", fkMemo, std::nullopt},
        TypeCase{"unknown type is text", {"X", 'X', 3}, "ab ", fkText, "ab"},
        TypeCase{"lower-case type letter", {"n", 'n', 3}, " 7 ", fkInteger, "7"}));

// A width of 300 does not fit one byte; by the known convention the decimals byte carries the high
// part, 300 = 1 * 256 + 44. The closing z proves that the field is read to its last byte and not
// cut at 44 or 255.
TEST(DbfImport, CharacterFieldWiderThan255) {
    const std::string text = std::string(299, 'a') + "z";
    auto r = ImportBytes(dbfbytes::Table({{"LARGO", 'C', 300}}, {" " + text}, 0x03, 0x30));
    ASSERT_EQ(r.table->RowCount(), 1);
    EXPECT_EQ(r.table->Row(0).GetValue(0), text);
}

// The table takes the file's name without its extension, here in upper case. A field without a
// name is called after its position counted from 1, so the second one becomes CAMPO_2.
TEST(DbfImport, NamesTableAndColumnsAndDeclaresTypes) {
    TempDir dir;
    const std::string path = dir.File("Clientes 2024.DBF");
    WriteAll(path, dbfbytes::Table({{"NOMBRE", 'C', 2}, {"", 'N', 2}}, {" ab 1"}));
    auto r = dbfbytes::ImportFile(path);
    EXPECT_EQ(r.table->Name, "Clientes 2024");
    EXPECT_TRUE(r.table->TypesDeclared);
    EXPECT_EQ(r.table->Column(0).Name, "NOMBRE");
    EXPECT_EQ(r.table->Column(1).Name, "CAMPO_2");
    EXPECT_TRUE(r.Logged("DBF versión 0x03, 1 registro(s) declarados, codificación cp1252."));
    EXPECT_TRUE(r.Logged("Leídos 1 registro(s) y 2 campo(s)."));
}

// Records 1, 4 and 7 carry the asterisk. The seven others keep their order and close up, so row 1
// holds "2" and row 6 holds "9".
TEST(DbfImport, DeletedRecordsAreSkippedAndCounted) {
    std::vector<std::string> records;
    for (int i = 0; i < 10; ++i)
        records.push_back((i % 3 == 1 ? "*" : " ") + std::to_string(i));
    auto r = ImportBytes(dbfbytes::Table({{"N", 'N', 1}}, records));
    ASSERT_EQ(r.table->RowCount(), 7);
    EXPECT_EQ(r.table->Row(0).GetValue(0), "0");
    EXPECT_EQ(r.table->Row(1).GetValue(0), "2");
    EXPECT_EQ(r.table->Row(6).GetValue(0), "9");
    EXPECT_TRUE(r.Logged("3 registro(s) marcados como borrados: no se importan."));
    EXPECT_TRUE(r.Logged("Leídos 7 registro(s) y 1 campo(s)."));
}

// The header may be longer than its descriptors (a Visual FoxPro database
// backlink follows the terminator) and records longer than their fields.
TEST(DbfImport, RecordsStartAtTheDeclaredHeaderLength) {
    std::string bytes = dbfbytes::Table({{"A", 'C', 2}}, {});
    bytes.pop_back();  // end mark
    bytes += std::string(263, '\0');
    // The header length is set to the size reached so far, so the records appended below start
    // exactly there. Patching it after the append would count the records as header.
    dbfbytes::PutLE(bytes, 8, bytes.size(), 2);
    // Five bytes per record: the flag, the two-byte field and two surplus bytes that must be
    // stepped over. A reader that trusted the field widths would take the second record from the
    // wrong place.
    dbfbytes::PutLE(bytes, 10, 5, 2);
    dbfbytes::PutLE(bytes, 4, 2, 4);
    bytes += " xyzz yz--";
    auto r = ImportBytes(bytes);
    ASSERT_EQ(r.table->RowCount(), 2);
    EXPECT_EQ(r.table->Row(0).GetValue(0), "xy");
    EXPECT_EQ(r.table->Row(1).GetValue(0), "yz");
}

struct CodePageCase {
    uint8_t language;
    const char* name;
    char byte;
    const char* utf8;  // the byte's character in that code page alone
};

class CodePages : public testing::TestWithParam<CodePageCase> {};

// The same byte is put into the field name and the value, since both must go through the code page
// that the language byte selects.
TEST_P(CodePages, TextsAndNamesAreDecoded) {
    const CodePageCase& c = GetParam();
    const std::string name = std::string("N") + c.byte;
    // The value is flag, test byte and x, so the ASCII letter after the byte shows that the
    // decoding did not swallow its neighbour.
    auto r = ImportBytes(
        dbfbytes::Table({{name, 'C', 2}}, {std::string(" ") + c.byte + "x"}, c.language));
    ASSERT_EQ(r.table->RowCount(), 1);
    EXPECT_EQ(r.table->Row(0).GetValue(0), std::string(c.utf8) + "x");
    EXPECT_EQ(r.table->Column(0).Name, std::string("N") + c.utf8);
    EXPECT_THAT(r.log.front(), HasSubstr(std::string("codificación ") + c.name + "."));
}

// Each byte decodes differently in every other code page of the list.
INSTANTIATE_TEST_SUITE_P(
    Dbf, CodePages,
    testing::Values(
        CodePageCase{0x00, "cp437", '\x9B', "¢"}, CodePageCase{0x01, "cp437", '\x9B', "¢"},
        CodePageCase{0x6A, "cp437", '\x9B', "¢"}, CodePageCase{0x02, "cp850", '\x9E', "×"},
        CodePageCase{0x64, "cp850", '\x9E', "×"}, CodePageCase{0x6B, "cp850", '\x9E', "×"},
        CodePageCase{0x08, "cp865", '\xAF', "¤"}, CodePageCase{0x65, "cp865", '\xAF', "¤"},
        CodePageCase{0xC8, "cp1250", '\x8C', "Ś"}, CodePageCase{0xC9, "cp1251", '\x80', "Ђ"},
        CodePageCase{0x03, "cp1252", '\x83', "ƒ"}, CodePageCase{0x57, "cp1252", '\x83', "ƒ"},
        CodePageCase{0xFF, "cp1252", '\x83', "ƒ"}));

TEST(DbfImport, NumericTextIsDecodedToo) {
    // The literal is split because a hex escape takes every hex digit that follows; written as one
    // string, the 1 would become part of the escape.
    auto r = ImportBytes(dbfbytes::Table({{"N", 'N', 3}},
                                         {" \x80"
                                          "1 "},
                                         0x03));
    // The text of a numeric field is kept even when it is not a number, with its blanks trimmed.
    EXPECT_EQ(r.table->Row(0).GetValue(0), "€1");
}

// ---- Bad files: a clear error that names the file, never a read outside it ----

struct BadCase {
    const char* what;
    std::string bytes;
    const char* message;
};

// Takes the bytes by value and returns the changed copy, so kGood stays intact between cases and
// calls can be nested to alter two header fields.
std::string WithHeader(std::string bytes, size_t at, uint64_t value, int width) {
    dbfbytes::PutLE(bytes, at, value, width);
    return bytes;
}

// One three-byte field, so the valid record length is 4 with the flag. The cases below each break
// one thing in it or build a header of their own.
const std::string kGood = dbfbytes::Table({{"A", 'C', 3}}, {" abc"});

class BadFiles : public testing::TestWithParam<BadCase> {};

// The message must contain the path as well as the reason, so that a user importing several files
// can tell which one failed. An exception of another type escapes the handler and fails the test.
TEST_P(BadFiles, RaiseAClearError) {
    const BadCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.File("roto.dbf");
    WriteAll(path, c.bytes);
    TIETable table;
    TIEDbfImporter importer;
    try {
        importer.Import(path, table, TIEOptions());
        FAIL() << c.what << ": no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.what;
        EXPECT_THAT(e.what(), HasSubstr(path)) << c.what;
    }
}

// The sizes sit on the edges. 31 bytes is one short of the fixed header, and a header length of 32
// has no room for the terminator. In the case with room for a descriptor, 73 is 33 + 40, yet the
// terminator at byte 32 ends the list before the padding. For the last case the field needs 1 + 3
// = 4 bytes while the record declares 3.
INSTANTIATE_TEST_SUITE_P(
    Dbf, BadFiles,
    testing::Values(
        BadCase{"empty", "", "El archivo es demasiado corto para ser un DBF."},
        BadCase{"31 bytes", kGood.substr(0, 31), "El archivo es demasiado corto para ser un DBF."},
        BadCase{"header length 32", WithHeader(kGood, 8, 32, 2),
                "La cabecera del DBF no es valida (¿seguro que es una tabla dBase?)."},
        BadCase{"record length 0", WithHeader(kGood, 10, 0, 2),
                "La cabecera del DBF no es valida (¿seguro que es una tabla dBase?)."},
        BadCase{"header longer than the file", WithHeader(kGood, 8, 65535, 2),
                "La cabecera del DBF no es valida (¿seguro que es una tabla dBase?)."},
        BadCase{"no descriptors",
                WithHeader(WithHeader(std::string(32, '\0') + "\x0D", 8, 33, 2), 10, 1, 2) + "x",
                "El DBF no declara ningun campo."},
        BadCase{
            "no descriptors though room for one",
            WithHeader(WithHeader(std::string(32, '\0') + "\x0D" + std::string(40, ' '), 8, 73, 2),
                       10, 1, 2),
            "El DBF no declara ningun campo."},
        BadCase{"fields wider than the record", WithHeader(kGood, 10, 3, 2),
                "Los campos del DBF ocupan 4 bytes y el registro declarado solo 3."}));

TEST(DbfImport, MissingFileIsAnError) {
    TempDir dir;
    TIETable table;
    TIEDbfImporter importer;
    EXPECT_THROW(importer.Import(dir.File("no-existe.dbf"), table, TIEOptions()), EIEError);
}

TEST(DbfImport, FileShorterThanDeclaredStopsAtLastCompleteRecord) {
    std::string bytes = dbfbytes::Table({{"A", 'C', 3}}, {" abc", " def", " ghi"});
    dbfbytes::PutLE(bytes, 4, 5, 4);  // five declared
    // This removes the end mark and two of the last record's four bytes. What remains of it is
    // shorter than a record and is dropped whole, not imported as a shorter text.
    bytes.resize(bytes.size() - 3);   // the third cut short
    auto r = ImportBytes(bytes);
    ASSERT_EQ(r.table->RowCount(), 2);
    EXPECT_EQ(r.table->Row(1).GetValue(0), "def");
    EXPECT_TRUE(r.Logged(
        "AVISO: el archivo termina antes de lo declarado; se leyeron 2 de 5 registro(s)."));
}

TEST(DbfImport, HugeDeclaredCountInTinyFile) {
    std::string bytes = dbfbytes::Table({{"A", 'C', 1}}, {" a"});
    // The largest 32-bit count, about 4.29 billion records, over a file with a single one. The
    // rows must follow from the bytes present; after the first record just the end mark is left,
    // less than the two bytes of a record.
    dbfbytes::PutLE(bytes, 4, 0xFFFFFFFFu, 4);
    auto r = ImportBytes(bytes);
    EXPECT_EQ(r.table->RowCount(), 1);
}

// The limit counts imported rows, not records read: the deleted "2" does not use up a place, so
// the second row is "3".
TEST(DbfImport, MaxRowsStopsReading) {
    std::vector<std::string> records = {" 1", "*2", " 3", " 4", " 5"};
    TIEOptions options;
    options.MaxRows = 2;
    auto r = ImportBytes(dbfbytes::Table({{"N", 'N', 1}}, records), options);
    ASSERT_EQ(r.table->RowCount(), 2);
    EXPECT_EQ(r.table->Row(1).GetValue(0), "3");
    EXPECT_TRUE(r.Logged("Se alcanzó el límite de 2 fila(s)."));
}

// Cancelling at record 2 keeps that record and stops the calls, so 3 and 4 are not reported.
// Import returns normally with the rows read so far, and Cancelled() is what tells a partial table
// from a full one.
TEST(DbfImport, ProgressReportsEachRecordAndCancels) {
    TempDir dir;
    const std::string path = dir.File("t.dbf");
    WriteAll(path, dbfbytes::Table({{"N", 'N', 1}}, {" 1", " 2", " 3", " 4"}));
    std::vector<int64_t> seen;
    TIETable table;
    std::vector<std::string> log;
    TIEDbfImporter importer;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    importer.OnProgress = [&](int64_t current, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 4);
        seen.push_back(current);
        cancel = current == 2;
    };
    importer.Import(path, table, TIEOptions());
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
    EXPECT_TRUE(importer.Cancelled());
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_THAT(log, testing::Contains("Importación cancelada por el usuario."));
}

// ---- Memo files ----

class DbfMemo : public testing::Test {
protected:
    // A fixture object is created for each test, so the tests can reuse file names without finding
    // each other's memo files.
    TempDir dir_;
};

// In a four-byte M field the block number is binary, and the text lies at block times block size:
// block 8 is at 8 * 64 = 512. The table is notas.dbf and its memo file NOTAS.FPT, so the match
// must ignore case, while the log shows the name as it is on disk.
TEST_F(DbfMemo, FoxProBlocksByBinaryNumber) {
    const std::string table = dir_.Write(
        "notas.dbf",
        dbfbytes::Table({{"ID", 'N', 1}, {"NOTA", 'M', 4}},
                        {" 1" + LE(8, 4), " 2" + LE(9, 4), " 3" + LE(0, 4), " 4" + LE(10, 4),
                         " 5" + LE(11, 4), " 6" + LE(5000, 4), " 7" + LE(uint32_t(-1), 4)},
                        0x03, 0x30));
    // Each entry gives the block number, its kind (1 for text) and the content. The last one also
    // declares 1000 bytes of length, although just five are there.
    dir_.Write("NOTAS.FPT", dbfbytes::Fpt(64, {{8, 1, "Primera nota\r\ncon dos l\xEDneas"},
                                               {9, 0, "foto"},
                                               {10, 1, ""},
                                               {11, 1, "corta", 1000}}));
    auto r = dbfbytes::ImportFile(table);
    ASSERT_EQ(r.table->RowCount(), 7);
    EXPECT_EQ(r.table->Column(1).Kind, fkMemo);
    EXPECT_EQ(Cell(*r.table, 0, 1), "Primera nota\r\ncon dos líneas");
    EXPECT_EQ(Cell(*r.table, 1, 1), std::nullopt);  // picture block
    EXPECT_EQ(Cell(*r.table, 2, 1), std::nullopt);  // block 0
    EXPECT_EQ(Cell(*r.table, 3, 1), std::nullopt);  // empty memo
    EXPECT_EQ(Cell(*r.table, 4, 1), "corta");       // length beyond the file is lowered
    EXPECT_EQ(Cell(*r.table, 5, 1), std::nullopt);  // block beyond the file
    EXPECT_EQ(Cell(*r.table, 6, 1), std::nullopt);  // negative block
    EXPECT_TRUE(r.Logged("Memos: NOTAS.FPT (bloques de 64 bytes)."));
}

// A stored size of 0 would put every block at offset 0. With 64 in its place, block 9 is found at
// 576.
TEST_F(DbfMemo, FoxProBlockSizeZeroMeans64) {
    const std::string table =
        dir_.Write("t.dbf", dbfbytes::Table({{"M", 'M', 4}}, {" " + LE(9, 4)}, 0x03, 0x30));
    dir_.Write("t.fpt", dbfbytes::Fpt(0, {{9, 1, "nueve"}}));
    auto r = dbfbytes::ImportFile(table);
    EXPECT_EQ(Cell(*r.table, 0, 0), "nueve");
    EXPECT_TRUE(r.Logged("Memos: t.fpt (bloques de 64 bytes)."));
}

TEST_F(DbfMemo, DbaseTextUpToEndMark) {
    // Three blocks of 512 bytes. Blocks 1 and 2 are filled in place without changing the size, so
    // "final" is appended at 1536 and becomes block 3.
    std::string dbt(512 * 3, '\0');
    auto put = [&dbt](size_t at, const std::string& text) { dbt.replace(at, text.size(), text); };
    put(512, "uno\r\ndos\x1A\x1Axx");
    put(1024, "\x82tres");  // no end mark before the next memo: runs on
    dbt += "final";         // no end mark at all: to the end of the file
    // Here the block number is text in a ten-character field, padded with blanks or zeros. The
    // last record points to 999 * 512 = 511488, far past the end of the file.
    const std::string table = dir_.Write(
        "d.dbf",
        dbfbytes::Table({{"M", 'M', 10}},
                        {"          1", "          3", " 0000000002", "          x", "        999"},
                        0x00, 0x83));
    dir_.Write("d.dbt", dbt);
    auto r = dbfbytes::ImportFile(table);
    ASSERT_EQ(r.table->RowCount(), 5);
    EXPECT_EQ(Cell(*r.table, 0, 0), "uno\r\ndos");
    EXPECT_EQ(Cell(*r.table, 1, 0), "final");
    // The memo in block 2 has no end mark, so it runs through the 512 - 5 = 507 zero bytes left in
    // its block and on into block 3. Zero bytes do not end a memo. Language byte 0 selects cp437,
    // where \x82 is é.
    EXPECT_EQ(Cell(*r.table, 2, 0), std::string("étres") + std::string(507, '\0') + "final");
    EXPECT_EQ(Cell(*r.table, 3, 0), std::nullopt);  // not a number
    EXPECT_EQ(Cell(*r.table, 4, 0), std::nullopt);  // beyond the file
    EXPECT_TRUE(r.Logged("Memos: d.dbt (bloques de 512 bytes)."));
}

// Such a memo starts with four marker bytes and a four-byte length that counts these eight bytes
// too: 20 - 8 leaves the 12 bytes of "First memo" and its line break. The two bytes after them lie
// outside the length and must not appear.
TEST_F(DbfMemo, DbaseFourBlockHeaderIsNotPartOfTheText) {
    std::string dbt(1024, '\0');
    dbt.replace(512, 22, std::string("\xFF\xFF\x08\x00", 4) + LE(20, 4) + "First memo\r\n\x1F ");
    const std::string table =
        dir_.Write("iv.dbf", dbfbytes::Table({{"M", 'M', 10}}, {"          1"}, 0x00, 0x8B));
    dir_.Write("iv.dbt", dbt);
    auto r = dbfbytes::ImportFile(table);
    EXPECT_EQ(Cell(*r.table, 0, 0), "First memo\r\n");
}

// Both files hold valid text at block 8, at 8 * 512 in one and 8 * 64 in the other, so the value
// read tells which was opened. Their extensions also differ in case from the usual spelling.
TEST_F(DbfMemo, FptIsPreferredToDbt) {
    const std::string table =
        dir_.Write("a.dbf", dbfbytes::Table({{"M", 'M', 4}}, {" " + LE(8, 4)}, 0x03, 0x30));
    dir_.Write("a.DBT", std::string(8 * 512, 'x') + "dbt\x1A");
    dir_.Write("a.Fpt", dbfbytes::Fpt(64, {{8, 1, "fpt"}}));
    auto r = dbfbytes::ImportFile(table);
    EXPECT_EQ(Cell(*r.table, 0, 0), "fpt");
}

// A lost memo file costs the memo texts but not the rows: the import goes on, with nulls in that
// column and a warning in the log.
TEST_F(DbfMemo, MissingMemoFileWarnsAndLeavesNulls) {
    const std::string table =
        dir_.Write("clientes.dbf", dbfbytes::Table({{"M", 'M', 4}}, {" " + LE(8, 4)}, 0x03, 0x30));
    auto r = dbfbytes::ImportFile(table);
    ASSERT_EQ(r.table->RowCount(), 1);
    EXPECT_EQ(Cell(*r.table, 0, 0), std::nullopt);
    EXPECT_TRUE(r.Logged("AVISO: hay campos memo pero falta clientes.fpt/.dbt; quedaran vacios."));
}

// The neighbouring b.fpt has no valid content, so opening it could disturb the import. Without an
// M field there must be no mention of memos in the log.
TEST_F(DbfMemo, NoLookupWithoutMemoFields) {
    const std::string table = dir_.Write("b.dbf", dbfbytes::Table({{"A", 'C', 1}}, {" a"}));
    dir_.Write("b.fpt", "not a memo file");
    auto r = dbfbytes::ImportFile(table);
    for (const std::string& line : r.log)
        EXPECT_THAT(line, testing::Not(HasSubstr("Memo")));
}

}  // namespace

// ---- Fields of width 0 hold nothing but still cost a cell each ----

TEST(DbfImport, ZeroWidthFieldIsAnAllNullColumn) {
    auto r = ImportBytes(
        dbfbytes::Table({{"A", 'C', 1}, {"VACIO", 'N', 0}, {"B", 'C', 1}}, {" ab", " cd"}));
    ASSERT_EQ(r.table->RowCount(), 2);
    EXPECT_EQ(Cell(*r.table, 1, 0), "c");
    EXPECT_EQ(Cell(*r.table, 1, 1), std::nullopt);
    EXPECT_EQ(Cell(*r.table, 1, 2), "d");
}

// 2046 fields of no width in 2100 records would mean about 4.3 million cells from records of one
// byte each, so a small file could ask for a huge table. The importer has to refuse it from the
// header.
TEST(DbfImport, ManyZeroWidthFieldsCannotBlowUpMemory) {
    const std::vector<Field> fields(2046, {"Z", 'N', 0});
    const std::vector<std::string> records(2100, " ");
    TempDir dir;
    const std::string path = dir.File("vacios.dbf");
    WriteAll(path, dbfbytes::Table(fields, records));
    TIETable table;
    TIEDbfImporter importer;
    try {
        importer.Import(path, table, TIEOptions());
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(),
                    HasSubstr("El DBF declara 2046 campos en registros de solo 1 bytes."));
    }
    // The refusal comes before the first row is added, so the caller's table stays without rows.
    EXPECT_EQ(table.RowCount(), 0);
}
