/*
 * Holds the error, time and line-output helpers that format readers and writers share. The budget
 * checks and the password error raise through RaiseFileError, so their text names the file. The
 * time helpers first try the environment variable and then the clock. Line output gathers in
 * memory and goes out in pieces, so Close must follow the last line.
 */
#include "formats/uiecomun.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "core/uieformato.h"

std::string FileMessage(std::string_view message, const std::string& fileName) {
    return Format("%s Archivo: \"%s\".", message, fileName);
}

void RaiseFileError(std::string_view message, const std::string& fileName) {
    throw EIEError(FileMessage(message, fileName));
}

void RaiseProtectedWorkbook(const std::string& fileName) {
    RaiseFileError(
        "El libro esta protegido con contraseña: sus datos estan cifrados y no se pueden leer "
        "sin abrirlo antes con ella y guardarlo sin contraseña.",
        fileName);
}

// For an input of 1000 bytes the limits are 16777216 + 16000 = 16793216 cells and 65536 + 1000 =
// 66536 columns.
TIECellBudget::TIECellBudget(size_t inputBytes, const std::string& fileName)
    : limit_(kFloorCells + kCellsPerByte * static_cast<int64_t>(inputBytes)),
      widthLimit_(kFloorColumns + static_cast<int64_t>(inputBytes)),
      fileName_(fileName) {}

void TIECellBudget::Check(const TIETable& table) const {
    // Both factors are widened first, so the product is not computed in a narrower type.
    const int64_t cells = int64_t(table.ColumnCount()) * int64_t(table.RowCount());
    if (cells <= limit_) return;
    RaiseFileError(Format("El archivo pide %d columna(s) para %d fila(s), más celdas de las que "
                          "su tamaño justifica; no se importa.",
                          table.ColumnCount(), table.RowCount()),
                   fileName_);
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        c = LowerAsciiChar(c);
    return lower;
}

namespace {

// SOURCE_DATE_EPOCH when it holds a whole number of seconds, else nothing.
bool FixedStamp(std::time_t& stamp) {
    const char* text = std::getenv("SOURCE_DATE_EPOCH");
    if (!text || !*text) return false;
    int64_t seconds = 0;
    const char* end = text + std::strlen(text);
    const auto r = std::from_chars(text, end, seconds);
    // The number must use up the whole text: "12x", a trailing blank or a negative value is
    // rejected, and the callers then use the clock.
    if (r.ec != std::errc() || r.ptr != end || seconds < 0) return false;
    stamp = static_cast<std::time_t>(seconds);
    return true;
}

}  // namespace

std::time_t StampTime() {
    std::time_t stamp = 0;
    return FixedStamp(stamp) ? stamp : std::time(nullptr);
}

TIEMoment CurrentMoment() {
    std::time_t stamp = 0;
    std::tm t{};
    if (FixedStamp(stamp))
        gmtime_r(&stamp, &t);
    else {
        stamp = std::time(nullptr);
        localtime_r(&stamp, &t);
    }
    // std::tm counts years from 1900 and months from 0.
    return {t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::string TwoDigits(int value) {
    std::string text(2, '0');
    // The remainder keeps this a single digit: 7 gives "07", and 123 gives "23".
    text[0] = char('0' + (value / 10) % 10);
    text[1] = char('0' + value % 10);
    return text;
}

std::string FourDigits(int value) {
    return TwoDigits(value / 100) + TwoDigits(value % 100);
}

void TIECellBudget::CheckWidth(int64_t columns) const {
    if (columns <= widthLimit_) return;
    RaiseFileError(Format("La tabla pide %d columna(s), más de las que el tamaño del archivo "
                          "justifica; no se importa.",
                          columns),
                   fileName_);
}

namespace {
constexpr size_t kPieceBytes = size_t(1) << 20;  // written to the file at a time
}  // namespace

void TIEArchivoLineas::Line() {
    text_ += "\r\n";
    // Tested after a whole line, so a piece may exceed the size by part of a line but does not
    // split one.
    if (text_.size() < kPieceBytes) return;
    file_.Write(text_);
    text_.clear();
}

void TIEArchivoLineas::Close() {
    // Writes what never reached a full piece; without Close that text would stay in memory and be
    // missing from the file.
    file_.Write(text_);
    text_.clear();
    file_.Close();
}
