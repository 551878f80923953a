// The order of texts in the grid and the exports: Spanish alphabetical order
// blind to case and accents ("Ávila" beside "avila", "ñ" after "n"), as the
// SQL collation "espanol" of every connection of ours.
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"

struct UCollator;

inline constexpr const char* kSpanishCollation = "espanol";

// One per connection: a collator is not shared between threads.
class SpanishCollator {
public:
    SpanishCollator();
    ~SpanishCollator();
    SpanishCollator(const SpanishCollator&) = delete;
    SpanishCollator& operator=(const SpanishCollator&) = delete;

    // <0, 0 or >0 as a goes before, with or after b (UTF-8 texts); byte
    // order when the collator could not be had.
    int Compare(std::string_view a, std::string_view b) const;

private:
    UCollator* collator_ = nullptr;
};

// " ORDER BY ..." of the rows of one table by field: texts by the Spanish
// collation, numbers and dates by value, NULLs last in either direction, and
// ties in the table's order.
std::string OrderByToSQL(std::string_view field, TIEFieldKind kind, bool descending);
