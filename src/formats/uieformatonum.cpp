/*
 * Tells date codes from number codes by scanning for a y, d or h that the code itself shows, and
 * turns a cell's double into text, with integer digits where the value is whole and
 * PlainNumberText otherwise.
 */
#include "formats/uieformatonum.h"

#include <charconv>
#include <cmath>
#include <cstdint>

#include "core/uienumtexto.h"

namespace {
char AsciiLower(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
}  // namespace

bool IsDateFormatCode(std::string_view code) {
    for (size_t i = 0; i < code.size(); ++i) {
        const char c = AsciiLower(code[i]);
        if (c == '"') {
            const size_t end = code.find('"', i + 1);
            if (end == std::string_view::npos) return false;
            i = end;
        } else if (c == '\\' || c == '_' || c == '*') {
            // Each of these marks takes the next character as its argument, so an escaped d is not
            // counted.
            ++i;
        } else if (c == '[') {
            const size_t end = code.find(']', i + 1);
            if (end == std::string_view::npos) return false;
            if (end > i + 1 && AsciiLower(code[i + 1]) == 'h') return true;
            i = end;
        } else if (c == 'y' || c == 'd' || c == 'h') {
            return true;
        }
    }
    return false;
}

std::string NumberCellText(double value) {
    char buf[400];
    // 9.0e18 keeps the conversion clear of the edge of the 64-bit range.
    if (value == std::floor(value) && std::fabs(value) < 9.0e18) {
        const auto r = std::to_chars(buf, buf + sizeof buf, static_cast<int64_t>(value));
        return std::string(buf, r.ptr);
    }
    // Fractions, NaN and infinities also end here, since they fail the test above.
    return PlainNumberText(value);
}
