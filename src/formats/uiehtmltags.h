// Forward searches for HTML tags in one text, without regard to letter case.
#pragma once

#include <string>
#include <string_view>

// Finds "<name" (or "</name") followed by ">", a blank, a tab, a line break,
// "/" or the end of the text, so that "table" never matches "tablex".
//
// Every search of the importer moves forward, so a finder remembers its last
// answer: asked again from a position between that search's start and its
// hit, it answers at once. A page whose end tags are all missing is thus still
// scanned once per tag name instead of once per row or cell.
class TIETagFinder {
public:
    static constexpr size_t npos = std::string_view::npos;

    TIETagFinder(std::string_view text, std::string_view name, bool endTag);
    // Position of the first tag at or after from; npos when there is none.
    size_t Find(size_t from);

private:
    size_t Search(size_t from) const;

    std::string_view text_;
    std::string pattern_;  // lower-case, without the "<"
    size_t searchedFrom_ = npos;
    size_t hit_ = npos;
};

// The same memory for the end of a tag: the first ">" at or after a position.
class TIETagEndFinder {
public:
    explicit TIETagEndFinder(std::string_view text) : text_(text) {}
    // Position of the ">", or the text's length when there is none.
    size_t Find(size_t from);

private:
    std::string_view text_;
    size_t searchedFrom_ = std::string_view::npos;
    size_t hit_ = 0;
};

// The smaller of two positions where npos means "not found".
inline size_t Earlier(size_t a, size_t b) {
    return a < b ? a : b;
}

// Value of an attribute written name=value (no blanks around "=") in a start
// tag; quoted values run to the same quote, bare ones to a blank or ">".
std::string AttributeValue(std::string_view startTag, std::string_view name);
