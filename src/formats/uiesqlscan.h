// The lexical side of reading SQL scripts: statements, lists, parentheses,
// words, identifiers, literal values and the kind a column definition declares.
// Nothing here runs or interprets a statement beyond these rules.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/uietypes.h"

// How quoted text is read. MySQL dumps escape with backslashes; standard SQL
// (and the scripts we write ourselves) take a backslash literally.
struct TIESqlDialect {
    bool BackslashEscapes = true;
};

// The dialect a script uses, from markers its writer leaves in it.
TIESqlDialect DetectDialect(std::string_view script);

// Statements of a script with the comments removed, in one buffer.
class TIEStatements {
public:
    int Count() const { return static_cast<int>(spans_.size()); }
    std::string_view operator[](int i) const {
        return std::string_view(text_).substr(spans_[i].first, spans_[i].second);
    }
    void Add(std::string_view statement);

private:
    std::string text_;
    std::vector<std::pair<size_t, size_t>> spans_;
};

// Splits at ";" outside quoted text, and at lines that hold only GO (the batch
// separator of some tools); drops "--", "#" and block comments.
TIEStatements SplitStatements(std::string_view script, TIESqlDialect dialect);

// Position just past the quoted text that starts at `at` (its opening quote),
// or the text's length when it never closes.
size_t SkipQuoted(std::string_view text, size_t at, TIESqlDialect dialect);

// Splits at commas outside quotes, parentheses and square brackets; pieces
// are trimmed and a last empty piece is dropped.
std::vector<std::string_view> SplitTopLevel(std::string_view text, TIESqlDialect dialect);

// Position of the ")" that closes the "(" at `open`, or npos.
size_t MatchingParen(std::string_view text, size_t open, TIESqlDialect dialect);

// Reads one word from the front of `rest` and leaves the remainder there. A
// qualified name (schema.table, [dbo].[Album]) is read as one word.
std::string_view ReadWord(std::string_view& rest);

// Identifier without its quotes or brackets and without schema qualifiers.
std::string CleanIdentifier(std::string_view word);

// One literal of an INSERT tuple: null, or its text.
struct TIESqlValue {
    bool IsNull = false;
    std::string Text;
};
TIESqlValue LiteralValue(std::string_view literal, TIESqlDialect dialect);

// Kind declared by a column definition such as "VARCHAR(50) NOT NULL".
TIEFieldKind KindFromDefinition(std::string_view definition);
