// ASCII letter and digit tests and case changes, without the C locale: the
// parsers and identifier rules only ever look at ASCII.
#pragma once

#include <string>
#include <string_view>

inline char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
inline char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
inline bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
inline bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

inline std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}
