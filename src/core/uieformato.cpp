/*
 * Turns values into text without using the C locale: numbers go through std::to_chars, so the
 * decimal mark is a point whatever the machine's settings. FormatV walks a pattern with %s, %d and
 * %f and gives each argument to ArgText, which goes by the letter and by the type actually held,
 * so a mismatch is converted and not an error. GroupThousands and CutForLog work on text for
 * display and for the log.
 */
#include "core/uieformato.h"

#include <charconv>
#include <cmath>

std::string FixedText(double value, int decimals) {
    char buf[400];
    auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    // The largest double has 309 digits before the point, so the buffer leaves room for the usual
    // decimals; a text that does not fit gives "0".
    if (r.ec != std::errc()) return "0";
    return std::string(buf, r.ptr);
}

static std::string IntegerText(int64_t v, int width, bool zeros = false) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, v);
    std::string s(buf, r.ptr);
    bool neg = !s.empty() && s[0] == '-';
    const std::string digits = neg ? s.substr(1) : s;
    // The sign counts towards the width and stays in front of the zeros: -5 in width 4 gives -005
    // with zeros, or two spaces and -5 without. A number wider than width is not cut.
    const int pad = width - static_cast<int>(s.size());
    if (pad <= 0) return s;
    if (!zeros) return std::string(static_cast<size_t>(pad), ' ') + s;
    return (neg ? "-" : "") + std::string(static_cast<size_t>(pad), '0') + digits;
}

// Text is returned as it is under any letter. Only %d uses the width, and there a double is
// rounded with halves away from zero, so 2.5 gives 3. Decimals default to 2.
static std::string ArgText(const TIEFmtArg& a, char conv, int width, bool zeros, int decimals) {
    if (conv == 's') {
        if (auto s = std::get_if<std::string_view>(&a)) return std::string(*s);
        if (auto i = std::get_if<int64_t>(&a)) return IntegerText(*i, 0);
        return FixedText(std::get<double>(a), decimals < 0 ? 2 : decimals);
    }
    if (conv == 'd') {
        if (auto i = std::get_if<int64_t>(&a)) return IntegerText(*i, width, zeros);
        if (auto d = std::get_if<double>(&a))
            return IntegerText(static_cast<int64_t>(std::llround(*d)), width, zeros);
        return std::string(std::get<std::string_view>(a));
    }
    // 'f'
    double v = 0;
    if (auto d = std::get_if<double>(&a))
        v = *d;
    else if (auto i = std::get_if<int64_t>(&a))
        v = static_cast<double>(*i);
    else
        return std::string(std::get<std::string_view>(a));
    return FixedText(v, decimals < 0 ? 2 : decimals);
}

std::string FormatV(std::string_view pattern, const std::vector<TIEFmtArg>& args) {
    std::string out;
    out.reserve(pattern.size() + 32);
    size_t next = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        char c = pattern[i];
        if (c != '%' || i + 1 >= pattern.size()) {
            out += c;
            continue;
        }
        if (pattern[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        int width = 0, decimals = -1;
        // The 0 is only looked at here and is read again as part of the width, which it does not
        // change: 05 is still 5.
        const bool zeros = j < pattern.size() && pattern[j] == '0';
        while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
            width = width * 10 + (pattern[j++] - '0');
        if (j < pattern.size() && pattern[j] == '.') {
            decimals = 0;
            ++j;
            while (j < pattern.size() && pattern[j] >= '0' && pattern[j] <= '9')
                decimals = decimals * 10 + (pattern[j++] - '0');
        }
        // Not a known conversion: the percent sign is copied as text, what follows is read as
        // ordinary characters, and no argument is used up.
        if (j >= pattern.size() || (pattern[j] != 's' && pattern[j] != 'd' && pattern[j] != 'f')) {
            out += c;
            continue;
        }
        // A pattern that asks for more arguments than it was given gets empty text for the rest;
        // surplus arguments are ignored.
        out += next < args.size() ? ArgText(args[next], pattern[j], width, zeros, decimals)
                                  : std::string();
        ++next;
        i = j;
    }
    return out;
}

std::string GroupThousands(std::string digits, std::string_view separator) {
    const size_t first = !digits.empty() && digits[0] == '-' ? 1 : 0;
    // Works from the right, so an insertion does not move the places still to come. Stopping at
    // first + 3 keeps a separator from landing in front of the first digit or right after the
    // minus: -123456 gets one at position 4, giving -123 and 456.
    for (size_t i = digits.size(); i > first + 3; i -= 3)
        digits.insert(i - 3, separator);
    return digits;
}

std::string GroupThousands(int64_t value, std::string_view separator) {
    return GroupThousands(std::to_string(value), separator);
}

std::string CutForLog(std::string_view text, size_t maxBytes) {
    if (text.size() <= maxBytes) return std::string(text);
    // end is the first byte left out. If it is a UTF-8 continuation byte, the cut moves back to
    // the start of that character so as not to split it: for "añb" and a limit of 2, it goes from
    // 2 to 1 and keeps only the a. The suffix comes on top of maxBytes and gives the full size.
    size_t end = maxBytes;
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + "... (" + std::to_string(text.size()) + " bytes)";
}
