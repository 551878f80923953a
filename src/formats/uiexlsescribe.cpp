// The BIFF8 writer of TIEXlsExporter: workbook globals, one worksheet of
// NUMBER, BOOLERR and LABEL cells, wrapped into a compound file.
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <optional>

#include "core/uieformato.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "core/uieutf.h"
#include "formats/uiebinario.h"
#include "formats/uieole2.h"
#include "formats/uiexls.h"

namespace {

// Both limits are checked before the output file is opened. They also guarantee that row and
// column fit the 16-bit fields of a cell record.
constexpr int kMaxColumns = 256;
constexpr int kMaxRows = 65536;
// Characters of a text cell: 8000 fit in one record one byte each; written
// as UTF-16 only 4107 do, since a record body holds at most 8224 bytes.
constexpr size_t kMaxTextUnits = 8000;
// The 9 bytes are row, column, XF index and character count at 2 each, plus the option byte: (8224
// - 9) / 2 = 4107.
constexpr size_t kMaxWideUnits = (8224 - 9) / 2;
constexpr size_t kSheetNameBytes = 31;

// These are positions in the XF list that GlobalsStream writes: 16 style records take 0 to 15, and
// the cell formats follow in this order. Adding or moving an XF record there means changing these
// numbers too.
constexpr uint16_t kXfDefault = 16;
constexpr uint16_t kXfHeader = 17;
constexpr uint16_t kXfDate = 18;
constexpr uint16_t kXfDateTime = 19;
constexpr uint16_t kXfTime = 20;

// These bodies contain zero bytes, so they must be passed with an explicit length; read as C
// strings they would end early.
const char kBofGlobals[] = "\x00\x06\x05\x00\xBB\x0D\xCC\x07\x00\x00\x00\x00\x06\x01\x00\x00";
const char kBofSheet[] = "\x00\x06\x10\x00\xBB\x0D\xCC\x07\x00\x00\x00\x00\x06\x01\x00\x00";
const char kWindow2[] = "\xB6\x06\x00\x00\x00\x00\x40\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00";

// The length field has 16 bits and no CONTINUE records are written, so callers must keep a body
// within the 8224 bytes of one record.
void PutRecord(std::string& out, uint16_t id, std::string_view body) {
    PutLe16(out, id);
    PutLe16(out, static_cast<uint16_t>(body.size()));
    out.append(body);
}

// A text in the BIFF8 string form: count (8 or 16 bits), option byte, characters.
class TIEBiffText {
public:
    // Cuts units to what one record holds; true when something was cut.
    static bool Cut(std::u16string& units, bool& wide, size_t& limit) {
        // The width is decided from the whole text before cutting, so a single character above
        // 0xFF anywhere lowers the limit from 8000 to 4107 units, even if that character is then
        // cut off.
        wide = false;
        for (char16_t u : units)
            if (u > 0xFF) wide = true;
        limit = wide ? kMaxWideUnits : kMaxTextUnits;
        if (units.size() <= limit) return false;
        // If the last unit kept is the first half of a surrogate pair it is dropped as well, so a
        // wide text may end at 4106 units.
        size_t keep = limit;
        if (units[keep - 1] >= 0xD800 && units[keep - 1] <= 0xDBFF) --keep;  // no half pair
        units.resize(keep);
        return true;
    }

    // With wide false each unit is cut down to one byte, so the caller must have checked that none
    // is above 0xFF. With count16 false the text may have at most 255 units.
    static void Put(std::string& out, const std::u16string& units, bool wide, bool count16) {
        if (count16)
            PutLe16(out, static_cast<uint16_t>(units.size()));
        else
            out += static_cast<char>(units.size());
        out += static_cast<char>(wide ? 1 : 0);
        if (wide) {
            for (char16_t u : units)
                PutLe16(out, u);
        } else {
            for (char16_t u : units)
                out += static_cast<char>(u);
        }
    }
};

std::string FontBody(bool bold) {
    std::string b;
    PutLe16(b, 200);
    PutLe16(b, 0);
    PutLe16(b, 0x7FFF);
    // Weight 700 is bold and 400 is normal.
    PutLe16(b, bold ? 700 : 400);
    PutLe16(b, 0);
    b.append(4, '\0');  // underline, family, character set, reserved
    TIEBiffText::Put(b, u"Arial", false, false);
    return b;
}

std::string XfBody(uint16_t font, uint16_t format, bool style) {
    std::string b;
    PutLe16(b, font);
    PutLe16(b, format);
    // The cell variant contains a zero byte, so it is built with an explicit length; a bare
    // literal would lose it and shorten the record.
    b += style ? "\xF5\xFF" : std::string("\x01\x00", 2);
    b += '\x20';
    b.append(2, '\0');
    b += '\xF8';
    b.append(8, '\0');
    b += "\xC0\x20";
    return b;
}

// The code is written one byte per character, so it must not contain characters above 0xFF.
std::string FormatBody(uint16_t index, std::u16string_view code) {
    std::string b;
    PutLe16(b, index);
    TIEBiffText::Put(b, std::u16string(code), false, true);
    return b;
}

// The Excel serial number of a day count: serials below 61 count a 29
// February 1900 that never was.
double ExcelSerial(double dayCount) {
    // The inverse of the shift made when reading: 1900-01-01 has day count 2 and becomes serial 1,
    // 1900-02-28 goes from 60 to 59, and 1900-03-01 stays at 61.
    return dayCount < 61 ? dayCount - 1 : dayCount;
}

// Accepts a text only when all of it is one finite number. An empty text, "12abc" or an
// overflowing value returns false, and Cell then writes the text as a label.
bool ReadDouble(std::string_view text, double& value) {
    const char* end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, value, std::chars_format::general);
    return r.ec == std::errc() && r.ptr == end && std::isfinite(value);
}

// The worksheet record stream, built cell by cell.
class TIEXlsSheetStream {
public:
    void Record(uint16_t id, std::string_view body) { PutRecord(sheet_, id, body); }

    // Opens a cell record with a length of 0, which EndRecord fills in once the body is complete.
    // The place is kept as an offset because appending may move the string's memory. Records
    // cannot be nested, and the buffer must not be cleared between the two calls.
    void CellRecord(uint16_t id, int row, int col, uint16_t xf) {
        PutLe16(sheet_, id);
        lengthAt_ = sheet_.size();
        PutLe16(sheet_, 0);
        PutLe16(sheet_, static_cast<uint16_t>(row));
        PutLe16(sheet_, static_cast<uint16_t>(col));
        PutLe16(sheet_, xf);
    }
    void EndRecord() {
        // The length leaves out its own 2 bytes. A number adds 6 bytes of row, column and XF plus
        // 8 of value after the field, which gives 14.
        SetLe16(sheet_.data() + lengthAt_, static_cast<uint16_t>(sheet_.size() - lengthAt_ - 2));
    }

    void Number(int row, int col, uint16_t xf, double v) {
        CellRecord(0x0203, row, col, xf);
        PutLeDouble(sheet_, v);
        EndRecord();
    }

    void Label(int row, int col, uint16_t xf, std::string_view text) {
        std::u16string units = Utf8ToUtf16(text);
        bool wide;
        size_t limit;
        // The flags stay set for the rest of the export, so ExportRows can give one warning at the
        // end instead of one for each cell.
        if (TIEBiffText::Cut(units, wide, limit)) (wide ? cutWide_ : cutNarrow_) = true;
        CellRecord(0x0204, row, col, xf);
        TIEBiffText::Put(sheet_, units, wide, true);
        EndRecord();
    }

    // Writes a value in the cell type its column calls for. A number, date or time that cannot be
    // parsed falls out of the switch and becomes a label, so its text is kept.
    void Cell(int row, int col, TIEFieldKind kind, std::string_view text) {
        double v = 0;
        bool hasTime = false;
        switch (kind) {
            case fkInteger:
            case fkLargeInt:
            case fkFloat:
                if (ReadDouble(NormalizeValue(kind, text), v))
                    return Number(row, col, kXfDefault, v);
                break;
            case fkBool:
                CellRecord(0x0205, row, col, kXfDefault);
                // A boolean has no fallback to text: whatever does not normalise to "1" is written
                // as false. The zero byte after it marks the value as a boolean and not an error
                // code.
                sheet_ += NormalizeValue(fkBool, text) == "1" ? '\x01' : '\x00';
                sheet_ += '\x00';
                return EndRecord();
            case fkDate:
            case fkDateTime:
                if (TryParseDateTime(text, v, hasTime))
                    return Number(row, col, kind == fkDate ? kXfDate : kXfDateTime, ExcelSerial(v));
                break;
            case fkTime:
                if (TryParseTime(text, v)) return Number(row, col, kXfTime, v);
                break;
            default:
                break;
        }
        Label(row, col, kXfDefault, text);
    }

    // Returned by reference so that ExportRows can empty the buffer after each piece is written;
    // the cut flags are kept apart and survive that.
    std::string& Bytes() { return sheet_; }
    // Whether some text was cut to fit a record: one byte per character, or UTF-16.
    bool CutNarrow() const { return cutNarrow_; }
    bool CutWide() const { return cutWide_; }

private:
    std::string sheet_;
    size_t lengthAt_ = 0;
    bool cutNarrow_ = false;
    bool cutWide_ = false;
};

// Builds the records before the sheet. The sheet's position depends on the finished size, so it is
// left as 0, and offsetField returns where the caller must write it.
std::string GlobalsStream(const std::u16string& sheetName, size_t& offsetField) {
    std::string g;
    PutRecord(g, 0x0809, std::string_view(kBofGlobals, 16));
    PutRecord(g, 0x0042, std::string_view("\xB0\x04", 2));
    // Zero selects the 1900 date system, the one ExcelSerial counts in.
    PutRecord(g, 0x0022, std::string_view("\x00\x00", 2));
    for (int i = 0; i < 5; ++i)
        PutRecord(g, 0x0031, FontBody(i == 1));
    // Ids from 164 up are free for custom formats; the XF records below refer to these three by
    // number.
    PutRecord(g, 0x041E, FormatBody(164, u"yyyy-mm-dd"));
    PutRecord(g, 0x041E, FormatBody(165, u"yyyy-mm-dd hh:mm:ss"));
    PutRecord(g, 0x041E, FormatBody(166, u"hh:mm:ss"));
    for (int i = 0; i < 16; ++i)
        PutRecord(g, 0x00E0, XfBody(0, 0, true));
    PutRecord(g, 0x00E0, XfBody(0, 0, false));
    PutRecord(g, 0x00E0, XfBody(1, 0, false));
    PutRecord(g, 0x00E0, XfBody(0, 164, false));
    PutRecord(g, 0x00E0, XfBody(0, 165, false));
    PutRecord(g, 0x00E0, XfBody(0, 166, false));
    PutRecord(g, 0x0293, std::string_view("\x00\x80\x00\xFF", 4));
    std::string sheet;
    PutLe32(sheet, 0);
    PutLe16(sheet, 0);
    bool wide = false;
    for (char16_t u : sheetName)
        if (u > 0xFF) wide = true;
    TIEBiffText::Put(sheet, sheetName, wide, false);
    // Taken before the record is added: the current size is where it will start, and 4 bytes of id
    // and length come before its body, which opens with the offset.
    offsetField = g.size() + 4;
    PutRecord(g, 0x0085, sheet);
    PutRecord(g, 0x000A, {});
    return g;
}

}  // namespace

std::string XlsSheetName(const std::string& wanted, const std::string& tableName) {
    std::string name = Trim(wanted);
    if (name.empty()) name = tableName;
    if (name.empty()) name = "Hoja1";
    if (name.size() > kSheetNameBytes) {
        size_t cut = kSheetNameBytes;
        // Steps back while the first byte to be dropped is a continuation byte. With 30 ASCII
        // letters followed by a two-byte "ñ", the cut moves from 31 to 30 and the letter goes as a
        // whole.
        while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80)
            --cut;
        name.resize(cut);
    }
    for (char& c : name)
        if (std::strchr("*/:?[\\]", c) && c != '\0') c = ' ';
    return name;
}

namespace {

// The sheet's records go to the file in pieces of about this size.
constexpr size_t kPieceBytes = size_t(1) << 20;

// The workbook file: the compound file around the record stream, every
// write checked.
class TIEXlsOutput {
public:
    explicit TIEXlsOutput(const std::string& fileName)
        : fileName_(fileName), out_(fileName, std::ios::binary | std::ios::trunc) {
        if (!out_)
            throw EIEError(Format("No se puede crear el archivo \"%s\": %s.", fileName,
                                  FileErrorReason(errno)));
        // The member is optional so that the container writer is created only after the file has
        // opened.
        ole2_.emplace(out_);
    }
    void Write(std::string_view bytes) {
        ole2_->Write(bytes);
        Check();
    }
    // Pads the stream to the size a regular stream needs and finishes the file.
    void Close() {
        const uint64_t size = ole2_->Size();
        // A compound file keeps streams under 4096 bytes in a separate small-stream area, so a
        // short one is padded up to that size. The total is then rounded up to whole 512-byte
        // sectors: 1000 bytes become 4096, and 5000 become 5120.
        uint64_t pad = size < 4096 ? 4096 - size : 0;
        if ((size + pad) % 512) pad += 512 - (size + pad) % 512;
        ole2_->Write(std::string(pad, '\0'));
        ole2_->Finish();
        // Flushing before the check brings out write errors that would otherwise stay hidden in
        // the buffer.
        out_.flush();
        Check();
    }

private:
    void Check() {
        if (!out_)
            throw EIEError(Format("No se pudo escribir el archivo \"%s\": %s.", fileName_,
                                  FileErrorReason(errno)));
    }
    std::string fileName_;
    std::ofstream out_;
    std::optional<TIEOle2Escritor> ole2_;
};

}  // namespace

void TIEXlsExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                const TIEOptions& options) {
    const TIETable& table = rows.Header();
    const int columns = table.ColumnCount();
    const int64_t total = rows.Count();
    const int64_t rowsToWrite = total + (options.WriteHeader ? 1 : 0);
    // Both limits are tested before TIEXlsOutput truncates the file, so a table that does not fit
    // leaves an existing file untouched.
    if (columns > kMaxColumns)
        throw EIEError(
            Format("El formato .xls admite %d columnas y la tabla tiene %d. Exporte a .xlsx.",
                   kMaxColumns, columns));
    if (rowsToWrite > kMaxRows)
        throw EIEError(Format("El formato .xls admite %d filas y harian falta %d. Exporte a .xlsx.",
                              kMaxRows, rowsToWrite));

    const std::string sheetName = XlsSheetName(options.SheetName, table.Name);
    size_t offsetField = 0;
    // The offset has to be filled in before the globals are written out, since the output is only
    // ever appended to. The globals' size is the position of the sheet's BOF record, which comes
    // next.
    std::string globals = GlobalsStream(Utf8ToUtf16(sheetName), offsetField);
    // The sheet's records follow the globals in the stream.
    SetLe32(globals.data() + offsetField, static_cast<uint32_t>(globals.size()));
    TIEXlsOutput out(fileName);
    out.Write(globals);

    TIEXlsSheetStream w;
    w.Record(0x0809, std::string_view(kBofSheet, 16));
    std::string dimensions;
    // First row, end row, first column, end column and a reserved word, where the ends are one
    // past the last. This precedes the cells, so it relies on the count given by rows.Count().
    PutLe32(dimensions, 0);
    PutLe32(dimensions, static_cast<uint32_t>(rowsToWrite));
    PutLe16(dimensions, 0);
    PutLe16(dimensions, static_cast<uint16_t>(columns));
    PutLe16(dimensions, 0);
    w.Record(0x0200, dimensions);

    int row = 0;
    if (options.WriteHeader) {
        for (int c = 0; c < columns; ++c)
            if (!table.Columns[c]->Name.empty()) w.Label(0, c, kXfHeader, table.Columns[c]->Name);
        row = 1;
    }
    int64_t written = 0;
    for (const TIERow* next = rows.Next(); next; next = rows.Next(), ++row) {
        const TIERow& cells = *next;
        // A row may hold fewer or more cells than the table has columns; the surplus is ignored.
        const int n = std::min(columns, cells.Count());
        for (int c = 0; c < n; ++c) {
            // Null and empty values get no record at all, so both read back as null.
            if (cells.IsNull(c)) continue;
            const std::string_view text = cells.ValueView(c);
            if (!text.empty()) w.Cell(row, c, table.Columns[c]->Kind, text);
        }
        // Pieces are written between rows, when no record is open, because EndRecord needs its
        // record still in the buffer. This keeps memory near the piece size however many rows
        // there are.
        if (w.Bytes().size() >= kPieceBytes) {
            out.Write(w.Bytes());
            w.Bytes().clear();
        }
        if (!RowProgress(++written, total)) return;  // the driver discards the unfinished file
    }
    // The closing records follow the last cell, and this write also carries the rows left over
    // since the last full piece. Close must come after it, as it pads and finishes the container.
    w.Record(0x023E, std::string_view(kWindow2, 18));
    w.Record(0x000A, {});
    out.Write(w.Bytes());
    out.Close();

    if (w.CutNarrow())
        LogFmt("AVISO: algun texto se recorto a %d caracteres (lo que cabe en un registro BIFF).",
               kMaxTextUnits);
    if (w.CutWide())
        LogFmt("AVISO: algun texto se recorto a %d caracteres (lo que cabe en un registro BIFF).",
               kMaxWideUnits);
    LogFmt("Libro .xls escrito: hoja \"%s\", %d fila(s) y %d columna(s).", sheetName, rowsToWrite,
           columns);
}
