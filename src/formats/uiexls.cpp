/*
 * Turns one worksheet of a BIFF record stream into the rows of a table, walking the same stream
 * twice. Import takes the stream from an OLE2 container or a bare file, or passes the file to
 * another importer, and hands the stream to a TIEXlsReading. Its Run first collects the sheets,
 * shared strings, code page and date formats, because cells refer to strings and formats by index,
 * then jumps to the chosen sheet and stores its cells. Both passes share the biff_ cursor, and the
 * second relies on flags set by the first, so their order is fixed. Header and row limit are
 * applied last.
 */
#include "formats/uiexls.h"
#include "formats/uieformatonum.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <functional>
#include <optional>

#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uienombres.h"
#include "core/uietexto.h"
#include "formats/uiebiff.h"
#include "formats/uiecomun.h"
#include "formats/uieole2.h"

namespace {

// Several records exist under more than one id, with the same low byte and a high byte that varies
// with the BIFF version: FORMULA is 0x0006, 0x0206 or 0x0406. The reader has to accept each form,
// and the cell layout can differ between them.
enum : uint16_t {
    kInteger2 = 0x0002,
    kNumber2 = 0x0003,
    kLabel2 = 0x0004,
    kBoolErr2 = 0x0005,
    kFormula = 0x0006,
    kString2 = 0x0007,
    kBof2 = 0x0009,
    kEof = 0x000A,
    kDateMode = 0x0022,
    kFilePass = 0x002F,
    kContinue = 0x003C,
    kCodePage = 0x0042,
    kBoundSheet = 0x0085,
    kMulRk = 0x00BD,
    kXf = 0x00E0,
    kSst = 0x00FC,
    kLabelSst = 0x00FD,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabel = 0x0204,
    kBoolErr = 0x0205,
    kFormula3 = 0x0206,
    kString = 0x0207,
    kBof3 = 0x0209,
    kRk = 0x027E,
    kFormula4 = 0x0406,
    kBof4 = 0x0409,
    kFormat = 0x041E,
    kBof8 = 0x0809,
};

// Substream type in the second word of a BOF record. It is compared only when the stream lists no
// sheets, to tell a bare worksheet from a workbook without any.
constexpr uint16_t kWorksheetType = 0x0010;
// Size of the BIFF8 grid. Store drops cells outside it, so a wrong column number cannot widen the
// table beyond 256 columns.
constexpr int kGridColumns = 256;
constexpr int kGridRows = 65536;
// 9999-12-31 as a day count since 1899-12-30: the last date the texts can hold.
constexpr double kLastDay = 2958465.0;
// Day count of 1904-01-01, day 0 of the workbooks of the 1904 date system.
constexpr double k1904Offset = 1462.0;

bool IsBof(uint16_t id) {
    return id == kBof2 || id == kBof3 || id == kBof4 || id == kBof8;
}

// These ids have a fixed meaning in Excel and need no FORMAT record, so they are recognised by
// number. Formats that a workbook defines itself are judged by their code in ReadFormat.
bool IsBuiltInDateFormat(uint32_t id) {
    return (id >= 14 && id <= 22) || id == 27 || id == 30 || id == 36 || (id >= 45 && id <= 47);
}

}  // namespace

// Letters in quoted literals, after a backslash, after the padding and fill
// marks _ and *, and in brackets ([Red], [$-409], [>100]) are text or
// conditions, so "#,##0.00;[Red]-#,##0.00" stays a number; only the
// elapsed-hours bracket [h] counts.
namespace {

struct TIEXlsSheet {
    std::string Name;
    // Where the sheet's BOF record starts, counted from the beginning of the record stream;
    // ReadSheet seeks there.
    uint32_t Offset = 0;
    bool Visible = true;
    bool Worksheet = true;
};

// Quotes a name that holds a blank, a control character, a comma or a quote, so that the
// comma-separated list of JoinSheetNames stays unambiguous. Inner quotes are doubled: a"b becomes
// "a""b", while Hoja1 is returned as it is.
std::string QuotedName(const std::string& name) {
    bool quote = false;
    for (char c : name)
        if (static_cast<unsigned char>(c) <= ' ' || c == ',' || c == '"') quote = true;
    if (!quote) return name;
    std::string out = "\"";
    for (char c : name) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string JoinSheetNames(const std::vector<TIEXlsSheet>& sheets) {
    std::string out;
    for (size_t i = 0; i < sheets.size(); ++i) {
        if (i) out += ",";
        out += QuotedName(sheets[i].Name);
    }
    return out;
}

// Unpacks a number squeezed into 32 bits. Bit 1 chooses between a signed 30-bit integer and the
// top 30 bits of a double whose other bits are zero; bit 0 asks for a division by 100. For example
// 0x134B has both bits set, so it is 1234 / 100 = 12.34, while 0x3FF00000 has neither and is the
// double 1.0.
double RkValue(uint32_t r) {
    double v;
    if (r & 0x02)
        v = static_cast<double>(static_cast<int32_t>(r) >> 2);
    else
        v = std::bit_cast<double>(static_cast<uint64_t>(r & 0xFFFFFFFCu) << 32);
    if (r & 0x01) v /= 100;
    return v;
}

// The state of one import: the workbook globals, then the cells of one sheet.
class TIEXlsReading {
public:
    using LogFn = std::function<void(const std::string&)>;
    using ProgressFn = std::function<bool(int64_t, int64_t)>;

    // The file name, table and options are kept as references and the stream is passed as a view,
    // so the caller's objects must outlive this one.
    TIEXlsReading(std::string_view stream, const std::string& fileName, TIETable& table,
                  const TIEOptions& options, LogFn log, ProgressFn progress)
        : biff_(stream, fileName),
          fileName_(fileName),
          table_(table),
          options_(options),
          log_(std::move(log)),
          progress_(std::move(progress)) {}

    void Run() {
        ReadGlobals();
        const TIEXlsSheet& sheet = ChooseSheet();
        log_(Format("Hoja: %s", sheet.Name));
        table_.Name = sheet.Name;
        // The header row takes one of the rows read, so the limit counts it too: MaxRows 10 with a
        // header allows 11 rows. Without a positive MaxRows the limit stays unset.
        if (options_.MaxRows > 0)
            rowLimit_ = int64_t{options_.MaxRows} + (options_.HasHeader ? 1 : 0);
        ReadSheet(sheet);
        // Levels the rows, since a row stored early may have fewer columns than the table ended up
        // with. This comes before the header is promoted.
        table_.NormalizeRows();
        // ReadSheet stops only after a cell beyond the limit has been stored, so the surplus rows
        // are cut here.
        if (rowLimit_ && table_.RowCount() > *rowLimit_)
            table_.TruncateRows(static_cast<int>(*rowLimit_));
        if (options_.HasHeader && table_.RowCount() > 0) table_.PromoteHeaderRow(0);
        log_(Format("Leídas %d fila(s) y %d columna(s).", table_.RowCount(), table_.ColumnCount()));
    }

private:
    // ---- First pass: workbook globals ----

    void ReadGlobals() {
        bool inSst = false;
        while (biff_.Next()) {
            const uint16_t id = biff_.Id();
            // A CONTINUE record extends whatever record came before it, so it counts as part of
            // the shared strings only while the chain from SST is unbroken. The previous state is
            // needed here, which is why inSst is updated at the end of the loop.
            const bool sstChain = id == kSst || (id == kContinue && inSst);
            if (IsBof(id)) {
                const uint16_t version = biff_.Word();
                if (version >= 0x0600) biff8_ = true;
                // Only the first BOF describes the stream as a whole: a later one belongs to a
                // sheet and must not replace the type or the BIFF2 flag.
                if (!firstBofType_) {
                    firstBofType_ = biff_.Word();
                    biff2_ = id == kBof2;
                }
            } else if (id == kEof) {
                // With sheets listed, the first EOF closes the globals and the pass can stop. With
                // none listed the pass goes on to the end of the stream, so that formats and code
                // page of a bare sheet are still collected.
                if (!sheets_.empty()) break;
            } else if (id == kContinue) {
                if (inSst && sstCount_ >= 1) sst_.AddSegment(biff_.Body());
            } else if (id == kBoundSheet) {
                ReadBoundSheet();
            } else if (id == kXf) {
                // Skips the font index and keeps the number format. The position in xfFormats_ is
                // the XF index that cells carry, so each XF record must add exactly one entry.
                biff_.Word();
                xfFormats_.push_back(biff_.Word());
            } else if (id == kSst) {
                // The record opens with two 32-bit counts. The first is skipped; the second, the
                // number of distinct strings, is what Parse is asked for. A record too short for
                // both is ignored.
                if (biff_.Length() >= 8) {
                    biff_.Skip(4);
                    sstCount_ = biff_.Dword();
                    sst_.AddSegment(biff_.Body());
                }
            } else if (id == kFormat) {
                ReadFormat();
            } else if (id == kCodePage) {
                codePage_.Set(biff_.Word());
            } else if (id == kDateMode) {
                date1904_ = biff_.Word() == 1;
            } else if (id == kFilePass) {
                // Every record after this one is ciphered.
                RaiseProtectedWorkbook(fileName_);
            }
            inSst = sstChain;
        }
        // Resolved after the loop, so it does not matter whether a FORMAT record comes before or
        // after the XF records that use it.
        for (uint16_t format : xfFormats_)
            xfIsDate_.push_back(IsBuiltInDateFormat(format) || dateFormats_[format]);

        if (sstCount_ >= 1 && !sst_.Empty()) {
            strings_ = sst_.Parse(sstCount_, biff_);
            log_(Format("%d cadena(s) compartida(s) en el libro.", strings_.size()));
        }
        if (!sheets_.empty()) {
            log_(Format("Hoja(s) en el libro: %s", JoinSheetNames(sheets_)));
        } else {
            // A stream with no sheet list is accepted as a single worksheet. If its first BOF
            // declares another type there is nothing to read. If there was no BOF at all, the
            // check passes and ReadSheet then reports the damage.
            if (firstBofType_ && *firstBofType_ != kWorksheetType)
                throw EIEError("El libro no declara ninguna hoja.");
            // Offset 0 makes ReadSheet start again at the stream's own first record. The sheet
            // takes its name from the file.
            sheets_.push_back({TableNameFromFile(fileName_), 0, true, true});
            loose_ = true;
            log_("El archivo es una hoja suelta (sin catálogo de hojas).");
        }
    }

    void ReadBoundSheet() {
        biff_.Require(6, "BOUNDSHEET");
        TIEXlsSheet sheet;
        sheet.Offset = biff_.Dword();
        const uint16_t flags = biff_.Word();
        // The two lowest bits hold the hidden state and the high byte the sheet type, both 0 for
        // an ordinary sheet. So 0x0001 is a hidden worksheet, and 0x0200 is a visible sheet that
        // is not a worksheet.
        sheet.Visible = (flags & 0x03) == 0;
        sheet.Worksheet = (flags >> 8) == 0;
        sheet.Name = biff_.ReadString(false, biff8_, codePage_);
        sheets_.push_back(std::move(sheet));
    }

    void ReadFormat() {
        const uint16_t index = biff_.Word();
        // The flag is only ever set, never cleared, and it is combined with the built-in ids by
        // "or". A format with a non-date code therefore does not undo a built-in date id.
        if (IsDateFormatCode(biff_.ReadString(biff8_, biff8_, codePage_)))
            dateFormats_[index] = true;
    }

    // ---- Choosing the sheet ----

    const TIEXlsSheet& ChooseSheet() {
        // A bare sheet is used whatever sheet name the options ask for. ReadGlobals has either
        // left at least one sheet or thrown, so front() is valid here and below.
        if (loose_) return sheets_.front();
        const std::string wanted = Trim(options_.SheetName);
        if (!wanted.empty()) {
            // An explicit name also finds hidden sheets and sheets that are not worksheets. When
            // two names match, the first in workbook order is taken.
            for (const auto& sheet : sheets_)
                if (SameTextAscii(TrimView(sheet.Name), wanted)) return sheet;
            throw EIEError(Format("El libro no tiene la hoja \"%s\". Hojas: %s.", wanted,
                                  JoinSheetNames(sheets_)));
        }
        // A chart sheet holds no cells: the first visible worksheet comes first.
        for (const auto& sheet : sheets_)
            if (sheet.Visible && sheet.Worksheet) return sheet;
        for (const auto& sheet : sheets_)
            if (sheet.Visible) return sheet;
        return sheets_.front();
    }

    // ---- Second pass: the cells of the sheet ----

    void ReadSheet(const TIEXlsSheet& sheet) {
        if (!biff_.Seek(sheet.Offset) || !biff_.Next() || !IsBof(biff_.Id()))
            biff_.Damaged(
                Format("la hoja \"%s\" deberia empezar en la posicion %d del flujo de "
                       "registros, y alli no hay un registro BOF",
                       sheet.Name, int64_t{sheet.Offset}));
        while (biff_.Next()) {
            if (biff_.Id() == kEof) break;
            ReadSheetRecord();
            // Checks for a row beyond the limit, not for the last allowed one, because that row
            // may still have cells to come. With a limit of 11, reading ends when row index 11 is
            // stored, and Run removes that row.
            if (rowLimit_ && highestRow_ + 1 > *rowLimit_) break;
            // Progress is reported after each record once a cell has been stored. Cancelling ends
            // the loop without an error, so the rows read so far stay in the table and Run still
            // finishes it.
            if (highestRow_ >= 0 && !progress_(highestRow_ + 1, declaredRows_)) {
                log_("Importación cancelada por el usuario.");
                break;
            }
        }
    }

    void ReadSheetRecord() {
        const uint16_t id = biff_.Id();
        switch (id) {
            case kInteger2: {
                // The minimum length covers the fields read below: row and column (4 bytes),
                // attributes (3) and value (2) make 9. The other cell records are checked in the
                // same way.
                const auto [row, col] = CellStart(9, "INTEGER");
                biff_.Skip(3);
                Store(row, col, NumberCellText(biff_.Word()));
                break;
            }
            case kNumber2: {
                const auto [row, col] = CellStart(15, "NUMBER");
                biff_.Skip(3);
                Store(row, col, NumberText(biff_.Double(), -1));
                break;
            }
            case kLabel2: {
                const auto [row, col] = CellStart(8, "LABEL");
                biff_.Skip(3);
                Store(row, col, biff_.ReadString(false, false, codePage_));
                break;
            }
            case kBoolErr2:
            case kBoolErr: {
                const auto [row, col] = CellStart(id == kBoolErr ? 8 : 9, "BOOLERR");
                biff_.Skip(id == kBoolErr ? 2 : 3);
                const uint8_t value = biff_.Byte();
                // The second byte tells an error code from a boolean. Error cells store nothing.
                if (biff_.Byte() == 0) Store(row, col, value ? "True" : "False");
                break;
            }
            case kFormula:
            case kFormula3:
            case kFormula4:
                ReadFormula();
                break;
            case kString2:
            case kString: {
                const bool wide = id == kString;
                std::string text = biff_.ReadString(wide, wide && biff8_, codePage_);
                // The text belongs to the formula just before it. Without a waiting formula the
                // record is read and dropped, and the flag is cleared so that a second STRING
                // cannot overwrite the cell.
                if (pendingFormula_) Store(pendingRow_, pendingCol_, text);
                pendingFormula_ = false;
                break;
            }
            case kMulRk: {
                auto [row, col] = CellStart(4, "MULRK");
                // Each cell takes 6 bytes, and the record ends with the 2-byte last column, so
                // another cell is present only while at least 8 bytes remain. Three cells leave
                // 20, 14, 8 and then 2, where the loop stops.
                while (biff_.Remaining() > 7) {
                    const uint16_t xf = biff_.Word();
                    Store(row, col++, NumberText(RkValue(biff_.Dword()), xf));
                }
                break;
            }
            case kLabelSst: {
                const auto [row, col] = CellStart(10, "LABELSST");
                biff_.Skip(2);
                const uint32_t index = biff_.Dword();
                // An index past the shared strings leaves the cell unset instead of failing.
                if (index < strings_.size()) Store(row, col, strings_[index]);
                break;
            }
            case kDimensions:
                // Row numbers are 16 bits wide in the short form and 32 bits in the 14-byte one;
                // the first row is skipped and the end row is kept. The figure feeds the log and
                // the progress total and does not size the table.
                if (biff_.Length() < 14) {
                    biff_.Word();
                    declaredRows_ = biff_.Word();
                } else {
                    biff_.Dword();
                    declaredRows_ = biff_.Dword();
                }
                log_(Format("La hoja declara %d fila(s).", declaredRows_));
                break;
            case kNumber: {
                const auto [row, col] = CellStart(14, "NUMBER");
                const uint16_t xf = biff_.Word();
                Store(row, col, NumberText(biff_.Double(), xf));
                break;
            }
            case kLabel: {
                const auto [row, col] = CellStart(8, "LABEL");
                biff_.Skip(2);
                Store(row, col, biff_.ReadString(true, biff8_, codePage_));
                break;
            }
            case kRk: {
                const auto [row, col] = CellStart(10, "RK");
                const uint16_t xf = biff_.Word();
                Store(row, col, NumberText(RkValue(biff_.Dword()), xf));
                break;
            }
            default:
                break;
        }
    }

    // Checks the record's length and reads its row and column; a cell record
    // also ends any formula that was waiting for its text.
    std::pair<int, int> CellStart(size_t minLength, std::string_view record) {
        biff_.Require(minLength, record);
        pendingFormula_ = false;
        const int row = biff_.Word();
        const int col = biff_.Word();
        return {row, col};
    }

    void ReadFormula() {
        // BIFF2 cells carry three attribute bytes where later ones have an XF index.
        const auto [row, col] = CellStart(biff2_ ? 15 : 14, "FORMULA");
        int xf = -1;
        if (biff2_)
            biff_.Skip(3);
        else
            xf = biff_.Word();
        // Looks at the eight result bytes without moving the cursor, so that Double() below can
        // still read the same bytes when the result is a number.
        const std::string_view result = biff_.Body().substr(biff2_ ? 7 : 6, 8);
        const auto kind = static_cast<uint8_t>(result[0]);
        // Two 0xFF bytes at the end mark a result that is not a number. Kind 0 means the text
        // follows in a STRING record, so the cell position is remembered; kind 1 is a boolean held
        // in byte 2. Other kinds store nothing.
        if (static_cast<uint8_t>(result[6]) == 0xFF && static_cast<uint8_t>(result[7]) == 0xFF) {
            if (kind == 0) {
                pendingFormula_ = true;
                pendingRow_ = row;
                pendingCol_ = col;
            } else if (kind == 1) {
                Store(row, col, result[2] != 0 ? "True" : "False");
            }
            return;
        }
        Store(row, col, NumberText(biff_.Double(), xf));
    }

    bool IsDateXf(int xf) const {
        // An xf of -1 stands for a cell without an XF index. That and an index past the table both
        // count as "not a date".
        return xf >= 0 && static_cast<size_t>(xf) < xfIsDate_.size() &&
               xfIsDate_[static_cast<size_t>(xf)];
    }

    std::string NumberText(double v, int xf) const {
        if (!std::isfinite(v)) return {};
        if (IsDateXf(xf) && v >= 0) {
            // A value below 1 has no day part and is written as a time alone: 0.5 is noon.
            if (v < 1) return FormatTime(v);
            // Converts the serial to a day count since 1899-12-30. In the 1900 system, serials
            // below 61 are one behind: serial 1 becomes 2, which is 1900-01-01, while 61 stays 61,
            // which is 1900-03-01. Results beyond the last day fall through and are written as
            // plain numbers.
            const double day = date1904_ ? v + k1904Offset : (v < 61 ? v + 1 : v);
            if (day < kLastDay + 1)
                return day != std::floor(day) ? FormatDateTime(day) : FormatDate(day);
        }
        return NumberCellText(v);
    }

    void Store(int row, int col, std::string_view text) {
        if (row < 0 || col < 0 || col >= kGridColumns || row >= kGridRows) return;
        // Cells may arrive for any row, so missing rows up to this one are added as blanks. The
        // row is then widened to the table's current column count, which may have grown since it
        // was created.
        while (table_.RowCount() <= row)
            table_.AddRow();
        table_.EnsureColumns(col + 1);
        TIERow& cells = *table_.Rows[static_cast<size_t>(row)];
        cells.SetCount(table_.ColumnCount());
        // Trimming comes before the empty test, so with TrimValues a text of blanks becomes null.
        if (options_.TrimValues) text = TrimView(text);
        if (text.empty())
            cells.SetNull(col);
        else
            cells.SetValue(col, text);
        highestRow_ = std::max(highestRow_, row);
    }

    TIEBiff biff_;
    const std::string& fileName_;
    TIETable& table_;
    const TIEOptions& options_;
    LogFn log_;
    ProgressFn progress_;

    TIEBiffCodePage codePage_;
    TIESst sst_;
    std::vector<std::string> strings_;
    std::vector<TIEXlsSheet> sheets_;
    std::vector<uint16_t> xfFormats_;
    std::vector<bool> xfIsDate_;
    // One flag for each possible 16-bit format index, so lookups need no bounds check.
    std::vector<bool> dateFormats_ = std::vector<bool>(65536, false);
    bool biff8_ = false;
    bool biff2_ = false;
    bool date1904_ = false;
    bool loose_ = false;
    std::optional<uint16_t> firstBofType_;
    uint32_t sstCount_ = 0;
    bool pendingFormula_ = false;
    int pendingRow_ = 0;
    int pendingCol_ = 0;
    // Index of the highest row stored, or -1 before the first cell. The row limit and the progress
    // reports both depend on it.
    int highestRow_ = -1;
    int64_t declaredRows_ = 0;
    std::optional<int64_t> rowLimit_;
};

}  // namespace

bool IsBiffFile(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    char head[8];
    if (!in || !in.read(head, sizeof head)) return false;
    // Id and length are little-endian: the bytes 09 08 10 00 give id 0x0809 and length 16, which
    // is accepted.
    const uint16_t id = static_cast<uint16_t>(static_cast<unsigned char>(head[0]) |
                                              (static_cast<unsigned char>(head[1]) << 8));
    const int length =
        static_cast<unsigned char>(head[2]) | (static_cast<unsigned char>(head[3]) << 8);
    return IsBof(id) && length >= 4 && length <= 16;
}

void TIEXlsImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    std::string stream;
    if (HasOle2Signature(fileName)) {
        TIEOle2 container(fileName);
        if (IsEncryptedPackage(container)) RaiseProtectedWorkbook(fileName);
        // BIFF8 workbooks use the stream name "Workbook" and older ones "Book", so the newer one
        // is tried first.
        std::optional<std::string> found = container.ReadStream("Workbook");
        if (!found) found = container.ReadStream("Book");
        if (!found)
            throw EIEError(
                "El archivo no contiene un libro de Excel (no hay stream \"Workbook\").");
        stream = std::move(*found);
        LogFmt("Contenedor OLE2 leído: %d byte(s) de registros BIFF.", stream.size());
    } else if (IsBiffFile(fileName)) {
        stream = ReadFileBytes(fileName);
        LogFmt("Flujo BIFF sin contenedor: %d byte(s) de registros.", stream.size());
    } else {
        ImportOther(fileName, table, options);
        return;
    }
    // The reading works on views and references to these locals and parameters, so it has to be
    // run before this function returns.
    TIEXlsReading reading(
        stream, fileName, table, options, [this](const std::string& line) { Log(line); },
        [this](int64_t current, int64_t total) { return Progress(current, total); });
    reading.Run();
}

void TIEXlsImporter::ImportOther(const std::string& fileName, TIETable& table,
                                 const TIEOptions& options) {
    TIEFormat format = SniffFormat(fileName);
    // An answer of xls would lead straight back to this importer, so it is treated like an unknown
    // format and read as CSV.
    if (format == ifXls || format == ifUnknown) format = ifCsv;
    const TIEImporterClass* cls = FindImporter(format);
    if (!cls)
        throw EIEError(
            "El archivo no es un libro .xls: no empieza ni por la firma de un contenedor OLE2 ni "
            "por "
            "un registro BIFF, y su contenido no se reconoce como ningun otro formato.");
    LogFmt("El archivo tiene extensión .xls, pero su contenido es %s: se importa con ese formato.",
           FormatNames[format]);
    std::unique_ptr<TIEImporter> other = cls->Create();
    other->OnLog = OnLog;
    // The other importer reports through this one, so a cancellation also
    // sets this importer's flag, which is the one the driver reads.
    other->OnProgress = [this](int64_t current, int64_t total, bool& cancel) {
        if (!Progress(current, total)) cancel = true;
    };
    other->Import(fileName, table, options);
}

void RegisterXlsFormat() {
    RegisterImporter<TIEXlsImporter>();
    RegisterExporter<TIEXlsExporter>();
}
