// Small services shared by the markup and script formats: error messages that
// name the file, a bound on the cells a reader may create from a small input,
// and the current local date and time for the headers that writers put on top.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>

#include "core/uietexto.h"
#include "core/uietypes.h"

// message followed by the file it concerns: 'message Archivo: "fileName".'
std::string FileMessage(std::string_view message, const std::string& fileName);
[[noreturn]] void RaiseFileError(std::string_view message, const std::string& fileName);
// A workbook saved with a password: its data cannot be read without it.
[[noreturn]] void RaiseProtectedWorkbook(const std::string& fileName);

// Every cell of a table costs memory whether the file wrote it or not (rows
// are padded to the column count), so a small file that declares many columns
// and many short rows could ask for far more memory than it occupies. Readers
// check, when they add a row, that the table stays within a fixed number of
// cells per input byte plus a floor that no ordinary file comes near.
class TIECellBudget {
public:
    TIECellBudget(size_t inputBytes, const std::string& fileName);
    // Raises EIEError naming the file when the table outgrows the budget.
    void Check(const TIETable& table) const;
    // The same for a width that the file asks for without writing the cells
    // (a column span): each column costs memory even while a row is built.
    void CheckWidth(int64_t columns) const;

    static constexpr int64_t kCellsPerByte = 16;
    static constexpr int64_t kFloorCells = int64_t(1) << 24;
    static constexpr int64_t kFloorColumns = int64_t(1) << 16;

private:
    int64_t limit_;
    int64_t widthLimit_;
    std::string fileName_;
};

// ASCII letters only change case, as column names are compared.
inline char LowerAsciiChar(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
std::string LowerAscii(std::string_view text);

// The time a writer stamps on its file: SOURCE_DATE_EPOCH (seconds since
// 1970, the usual variable for reproducible output) when it is set, else now.
// Two exports of the same rows with it set are the same bytes.
std::time_t StampTime();

struct TIEMoment {
    int Year, Month, Day, Hour, Minute, Second;
};
// StampTime() as a calendar moment: local time, or UTC when it comes from
// SOURCE_DATE_EPOCH (so that the bytes do not depend on the time zone).
TIEMoment CurrentMoment();
// Two-digit, zero-padded text of 0..99; four digits for years.
std::string TwoDigits(int value);
std::string FourDigits(int value);

// A text file written line by line, each line ended by CR LF, handed to the
// file in pieces of about a megabyte: an export never holds its whole text.
class TIEArchivoLineas {
public:
    explicit TIEArchivoLineas(const std::string& fileName) : file_(fileName, false) {}
    // The line being built; Line ends it.
    std::string& Text() { return text_; }
    void Line();
    void Line(std::string_view text) {
        text_ += text;
        Line();
    }
    void Close();  // raises when the last bytes cannot be written

private:
    TIEArchivoTexto file_;
    std::string text_;
};
