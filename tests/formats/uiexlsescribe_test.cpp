// The .xls exporter: the records it lays down, its limits, cancellation, and
// round trips through our reader and through an independent one.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/uieengine.h"
#include "formats/uiebinario.h"
#include "formats/uieole2.h"
#include "formats/uiexls.h"
#include "tablebuilder.h"
#include "testsupport.h"

using testing::ElementsAre;
using testing::HasSubstr;
using testsupport::MakeTable;

namespace {

// Checks the .xls exporter at two levels: the raw records inside the "Workbook" stream, and the
// values that come back when the file is read again. For the first, Export() writes a table to a
// temporary folder, pulls the stream out of the OLE2 container and has Records() split it in two
// runs, the globals and then the sheet; the tests look into those through Ids() and CellAt(). For
// the second, EveryKind() feeds one table to our importer, to Python's xlrd and to the registered
// drivers. Limits, cancellation and failed targets are tested on the exporter or on ExportTable
// directly.
struct Record {
    uint16_t id;
    std::string body;
    uint16_t U16(size_t at) const { return GetLe16(body.data() + at); }
    uint32_t U32(size_t at) const { return GetLe32(body.data() + at); }
    double F64(size_t at) const { return GetLeDouble(body.data() + at); }
};

// What one export left behind, copied out so that it outlives the temporary file. The stream is
// kept whole next to its split records because some checks follow offsets into it or look at the
// padding after the last record.
struct Written {
    std::string stream;
    std::vector<Record> globals;
    std::vector<Record> sheet;
    std::vector<std::string> log;
};

// Walks records laid out as a 2-byte id, a 2-byte body length and the body, and stops after the
// first 0x000A, which closes a run. On return end is the offset just past that record, where the
// next run starts. Without a 0x000A the walk goes on until fewer than 4 bytes are left.
std::vector<Record> Records(std::string_view s, size_t from, size_t& end) {
    std::vector<Record> out;
    size_t at = from;
    while (at + 4 <= s.size()) {
        // substr clamps a length that runs past the stream, and the step below uses the size
        // really taken, so a broken length cannot carry the walk outside the data.
        Record r{GetLe16(s.data() + at), std::string(s.substr(at + 4, GetLe16(s.data() + at + 2)))};
        at += 4 + r.body.size();
        out.push_back(r);
        if (r.id == 0x000A) break;
    }
    end = at;
    return out;
}

// Runs the exporter directly, without the ExportTable driver, and reads the result back from disk.
// Exceptions from the exporter pass through to the test.
Written Export(const TIETable& table, const TIEOptions& options = {}) {
    testsupport::TempDir dir;
    Written w;
    TIEXlsExporter exporter;
    exporter.OnLog = [&w](const std::string& line) { w.log.push_back(line); };
    exporter.Export(table, dir.File("salida.xls"), options);
    TIEOle2 ole(dir.File("salida.xls"));
    w.stream = ole.ReadStream("Workbook").value();
    size_t end = 0;
    w.globals = Records(w.stream, 0, end);
    // The sheet's records follow the globals at once, so the first walk's end is the second one's
    // start. Passing the same variable twice works because from is taken by value before end is
    // written.
    w.sheet = Records(w.stream, end, end);
    return w;
}

std::vector<uint16_t> Ids(const std::vector<Record>& records) {
    std::vector<uint16_t> ids;
    for (const Record& r : records)
        ids.push_back(r.id);
    return ids;
}

// Finds a cell by the row and column that open the body of the three cell records: 0x0203 for
// numbers, 0x0204 for texts and 0x0205 for logicals. Row 0 is the header when there is one. A cell
// without a record gives the static one with id 0, so tests can check for absence. The result may
// point into w, which has to outlive it.
const Record& CellAt(const Written& w, int row, int col) {
    // The id is tested before the body is read, as U16 checks no bounds and records such as 0x000A
    // can have an empty body.
    for (const Record& r : w.sheet)
        if ((r.id == 0x0203 || r.id == 0x0204 || r.id == 0x0205) && r.U16(0) == row &&
            r.U16(2) == col)
            return r;
    static const Record none{0, {}};
    return none;
}

}  // namespace

TEST(TIEXlsExporter, LaysDownTheGlobalsRecords) {
    auto t = MakeTable({{"A", fkText}}, {{"x"}}, "Datos");
    Written w = Export(*t);
    // These positions are used as indexes below: fonts at 3 to 7, formats at 8 to 10, the 21 XFs
    // at 11 to 31, then 32, 33 and the closing record at 34. A record added or moved in the
    // exporter shifts them all.
    std::vector<uint16_t> expected = {0x0809, 0x0042, 0x0022, 0x0031, 0x0031, 0x0031,
                                      0x0031, 0x0031, 0x041E, 0x041E, 0x041E};
    for (int i = 0; i < 21; ++i)
        expected.push_back(0x00E0);
    for (uint16_t id : {0x0293, 0x0085, 0x000A})
        expected.push_back(id);
    EXPECT_EQ(Ids(w.globals), expected);
    // The length is given because the literal holds zero bytes, and a std::string built from the
    // bare literal would stop at the first one.
    EXPECT_EQ(w.globals[0].body,
              std::string("\x00\x06\x05\x00\xBB\x0D\xCC\x07\x00\x00\x00\x00\x06\x01\x00\x00", 16));
    EXPECT_EQ(w.globals[1].U16(0), 1200);
    EXPECT_EQ(w.globals[4].U16(6), 700);  // the second font is bold
    EXPECT_EQ(w.globals[3].U16(6), 400);
    // A font's name starts at byte 14 with a one-byte count and a flag byte, 0 for one byte per
    // character: 2 + 5 letters make the 7 bytes compared.
    EXPECT_EQ(w.globals[3].body.substr(14), std::string("\x05\x00"
                                                        "Arial",
                                                        7));
    EXPECT_EQ(w.globals[9].U16(0), 165);
    // Here the character count takes two bytes: 0x13 is 19, the length of the pattern, and with
    // the flag byte the total is 3 + 19 = 22.
    EXPECT_EQ(w.globals[9].body.substr(2), std::string("\x13\x00\x00"
                                                       "yyyy-mm-dd hh:mm:ss",
                                                       22));
    const Record& styleXf = w.globals[11];
    EXPECT_EQ(
        styleXf.body,
        std::string(
            "\x00\x00\x00\x00\xF5\xFF\x20\x00\x00\xF8\x00\x00\x00\x00\x00\x00\x00\x00\xC0\x20",
            20));
    // XF n sits at index 11 + n, so this is XF 18, the one date cells name. It points at format
    // 164, the number just before the date and time format checked above.
    const Record& dateXf = w.globals[11 + 18];
    EXPECT_EQ(dateXf.U16(2), 164);
    EXPECT_EQ(dateXf.U16(4), 0x0001);
    // A font index of 1 leads to w.globals[4], the font with weight 700.
    EXPECT_EQ(w.globals[11 + 17].U16(0), 1);  // header cells use the bold font
    EXPECT_EQ(w.globals[32].body, std::string("\x00\x80\x00\xFF", 4));
    // The sheet's offset points at its BOF, the sheet name follows with an 8-bit count.
    const Record& boundSheet = w.globals[33];
    // The offset counts from the start of the stream, not from the start of the file or of this
    // record.
    EXPECT_EQ(GetLe16(w.stream.data() + boundSheet.U32(0)), 0x0809);
    EXPECT_EQ(boundSheet.body.substr(4), std::string("\x00\x00\x05\x00"
                                                     "Datos",
                                                     9));
}

TEST(TIEXlsExporter, WritesEachKindAsItsRecord) {
    // The first row has a good value for each kind, the second mixes valid values with ones that
    // fail their kind, and the third has the empty text and the nulls. With the header at row 0,
    // they are rows 1 to 3 in CellAt.
    auto t =
        MakeTable({{"Texto", fkText},
                   {"Entero", fkInteger},
                   {"Real", fkFloat},
                   {"Logico", fkBool},
                   {"Fecha", fkDate},
                   {"FechaHora", fkDateTime},
                   {"Hora", fkTime}},
                  {{"hola", "42", "3.25", "1", "2023-03-15", "2023-03-15 12:00:00", "18:00:00"},
                   {"ДА", "no", "1,5", "0", "no es fecha", "1900-01-01 06:00:00", "tarde"},
                   {"", nullptr, "-0.5", "Sí", nullptr, nullptr, nullptr}},
                  "Datos");
    // The sheet opens with the same 16 bytes as the globals except for the third one, 0x10 in
    // place of 0x05, which marks a worksheet in BIFF.
    Written w = Export(*t);
    EXPECT_EQ(w.sheet.front().body,
              std::string("\x00\x06\x10\x00\xBB\x0D\xCC\x07\x00\x00\x00\x00\x06\x01\x00\x00", 16));
    const Record& dim = w.sheet[1];
    ASSERT_EQ(dim.id, 0x0200);
    EXPECT_EQ(dim.U32(4), 4u);  // rows written, header included
    EXPECT_EQ(dim.U16(10), 7);
    EXPECT_EQ(w.sheet[w.sheet.size() - 2].id, 0x023E);

    const Record& header = CellAt(w, 0, 0);
    EXPECT_EQ(header.id, 0x0204);
    EXPECT_EQ(header.U16(4), 17);
    // A text cell has row, column and XF in its first six bytes; then come a two-byte character
    // count, the flag byte and the characters, 3 + 5 = 8 bytes here.
    EXPECT_EQ(header.body.substr(6), std::string("\x05\x00\x00"
                                                 "Texto",
                                                 8));

    // XF 16 is the plain one, 18 goes with dates, 19 with date and time, and 20 with times. Dates
    // are day serials and times fractions of a day: 2023-03-15 is 45000, noon adds 0.5, 18:00:00
    // alone is 0.75, and 1900-01-01 06:00:00 is 1 + 0.25. The text "1,5" must count as 1.5, with
    // the comma as decimal sign.
    struct Case {
        int row, col;
        uint16_t id, xf;
        double number;
    } numbers[] = {
        {1, 1, 0x0203, 16, 42},      {1, 2, 0x0203, 16, 3.25}, {1, 4, 0x0203, 18, 45000},
        {1, 5, 0x0203, 19, 45000.5}, {1, 6, 0x0203, 20, 0.75}, {2, 2, 0x0203, 16, 1.5},
        {2, 5, 0x0203, 19, 1.25},    {3, 2, 0x0203, 16, -0.5},
    };
    for (const Case& c : numbers) {
        const Record& r = CellAt(w, c.row, c.col);
        EXPECT_EQ(r.id, c.id) << c.row << "," << c.col;
        EXPECT_EQ(r.U16(4), c.xf) << c.row << "," << c.col;
        EXPECT_DOUBLE_EQ(r.F64(6), c.number) << c.row << "," << c.col;
    }
    // Logicals: 1 when the canonical text is "1", else 0.
    EXPECT_EQ(CellAt(w, 1, 3).body.substr(6), std::string("\x01\x00", 2));
    EXPECT_EQ(CellAt(w, 2, 3).body.substr(6), std::string("\x00\x00", 2));
    EXPECT_EQ(CellAt(w, 3, 3).body.substr(6), std::string("\x01\x00", 2));
    // Values that fail their kind's test are texts with the default XF.
    for (auto [row, col] : {std::pair{2, 1}, {2, 4}, {2, 6}}) {
        // The three are "no" in an integer column, "no es fecha" in a date one and "tarde" in a
        // time one: the text is kept instead of being lost, and it gets no date format.
        EXPECT_EQ(CellAt(w, row, col).id, 0x0204) << row << "," << col;
        EXPECT_EQ(CellAt(w, row, col).U16(4), 16);
    }
    // Latin-1 text one byte each, anything above U+00FF all in UTF-16.
    EXPECT_EQ(CellAt(w, 1, 0).body.substr(6), std::string("\x04\x00\x00"
                                                          "hola",
                                                          7));
    // The count is in characters, 2, not in bytes. The flag 1 announces UTF-16, low byte first:
    // U+0414 gives 14 04 and U+0410 gives 10 04.
    EXPECT_EQ(CellAt(w, 2, 0).body.substr(6), std::string("\x02\x00\x01\x14\x04\x10\x04", 7));
    // Nulls and empty texts give no record.
    EXPECT_EQ(CellAt(w, 3, 0).id, 0);
    EXPECT_EQ(CellAt(w, 3, 1).id, 0);
    // The 4 rows include the header, as in the dimensions record.
    EXPECT_EQ(w.log.back(), "Libro .xls escrito: hoja \"Datos\", 4 fila(s) y 7 columna(s).");
}

// A compound file keeps streams under 4096 bytes in its mini stream, so even a nearly empty
// workbook is filled up to 4096 to sit in ordinary sectors.
TEST(TIEXlsExporter, PadsTheStreamToWholeSectors) {
    auto empty = MakeTable({{"A", fkText}}, {}, "Datos");
    TIEOptions noHeader;
    noHeader.WriteHeader = false;
    Written bare = Export(*empty, noHeader);
    EXPECT_EQ(bare.stream.size(), 4096u);
    // With no header and no rows the sheet still has its four framing records, and the dimensions
    // record gives 0 rows. With a header, the one text record goes between the dimensions and
    // 0x023E.
    EXPECT_THAT(Ids(bare.sheet), ElementsAre(0x0809, 0x0200, 0x023E, 0x000A));
    EXPECT_EQ(bare.sheet[1].U32(4), 0u);
    Written header = Export(*empty);
    EXPECT_THAT(Ids(header.sheet), ElementsAre(0x0809, 0x0200, 0x0204, 0x023E, 0x000A));

    // Past 4096 bytes the stream ends on the next multiple of 512.
    std::vector<std::vector<const char*>> rows(400, {"celda"});
    auto big = MakeTable({{"A", fkText}}, rows, "Datos");
    // Each "celda" takes 4 bytes of record header, 6 of position and XF, 3 of count and flag and 5
    // letters: 18 bytes, so 400 rows make 7200 and pass the 4096 minimum.
    Written w = Export(*big);
    size_t end = 0;
    // Export() does not keep where the records end, so both runs are walked again just for the
    // offset.
    Records(w.stream, 0, end);
    Records(w.stream, end, end);
    EXPECT_GT(end, 4096u);
    EXPECT_EQ(w.stream.size() % 512, 0u);
    // Less than one sector of filling shows that the size is the next multiple and not a later
    // one, and the line after it that the filling is zeros.
    EXPECT_LT(w.stream.size() - end, 512u);
    EXPECT_EQ(w.stream.find_first_not_of('\0', end), std::string::npos);
}

// Tests both sides of each limit: the largest table that fits is written, and one column or one
// row more is refused with a message that gives the real count.
TEST(TIEXlsExporter, RefusesTablesBeyondTheGrid) {
    testsupport::TempDir dir;
    auto wide = std::make_unique<TIETable>();
    wide->EnsureColumns(256);
    TIEXlsExporter exporter;
    EXPECT_NO_THROW(exporter.Export(*wide, dir.File("a.xls"), {}));
    wide->EnsureColumns(257);
    try {
        exporter.Export(*wide, dir.File("b.xls"), {});
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(),
                     "El formato .xls admite 256 columnas y la tabla tiene 257. Exporte a .xlsx.");
    }
    // A refused table must not leave a file behind, not even an empty one.
    EXPECT_FALSE(std::filesystem::exists(dir.File("b.xls")));

    auto tall = std::make_unique<TIETable>();
    tall->EnsureColumns(1);
    // The header takes one of the 65536 rows, so 65535 data rows just fit and the next one needs
    // 65537, the number in the message.
    for (int i = 0; i < 65535; ++i)
        tall->AddRow().SetValue(0, "1");
    EXPECT_NO_THROW(exporter.Export(*tall, dir.File("c.xls"), {}));
    tall->AddRow().SetValue(0, "1");
    try {
        exporter.Export(*tall, dir.File("d.xls"), {});
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(),
                     "El formato .xls admite 65536 filas y harian falta 65537. Exporte a .xlsx.");
    }
}

TEST(XlsSheetName, FollowsTheNamingRules) {
    // wanted is the name asked for and table the fallback when that one is blank; with both blank
    // the result is "Hoja1". Forbidden characters turn into blanks, and the limit of 31 counts
    // UTF-8 bytes: 29 digits and ñ make 31 and stay, while 30 digits and ñ would make 32, so the ñ
    // is dropped whole.
    struct Case {
        const char* wanted;
        const char* table;
        const char* name;
    } cases[] = {
        {"  Resumen ", "Datos", "Resumen"},
        {"", "Ventas/2024", "Ventas 2024"},
        {"   ", "", "Hoja1"},
        {"a*b/c:d?e[f\\g]h", "", "a b c d e f g h"},
        {"1234567890123456789012345678901234", "", "1234567890123456789012345678901"},
        // 30 ASCII bytes and a two-byte letter: the letter does not fit whole.
        {"123456789012345678901234567890ñ", "", "123456789012345678901234567890"},
        {"12345678901234567890123456789ñ", "", "12345678901234567890123456789ñ"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(XlsSheetName(c.wanted, c.table), c.name) << c.wanted;
}

// A BIFF record body holds up to 8224 bytes, and a text cell spends 9 before its characters.
// One-byte texts are cut at 8000. Texts in UTF-16 are cut at 4107, since 9 + 2 * 4107 = 8223 and
// one more character would make 8225.
TEST(TIEXlsExporter, CutsTextsToWhatARecordHolds) {
    const std::string narrow(9000, 'a');
    std::string wide;
    for (int i = 0; i < 5000; ++i)
        wide += "Ж";
    auto t = MakeTable({{"A", fkMemo}}, {{narrow.c_str()}, {wide.c_str()}}, "Datos");
    Written w = Export(*t);
    const Record& a = CellAt(w, 1, 0);
    // The count inside the record must be that of the cut text, or a reader would run past the
    // body.
    EXPECT_EQ(a.U16(6), 8000);
    EXPECT_EQ(a.body.size(), 9u + 8000);
    const Record& b = CellAt(w, 2, 0);
    EXPECT_EQ(b.U16(6), 4107);
    EXPECT_LE(b.body.size(), 8224u);
    EXPECT_THAT(
        w.log,
        testing::Contains(
            "AVISO: algun texto se recorto a 8000 caracteres (lo que cabe en un registro BIFF)."));
    EXPECT_THAT(
        w.log,
        testing::Contains(
            "AVISO: algun texto se recorto a 4107 caracteres (lo que cabe en un registro BIFF)."));
}

// The workbook goes to its file as it is written: the export's driver
// keeps a cancelled one from leaving a file or touching an older one.
TEST(TIEXlsExporter, CancellingCreatesNoFile) {
    // ExportTable looks the exporter up by its format, so the format has to be registered first.
    RegisterXlsFormat();
    testsupport::TempDir dir;
    std::vector<std::vector<const char*>> rows(10, {"x"});
    auto t = MakeTable({{"A", fkText}}, rows, "Datos");
    testsupport::WriteAll(dir.File("previo.xls"), "contenido anterior");
    std::vector<std::string> log;
    const TIELogEvent onLog = [&log](const std::string& line) { log.push_back(line); };
    // The flag is set on the call where current is 3, with 10 rows in the table, so the export
    // stops after it has begun.
    const TIEProgressEvent onProgress = [](int64_t current, int64_t, bool& cancel) {
        cancel = current == 3;
    };
    // Both targets matter: one does not exist and must not appear, the other exists and must keep
    // its bytes. The log is shared by the two runs, hence the message twice below.
    for (const char* name : {"nuevo.xls", "previo.xls"})
        EXPECT_THROW(ExportTable(t.get(), dir.File(name), ifXls, nullptr, onLog, onProgress),
                     EIECancelado);
    EXPECT_FALSE(std::filesystem::exists(dir.File("nuevo.xls")));
    EXPECT_EQ(testsupport::ReadAll(dir.File("previo.xls")), "contenido anterior");
    EXPECT_THAT(log, ElementsAre("Exportación cancelada por el usuario.",
                                 "Exportación cancelada por el usuario."));
}

// The folder does not exist, so creating the file fails. The error has to name the path so that
// the user knows which target was wrong.
TEST(TIEXlsExporter, ReportsATargetThatCannotBeCreated) {
    auto t = MakeTable({{"A", fkText}}, {{"x"}}, "Datos");
    TIEXlsExporter exporter;
    try {
        exporter.Export(*t, "/no/existe/carpeta/x.xls", {});
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), HasSubstr("/no/existe/carpeta/x.xls"));
    }
}

// ---- Round trips ----

namespace {

// Values chosen at the edges of what the format can hold. 9007199254740993 is 2^53 + 1, which a
// double rounds to ...992. Excel's calendar has a 29 February 1900 that never was, serial 60, so
// 1900-02-28 is 59 and 1900-03-01 is 61. There are also a null memo, a null logical, a text in an
// integer column, and texts inside and outside Latin-1.
auto EveryKind() {
    return MakeTable({{"Texto", fkText},
                      {"Memo", fkMemo},
                      {"Entero", fkInteger},
                      {"Grande", fkLargeInt},
                      {"Real", fkFloat},
                      {"Logico", fkBool},
                      {"Fecha", fkDate},
                      {"FechaHora", fkDateTime},
                      {"Hora", fkTime}},
                     {{"Ñandú", "línea 1\nlínea 2", "-17", "9007199254740993", "3.14159265358979",
                       "1", "2024-02-29", "2024-02-29 23:59:59", "00:00:01"},
                      {"日本語", nullptr, "0", "-9000000000", "-0.001", "0", "1900-03-01",
                       "1900-01-01 06:00:00", "23:59:59"},
                      {"x", "y", "no es número", "12", "1e-7", nullptr, "1900-02-28",
                       "2000-01-01 00:00:00", "12:30:00"}},
                     "Datos");
}

// What each cell of EveryKind() reads back as.
const std::vector<std::vector<std::string>> kEveryKindBack = {
    {"Ñandú", "línea 1\nlínea 2", "-17", "9007199254740992", "3.14159265358979", "True",
     "2024-02-29", "2024-02-29 23:59:59", "00:00:01"},
    {"日本語", "<null>", "0", "-9000000000", "-0.001", "False", "1900-03-01", "1900-01-01 06:00:00",
     "23:59:59"},
    {"x", "y", "no es número", "12", "0.0000001", "<null>", "1900-02-28", "2000-01-01", "12:30:00"},
};

}  // namespace

// kEveryKindBack differs from the input where the format or the reader changes the text: the large
// integer is rounded, 1e-7 comes back as 0.0000001, and a date and time at midnight is a whole
// serial that reads as a date alone.
TEST(TIEXlsExporter, RoundTripsEveryKindThroughOurReader) {
    testsupport::TempDir dir;
    auto t = EveryKind();
    TIEXlsExporter exporter;
    exporter.Export(*t, dir.File("todo.xls"), {});
    TIETable back;
    TIEXlsImporter importer;
    TIEOptions o;
    // Texts are compared as they were stored, so the reader must not touch their blanks.
    o.TrimValues = false;
    importer.Import(dir.File("todo.xls"), back, o);
    EXPECT_EQ(back.Name, "Datos");
    // These counts are asserted, not just expected, because the loops index the table of expected
    // values with them.
    ASSERT_EQ(back.ColumnCount(), t->ColumnCount());
    for (int c = 0; c < back.ColumnCount(); ++c)
        EXPECT_EQ(back.Column(c).Name, t->Column(c).Name);
    ASSERT_EQ(back.RowCount(), 3);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < back.ColumnCount(); ++c) {
            const TIERow& row = back.Row(r);
            EXPECT_EQ(row.IsNull(c) ? "<null>" : row.GetValue(c), kEveryKindBack[r][c])
                << r << "," << c;
        }
}

// Guards against an error that our writer and our reader share, which the round trip above could
// not show. It is skipped where xlrd is not installed.
TEST(TIEXlsExporter, AnIndependentReaderReadsEveryCell) {
    if (!testsupport::PythonHasModule("xlrd")) GTEST_SKIP() << "python3-xlrd is not installed";
    testsupport::TempDir dir;
    auto t = EveryKind();
    TIEOptions o;
    // The slash is not allowed in a sheet name and becomes a blank, and the Cyrillic letters check
    // a name in UTF-16.
    o.SheetName = "Prueba/Данные";
    TIEXlsExporter exporter;
    exporter.Export(*t, dir.File("todo.xls"), o);
    // xlrd prints each cell as kind:value, dates through its own date conversion.
    const std::string script =
        "import sys, xlrd\n"
        "b = xlrd.open_workbook(sys.argv[1])\n"
        "s = b.sheet_by_index(0)\n"
        "print(s.name)\n"
        "for r in range(s.nrows):\n"
        "  out = []\n"
        "  for c in range(s.ncols):\n"
        "    x = s.cell(r, c)\n"
        "    if x.ctype == xlrd.XL_CELL_DATE:\n"
        "      try: out.append('%04d-%02d-%02d %02d:%02d:%02d' % xlrd.xldate_as_tuple(x.value, "
        "b.datemode))\n"
        "      except xlrd.xldate.XLDateAmbiguous: out.append('serial:%r' % x.value)\n"
        "    elif x.ctype == xlrd.XL_CELL_NUMBER: out.append(repr(x.value))\n"
        "    elif x.ctype == xlrd.XL_CELL_BOOLEAN: out.append('bool:%d' % x.value)\n"
        "    elif x.ctype == xlrd.XL_CELL_EMPTY: out.append('<vacia>')\n"
        "    else: out.append(x.value.replace('\\n', '\\\\n'))\n"
        "  print('|'.join(out))\n";
    // The script prints a line break inside a cell as \n, so that each sheet row stays on one line
    // of output.
    testsupport::WriteAll(dir.File("leer.py"), script);
    std::string output;
    ASSERT_EQ(
        testsupport::RunCommand("/usr/bin/python3 " + testsupport::ShellQuote(dir.File("leer.py")) +
                                    " " + testsupport::ShellQuote(dir.File("todo.xls")),
                                &output),
        0)
        << output;
    // xlrd returns numbers as floats, hence -17.0. It refuses to convert serials below 61 in the
    // 1900 calendar because of the false leap day, so 1.25 and 59 are printed as serials, while 61
    // converts to 1900-03-01. Serials under 1 are times and come with a zero date.
    EXPECT_EQ(output,
              "Prueba Данные\n"
              "Texto|Memo|Entero|Grande|Real|Logico|Fecha|FechaHora|Hora\n"
              "Ñandú|línea 1\\nlínea 2|-17.0|9007199254740992.0|3.14159265358979|bool:1|2024-02-29 "
              "00:00:00|"
              "2024-02-29 23:59:59|0000-00-00 00:00:01\n"
              "日本語|<vacia>|0.0|-9000000000.0|-0.001|bool:0|1900-03-01 "
              "00:00:00|serial:1.25|0000-00-00 23:59:59\n"
              "x|y|no es número|12.0|1e-07|<vacia>|serial:59.0|2000-01-01 00:00:00|0000-00-00 "
              "12:30:00\n");
}

// Goes through the public entry points, with null options and callbacks. ifUnknown leaves the
// drivers to find the format themselves; for the export, the file name is the only hint.
TEST(RegisterXlsFormat, RoundTripsThroughTheDrivers) {
    RegisterXlsFormat();
    const TIEImporterClass* importer = FindImporter(ifXls);
    const TIEExporterClass* exporter = FindExporter(ifXls);
    ASSERT_NE(importer, nullptr);
    ASSERT_NE(exporter, nullptr);
    EXPECT_EQ(importer->Description, "MS Excel 97-2003 (xls, BIFF8)");
    EXPECT_EQ(exporter->Description, "MS Excel 97-2003 (xls, BIFF8)");

    testsupport::TempDir dir;
    auto t = EveryKind();
    ExportTable(t.get(), dir.File("drivers.xls"), ifUnknown, nullptr, nullptr, nullptr);
    auto back = ImportFile(dir.File("drivers.xls"), ifUnknown, nullptr, nullptr, nullptr);
    ASSERT_EQ(back->RowCount(), 3);
    // The .xls has no column types, so the importer must work these kinds out again from the
    // cells. Column 3 holds -9000000000, which does not fit in 32 bits, and columns 6 and 8 are
    // told apart as date and time.
    EXPECT_EQ(back->Column(3).Kind, fkLargeInt);
    EXPECT_EQ(back->Column(6).Kind, fkDate);
    EXPECT_EQ(back->Column(8).Kind, fkTime);
    EXPECT_EQ(back->Row(0).GetValue(0), "Ñandú");
}
