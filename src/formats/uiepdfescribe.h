// The low-level PDF writer shared by the table export and the chart export:
// numbers in the "0.##" form, string operands in code page 1252 with their
// escapes, and a file of numbered objects followed by the cross-reference
// table and the trailer.
//
// Objects go to the file as they are added, so a caller only ever holds the
// object it is building (one page's content stream, say) besides the output
// buffer.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// Appends a number with at most two decimals, rounded half away from zero on
// its 15-significant-digit decimal form, no trailing zeros, "." as separator:
// 595, 28.13 (for 28.125), 0.5, -3.2.
void AppendPdfNumber(std::string& out, double value);
std::string PdfNumber(double value);

// What a line break inside a string operand becomes.
enum class TIEPdfSaltos {
    CrEscapado,  // carriage return as "\r", line feed as a space
    Espacios,    // both as a space
};

// Appends the code page 1252 bytes given with "(", ")" and backslash escaped.
void AppendPdfEscaped(std::string& out, std::string_view cp1252, TIEPdfSaltos saltos);
// UTF-8 to code page 1252 (characters it lacks are left out), then escaped.
void AppendPdfText(std::string& out, std::string_view utf8, TIEPdfSaltos saltos);
std::string PdfText(std::string_view utf8, TIEPdfSaltos saltos);

// Number of characters (code points) of a UTF-8 text.
size_t Utf8Length(std::string_view text);
// Byte length of the first n characters of a UTF-8 text.
size_t Utf8Prefix(std::string_view text, size_t n);

class TIEPdfWriter {
public:
    // Creates (or replaces) the file and writes the header lines; EIEError
    // naming the file when it cannot be created.
    explicit TIEPdfWriter(const std::string& fileName);
    ~TIEPdfWriter();
    TIEPdfWriter(const TIEPdfWriter&) = delete;
    TIEPdfWriter& operator=(const TIEPdfWriter&) = delete;

    // Number the next object added will get (objects are numbered from 1).
    int NextObject() const { return static_cast<int>(offsets_.size()) + 1; }

    // "%d 0 obj\n<body>\nendobj\n"; returns the object's number.
    int AddObject(std::string_view body);
    // "%d 0 obj\n<< <entries>/Length %d >>\nstream\n", the data, then
    // "\nendstream\nendobj\n", or "endstream\nendobj\n" when
    // lineFeedBeforeEnd is false (for data that already ends with one).
    // entries, when given, end with a space.
    int AddStream(std::string_view data, std::string_view entries = {},
                  bool lineFeedBeforeEnd = true);
    // Rewrites the body of an object added with AddObject in place. The new
    // body may not be longer than the old one; it is padded with blanks, so
    // every later offset stays right.
    void RewriteObject(int number, std::string_view body);
    // Writes the cross-reference table and "trailer\n<dictionary>\nstartxref\n
    // %d\n%%EOF\n", and closes the file; EIEError when the data could not
    // all be written.
    void Finish(std::string_view trailerDictionary);

private:
    void Write(std::string_view bytes);
    void Flush();
    [[noreturn]] void Fail();

    std::string fileName_;
    std::FILE* file_ = nullptr;
    std::string buffer_;
    uint64_t written_ = 0;  // bytes handed to the file so far
    std::vector<uint64_t> offsets_;
    std::vector<std::pair<uint64_t, size_t>> bodies_;  // offset and length of AddObject bodies
};
