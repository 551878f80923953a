// Reading delimited text: records of cells out of a text, and where a text
// can be cut between records. A field may be enclosed in quotes, inside
// which separators and line breaks are plain characters and a doubled quote
// is one quote. A quote opens such a stretch only at the start of a field
// (blanks may precede it); elsewhere it is part of the text. CR LF and a lone
// CR count as LF, also inside quotes.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"

class TIECsvLector {
public:
    struct TCelda {
        size_t Offset;
        size_t Length;
        bool Null;  // an empty unquoted field; a quoted one is text even when empty
    };
    // One record: its cells, whose texts lie in text one after another, and
    // the position in the text read behind the record's line end. Returns
    // false to stop reading.
    using TRegistro =
        std::function<bool(const std::vector<TCelda>& cells, std::string_view text, size_t end)>;

    TIECsvLector(char separator, char quote, bool trim);
    // Reads the records of text in order until it ends or onRecord says stop.
    void Read(std::string_view text, const TRegistro& onRecord);
    // Makes row the record's cells (a row sized exactly to them).
    static void FillRow(TIERow& row, const std::vector<TCelda>& cells, std::string_view text);

private:
    std::string_view ScanField(const char*& p, const char* end, bool& quoted);
    void ScanQuoted(const char*& p, const char* end);
    void EndField(std::string_view field, bool quoted);

    const char separator_;
    const char quote_;
    const bool trim_;
    std::array<bool, 256> special_;
    std::string quoteBuffer_;  // the field being read when it has quotes
    std::string lineText_;     // the texts of the line's cells, one after another
    std::vector<TCelda> cells_;
};

// Finds where a text read piece by piece can be cut so that every piece
// holds whole records: behind a line end outside quotes, by the reader's
// rules. It keeps its place, so each byte is looked at once.
class TIECsvCortes {
public:
    TIECsvCortes(char separator, char quote);
    // Looks through text from where the last call stopped (text keeps its
    // start; more may have been appended since). Returns the position behind
    // the last line end outside quotes found so far (0 when none). A quote
    // or CR at the very end waits for the byte after it unless atEnd.
    size_t Scan(std::string_view text, bool atEnd);
    // The text lost its first n bytes (at most all it had).
    void Drop(size_t n);
    void Reset();

private:
    const char separator_;
    const char quote_;
    std::array<unsigned char, 256> class_;
    std::array<bool, 256> fieldEnd_;  // the separator and the line ends
    size_t at_ = 0;                   // the next byte to look at
    size_t lastCut_ = 0;              // behind the last line end outside quotes
    bool inQuotes_ = false;
    bool quoted_ = false;  // the field had its quoted stretch
    bool blanks_ = true;   // only blanks since the field began
};
