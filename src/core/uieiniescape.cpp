#include "core/uieiniescape.h"

namespace {

constexpr std::string_view kMark = "\\~";

// The blanks the reader trims at both ends of a name or a value.
bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool NeedsEscape(std::string_view text, TIEIniPlace place) {
    if (text.empty()) return place == TIEIniPlace::Key;  // an empty key is dropped on reading
    if (text.substr(0, kMark.size()) == kMark) return true;
    if (IsBlank(text.front()) || IsBlank(text.back())) return true;
    // A NUL byte would end the text where the library reads it.
    if (text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos) return true;
    switch (place) {
        case TIEIniPlace::Section:
            return text.find(']') != std::string_view::npos;
        case TIEIniPlace::Key:
            return text.find('=') != std::string_view::npos || text.front() == ';' ||
                   text.front() == '#' || text.front() == '[';
        case TIEIniPlace::Value:
            return text.substr(0, 3) == "<<<";
    }
    return false;
}

// After the mark nothing is at the start of the line any more: only the
// bytes that break a line or end a name, and a blank at the very end, are
// written as codes.
bool NeedsCode(std::string_view text, size_t i, TIEIniPlace place) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 || c == 0x7F) return true;
    if (i + 1 == text.size() && IsBlank(text[i])) return true;
    if (place == TIEIniPlace::Section) return c == ']';
    if (place == TIEIniPlace::Key) return c == '=';
    return false;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string EscapeIniText(std::string_view text, TIEIniPlace place) {
    if (!NeedsEscape(text, place)) return std::string(text);
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out(kMark);
    out.reserve(kMark.size() + text.size() + 8);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\\') {
            out += "\\\\";
        } else if (NeedsCode(text, i, place)) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xF];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

std::string UnescapeIniText(std::string_view text) {
    if (text.substr(0, kMark.size()) != kMark) return std::string(text);
    std::string out;
    out.reserve(text.size());
    for (size_t i = kMark.size(); i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
        } else if (text[i + 1] == '\\') {
            out += '\\';
            ++i;
        } else if (text[i + 1] == 'x' && i + 3 < text.size() && HexDigit(text[i + 2]) >= 0 &&
                   HexDigit(text[i + 3]) >= 0) {
            out += static_cast<char>(HexDigit(text[i + 2]) * 16 + HexDigit(text[i + 3]));
            i += 3;
        } else {
            out += text[i];
        }
    }
    return out;
}
