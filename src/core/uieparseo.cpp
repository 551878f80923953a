/*
 * Turns cell texts into integers, numbers, logicals, times and dates, with each parser reporting
 * by its result whether the whole text fits. Date-times are first cut into a date and a time part;
 * the date is split at its separator and validated, while the time goes through AM/PM removal and
 * then becomes a fraction of a day that is added to the day number. Both the string-returning
 * functions and the parsers rest on the same view-based helpers, whose views stay valid only as
 * long as the caller's text. No state is kept between calls.
 */
#include "core/uieparseo.h"

#include <algorithm>
#include <charconv>

#include "core/uieascii.h"
#include "core/uiefechas.h"
#include "core/uietexto.h"

namespace {

// A run of 1 to 9 ASCII digits (leading zeros allowed), as the parts of
// dates and times are written.
bool ParseSmallNumber(std::string_view text, int& value) {
    // Nine digits give at most 999999999, which fits a 32-bit int, so the sum below cannot
    // overflow.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// The parsers below work on views of the caller's text, without allocating:
// the store runs them on every cell it writes.

bool SplitDateTimeView(std::string_view text, std::string_view& date, std::string_view& time) {
    text = TrimView(text);
    size_t t = std::string_view::npos;
    // The search starts at index 4, so a "T" found here always leaves at least four characters for
    // the date part.
    for (size_t i = 4; i < text.size(); ++i)
        if (text[i] == 'T' || text[i] == 't') {
            t = i;
            break;
        }
    // A "T" at the very end separates nothing, so such a text falls through to the split at the
    // first blank, or else counts as a date alone.
    if (t != std::string_view::npos && t + 1 < text.size()) {
        date = text.substr(0, t);
        time = text.substr(t + 1);
    } else if (size_t blank = text.find(' '); blank != std::string_view::npos) {
        date = text.substr(0, blank);
        time = TrimView(text.substr(blank + 1));
    } else {
        date = text;
        time = {};
    }
    return !date.empty();
}

// Reads backwards from the end, passing over dots and blanks, and stops at the first other
// character. For "10:30 p.m." it meets "m", then "p", and leaves "10:30" in rest. Without letters
// rest is the whole text; a lone letter, a third one or any pair but AM and PM makes it fail, and
// then the outputs must not be used.
bool StripAmPmView(std::string_view text, std::string_view& rest, bool& hasAmPm, bool& isPm) {
    char letters[2];
    int count = 0;
    size_t firstLetter = std::string_view::npos;
    size_t i = text.size();
    while (i > 0) {
        const char c = text[i - 1];
        if (IsAsciiLetter(c)) {
            if (count == 2) return false;
            // Letters arrive last one first, so the earlier one moves to the second place and the
            // pair ends up in reading order.
            letters[1] = letters[0];
            letters[0] = UpperAscii(c);
            ++count;
            firstLetter = --i;
        } else if (c == '.' || c == ' ') {
            --i;
        } else if (size_t nbsp = NoBreakSpaceBefore(text, i); nbsp > 0) {
            i -= nbsp;
        } else {
            break;
        }
    }
    hasAmPm = false;
    isPm = false;
    if (count == 0) {
        rest = text;
        return true;
    }
    if (count != 2 || (letters[0] != 'A' && letters[0] != 'P') || letters[1] != 'M') return false;
    hasAmPm = true;
    isPm = letters[0] == 'P';
    // firstLetter holds the position of the leftmost letter, here the "A" or "P", so the cut drops
    // the whole marker with its dots.
    std::string_view before = text.substr(0, firstLetter);
    // Blanks between the time and the letters, no-break spaces included.
    for (;;) {
        before = TrimView(before);
        const size_t nbsp = NoBreakSpaceBefore(before, before.size());
        if (nbsp == 0) break;
        before.remove_suffix(nbsp);
    }
    rest = before;
    return true;
}

// Splits at sep into at most `max` parts; returns the number of parts, or
// max + 1 when there are more.
int SplitInto(std::string_view text, char sep, std::string_view* parts, int max) {
    // Empty parts are kept: "10::30" gives three parts, and ParseSmallNumber then refuses the
    // empty one. The array needs room for max entries even when the result is max + 1.
    int n = 0;
    size_t start = 0;
    for (;;) {
        if (n == max) return max + 1;
        const size_t p = text.find(sep, start);
        parts[n++] =
            text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        if (p == std::string_view::npos) return n;
        start = p + 1;
    }
}

}  // namespace

bool TryParseInteger(std::string_view text, int64_t& value) {
    text = TrimView(text);
    if (text.empty()) return false;
    size_t digitsAt = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string_view digits = text.substr(digitsAt);
    if (digits.empty()) return false;
    for (char c : digits)
        if (!IsDigit(c)) return false;
    // A text such as "007" is refused because its zeros would be lost as a number; "0" alone
    // passes.
    if (digits[0] == '0' && digits.size() > 1) return false;
    // from_chars takes "-" but not "+".
    std::string_view number = text[0] == '+' ? digits : text;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // Digits beyond the 64-bit range fail here, and value keeps what it held.
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    value = v;
    return true;
}

// Accepts only texts with a separator, so whole numbers are left to TryParseInteger. The last
// separator is taken as the decimal one: "1.234,56" gives 1234.56, while "1,234" gives 1.234.
bool TryParseNumber(std::string_view text, double& value) {
    text = TrimView(text);
    if (text.empty()) return false;
    size_t lastSep = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            if (i != 0) return false;
        } else if (c == ',' || c == '.') {
            lastSep = i;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    if (lastSep == std::string_view::npos) return false;
    // Every separator before the decimal one groups thousands and so is
    // followed by exactly three digits: 08.04.2019 is a date, not 804.2019.
    for (size_t i = 0, previous = std::string_view::npos; i <= lastSep; ++i) {
        if (text[i] != ',' && text[i] != '.') continue;
        // Three digits between two separators put them four positions apart. In "1.234,56" they
        // stand at 1 and 5, which passes; in "08.04.2019" they stand at 2 and 5, which fails.
        if (previous != std::string_view::npos && i - previous != 4) return false;
        previous = i;
    }
    // The plain form "-digits.digits" is built on the stack for ordinary
    // lengths; from_chars then reads it whatever the C locale says.
    char stack[64];
    std::string heap;
    char* plain = stack;
    // The rebuilt text can outgrow the original by the zeros added around a bare point, hence the
    // spare room.
    if (text.size() + 3 > sizeof stack) {
        heap.resize(text.size() + 3);
        plain = heap.data();
    }
    char* p = plain;
    if (text[0] == '-') *p++ = '-';
    const size_t from = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    const char* integerStart = p;
    for (size_t i = from; i < lastSep; ++i)
        if (IsDigit(text[i])) *p++ = text[i];
    // from_chars gets digits on both sides of the point: ",5" becomes "0.5" and "5," becomes
    // "5.0".
    if (p == integerStart) *p++ = '0';
    *p++ = '.';
    const std::string_view fraction = text.substr(lastSep + 1);
    if (fraction.empty()) *p++ = '0';
    for (char c : fraction)
        *p++ = c;
    double v = 0;
    auto [end, ec] = std::from_chars(plain, p, v);
    if (ec != std::errc() || end != p) return false;
    value = v;
    return true;
}

bool TryParseBool(std::string_view text, bool& value) {
    static const char* const kTrue[] = {"true", "si", "s\xC3\xAD", "yes",
                                        "s",    "y",  "verdadero", "t"};
    static const char* const kFalse[] = {"false", "no", "n", "falso", "f"};
    text = TrimView(text);
    // The longest accepted word, "verdadero", has nine bytes, so longer cells are turned away
    // before a string is built.
    if (text.size() > 9) return false;
    std::string lower(text);
    for (char& c : lower)
        c = LowerAscii(c);
    for (const char* w : kTrue)
        if (lower == w) {
            value = true;
            return true;
        }
    for (const char* w : kFalse)
        if (lower == w) {
            value = false;
            return true;
        }
    return false;
}

// Both parts are upper-cased copies and are set even when the result is false.
bool SplitDateTime(std::string_view text, std::string& datePart, std::string& timePart) {
    std::string_view date, time;
    const bool ok = SplitDateTimeView(text, date, time);
    datePart = UpperCase(date);
    timePart = UpperCase(time);
    return ok;
}

bool StripAmPm(std::string_view text, std::string& rest, bool& hasAmPm, bool& isPm) {
    std::string_view view;
    if (!StripAmPmView(text, view, hasAmPm, isPm)) return false;
    rest = std::string(view);
    return true;
}

// Gives the time as a fraction of a day, so "18:00" is 64800 / 86400 = 0.75. A blank text succeeds
// as 0, which lets a date without a time pass through; TryParseTime is the variant that refuses
// it.
bool TryParseTimeOfDay(std::string_view text, double& value) {
    text = TrimView(text);
    if (text.empty()) {
        value = 0;
        return true;
    }
    // The "Z" has to go before the AM/PM check, which would count it as a letter and fail.
    if (text.back() == 'Z' || text.back() == 'z') text.remove_suffix(1);
    std::string_view t;
    bool hasAmPm = false, isPm = false;
    if (!StripAmPmView(text, t, hasAmPm, isPm)) return false;
    // A time-zone offset ("+02:00" or "-05:00") and fractional seconds are
    // dropped; the offset first, so that "10:30:15.250+02:00" keeps its seconds.
    if (size_t sign = FindAnyOf(t, "+-", 1); sign != std::string_view::npos) t = t.substr(0, sign);
    if (size_t dot = t.find('.'); dot != std::string_view::npos) t = t.substr(0, dot);
    t = TrimView(t);
    std::string_view parts[3];
    const int count = SplitInto(t, ':', parts, 3);
    if (count != 2 && count != 3) return false;
    int h = 0, m = 0, s = 0;
    if (!ParseSmallNumber(parts[0], h) || !ParseSmallNumber(parts[1], m)) return false;
    if (count == 3 && !ParseSmallNumber(parts[2], s)) return false;
    if (hasAmPm) {
        // With AM or PM the hour runs from 1 to 12: "12:15 AM" becomes 0:15, "12:15 PM" stays
        // 12:15, and "13:00 PM" is refused.
        if (h < 1 || h > 12) return false;
        if (isPm && h < 12) h += 12;
        if (!isPm && h == 12) h = 0;
    }
    if (h > 23 || m > 59 || s > 59) return false;
    value = (h * 3600.0 + m * 60.0 + s) / 86400.0;
    return true;
}

std::string TimeZoneOffset(std::string_view text) {
    std::string_view date, time;
    if (!SplitDateTimeView(text, date, time)) return {};
    if (time.empty()) time = date;  // a time of day alone
    time = TrimView(time);
    // Without this test the hyphens of a plain date such as "2019-04-08" would be taken for the
    // sign of an offset.
    if (time.find(':') == std::string_view::npos) return {};
    if (time.back() == 'Z' || time.back() == 'z') return "+00:00";
    std::string_view rest;
    bool hasAmPm = false, isPm = false;
    if (!StripAmPmView(time, rest, hasAmPm, isPm)) return {};
    const size_t sign = FindAnyOf(rest, "+-", 1);
    if (sign == std::string_view::npos) return {};
    const std::string_view offset = TrimView(rest.substr(sign));
    // +hh, +hhmm and +hh:mm are one offset written three ways.
    std::string digits;
    for (char c : offset.substr(1))
        if (c != ':') digits += c;
    const bool plain = std::all_of(digits.begin(), digits.end(), IsDigit);
    if (plain && digits.size() == 2) digits += "00";
    // An offset in another form, such as "+2", is returned as written, so it compares equal only
    // to the same spelling.
    if (!plain || digits.size() != 4) return std::string(offset);
    return std::string(1, offset[0]) + digits.substr(0, 2) + ":" + digits.substr(2);
}

bool TryParseTime(std::string_view text, double& value) {
    return !TrimView(text).empty() && TryParseTimeOfDay(text, value);
}

// Writes value and hasTime only on success. Any order other than 1 means day first.
bool TryParseDateTimeOrder(std::string_view text, int order, TIEDateTime& value, bool& hasTime) {
    std::string_view datePart, timePart;
    if (!SplitDateTimeView(text, datePart, timePart)) return false;
    const size_t sepAt = FindAnyOf(datePart, "-./");
    if (sepAt == std::string_view::npos) return false;
    std::string_view parts[3];
    // The first separator found must divide the whole date, so a mixed form such as "08/04-2019"
    // gives two parts and fails.
    if (SplitInto(datePart, datePart[sepAt], parts, 3) != 3) return false;
    int n[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i].size() > 4 || !ParseSmallNumber(parts[i], n[i])) return false;
    }
    int y, m, d;
    // Four characters in the first part mean year, month, day whatever the order, so "2019-04-08"
    // reads the same both ways.
    if (parts[0].size() == 4) {
        y = n[0], m = n[1], d = n[2];
    } else {
        y = n[2];
        d = order == 1 ? n[1] : n[0];
        m = order == 1 ? n[0] : n[1];
        // Two-digit years fall in 1950..2049; a year written with more digits
        // is taken as written, so "0049" stays the year 49.
        if (parts[2].size() <= 2) y += y > 49 ? 1900 : 2000;
    }
    if (!IsValidDate(y, m, d)) return false;
    double time = 0;
    if (!TryParseTimeOfDay(timePart, time)) return false;
    // Tells whether a time was written, not whether it differs from midnight: "08/04/2019 00:00"
    // sets it too.
    hasTime = !timePart.empty();
    value = static_cast<double>(EncodeDate(y, m, d)) + time;
    return true;
}

bool TryParseDateTime(std::string_view text, TIEDateTime& value, bool& hasTime) {
    return TryParseDateTimeOrder(text, 0, value, hasTime);
}
