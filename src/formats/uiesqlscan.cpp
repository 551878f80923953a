/*
 * Breaks the raw text of a SQL script into statements, list pieces, names and values by scanning
 * characters, with no full grammar behind it. The dialect found first has to go into the later
 * scanning calls, because it decides where a quoted string ends. SplitStatements copies the
 * script, less its comments, into one buffer, while SplitTopLevel and ReadWord return views into
 * the text they were given, which must therefore outlive them. The splitters step over strings
 * through SkipQuoted, so separators inside them don't count. LiteralValue then turns one piece
 * into a value, with a small recursive evaluator for text expressions.
 */
#include "formats/uiesqlscan.h"

#include <charconv>
#include <cstdint>
#include <optional>

#include "core/uietexto.h"

namespace {

constexpr size_t npos = std::string_view::npos;

// Changes a to z alone, so the bytes of UTF-8 characters pass through unchanged and the length
// stays the same, whatever the locale.
char Upper(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = Upper(c);
    return upper;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Upper(text[i]) != Upper(prefix[i])) return false;
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view sub) {
    for (size_t at = 0; at + sub.size() <= text.size(); ++at)
        if (StartsWithNoCase(text.substr(at), sub)) return true;
    return false;
}

bool IsQuote(char c) {
    return c == '\'' || c == '"' || c == '`';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// A line holding only GO ends a batch in scripts of some tools.
bool IsGoLine(std::string_view script, size_t at, size_t& lineEnd) {
    size_t i = at;
    while (i < script.size() && (script[i] == ' ' || script[i] == '\t'))
        ++i;
    if (!StartsWithNoCase(script.substr(i), "GO")) return false;
    i += 2;
    while (i < script.size() && (script[i] == ' ' || script[i] == '\t' || script[i] == '\r'))
        ++i;
    // Anything else on the line, as in "GOTO" or "GO 5", means it is no separator. The carriage
    // return accepted above lets CRLF scripts match.
    if (i < script.size() && script[i] != '\n') return false;
    // Points at the line feed, or the end of the script, so the caller still reads the line break
    // and knows a new line begins.
    lineEnd = i;
    return true;
}

}  // namespace

TIESqlDialect DetectDialect(std::string_view script) {
    TIESqlDialect dialect;
    const std::string_view body = TrimView(script);
    // The setting is looked for in the first 65536 characters only, since the search compares at
    // every position and a dump can be very large. With no marker found, backslash escapes stay
    // on.
    const std::string_view head = script.substr(0, std::min<size_t>(script.size(), 1 << 16));
    // Our own scripts, PostgreSQL dumps and the dumps of the sqlite3 shell,
    // which always begin with this pragma, write strings as standard SQL does.
    if (StartsWithNoCase(body, "-- Generado por Korvane el ") ||
        StartsWithNoCase(body, "PRAGMA foreign_keys=OFF;") ||
        ContainsNoCase(head, "standard_conforming_strings = on"))
        dialect.BackslashEscapes = false;
    return dialect;
}

void TIEStatements::Add(std::string_view statement) {
    statement = TrimView(statement);
    if (statement.empty()) return;
    // Spans hold offsets, not views, because appending may move the buffer. The start is taken
    // before the append. For the same reason a view got from operator[] must not be kept across a
    // later Add.
    spans_.emplace_back(text_.size(), statement.size());
    text_.append(statement);
}

size_t SkipQuoted(std::string_view text, size_t at, TIESqlDialect dialect) {
    const char quote = text[at];
    size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && dialect.BackslashEscapes) {
            // The escaped character is skipped unseen, so \' doesn't close the string. This may
            // step past the end, which the loop test and the final return allow for.
            i += 2;
        } else if (c == quote) {
            // A doubled quote stands for one quote inside the string: in 'it''s' the scan goes on
            // after the pair and stops at the last quote.
            if (i + 1 < text.size() && text[i + 1] == quote)
                i += 2;
            else
                return i + 1;
        } else {
            ++i;
        }
    }
    return text.size();
}

TIEStatements SplitStatements(std::string_view script, TIESqlDialect dialect) {
    TIEStatements statements;
    std::string current;
    size_t i = 0;
    bool lineStart = true;
    while (i < script.size()) {
        const char c = script[i];
        const char next = i + 1 < script.size() ? script[i + 1] : '\0';
        size_t lineEnd = 0;
        // The order of these tests matters. Quoted text is taken whole before comments and
        // semicolons are looked for, so '--' or ';' inside a string survives, and a GO line within
        // a multi-line string is never seen as a line start.
        if (lineStart && IsGoLine(script, i, lineEnd)) {
            statements.Add(current);
            current.clear();
            i = lineEnd;
        } else if (IsQuote(c)) {
            const size_t end = SkipQuoted(script, i, dialect);
            current.append(script.substr(i, end - i));
            i = end;
            lineStart = false;
        } else if ((c == '-' && next == '-') || c == '#') {
            const size_t lf = script.find('\n', i);
            i = lf == npos ? script.size() : lf;  // the line break itself stays
        } else if (c == '/' && next == '*') {
            const size_t close = script.find("*/", i + 2);
            i = close == npos ? script.size() : close + 2;
            current += ' ';  // keeps the words on either side apart
        } else if (c == ';') {
            statements.Add(current);
            current.clear();
            ++i;
        } else {
            current += c;
            lineStart = c == '\n';
            ++i;
        }
    }
    // The last statement needs no semicolon. Add drops blank text, so empty statements between
    // separators leave no entry.
    statements.Add(current);
    return statements;
}

std::vector<std::string_view> SplitTopLevel(std::string_view text, TIESqlDialect dialect) {
    std::vector<std::string_view> pieces;
    int parens = 0, brackets = 0;
    size_t start = 0, i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (IsQuote(c)) {
            i = SkipQuoted(text, i, dialect);
            continue;
        }
        if (c == '(') ++parens;
        // A closing mark without its opening one is ignored; a negative depth would stop later
        // commas from splitting.
        if (c == ')' && parens > 0) --parens;
        if (c == '[') ++brackets;
        if (c == ']' && brackets > 0) --brackets;
        if (c == ',' && parens == 0 && brackets == 0) {
            // Empty pieces between commas are kept so that values stay in step with their columns:
            // "1,,'a,b'" gives three pieces, the second empty.
            pieces.push_back(TrimView(text.substr(start, i - start)));
            start = i + 1;
        }
        ++i;
    }
    const std::string_view last = TrimView(text.substr(std::min(start, text.size())));
    if (!last.empty()) pieces.push_back(last);
    return pieces;
}

size_t MatchingParen(std::string_view text, size_t open, TIESqlDialect dialect) {
    // The character at open must be the "(" itself, which brings the depth to 1. For "(1, (2),
    // ')')" from 0, the inner pair returns to depth 1, the quoted parenthesis is skipped, and the
    // result is 12.
    int depth = 0;
    size_t i = open;
    while (i < text.size()) {
        const char c = text[i];
        if (IsQuote(c)) {
            i = SkipQuoted(text, i, dialect);
            continue;
        }
        if (c == '(') ++depth;
        if (c == ')' && --depth == 0) return i;
        ++i;
    }
    return npos;
}

std::string_view ReadWord(std::string_view& rest) {
    size_t begin = 0;
    while (begin < rest.size() && IsBlank(rest[begin]))
        ++begin;
    size_t i = begin;
    while (true) {
        if (i < rest.size() && (IsQuote(rest[i]) || rest[i] == '[')) {
            const size_t close = rest.find_first_of("\"'`]", i + 1);
            i = close == npos ? rest.size() : close + 1;
        } else {
            // A bare part ends at a blank, parenthesis, comma or dot. "dbo.Album (Id)" gives
            // "dbo.Album" and leaves " (Id)". When the text starts with "(" or ",", the word is
            // empty and that character stays, so a caller that loops must move past it itself.
            while (i < rest.size() && !IsBlank(rest[i]) && rest[i] != '(' && rest[i] != ',' &&
                   rest[i] != '.')
                ++i;
        }
        if (i < rest.size() && rest[i] == '.') {
            ++i;  // a qualified name goes on with its next part
            continue;
        }
        break;
    }
    const std::string_view word = rest.substr(begin, i - begin);
    rest.remove_prefix(i);
    return word;
}

std::string CleanIdentifier(std::string_view word) {
    word = TrimView(word);
    // The last part of a qualified name, dots inside quotes not counting.
    size_t lastPart = 0, i = 0;
    while (i < word.size()) {
        const char c = word[i];
        if (IsQuote(c) || c == '[') {
            const size_t close = word.find(c == '[' ? ']' : c, i + 1);
            // An unclosed quote takes the rest of the word. For [dbo].[a.b] the dot between the
            // parts moves lastPart, while the one in the second part is jumped over, giving a.b.
            i = close == npos ? word.size() : close + 1;
            continue;
        }
        if (c == '.') lastPart = i + 1;
        ++i;
    }
    std::string_view name = TrimView(word.substr(std::min(lastPart, word.size())));
    // A lone quote mark is both first and last character, so the size test keeps it from passing
    // as a pair.
    if (name.size() >= 2) {
        const char first = name.front(), last = name.back();
        if ((IsQuote(first) && last == first) || (first == '[' && last == ']'))
            name = name.substr(1, name.size() - 2);
    }
    return std::string(name);
}

namespace {

// Where the quote of a string literal stands: N'...' (national characters)
// and E'...' (escapes) are strings too.
size_t StringStart(std::string_view text) {
    return text.size() > 2 && text[1] == '\'' && (Upper(text[0]) == 'N' || Upper(text[0]) == 'E')
               ? 1
               : 0;
}

// The text of the string literal whose quote stands at open, up to its
// closing quote.
std::string QuotedText(std::string_view text, size_t open, TIESqlDialect dialect) {
    const char quote = text[open];
    std::string value;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && dialect.BackslashEscapes && i + 1 < text.size()) {
            const char e = text[++i];
            value += e == '0' ? '\0' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                value += text[++i];
            else
                break;
        } else {
            value += c;
        }
    }
    return value;
}

// Text expressions that dump writers put in a VALUES list instead of a plain
// string: concatenations with ||, replace(text, from, to) and char(code, ...),
// as in replace('a\nb','\n',char(10)). Only these are evaluated; anything
// else leaves the literal as it is written.
class TTextExpression {
public:
    TTextExpression(std::string_view text, TIESqlDialect dialect)
        : text_(text), dialect_(dialect) {}

    std::optional<std::string> Evaluate() {
        std::optional<std::string> value = Concatenation();
        SkipBlanks();
        // The whole text must be used up; an expression with something left behind it is refused
        // rather than half evaluated. at_ is not reset, so an object serves for one evaluation.
        if (!value || at_ != text_.size()) return std::nullopt;
        return value;
    }

private:
    // Joins terms from left to right; one that can't be read after || makes the whole expression
    // fail. Arguments of replace come back through here, so calls and concatenations can nest.
    std::optional<std::string> Concatenation() {
        std::optional<std::string> value = Term();
        while (value) {
            SkipBlanks();
            if (text_.substr(at_, 2) != "||") break;
            at_ += 2;
            std::optional<std::string> next = Term();
            if (!next) return std::nullopt;
            *value += *next;
        }
        return value;
    }

    std::optional<std::string> Term() {
        SkipBlanks();
        if (at_ >= text_.size()) return std::nullopt;
        const size_t open = at_ + StringStart(text_.substr(at_));
        if (text_[open] == '\'') {
            const size_t end = SkipQuoted(text_, open, dialect_);
            // SkipQuoted returns the text's length for an unclosed string, so the last character
            // is checked. The first test covers a lone quote at the end, which would otherwise be
            // taken for its own closing quote.
            if (end == open + 1 || text_[end - 1] != '\'') return std::nullopt;
            std::string value = QuotedText(text_, open, dialect_);
            at_ = end;
            return value;
        }
        if (Keyword("replace")) return Replace();
        if (Keyword("char")) return Char();
        return std::nullopt;
    }

    // The function name followed by "(", consumed when it is there.
    bool Keyword(std::string_view name) {
        size_t i = at_ + name.size();
        // The position moves only on success, so Term can try the next name from the same place.
        // Requiring "(" after the name keeps "charset(" from matching char.
        if (!StartsWithNoCase(text_.substr(at_), name)) return false;
        while (i < text_.size() && IsBlank(text_[i]))
            ++i;
        if (i >= text_.size() || text_[i] != '(') return false;
        at_ = i + 1;
        return true;
    }

    bool Expect(char c) {
        SkipBlanks();
        if (at_ >= text_.size() || text_[at_] != c) return false;
        ++at_;
        return true;
    }

    std::optional<std::string> Replace() {
        std::optional<std::string> subject = Concatenation();
        if (!subject || !Expect(',')) return std::nullopt;
        std::optional<std::string> from = Concatenation();
        if (!from || !Expect(',')) return std::nullopt;
        std::optional<std::string> to = Concatenation();
        if (!to || !Expect(')')) return std::nullopt;
        // An empty search text would be found at the same place forever, so the subject is
        // returned unchanged.
        if (from->empty()) return subject;
        std::string result;
        size_t start = 0;
        for (size_t hit; (hit = subject->find(*from, start)) != std::string::npos;) {
            result.append(*subject, start, hit - start);
            result += *to;
            // The search goes on after the match in the subject, so inserted text is not searched
            // again. With literal backslashes, replace('a\nb','\n',char(10)) swaps the two
            // characters \n for one line feed.
            start = hit + from->size();
        }
        result.append(*subject, start);
        return result;
    }

    std::optional<std::string> Char() {
        std::string result;
        do {
            SkipBlanks();
            uint32_t code = 0;
            const auto [end, ec] =
                std::from_chars(text_.data() + at_, text_.data() + text_.size(), code);
            // Parsing into an unsigned number refuses a minus sign, and the limit is the last
            // Unicode code point. At least one code is needed, so char() fails, while char(72,
            // 105) gives "Hi".
            if (ec != std::errc() || code > 0x10FFFF) return std::nullopt;
            at_ = size_t(end - text_.data());
            result += Utf8Char(code);
        } while (Expect(','));
        if (!Expect(')')) return std::nullopt;
        return result;
    }

    void SkipBlanks() {
        while (at_ < text_.size() && IsBlank(text_[at_]))
            ++at_;
    }

    std::string_view text_;
    TIESqlDialect dialect_;
    size_t at_ = 0;
};

}  // namespace

TIESqlValue LiteralValue(std::string_view literal, TIESqlDialect dialect) {
    const std::string_view text = TrimView(literal);
    // An empty piece counts as null, as does the bare word in any case. The size test keeps
    // NULLIF(...) out, and 'NULL' in quotes is ordinary text.
    if (text.empty() || (text.size() == 4 && StartsWithNoCase(text, "NULL"))) return {true, {}};
    if (text == "''") return {false, {}};
    const size_t open = StringStart(text);
    const char quote = text[open];
    const bool quoted = (quote == '\'' || quote == '"') && text.size() > open + 1;
    // A single string that fills the literal skips the evaluator, so 'a||b' keeps its bars. In
    // 'a'||'b' the first string ends at 3 of 8 characters, so it is evaluated. The letter test
    // lets in function calls and prefixed strings.
    if (!(quoted && SkipQuoted(text, open, dialect) == text.size()) &&
        (text.find("||") != npos || IsAsciiLetter(text[0]))) {
        if (std::optional<std::string> value = TTextExpression(text, dialect).Evaluate())
            return {false, std::move(*value)};
    }
    // Numbers, and names or calls that could not be evaluated, keep their text as written.
    if (!quoted) return {false, std::string(text)};
    return {false, QuotedText(text, open, dialect)};
}

TIEFieldKind KindFromDefinition(std::string_view definition) {
    std::string text = UpperAscii(TrimView(definition));
    int length = 0;
    const size_t open = text.find('(');
    if (open != npos) {
        const size_t close = text.find(')', open + 1);
        std::string_view argument =
            std::string_view(text).substr(open + 1, close == npos ? npos : close - open - 1);
        argument = TrimView(argument.substr(0, argument.find(',')));
        const auto parsed =
            std::from_chars(argument.data(), argument.data() + argument.size(), length);
        // Only a first argument that is wholly a number counts as a length: DECIMAL(10,2) gives
        // 10, VARCHAR(MAX) gives 0.
        if (parsed.ec != std::errc() || parsed.ptr != argument.data() + argument.size()) length = 0;
        const std::string after = close == npos ? std::string() : text.substr(close + 1);
        // The parentheses are cut out and the words after them kept, so "VARCHAR(50) NOT NULL" is
        // matched without its length.
        text = Trim(text.substr(0, open) + " " + after);
    }
    auto starts = [&](std::string_view p) { return text.rfind(p, 0) == 0; };
    auto contains = [&](std::string_view p) { return text.find(p) != npos; };
    // The first match wins, so narrow tests come before wide ones: BIGINT and TINYINT(1) before
    // INT, DATETIME before DATE, TIMESTAMP before TIME. TINYINT(4) falls through to integer, and a
    // type no test knows becomes text.
    if (starts("BIGINT")) return fkLargeInt;
    if ((starts("TINYINT") && length == 1) || starts("BOOL")) return fkBool;
    if (contains("INT") || starts("SERIAL")) return fkInteger;
    for (std::string_view p : {"FLOAT", "DOUBLE", "REAL", "DECIMAL", "NUMERIC"})
        if (starts(p)) return fkFloat;
    if (contains("MONEY")) return fkFloat;
    if (starts("DATETIME") || starts("TIMESTAMP")) return fkDateTime;
    if (starts("DATE")) return fkDate;
    if (starts("TIME")) return fkTime;
    if (contains("TEXT") || contains("CLOB") || contains("BLOB")) return fkMemo;
    return fkText;
}
