/*
 * Reads a dBase-style table file into a TIETable. The import takes the fixed header first, because
 * its lengths and language byte govern every later step: the code page that decodes names and
 * texts, the descriptor area, and the offset of each record. The descriptors yield a layout of
 * positions and widths, by which a record reader slices each record and appends one text or null
 * cell per field. Memo fields hold only a block number, resolved through a companion file. A
 * broken structure raises an error, while a file that ends early still gives the complete records
 * it holds.
 */
#include "formats/uiedbf.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"
#include "formats/uiedbflee.h"

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr unsigned char kDescriptorEnd = 0x0D;
// Days between the Julian day number 0 and the day count 0 (1899-12-30).
constexpr int64_t kJulianOfDayZero = 2415019;
constexpr double kMillisecondsPerDay = 86400000.0;
// Records are read this many bytes at a time (at least one record).
constexpr size_t kReadChunk = 1 << 20;
// Cells a table may have beyond one per byte of its file.
constexpr int64_t kCellFloor = 1 << 22;

// Assembled byte by byte, so neither the host's byte order nor the alignment of p matters: 0x2C
// 0x01 gives 0x012C = 300. Two readable bytes are required at p.
uint16_t LittleEndian16(const unsigned char* p) {
    return uint16_t(p[0] | p[1] << 8);
}

// Little-endian integer of up to 8 bytes; missing high bytes count as zero.
uint64_t LittleEndianBytes(std::string_view bytes, size_t count) {
    uint64_t value = 0;
    // Reads no further than the bytes present: 0x10 0x27 with a count of 4 gives 0x2710 = 10000. A
    // count above 8 would shift past the 64 bits of the result.
    const size_t n = std::min(bytes.size(), count);
    for (size_t i = 0; i < n; ++i)
        value |= uint64_t(uint8_t(bytes[i])) << (8 * i);
    return value;
}

// Drops trailing control characters and NULs as well as spaces; leading blanks stay. The cast to
// uint8_t keeps bytes from 0x80 up, which may be letters of a code page, from comparing as
// negative and being cut.
std::string_view TrimRightView(std::string_view text) {
    size_t n = text.size();
    while (n > 0 && uint8_t(text[n - 1]) <= ' ')
        --n;
    return text.substr(0, n);
}

// Digits only, so that zero-padded numbers ("0000000012") read too.
std::optional<int64_t> ParseDigits(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars stops at the first character it cannot use and accepts a minus sign, so the end
    // and the sign are checked too: "12a" and "-5" give no value, and neither does a number too
    // large for 64 bits.
    if (ec != std::errc() || end != text.data() + text.size() || value < 0) return std::nullopt;
    return value;
}

// True for an empty text as well, so a caller that needs digits must check the length itself, as
// AppendDate does.
bool AllDigits(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string HexByte(uint8_t value) {
    static const char digits[] = "0123456789abcdef";
    return {digits[value >> 4], digits[value & 15]};
}

// Layout of one field. Ancho and Posicion cut its bytes out of a record, and ReadDescriptors
// refuses a layout that would reach beyond the declared record length.
struct TDbfCampo {
    std::string Nombre;
    char Tipo = 'C';
    int Ancho = 0;
    int Decimales = 0;
    size_t Posicion = 0;  // in the record, after the deletion flag
};

// LongCabecera is also the file offset of the first record, and LongRegistro includes the deletion
// flag byte in front of the fields.
struct TDbfCabecera {
    uint8_t Version = 0;
    uint32_t Registros = 0;
    uint16_t LongCabecera = 0;
    uint16_t LongRegistro = 0;
    uint8_t Idioma = 0;
};

TIEFieldKind KindOf(const TDbfCampo& campo) {
    switch (campo.Tipo) {
        case 'C':
            return fkText;
        case 'N':
        case 'F':
            if (campo.Decimales > 0) return fkFloat;
            // Nine characters reach at most 999999999, which fits 32 bits; ten could pass
            // 2147483647, so wider fields get the large kind.
            return campo.Ancho > 9 ? fkLargeInt : fkInteger;
        case 'I':
            return fkInteger;
        case 'B':
        case 'O':
        case 'Y':
            return fkFloat;
        case 'L':
            return fkBool;
        case 'D':
            return fkDate;
        case 'T':
            return fkDateTime;
        case 'M':
            return fkMemo;
        default:
            return campo.Ancho < 256 ? fkText : fkMemo;
    }
}

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

// Turns the bytes of one record into the cells of a row.
class TDbfRecordReader {
public:
    // Keeps references to the fields and the decoder and a bare pointer to the memo file, so all
    // three must outlive the reader. A null memo turns every memo cell into a null.
    TDbfRecordReader(const std::vector<TDbfCampo>& campos, const TDbfDecoder& decoder,
                     TDbfMemo* memo)
        : campos_(campos), decoder_(decoder), memo_(memo) {}

    // Appends one cell per field in descriptor order without clearing the row, so the caller
    // passes an empty row and a whole record.
    void Fill(std::string_view record, TIERow& row) {
        for (const TDbfCampo& campo : campos_)
            AppendCell(campo, record.substr(campo.Posicion, size_t(campo.Ancho)), row);
    }

private:
    void AppendCell(const TDbfCampo& campo, std::string_view bytes, TIERow& row);
    void AppendText(std::string_view bytes, TIERow& row);
    void AppendFloat(double value, TIERow& row);
    void AppendDate(std::string_view bytes, TIERow& row);
    void AppendDateTime(std::string_view bytes, TIERow& row);
    void AppendLogical(std::string_view bytes, TIERow& row);
    void AppendMemo(const TDbfCampo& campo, std::string_view bytes, TIERow& row);

    const std::vector<TDbfCampo>& campos_;
    const TDbfDecoder& decoder_;
    TDbfMemo* memo_;
    std::string scratch_;
    // Kept apart from scratch_ because AppendMemo hands these bytes to AppendText, which may clear
    // scratch_ and decode into it while still reading them.
    std::string memoBytes_;
};

// Each path appends exactly one cell, a null if need be; skipping one would shift the later cells
// of the row into the wrong columns.
void TDbfRecordReader::AppendCell(const TDbfCampo& campo, std::string_view bytes, TIERow& row) {
    if (bytes.empty()) return row.AppendNull();
    switch (campo.Tipo) {
        case 'N':
        case 'F':
            // Numbers are stored as characters and passed on as written, without a detour through
            // double that could alter digits. A blank field trims to nothing and becomes null.
            return AppendText(TrimView(bytes), row);
        case 'I':
            // The cast to int32_t brings back the sign: FF FF FF FF is read as 4294967295 and
            // becomes -1.
            return row.Append(IntegerText(int32_t(uint32_t(LittleEndianBytes(bytes, 4)))));
        case 'B':
        case 'O': {
            const uint64_t bits = LittleEndianBytes(bytes, 8);
            double value;
            std::memcpy(&value, &bits, sizeof value);
            return AppendFloat(value, row);
        }
        case 'Y':
            // The stored integer counts ten-thousandths: 123456 gives 12.3456.
            return AppendFloat(double(int64_t(LittleEndianBytes(bytes, 8))) / 10000.0, row);
        case 'L':
            return AppendLogical(bytes, row);
        case 'D':
            return AppendDate(bytes, row);
        case 'T':
            return AppendDateTime(bytes, row);
        case 'M':
            return AppendMemo(campo, bytes, row);
        default:  // C and every type not known here
            return AppendText(TrimRightView(bytes), row);
    }
}

void TDbfRecordReader::AppendText(std::string_view bytes, TIERow& row) {
    if (bytes.empty()) return row.AppendNull();
    // Bytes the decoder reports as verbatim go straight to the row; the others pass through
    // scratch_, whose capacity is reused from cell to cell.
    if (decoder_.IsVerbatim(bytes)) return row.Append(bytes);
    scratch_.clear();
    decoder_.Append(bytes, scratch_);
    if (scratch_.empty()) return row.AppendNull();
    row.Append(scratch_);
}

void TDbfRecordReader::AppendFloat(double value, TIERow& row) {
    // Not-a-number and infinities are no value a table can hold.
    if (!std::isfinite(value)) return row.AppendNull();
    row.Append(FloatText(value));
}

// Accepts either letter case. Anything but a single T, Y, F or N, such as a blank or "?", is an
// undecided value and becomes null.
void TDbfRecordReader::AppendLogical(std::string_view bytes, TIERow& row) {
    const std::string_view text = TrimView(bytes);
    if (text.size() == 1) {
        const char c = UpperAscii(text[0]);
        if (c == 'T' || c == 'Y') return row.Append("1");
        if (c == 'F' || c == 'N') return row.Append("0");
    }
    row.AppendNull();
}

void TDbfRecordReader::AppendDate(std::string_view bytes, TIERow& row) {
    const std::string_view text = TrimView(bytes);
    if (text.size() != 8 || !AllDigits(text) || text == "00000000") return row.AppendNull();
    // Exactly ten characters with no terminator, hence the explicit length below: "20240315"
    // becomes "2024-03-15".
    char buf[10];
    std::memcpy(buf, text.data(), 4);
    buf[4] = '-';
    std::memcpy(buf + 5, text.data() + 4, 2);
    buf[7] = '-';
    std::memcpy(buf + 8, text.data() + 6, 2);
    row.Append(std::string_view(buf, sizeof buf));
}

void TDbfRecordReader::AppendDateTime(std::string_view bytes, TIERow& row) {
    const int32_t julian = int32_t(uint32_t(LittleEndianBytes(bytes, 4)));
    const int32_t milliseconds =
        bytes.size() > 4 ? int32_t(uint32_t(LittleEndianBytes(bytes.substr(4), 4))) : 0;
    if (julian < 1) return row.AppendNull();
    // The first four bytes are a Julian day number, the next four the milliseconds since midnight.
    // Day 2451545 with 43200000 ms gives 36526.5, which is noon on 2000-01-01.
    const double value = milliseconds / kMillisecondsPerDay + double(julian - kJulianOfDayZero);
    // Day numbers outside the years 1 to 9999 name no date that can be written.
    static const double first = double(EncodeDate(1, 1, 1));
    // One day is added because the bound is exclusive: times during 9999-12-31 still pass.
    static const double last = double(EncodeDate(9999, 12, 31)) + 1.0;
    // This also catches a field filled with blanks: four spaces read as day 538976288, far beyond
    // the last date, and give null.
    if (!(value >= first && value < last)) return row.AppendNull();
    row.Append(FormatDateTime(value));
}

void TDbfRecordReader::AppendMemo(const TDbfCampo& campo, std::string_view bytes, TIERow& row) {
    int64_t block;
    // A field four bytes wide holds the block number in binary; other widths hold it as digits
    // padded with blanks. A blank or unreadable number becomes 0, which the test below treats as
    // no memo.
    if (campo.Ancho == 4)
        block = int32_t(uint32_t(LittleEndianBytes(bytes, 4)));
    else
        block = ParseDigits(TrimView(bytes)).value_or(0);
    if (!memo_ || block < 1 || !memo_->Read(block, memoBytes_)) return row.AppendNull();
    AppendText(memoBytes_, row);
}

// Guarantees what Import relies on: a record length above zero, since it is divided by, and a
// header no longer than the file, since it is subtracted from the size. The minimum of 33 bytes is
// the fixed part plus the byte that ends the descriptors.
TDbfCabecera ReadHeader(TDbfFile& file) {
    unsigned char bytes[kHeaderSize];
    if (file.Size() < kHeaderSize || file.ReadAt(0, bytes, kHeaderSize) < kHeaderSize)
        RaiseDbfError("El archivo es demasiado corto para ser un DBF.", file.FileName());
    TDbfCabecera cabecera;
    cabecera.Version = bytes[0];
    cabecera.Registros = uint32_t(
        LittleEndianBytes(std::string_view(reinterpret_cast<const char*>(bytes) + 4, 4), 4));
    cabecera.LongCabecera = LittleEndian16(bytes + 8);
    cabecera.LongRegistro = LittleEndian16(bytes + 10);
    cabecera.Idioma = bytes[29];
    // A header that claims more bytes than the file holds cannot be a table's.
    if (cabecera.LongCabecera < kHeaderSize + 1 || cabecera.LongRegistro == 0 ||
        cabecera.LongCabecera > file.Size())
        RaiseDbfError("La cabecera del DBF no es valida (¿seguro que es una tabla dBase?).",
                      file.FileName());
    return cabecera;
}

TDbfCampo ParseDescriptor(const unsigned char* d, const TDbfDecoder& decoder, int number) {
    TDbfCampo campo;
    const char* name = reinterpret_cast<const char*>(d);
    // A name may fill all 11 bytes without a terminator, so the search for its end is bounded.
    const size_t nameLength = strnlen(name, 11);
    campo.Nombre = Trim(decoder.Decode(std::string_view(name, nameLength)));
    if (campo.Nombre.empty()) campo.Nombre = Format("CAMPO_%d", number);
    campo.Tipo = UpperAscii(char(d[11]));
    if (campo.Tipo == 'C') {
        campo.Ancho = LittleEndian16(d + 16);  // FoxPro keeps wide texts here
    } else {
        campo.Ancho = d[16];
        campo.Decimales = d[17];
    }
    return campo;
}

std::vector<TDbfCampo> ReadDescriptors(TDbfFile& file, const TDbfCabecera& cabecera,
                                       const TDbfDecoder& decoder) {
    // The area includes the fixed header, so indexes into it equal file offsets and descriptors
    // start at 32.
    std::vector<unsigned char> area(cabecera.LongCabecera);
    file.ReadAt(0, area.data(), area.size());
    std::vector<TDbfCampo> campos;
    // Byte 0 of a record is the deletion flag. Fields of widths 10 and 5 get positions 1 and 11
    // and leave 16 here, the smallest record length that holds them.
    size_t posicion = 1;
    for (size_t at = kHeaderSize; at + kDescriptorSize <= area.size(); at += kDescriptorSize) {
        if (area[at] == kDescriptorEnd) break;
        TDbfCampo campo = ParseDescriptor(&area[at], decoder, int(campos.size()) + 1);
        campo.Posicion = posicion;
        posicion += size_t(campo.Ancho);
        campos.push_back(std::move(campo));
    }
    if (campos.empty()) RaiseDbfError("El DBF no declara ningun campo.", file.FileName());
    // The fields are read from the record by their widths: they must fit it.
    if (posicion > cabecera.LongRegistro)
        RaiseDbfError(Format("Los campos del DBF ocupan %d bytes y el registro declarado solo %d.",
                             int64_t(posicion), int(cabecera.LongRegistro)),
                      file.FileName());
    return campos;
}

std::string FileNameWithoutExtension(const std::string& fileName) {
    const std::string name = ExtractFileName(fileName);
    return name.substr(0, name.size() - ExtractFileExt(name).size());
}

}  // namespace

void TIEDbfImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    TDbfFile file(fileName);
    const TDbfCabecera cabecera = ReadHeader(file);
    const char* codePage = DbfCodePage(cabecera.Idioma);
    LogFmt("DBF versión 0x%s, %d registro(s) declarados, codificación %s.",
           HexByte(cabecera.Version), int64_t(cabecera.Registros), codePage);
    const TDbfDecoder decoder(codePage);
    const std::vector<TDbfCampo> campos = ReadDescriptors(file, cabecera, decoder);

    bool hasMemo = false;
    for (const TDbfCampo& campo : campos) {
        TIEColumn& column = table.AddColumn(campo.Nombre, KindOf(campo));
        column.Decimals = campo.Decimales;
        hasMemo = hasMemo || campo.Tipo == 'M';
    }
    table.TypesDeclared = true;
    table.Name = FileNameWithoutExtension(fileName);

    std::unique_ptr<TDbfMemo> memo;
    if (hasMemo) {
        const std::string memoFile = FindMemoFile(fileName);
        // Without its memo file the table is still imported; memo stays null and those cells
        // become null.
        if (memoFile.empty()) {
            LogFmt("AVISO: hay campos memo pero falta %s; quedaran vacios.",
                   ChangeFileExt(ExtractFileName(fileName), ".fpt/.dbt"));
        } else {
            memo = std::make_unique<TDbfMemo>(memoFile, MemoKindOf(memoFile));
            LogFmt("Memos: %s (bloques de %d bytes).", ExtractFileName(memoFile),
                   memo->BlockSize());
        }
    }

    const int64_t total = cabecera.Registros;
    const size_t recordLength = cabecera.LongRegistro;
    // Whole records that fit behind the header; the division drops an end mark or a partial
    // record. With 1000 bytes, a header of 97 and records of 50, 903 / 50 gives 18.
    const uint64_t available = (file.Size() - cabecera.LongCabecera) / recordLength;
    const int64_t complete = int64_t(std::min<uint64_t>(available, cabecera.Registros));
    // Every field holds at least one byte of its record, except fields of
    // width 0: only they let a small file declare more cells than it has bytes.
    if (complete * int64_t(campos.size()) > kCellFloor + int64_t(file.Size()))
        RaiseDbfError(Format("El DBF declara %d campos en registros de solo %d bytes.",
                             campos.size(), recordLength),
                      fileName);
    const int64_t limit = options.MaxRows > 0 ? options.MaxRows : 0;
    table.Rows.reserve(size_t(limit > 0 ? std::min(complete, limit) : complete));

    TDbfRecordReader reader(campos, decoder, memo.get());
    // With records of 200 bytes a block holds 5242 of them, or fewer if the table is smaller. The
    // inner maximum keeps the upper bound at 1 for a table without records, as clamp needs its
    // bounds in order.
    const size_t perChunk = size_t(
        std::clamp<int64_t>(int64_t(kReadChunk / recordLength), 1, std::max<int64_t>(complete, 1)));
    std::vector<char> buffer(perChunk * recordLength);
    int64_t deleted = 0;
    bool stopped = false;
    // The inner loop advances j, record by record, so there is no step here.
    for (int64_t j = 0; j < complete && !stopped;) {
        const size_t count = size_t(std::min<int64_t>(int64_t(perChunk), complete - j));
        const uint64_t offset = cabecera.LongCabecera + uint64_t(j) * recordLength;
        const size_t got = file.ReadAt(offset, buffer.data(), count * recordLength);
        if (got < count * recordLength) break;  // the file shrank while being read
        for (size_t k = 0; k < count; ++k, ++j) {
            const std::string_view record(buffer.data() + k * recordLength, recordLength);
            if (record[0] == '*') {
                ++deleted;
            } else {
                // Filled before it joins the table, appending cell after cell.
                auto row = std::make_unique<TIERow>();
                row->Reserve(int(campos.size()), recordLength);
                reader.Fill(record, *row);
                table.Rows.push_back(std::move(row));
                // Compares rows in the table, not records read, so deleted records do not use up
                // the limit.
                if (limit > 0 && table.RowCount() >= limit) {
                    LogFmt("Se alcanzó el límite de %d fila(s).", limit);
                    stopped = true;
                    break;
                }
            }
            // Deleted records count as progress too. When the callback returns false, the rows
            // read so far stay in the table.
            if (!Progress(j + 1, total)) {
                Log("Importación cancelada por el usuario.");
                stopped = true;
                break;
            }
        }
    }
    // Not logged after a limit or a cancellation, where the file's length is not what ended the
    // reading.
    if (!stopped && complete < total)
        LogFmt("AVISO: el archivo termina antes de lo declarado; se leyeron %d de %d registro(s).",
               complete, total);
    Progress(total, total);
    if (deleted > 0) LogFmt("%d registro(s) marcados como borrados: no se importan.", deleted);
    LogFmt("Leídos %d registro(s) y %d campo(s).", table.RowCount(), table.ColumnCount());
}

void RegisterDbfFormat() {
    RegisterImporter<TIEDbfImporter>();
    RegisterExporter<TIEDbfExporter>();
}
