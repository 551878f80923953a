// The dBase III+ writer: one fixed-width record per row, texts in
// Windows-1252, no memo file.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

#include "core/uieformato.h"
#include "core/uieinferencia.h"
#include "core/uienombres.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "formats/uiecomun.h"
#include "formats/uiedbf.h"

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr size_t kNameLength = 10;
constexpr size_t kMaxRecordLength = 65535;
constexpr size_t kMaxHeaderLength = 65535;
constexpr uint8_t kVersionDbase3 = 3;
constexpr uint8_t kLanguageWindowsAnsi = 3;

struct TDbfCampoSalida {
    std::string Nombre;
    char Tipo = 'C';
    int Ancho = 1;
    int Decimales = 0;
};

// Chooses type, width and decimals from the column's Size and Decimals, so MeasureColumns has to
// run first. An integer column of Size 6 becomes N with width 7, and one of Size 1 gets the
// minimum of 4.
TDbfCampoSalida LayoutOf(const TIEColumn& column) {
    TDbfCampoSalida campo;
    switch (column.Kind) {
        case fkInteger:
        case fkLargeInt:
            campo.Tipo = 'N';
            campo.Ancho = std::clamp(column.Size + 1, 4, 18);
            break;
        case fkFloat:
            campo.Tipo = 'N';
            campo.Decimales = std::clamp(column.Decimals, 1, 15);
            // The first bound caps the width at 20; the second keeps room for a sign, one digit
            // and the point beside the decimals. Size 5 with 2 decimals gives max(min(7, 20), 5) =
            // 7, while Size 2 with 6 decimals gives max(4, 9) = 9.
            campo.Ancho = std::max(std::min(column.Size + 2, 20), campo.Decimales + 3);
            break;
        case fkBool:
            campo.Tipo = 'L';
            campo.Ancho = 1;
            break;
        case fkDate:
            campo.Tipo = 'D';
            campo.Ancho = 8;
            break;
        case fkDateTime:
            // dBase III has no type for a time of day, so this kind and fkTime keep the default
            // type C and are written as text.
            campo.Ancho = 19;
            break;
        case fkTime:
            campo.Ancho = 8;
            break;
        case fkText:
        case fkMemo:
            campo.Ancho = std::clamp(column.Size, 1, 254);
            break;
    }
    return campo;
}

// The kinds whose fields LayoutOf sizes from their texts.
bool SizedByTheRows(TIEFieldKind kind) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
        case fkFloat:
        case fkText:
        case fkMemo:
            return true;
        default:
            return false;
    }
}

std::string UpperAscii(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    return text;
}

// Names of at most ten characters, unique without regard to case: a repeated
// name gets 2, 3, ... in place of its last characters.
std::vector<std::string> FieldNames(const TIETable& table) {
    std::vector<std::string> names;
    // Names are upper-cased ASCII, so an exact comparison ignores case.
    std::unordered_set<std::string> taken;
    auto used = [&taken](const std::string& name) { return taken.count(name) > 0; };
    for (const auto& column : table.Columns) {
        std::string base = UpperAscii(SanitizeIdentifier(column->Name, "CAMPO"));
        base = base.substr(0, kNameLength);
        if (base.empty()) base = "CAMPO";
        std::string name = base;
        // The number replaces characters only when the ten are full. The base DESCRIPCIO used
        // three times gives DESCRIPCIO, DESCRIPCI2 and DESCRIPCI3, while a second TOTAL becomes
        // TOTAL2. Numbered names are checked against the taken ones too.
        for (int n = 2; used(name); ++n) {
            const std::string number = std::to_string(n);
            name = base.substr(0, kNameLength - number.size()) + number;
        }
        taken.insert(name);
        names.push_back(std::move(name));
    }
    return names;
}

// Overwrites bytes already present in out, so the caller sizes it first. The value 321 in 2 bytes
// is stored as 0x41, 0x01.
void PutLittleEndian(std::string& out, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        out[at + i] = char((value >> (8 * i)) & 0xFF);
}

std::string HeaderBytes(const std::vector<TDbfCampoSalida>& campos, uint32_t records,
                        size_t recordLength) {
    // One 32-byte block for the header, one per field and the terminator byte: 3 fields give 32 *
    // 4 + 1 = 129. The formula relies on kHeaderSize and kDescriptorSize being equal.
    const size_t headerLength = kHeaderSize * (campos.size() + 1) + 1;
    // The zeros also end each field name, which fills at most 10 of its 11 bytes.
    std::string out(headerLength, '\0');
    const TIEMoment today = CurrentMoment();
    out[0] = char(kVersionDbase3);
    out[1] = char(today.Year - 1900);
    out[2] = char(today.Month);
    out[3] = char(today.Day);
    PutLittleEndian(out, 4, records, 4);
    PutLittleEndian(out, 8, uint32_t(headerLength), 2);
    PutLittleEndian(out, 10, uint32_t(recordLength), 2);
    out[29] = char(kLanguageWindowsAnsi);
    size_t at = kHeaderSize;
    for (const TDbfCampoSalida& campo : campos) {
        out.replace(at, campo.Nombre.size(), campo.Nombre);
        out[at + 11] = campo.Tipo;
        out[at + 16] = char(campo.Ancho);
        out[at + 17] = char(campo.Decimales);
        at += kDescriptorSize;
    }
    // After the loop, at is headerLength - 1, the last byte, where 0x0D ends the list of
    // descriptors.
    out[at] = 0x0D;
    return out;
}

// Fills the records of a table; counts what did not fit its field.
class TDbfRecordWriter {
public:
    TDbfRecordWriter(const TIETable& table, const std::vector<TDbfCampoSalida>& campos)
        : table_(table), campos_(campos) {
        // Byte 0 of a record is the deletion mark; it stays blank, meaning not deleted. Fields of
        // widths 7 and 8 therefore start at 1 and 8 in a record of 16 bytes. The sum must equal
        // the recordLength that ExportRows puts in the header.
        size_t at = 1;
        for (const TDbfCampoSalida& campo : campos_) {
            offsets_.push_back(at);
            at += size_t(campo.Ancho);
        }
        record_.assign(at, ' ');
    }

    const std::string& Record(const TIERow& row);
    int64_t TextsCut() const { return textsCut_; }
    int64_t NumbersDropped() const { return numbersDropped_; }

private:
    std::string_view Encode(std::string_view text);
    void PutLeft(size_t at, size_t width, std::string_view text);
    void PutNumber(size_t at, const TDbfCampoSalida& campo, TIEFieldKind kind,
                   std::string_view value);

    // Both references must outlive the writer, and campos_ must not change, since offsets_ and the
    // size of record_ are computed from it once.
    const TIETable& table_;
    const std::vector<TDbfCampoSalida>& campos_;
    std::vector<size_t> offsets_;
    std::string record_;
    std::string encoded_;
    int64_t textsCut_ = 0;
    int64_t numbersDropped_ = 0;
};

// Builds the row in the shared record_ buffer, so the returned contents last only until the next
// call. Cells that are null or absent from a short row stay blank.
const std::string& TDbfRecordWriter::Record(const TIERow& row) {
    std::fill(record_.begin(), record_.end(), ' ');
    const int cells = std::min(row.Count(), int(campos_.size()));
    for (int i = 0; i < cells; ++i) {
        if (row.IsNull(i)) continue;
        const TDbfCampoSalida& campo = campos_[i];
        const std::string_view value = row.ValueView(i);
        const size_t at = offsets_[i];
        switch (campo.Tipo) {
            case 'D': {
                // Turns 2024-03-05 into 20240305, the form a D field takes; anything after the
                // tenth character, such as a time, is left out first.
                std::string digits(value.substr(0, 10));
                std::erase(digits, '-');
                PutLeft(at, 8, Encode(digits));
                break;
            }
            case 'L': {
                const std::string_view text = TrimView(value);
                // An empty text says nothing: the field stays blank, unknown.
                if (text.empty()) break;
                const char c = text[0];
                // Only the first character decides: 1, T, S, Y or V in either case mean true, and
                // other text, such as 0 or no, is stored as F.
                const bool yes = c == '1' || c == 'T' || c == 't' || c == 'S' || c == 's' ||
                                 c == 'Y' || c == 'y' || c == 'V' || c == 'v';
                record_[at] = yes ? 'T' : 'F';
                break;
            }
            case 'N':
                PutNumber(at, campo, table_.Column(i).Kind, value);
                break;
            default:
                PutLeft(at, size_t(campo.Ancho), Encode(value));
                break;
        }
    }
    return record_;
}

// Windows-1252 bytes of a UTF-8 text; ASCII is both, and most cells are ASCII.
std::string_view TDbfRecordWriter::Encode(std::string_view text) {
    const bool ascii =
        std::all_of(text.begin(), text.end(), [](char c) { return uint8_t(c) < 0x80; });
    // This path returns a view of the argument, the other one a view of encoded_, which the next
    // non-ASCII text overwrites. Callers therefore use the result at once or copy it.
    if (ascii) return text;
    encoded_ = ToCp1252(text);
    return encoded_;
}

void TDbfRecordWriter::PutLeft(size_t at, size_t width, std::string_view text) {
    // Widths are compared after encoding: in Windows-1252 a character is one byte, so a cut never
    // splits one. The replaced and new lengths are equal, which keeps the record size fixed.
    if (text.size() > width) {
        ++textsCut_;
        text = text.substr(0, width);
    }
    record_.replace(at, text.size(), text);
}

// Right-aligned. A number wider than its field is rounded to fewer decimals
// when that makes it fit; cutting its digits would write another number, so
// one that still does not fit leaves the field blank and is counted.
void TDbfRecordWriter::PutNumber(size_t at, const TDbfCampoSalida& campo, TIEFieldKind kind,
                                 std::string_view value) {
    const size_t width = size_t(campo.Ancho);
    const std::string normal = NormalizeValue(kind, value);
    std::string text(Encode(normal));
    double number;
    // Only floats may lose decimals; an integer that is too wide goes straight to the check below.
    // In a field of width 8 with 3 decimals, 123456.789 and 123456.79 are still too long, and
    // 123456.8 fits.
    if (text.size() > width && kind == fkFloat && TryParseNumber(text, number)) {
        for (int decimals = campo.Decimales; decimals >= 0 && text.size() > width; --decimals)
            text = FixedText(number, decimals);
    }
    if (text.size() > width) {
        ++numbersDropped_;
        return;
    }
    record_.replace(at + width - text.size(), text.size(), text);
}

// The output file; every write is checked and the file is closed on all paths.
class TDbfOutput {
public:
    explicit TDbfOutput(const std::string& fileName) : fileName_(fileName) {
        file_ = std::fopen(fileName.c_str(), "wb");
        if (!file_) Fail();
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
    }
    ~TDbfOutput() {
        if (file_) std::fclose(file_);
    }
    TDbfOutput(const TDbfOutput&) = delete;
    TDbfOutput& operator=(const TDbfOutput&) = delete;

    void Write(std::string_view bytes) {
        if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) Fail();
    }
    void Close() {
        // file_ is cleared before fclose so that the destructor does not close the handle again if
        // Fail throws. fclose flushes the buffer, so a full disk may show up only here.
        std::FILE* f = file_;
        file_ = nullptr;
        if (std::fclose(f) != 0) Fail();
    }

private:
    [[noreturn]] void Fail() const {
        throw EIEError(Format("No se puede escribir el archivo \"%s\": %s.", fileName_,
                              FileErrorReason(errno)));
    }
    std::string fileName_;
    std::FILE* file_ = nullptr;
};

}  // namespace

void TIEDbfExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                const TIEOptions& /*options*/) {
    const TIETable& header = rows.Header();
    if (header.ColumnCount() == 0) throw EIEError("No hay columnas que exportar.");
    // Every field's width and decimals come before the first record; those
    // of logicals, dates and times are fixed.
    if (!MeasureColumns(rows, SizedByTheRows)) return;
    std::vector<TDbfCampoSalida> campos;
    const std::vector<std::string> names = FieldNames(header);
    size_t recordLength = 1;
    for (int i = 0; i < header.ColumnCount(); ++i) {
        campos.push_back(LayoutOf(header.Column(i)));
        campos.back().Nombre = names[size_t(i)];
        recordLength += size_t(campos.back().Ancho);
    }
    if (recordLength > kMaxRecordLength)
        throw EIEError("El registro supera los 64 KB que admite el formato DBF.");
    // The header length is a 16-bit number too, which bounds the field count.
    const size_t maxFields = (kMaxHeaderLength - 1) / kDescriptorSize - 1;
    // 65534 / 32 - 1 allows 2046 fields, whose header takes 65505 bytes; one more would need
    // 65537. Very narrow fields can reach this limit while the record is still short enough.
    if (campos.size() > maxFields)
        throw EIEError(Format("La tabla tiene %d columnas y el formato DBF admite como mucho %d.",
                              campos.size(), maxFields));

    const int64_t total = rows.Count();
    // Opening truncates an existing file, so it waits until the layout checks have passed.
    TDbfOutput output(fileName);
    output.Write(HeaderBytes(campos, uint32_t(total), recordLength));
    TDbfRecordWriter writer(header, campos);
    int64_t written = 0;
    for (const TIERow* row = rows.Next(); row; row = rows.Next()) {
        output.Write(writer.Record(*row));
        ++written;
        if (!RowProgress(written, total)) break;
    }
    // 0x1A is the end-of-file mark that follows the last record.
    output.Write("\x1A");
    // Closing explicitly lets a failed final flush raise an error before the success message; the
    // destructor ignores that result.
    output.Close();
    if (writer.TextsCut() > 0)
        LogFmt("AVISO: %d texto(s) no cabian en su campo y se han recortado.", writer.TextsCut());
    if (writer.NumbersDropped() > 0)
        LogFmt("AVISO: %d número(s) no cabían en su campo y se han dejado vacíos.",
               writer.NumbersDropped());
    LogFmt("Escritas %d fila(s) y %d campo(s) en \"%s\".", written, header.ColumnCount(), fileName);
}
