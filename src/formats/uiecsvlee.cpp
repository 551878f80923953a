#include "formats/uiecsvlee.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

TIECsvLector::TIECsvLector(char separator, char quote, bool trim)
    : separator_(separator), quote_(quote), trim_(trim) {
    special_.fill(false);
    for (char c : {separator, quote, '\n', '\r'})
        special_[static_cast<unsigned char>(c)] = true;
}

// One pass over the characters; the cells of a line gather in reusable
// buffers, so a record costs no allocation of its own.
void TIECsvLector::Read(std::string_view text, const TRegistro& onRecord) {
    const char* p = text.data();
    const char* const end = p + text.size();
    const auto endRow = [&] {
        const bool more = onRecord(cells_, lineText_, size_t(p - text.data()));
        cells_.clear();
        lineText_.clear();
        return more;
    };
    cells_.clear();
    lineText_.clear();
    for (;;) {
        bool quoted = false;
        const std::string_view field = ScanField(p, end, quoted);
        if (p == end) {
            if (!field.empty() || quoted || !cells_.empty()) {
                EndField(field, quoted);
                endRow();
            }
            return;
        }
        EndField(field, quoted);
        const char c = *p++;
        // A line end stays a line end even when chosen as the separator.
        if (c == separator_ && c != '\n' && c != '\r') continue;
        if (c == '\r' && p < end && *p == '\n') ++p;
        if (!endRow()) return;
        if (p == end) return;  // the last line ended: no empty row after it
    }
}

void TIECsvLector::FillRow(TIERow& row, const std::vector<TCelda>& cells, std::string_view text) {
    row.SetCount(0);
    row.Reserve(static_cast<int>(cells.size()), text.size());
    for (const TCelda& cell : cells) {
        if (cell.Null)
            row.AppendNull();
        else
            row.Append(text.substr(cell.Offset, cell.Length));
    }
}

// Scans one field up to (not past) the separator or line end that ends it,
// or to the end of the text. A quote opens a quoted stretch only where
// nothing but blanks precedes it in the field; anywhere else it is an
// ordinary character, as in free text that quotes someone.
std::string_view TIECsvLector::ScanField(const char*& p, const char* end, bool& quoted) {
    const char* run = p;
    for (;;) {
        while (p < end && !special_[static_cast<unsigned char>(*p)])
            ++p;
        if (p == end || *p != quote_) break;
        if (quoted || !std::all_of(run, p, [](char c) { return c == ' '; })) {
            ++p;  // a quote inside the text
            continue;
        }
        quoteBuffer_.assign(run, p);
        quoted = true;
        ++p;
        ScanQuoted(p, end);
        run = p;
    }
    if (!quoted) return std::string_view(run, p - run);
    quoteBuffer_.append(run, p);
    return quoteBuffer_;
}

// Appends a quoted stretch to the buffer and leaves p behind its closing
// quote (or at the end: an unclosed quote runs to the end of the text).
void TIECsvLector::ScanQuoted(const char*& p, const char* end) {
    for (;;) {
        const char* run = p;
        while (p < end && *p != quote_ && *p != '\r')
            ++p;
        quoteBuffer_.append(run, p);
        if (p == end) return;
        if (*p == '\r') {
            quoteBuffer_ += '\n';
            ++p;
            if (p < end && *p == '\n') ++p;
        } else if (p + 1 < end && p[1] == quote_) {
            quoteBuffer_ += quote_;
            p += 2;
        } else {
            ++p;
            return;
        }
    }
}

void TIECsvLector::EndField(std::string_view field, bool quoted) {
    if (trim_ && !quoted) field = TrimView(field);
    cells_.push_back({lineText_.size(), field.size(), field.empty() && !quoted});
    lineText_.append(field);
}

// ---- Cut points ----

namespace {

enum TByteClass : unsigned char { bcOther, bcBlank, bcQuote, bcSeparator, bcLF, bcCR };

// True when one of the eight bytes of word is c.
bool HasByte(uint64_t word, char c) {
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(c));
    return ((x - kOnes) & ~x & (kOnes << 7)) != 0;
}

}  // namespace

TIECsvCortes::TIECsvCortes(char separator, char quote) : separator_(separator), quote_(quote) {
    class_.fill(bcOther);
    class_[' '] = bcBlank;
    class_[static_cast<unsigned char>(separator)] = bcSeparator;
    // The reader looks for a quote before a line end and a line end before
    // the separator.
    class_['\n'] = bcLF;
    class_['\r'] = bcCR;
    class_[static_cast<unsigned char>(quote)] = bcQuote;
    fieldEnd_.fill(false);
    for (char c : {separator, '\n', '\r'})
        fieldEnd_[static_cast<unsigned char>(c)] = true;
}

void TIECsvCortes::Reset() {
    at_ = lastCut_ = 0;
    inQuotes_ = quoted_ = false;
    blanks_ = true;
}

void TIECsvCortes::Drop(size_t n) {
    // The last piece of a text may end within a record: all of it goes.
    at_ = at_ > n ? at_ - n : 0;
    lastCut_ = lastCut_ > n ? lastCut_ - n : 0;
}

size_t TIECsvCortes::Scan(std::string_view text, bool atEnd) {
    const size_t size = text.size();
    while (at_ < size) {
        if (inQuotes_) {
            // Inside quotes only the quote matters.
            const void* next = std::memchr(text.data() + at_, quote_, size - at_);
            if (!next) {
                at_ = size;
                break;
            }
            at_ = size_t(static_cast<const char*>(next) - text.data());
            if (at_ + 1 == size && !atEnd) break;  // a doubled quote or the closing one?
            if (at_ + 1 < size && text[at_ + 1] == quote_) {
                at_ += 2;
            } else {
                inQuotes_ = false;
                ++at_;
            }
            continue;
        }
        if (!blanks_) {
            // Within a field only its end matters: a quote there is text.
            // Eight bytes at a time while none of them can end it.
            while (at_ + 8 <= size) {
                uint64_t word;
                std::memcpy(&word, text.data() + at_, 8);
                if (HasByte(word, separator_) || HasByte(word, '\n') || HasByte(word, '\r')) break;
                at_ += 8;
            }
            while (at_ < size && !fieldEnd_[static_cast<unsigned char>(text[at_])])
                ++at_;
            if (at_ == size) break;
        }
        switch (class_[static_cast<unsigned char>(text[at_])]) {
            case bcQuote:
                if (!quoted_ && blanks_) {
                    inQuotes_ = quoted_ = true;
                }
                blanks_ = false;
                break;
            case bcSeparator:
                quoted_ = false;
                blanks_ = true;
                break;
            case bcCR:
                if (at_ + 1 == size && !atEnd) return lastCut_;
                if (at_ + 1 < size && text[at_ + 1] == '\n') ++at_;
                [[fallthrough]];
            case bcLF:
                lastCut_ = at_ + 1;
                quoted_ = false;
                blanks_ = true;
                break;
            case bcBlank:
                break;
            default:
                blanks_ = false;
                break;
        }
        ++at_;
    }
    return lastCut_;
}
