#include "formats/uiesqlscan.h"

#include <charconv>

namespace {

constexpr size_t npos = std::string_view::npos;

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

// A line holding only GO ends a batch in scripts of some tools.
bool IsGoLine(std::string_view script, size_t at, size_t& lineEnd) {
    size_t i = at;
    while (i < script.size() && (script[i] == ' ' || script[i] == '\t'))
        ++i;
    if (!StartsWithNoCase(script.substr(i), "GO")) return false;
    i += 2;
    while (i < script.size() && (script[i] == ' ' || script[i] == '\t' || script[i] == '\r'))
        ++i;
    if (i < script.size() && script[i] != '\n') return false;
    lineEnd = i;
    return true;
}

}  // namespace

TIESqlDialect DetectDialect(std::string_view script) {
    TIESqlDialect dialect;
    const std::string_view body = TrimView(script);
    if (StartsWithNoCase(body, "-- Generado por Korvane el ") ||
        ContainsNoCase(script.substr(0, std::min<size_t>(script.size(), 1 << 16)),
                       "standard_conforming_strings = on"))
        dialect.BackslashEscapes = false;
    return dialect;
}

void TIEStatements::Add(std::string_view statement) {
    statement = TrimView(statement);
    if (statement.empty()) return;
    spans_.emplace_back(text_.size(), statement.size());
    text_.append(statement);
}

size_t SkipQuoted(std::string_view text, size_t at, TIESqlDialect dialect) {
    const char quote = text[at];
    size_t i = at + 1;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\\' && dialect.BackslashEscapes) {
            i += 2;
        } else if (c == quote) {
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
        if (c == ')' && parens > 0) --parens;
        if (c == '[') ++brackets;
        if (c == ']' && brackets > 0) --brackets;
        if (c == ',' && parens == 0 && brackets == 0) {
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
            i = close == npos ? word.size() : close + 1;
            continue;
        }
        if (c == '.') lastPart = i + 1;
        ++i;
    }
    std::string_view name = TrimView(word.substr(std::min(lastPart, word.size())));
    if (name.size() >= 2) {
        const char first = name.front(), last = name.back();
        if ((IsQuote(first) && last == first) || (first == '[' && last == ']'))
            name = name.substr(1, name.size() - 2);
    }
    return std::string(name);
}

TIESqlValue LiteralValue(std::string_view literal, TIESqlDialect dialect) {
    const std::string_view text = TrimView(literal);
    if (text.empty() || (text.size() == 4 && StartsWithNoCase(text, "NULL"))) return {true, {}};
    if (text == "''") return {false, {}};
    size_t open = 0;
    // N'...' (national characters) and E'...' (escapes) are strings too.
    if (text.size() > 2 && text[1] == '\'' && (Upper(text[0]) == 'N' || Upper(text[0]) == 'E'))
        open = 1;
    const char quote = text[open];
    if ((quote != '\'' && quote != '"') || text.size() <= open + 1)
        return {false, std::string(text)};
    TIESqlValue value;
    for (size_t i = open + 1; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\\' && dialect.BackslashEscapes && i + 1 < text.size()) {
            const char e = text[++i];
            value.Text += e == '0' ? '\0' : e == 'n' ? '\n' : e == 'r' ? '\r' : e == 't' ? '\t' : e;
        } else if (c == quote) {
            if (i + 1 < text.size() && text[i + 1] == quote)
                value.Text += text[++i];
            else
                break;
        } else {
            value.Text += c;
        }
    }
    return value;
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
        if (parsed.ec != std::errc() || parsed.ptr != argument.data() + argument.size()) length = 0;
        const std::string after = close == npos ? std::string() : text.substr(close + 1);
        text = Trim(text.substr(0, open) + " " + after);
    }
    auto starts = [&](std::string_view p) { return text.rfind(p, 0) == 0; };
    auto contains = [&](std::string_view p) { return text.find(p) != npos; };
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
