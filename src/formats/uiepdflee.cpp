#include "formats/uiepdflee.h"

#include <zlib.h>

#include <charconv>
#include <climits>
#include <cmath>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

// ---- Strings ----

static bool IsOctal(char c) {
    return c >= '0' && c <= '7';
}

std::string DecodeLiteralString(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size());
    for (size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c != '\\' || i + 1 >= raw.size()) {
            bytes += c;  // a backslash at the very end stays
            continue;
        }
        const char e = raw[++i];
        if (IsOctal(e)) {
            unsigned value = 0;
            size_t n = 0;
            while (n < 3 && i < raw.size() && IsOctal(raw[i])) {
                value = value * 8 + static_cast<unsigned>(raw[i] - '0');
                ++i;
                ++n;
            }
            --i;
            bytes += static_cast<char>(value & 0xFF);
        } else if (e == 'n' || e == 'r' || e == 't') {
            bytes += ' ';
        } else if (e != 'b' && e != 'f') {
            bytes += e;
        }
    }
    return FromCp1252(bytes);
}

static int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string DecodeHexString(std::string_view raw) {
    std::string bytes;
    bytes.reserve(raw.size() / 2 + 1);
    int high = -1;
    for (char c : raw) {
        const int v = HexValue(c);
        if (v < 0) continue;
        if (high < 0) {
            high = v;
        } else {
            bytes += static_cast<char>(high * 16 + v);
            high = -1;
        }
    }
    if (high >= 0) bytes += static_cast<char>(high * 16);  // odd count: a "0" appended
    return FromCp1252(bytes);
}

// ---- Tokens ----

namespace {

enum class TokenKind { Text, Number, Other };

struct Token {
    TokenKind Kind = TokenKind::Other;
    std::string_view Raw;  // the characters of a number or an operator
    std::string Text;      // the decoded text of a string
    double Value = 0;      // a number's value; 0 for everything else
};

bool IsDelimiter(char c) {
    switch (c) {
        case '\t':
        case '\n':
        case '\r':
        case ' ':
        case '(':
        case ')':
        case '/':
        case '<':
        case '>':
        case '[':
        case ']':
        case '{':
        case '}':
            return true;
        default:
            return false;
    }
}

// A PDF number: an optional sign, digits with at most one point, at least one
// digit. No exponents, no "nan" or "inf".
bool ParseNumber(std::string_view raw, double& value) {
    std::string_view body = raw;
    if (!body.empty() && (body[0] == '+' || body[0] == '-')) body.remove_prefix(1);
    bool digit = false, point = false;
    for (char c : body) {
        if (c >= '0' && c <= '9')
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            return false;
    }
    if (!digit) return false;
    value = 0;
    const char* begin = raw.data() + (raw[0] == '+' ? 1 : 0);
    auto r = std::from_chars(begin, raw.data() + raw.size(), value);
    if (r.ec != std::errc() || !std::isfinite(value)) value = 0;
    return true;
}

class Tokenizer {
public:
    explicit Tokenizer(std::string_view data) : data_(data) {}

    // Next token, false at the end of the data.
    bool Next(Token& token) {
        while (pos_ < data_.size()) {
            const char c = data_[pos_];
            if (c == '(') return ReadLiteral(token);
            if (c == '<') return ReadHex(token);
            if (IsDelimiter(c)) {
                ++pos_;  // blanks, brackets, and delimiters that cannot start a token
                continue;
            }
            return ReadOther(token);
        }
        return false;
    }

private:
    bool ReadLiteral(Token& token) {
        // Parentheses are not counted: the first unescaped ")" ends the
        // string. One that never closes runs to the end of the data.
        const size_t start = ++pos_;
        while (pos_ < data_.size() && data_[pos_] != ')')
            pos_ += data_[pos_] == '\\' ? 2 : 1;
        const size_t end = std::min(pos_, data_.size());
        token.Kind = TokenKind::Text;
        token.Text = DecodeLiteralString(data_.substr(start, end - start));
        token.Value = 0;
        pos_ = end + 1;
        return true;
    }

    bool ReadHex(Token& token) {
        const size_t start = ++pos_;
        const size_t close = data_.find('>', start);
        const size_t end = close == std::string_view::npos ? data_.size() : close;
        token.Kind = TokenKind::Text;
        token.Text = DecodeHexString(data_.substr(start, end - start));
        token.Value = 0;
        pos_ = end + 1;
        return true;
    }

    bool ReadOther(Token& token) {
        const size_t start = pos_;
        while (pos_ < data_.size() && !IsDelimiter(data_[pos_]))
            ++pos_;
        token.Raw = data_.substr(start, pos_ - start);
        token.Text.clear();
        token.Kind = ParseNumber(token.Raw, token.Value) ? TokenKind::Number : TokenKind::Other;
        if (token.Kind == TokenKind::Other) token.Value = 0;
        return true;
    }

    std::string_view data_;
    size_t pos_ = 0;
};

// The text cursor and what the operators need of the tokens before them: how
// many there were, the values of the last two, and the text of the strings
// since the last token that was neither a string nor a number.
class TextInterpreter {
public:
    TextInterpreter(int32_t flujo, std::vector<TFragmento>& out) : flujo_(flujo), out_(out) {}

    void Feed(const Token& t) {
        if (t.Kind == TokenKind::Text) {
            pending_ += t.Text;
        } else if (t.Kind == TokenKind::Other) {
            Operator(t.Raw);
            pending_.clear();
        }
        last2_ = last1_;
        last1_ = t.Value;
        ++count_;
    }

private:
    void Operator(std::string_view op) {
        if (op == "BT") {
            x_ = y_ = 0;
        } else if ((op == "Td" || op == "TD") && count_ >= 2) {
            x_ = Finite(x_ + last2_);
            y_ = Finite(y_ + last1_);
            if (op == "TD") leading_ = -last1_;
        } else if (op == "Tm" && count_ >= 6) {
            x_ = last2_;
            y_ = last1_;
        } else if (op == "TL" && count_ >= 1) {
            leading_ = last1_;
        } else if (op == "T*") {
            y_ = Finite(y_ - leading_);
        } else if ((op == "Tj" || op == "TJ") && count_ >= 1) {
            Show();
        } else if ((op == "'" && count_ >= 1) || (op == "\"" && count_ >= 3)) {
            y_ = Finite(y_ - leading_);
            Show();
        }
    }

    void Show() {
        if (TrimView(pending_).empty()) return;
        out_.push_back(TFragmento{x_, y_, pending_, flujo_});
    }

    static double Finite(double v) { return std::isfinite(v) ? v : 0; }

    int32_t flujo_;
    std::vector<TFragmento>& out_;
    double x_ = 0, y_ = 0, leading_ = 0;
    double last1_ = 0, last2_ = 0;
    int64_t count_ = 0;
    std::string pending_;
};

}  // namespace

void InterpretContent(std::string_view content, int32_t flujo, std::vector<TFragmento>& out) {
    Tokenizer tokens(content);
    TextInterpreter interpreter(flujo, out);
    Token t;
    while (tokens.Next(t))
        interpreter.Feed(t);
}

// ---- Streams ----

bool InflateStream(std::string_view data, size_t limit, std::string& out,
                   const std::string& fileName) {
    out.clear();
    if (data.size() > UINT_MAX) return false;
    z_stream zs{};
    if (inflateInit(&zs) != Z_OK) return false;
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zs.avail_in = static_cast<uInt>(data.size());
    char block[8192];
    int rc = Z_OK;
    while (rc == Z_OK) {  // Z_BUF_ERROR: no progress possible, the data is truncated
        zs.next_out = reinterpret_cast<Bytef*>(block);
        zs.avail_out = sizeof block;
        rc = inflate(&zs, Z_NO_FLUSH);
        const size_t got = sizeof block - zs.avail_out;
        if (out.size() + got > limit) {
            inflateEnd(&zs);
            out.clear();
            throw EIEError(Format(
                "El PDF \"%s\" tiene flujos comprimidos que se expanden a más de %d bytes; el "
                "archivo parece dañado.",
                fileName, limit));
        }
        out.append(block, got);
    }
    inflateEnd(&zs);
    if (rc != Z_STREAM_END) {
        out.clear();
        return false;
    }
    return true;
}

static bool ContainsNoCase(std::string_view text, std::string_view word) {
    return PosText(word, text) > 0;
}

int CollectFragments(std::string_view file, const std::string& fileName,
                     std::vector<TFragmento>& out) {
    const auto npos = std::string_view::npos;
    // Content streams rarely inflate to more than ten times their size; this
    // budget keeps a deliberately explosive file from filling the memory.
    size_t budget = (size_t(16) << 20) + 32 * file.size();
    int streams = 0;
    size_t pos = 0;
    size_t previousEnd = 0;
    size_t lastObj = npos;
    size_t nextObj = file.find("obj");
    std::string inflated;
    while (true) {
        const size_t keyword = file.find("stream", pos);
        if (keyword == npos) break;
        while (nextObj != npos && nextObj < keyword) {
            lastObj = nextObj;
            nextObj = file.find("obj", nextObj + 1);
        }
        const size_t end = file.find("endstream", keyword + 6);
        if (end == npos) break;

        // The dictionary runs from the nearest "obj" before the keyword, but
        // never back into the data of the stream before.
        size_t dictStart = lastObj == npos ? 0 : lastObj;
        if (dictStart < previousEnd) dictStart = previousEnd;
        const std::string_view dictionary = file.substr(dictStart, keyword - dictStart);
        size_t dataStart = keyword + 6;
        if (dataStart < end && file[dataStart] == '\r') ++dataStart;
        if (dataStart < end && file[dataStart] == '\n') ++dataStart;
        std::string_view data = file.substr(dataStart, end - dataStart);
        pos = previousEnd = end + 9;

        if (ContainsNoCase(dictionary, "/Image") || ContainsNoCase(dictionary, "/DCTDecode") ||
            ContainsNoCase(dictionary, "/FontFile"))
            continue;
        ++streams;
        if (dictionary.find("/FlateDecode") != npos) {
            InflateStream(data, budget, inflated, fileName);  // a failure leaves it empty
            budget -= inflated.size();
            data = inflated;
        }
        if (data.find("Tj") != npos || data.find("TJ") != npos)
            InterpretContent(data, streams, out);
    }
    return streams;
}
