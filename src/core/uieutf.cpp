/*
 * Converts between UTF-8 and UTF-16 one code point at a time. From UTF-16, AppendUnits joins
 * surrogate pairs and hands the code points to AppendUtf8; the other way, Utf8ToUtf16 walks the
 * bytes with DecodeUtf8 and splits code points from U+10000 up into pairs. No state is kept
 * between calls, so a pair or a sequence cut across two calls is not joined.
 */
#include "core/uieutf.h"

namespace {

constexpr bool IsHighSurrogate(char32_t u) {
    return u >= 0xD800 && u <= 0xDBFF;
}
constexpr bool IsLowSurrogate(char32_t u) {
    return u >= 0xDC00 && u <= 0xDFFF;
}

// Appends units as UTF-8; unit(i) gives the i-th of count code units.
template <class Unit>
void AppendUnits(std::string& out, size_t count, Unit unit) {
    for (size_t i = 0; i < count; ++i) {
        const char32_t u = unit(i);
        // The bound is tested before the next unit is read, so a high half at the very end counts
        // as lone. D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (IsHighSurrogate(u) && i + 1 < count && IsLowSurrogate(unit(i + 1))) {
            AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (unit(i + 1) - 0xDC00));
            ++i;
        } else {
            AppendUtf8(out, u);  // a lone half becomes U+FFFD there
        }
    }
}

}  // namespace

void AppendUtf8(std::string& out, char32_t code) {
    if (IsSurrogate(code) || code > 0x10FFFF) code = kReplacementChar;
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

size_t DecodeUtf8(std::string_view text, size_t at, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead < 0x80) {
        code = lead;
        return 1;
    }
    // The lead byte gives the length and the least value of that length.
    size_t len;
    char32_t least;
    if (lead >= 0xC2 && lead <= 0xDF)
        len = 2, least = 0x80;
    else if (lead >= 0xE0 && lead <= 0xEF)
        len = 3, least = 0x800;
    else if (lead >= 0xF0 && lead <= 0xF4)
        len = 4, least = 0x10000;
    else
        return 0;
    if (at + len > text.size()) return 0;
    // The mask keeps the payload bits of the lead: 0x1F, 0x0F or 0x07 for 2, 3 or 4 bytes. C3 A1
    // gives 3, then (3 << 6) | 0x21 = U+00E1.
    char32_t value = lead & (0xFF >> (len + 1));
    for (size_t k = 1; k < len; ++k) {
        const auto next = static_cast<unsigned char>(text[at + k]);
        if ((next & 0xC0) != 0x80) return 0;
        value = (value << 6) | (next & 0x3F);
    }
    // E0 80 80 is well shaped but yields 0, below 0x800, and is refused. code is written only
    // after this test.
    if (value < least || value > 0x10FFFF || IsSurrogate(value)) return 0;
    code = value;
    return len;
}

std::u16string Utf8ToUtf16(std::string_view text) {
    std::u16string out;
    // Enough for any input: 1 to 3 bytes make one unit and 4 bytes make two.
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        char32_t c = kReplacementChar;
        const size_t len = DecodeUtf8(text, i, c);
        // A failed decode moves on by a single byte, so a valid character right after a broken
        // byte is still found.
        i += len ? len : 1;
        if (c >= 0x10000) {
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(len ? c : kReplacementChar);
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    AppendUnits(out, units.size(), [&](size_t i) { return char32_t(units[i]); });
    return out;
}

void AppendUtf16Le(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size() / 2);
    AppendUnits(out, bytes.size() / 2, [&](size_t i) {
        return char32_t(static_cast<unsigned char>(bytes[2 * i]) |
                        (static_cast<unsigned char>(bytes[2 * i + 1]) << 8));
    });
}
