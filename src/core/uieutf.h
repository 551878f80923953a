// UTF-8 and UTF-16: the program's one codec between the two forms, used by
// the text helpers and by the binary workbook reader and writer. Broken input
// never fails: what is not a character becomes U+FFFD.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

inline constexpr char32_t kReplacementChar = 0xFFFD;

// True for the code units that are halves of a pair (U+D800..U+DFFF).
constexpr bool IsSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDFFF;
}

// Appends code as UTF-8; a surrogate or a value beyond U+10FFFF as U+FFFD.
void AppendUtf8(std::string& out, char32_t code);
// The length of the UTF-8 sequence at text[at] and its code point; 0 when
// no character starts there (stray continuation byte, overlong form,
// surrogate, beyond U+10FFFF, cut short by the end of the text).
size_t DecodeUtf8(std::string_view text, size_t at, char32_t& code);

// UTF-8 to UTF-16 code units; every byte that starts no character is U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// UTF-16 code units to UTF-8; pairs joined, a lone half is U+FFFD.
std::string Utf16ToUtf8(std::u16string_view units);
// Appends UTF-16LE bytes as UTF-8, as Utf16ToUtf8; an odd last byte is ignored.
void AppendUtf16Le(std::string& out, std::string_view bytes);
