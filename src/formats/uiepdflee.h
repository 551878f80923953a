// The low-level side of the PDF text import: finding the content streams of a
// file, inflating them, cutting them into tokens and interpreting the text
// operators into positioned text fragments. No rendering: no matrices, fonts
// or spacing are applied.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One piece of text shown by one text-showing operator.
struct TFragmento {
    double X = 0;       // text cursor when the text was shown
    double Y = 0;       // larger is higher on the page
    std::string Texto;  // decoded to UTF-8, untrimmed
    int32_t Flujo = 0;  // content stream it came from, 1 for the first examined
};

// Decodes the collected bytes of a literal string (escapes undone) or of a
// hexadecimal string, reading the bytes as code page 1252.
std::string DecodeLiteralString(std::string_view raw);
std::string DecodeHexString(std::string_view raw);

// Interprets one content stream, appending its fragments with the given
// stream number.
void InterpretContent(std::string_view content, int32_t flujo, std::vector<TFragmento>& out);

// Inflates zlib data into out. False when the data is not a complete zlib
// stream (out is then empty). Raises EIEError naming fileName when the output
// would pass limit bytes.
bool InflateStream(std::string_view data, size_t limit, std::string& out,
                   const std::string& fileName);

// Scans a whole file for its content streams and interprets each one, as
// above. Returns the number of streams examined. The inflated output of all
// streams together may not pass a multiple of the file's size (EIEError).
int CollectFragments(std::string_view file, const std::string& fileName,
                     std::vector<TFragmento>& out);
