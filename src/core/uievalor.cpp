/*
 * Reads cell texts as numbers, logicals, dates and times, writes them back in one fixed spelling,
 * and derives field names, column kinds and SQL types. Date-times are doubles that count days from
 * 1899-12-30 with the time of day as the fraction; the parsers build them with EncodeDate and the
 * formatters split them with DecodeDateTime. The TryParse functions write their results only on
 * success, so a caller's default survives a failure. NormalizeValue joins the two halves, choosing
 * parser and formatter by kind, while InferColumnKind sets that kind from a summary of the cells.
 */
#include "core/uievalor.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/uieresumen.h"
#include "core/uietexto.h"

namespace {

char UpperAscii(char c) {
    return (c >= 'a' && c <= 'z') ? char(c - 32) : c;
}
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsAsciiLetter(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string UpperCase(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = UpperAscii(c);
    return out;
}

// A run of 1 to 9 ASCII digits (leading zeros allowed), as the parts of
// dates and times are written.
bool ParseSmallNumber(std::string_view text, int& value) {
    // Nine digits keep v below 1,000,000,000, inside a 32-bit int, so the loop needs no overflow
    // test. Signs and blanks are refused too.
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (!IsDigit(c)) return false;
        v = v * 10 + (c - '0');
    }
    value = v;
    return true;
}

// Days since 0000-03-01 of a date of the proleptic Gregorian calendar, counted
// in whole 400-year eras so that no year needs a table.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    // Years are counted from March, so January and February belong to the year before and the leap
    // day falls at the end, where it shifts no other month.
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // With March as month 0, (153 * month + 2) / 5 gives the days before a month: 0 for March, 275
    // for December, 306 for January. 1899-12-30 is thus day 304 of its year and, after 4 eras, day
    // 693899 in all.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}
// The system's day 0 is 1899-12-30.
constexpr int64_t kDaysFrom0000To18991230 = DaysFromCivil(1899, 12, 30);

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    // Subtracting 146096 first makes the division round down for days before 0000-03-01, which
    // keeps doe in 0..146096.
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out the leap days, so that dividing by 365 does not reach the next year
    // too early. The last day of an era, 146096, becomes 146096 - 100 + 4 - 1 = 145999 and gives
    // year 399, not 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    // Undoes the March count: 0..9 are March to December, 10 and 11 January and February, which
    // also need the year raised by one below.
    const int m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (m <= 2));
    month = m;
    day = d;
}

// Day numbers of 0001-01-01 and 9999-12-31: values outside are clamped before
// they are split, so that no conversion overflows.
constexpr int64_t kFirstDay = DaysFromCivil(1, 1, 1) - kDaysFrom0000To18991230;
constexpr int64_t kLastDay = DaysFromCivil(9999, 12, 31) - kDaysFrom0000To18991230;

// Whole seconds since day 0, rounded to the nearest second.
int64_t TotalSeconds(TIEDateTime value) {
    // NaN and the infinities become 0, that is 1899-12-30 00:00:00.
    if (!std::isfinite(value)) return 0;
    const double lo = static_cast<double>(kFirstDay) * 86400.0;
    // The last second of 9999-12-31. The clamp comes before the cast, because converting a double
    // outside the range of int64_t is undefined, and it keeps the year within the four digits
    // PutDigits writes.
    const double hi = static_cast<double>(kLastDay + 1) * 86400.0 - 1.0;
    double s = std::round(value * 86400.0);
    if (s < lo) s = lo;
    if (s > hi) s = hi;
    return static_cast<int64_t>(s);
}

int64_t FloorDiv(int64_t a, int64_t b) {
    // C++ division truncates toward zero, which would put times before day 0 on the wrong day. For
    // -21600 seconds (value -0.25) the quotient 0 is lowered to -1, leaving 64800 seconds: 18:00
    // of 1899-12-29.
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

// Writes value (0..9999) as `width` digits at out; the parts of a date-time
// are always in range, so no sign or overflow is possible.
char* PutDigits(char* out, int value, int width) {
    for (int i = width - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
    return out + width;
}

// "yyyy-mm-dd", "hh:nn:ss" or both, joined by a blank.
std::string DateTimeText(TIEDateTime value, bool withDate, bool withTime) {
    int y, m, d, h, n, s;
    DecodeDateTime(value, y, m, d, h, n, s);
    // The longest form, "yyyy-mm-dd hh:nn:ss", takes 19 characters; the text is built from the
    // pointer range and needs no terminator.
    char buf[20];
    char* p = buf;
    if (withDate) {
        p = PutDigits(p, y, 4);
        *p++ = '-';
        p = PutDigits(p, m, 2);
        *p++ = '-';
        p = PutDigits(p, d, 2);
    }
    if (withDate && withTime) *p++ = ' ';
    if (withTime) {
        p = PutDigits(p, h, 2);
        *p++ = ':';
        p = PutDigits(p, n, 2);
        *p++ = ':';
        p = PutDigits(p, s, 2);
    }
    return std::string(buf, p);
}

}  // namespace

std::string IntegerText(int64_t value) {
    char buf[24];
    // The longest 64-bit integer takes 20 characters with its sign, so the conversion cannot run
    // out of room and ec needs no test.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

// ---- Texts and identifiers ----

TIEStringArray SplitText(std::string_view text, char separator) {
    // Yields at least one part, and empty parts are kept: "" gives one empty part, "a," two and
    // "a,,b" three.
    TIEStringArray parts;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(separator, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string StripAccents(std::string_view text) {
    // Two-byte UTF-8 sequences (all in U+00AA..U+00FC) and their replacement;
    // an empty replacement removes the character.
    static const struct {
        const char* from;
        const char* to;
    } kPairs[] = {
        {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"ñ", "n"},
        {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ü", "U"}, {"Ñ", "N"},
        {"à", "a"}, {"è", "e"}, {"ì", "i"}, {"ò", "o"}, {"ù", "u"}, {"ç", "c"}, {"À", "A"},
        {"È", "E"}, {"Ì", "I"}, {"Ò", "O"}, {"Ù", "U"}, {"Ç", "C"}, {"º", ""},  {"ª", ""},
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // The length test keeps a lead byte at the very end from being read past; it is copied as
        // it stands, like sequences that are not in the table.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            bool replaced = false;
            for (const auto& p : kPairs) {
                if (text[i] == p.from[0] && text[i + 1] == p.from[1]) {
                    out += p.to;
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string SanitizeIdentifier(std::string_view text, std::string_view fallback) {
    // Trims first so that outer blanks leave no underscore, and strips accents so that accented
    // letters survive as plain ones. "Año 2019 (%)" becomes "Ano_2019".
    const std::string plain = StripAccents(TrimView(text));
    std::string out;
    out.reserve(plain.size());
    for (char ch : plain) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiLetter(ch) || IsDigit(ch)) {
            out += ch;
        } else if ((c >= 32 && c <= 47) || c == 58 || c == 59 || c == 63 || c == 64 ||
                   (c >= 91 && c <= 93) || c == 95) {
            // A run of separators gives one underscore, and none at the start. Characters outside
            // the listed ranges vanish without a trace: "a=b" becomes "ab", while "a-b" becomes
            // "a_b".
            if (!out.empty() && out.back() != '_') out += '_';
        }
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    // The fallback is not filtered, but the digit prefix and the length limit below still apply to
    // it. The result is empty only if the fallback is.
    if (out.empty()) out = fallback;
    // The prefix goes in before the cut, so it counts toward the 60 characters.
    if (!out.empty() && IsDigit(out[0])) out.insert(0, "C_");
    if (out.size() > 60) out.resize(60);
    return out;
}

std::string TableNameFromFile(std::string_view fileName) {
    std::string name = ExtractFileName(fileName);
    std::string ext = ExtractFileExt(name);
    // Relies on ext being the tail of name; a longer ext would make the subtraction wrap around.
    name.resize(name.size() - ext.size());
    return ProposedTableName(name);
}

std::string ProposedTableName(std::string_view text) {
    return SanitizeIdentifier(text, "TABLA");
}

void AssignFieldNames(TIETable& table) {
    // Holds the names given so far in lower case, so names that differ only in ASCII case count as
    // duplicates.
    std::unordered_set<std::string> taken;
    auto key = [](const std::string& s) {
        std::string k(s);
        for (char& c : k)
            c = LowerAscii(c);
        return k;
    };
    for (int i = 0; i < table.ColumnCount(); ++i) {
        TIEColumn& col = table.Column(i);
        const std::string base = SanitizeIdentifier(col.Name, "CAMPO_" + IntegerText(i + 1));
        std::string candidate = base;
        // Columns are served left to right, so the first keeps the plain name. "Total" and "total"
        // become "Total" and "total_2"; if that is taken too, the search goes on with "_3". The
        // test covers suffixed names as well, so a column really called "total_2" cannot collide.
        for (int n = 2; taken.count(key(candidate)); ++n)
            candidate = base + "_" + IntegerText(n);
        taken.insert(key(candidate));
        col.FieldName = candidate;
    }
}

// ---- Parsers ----

bool TryParseInteger(std::string_view text, int64_t& value) {
    text = TrimView(text);
    if (text.empty()) return false;
    size_t digitsAt = (text[0] == '+' || text[0] == '-') ? 1 : 0;
    std::string_view digits = text.substr(digitsAt);
    if (digits.empty()) return false;
    for (char c : digits)
        if (!IsDigit(c)) return false;
    // A text such as "007" is refused, since reading it as 7 would lose its zeros; "0" and "-0"
    // pass.
    if (digits[0] == '0' && digits.size() > 1) return false;
    // from_chars takes "-" but not "+".
    std::string_view number = text[0] == '+' ? digits : text;
    int64_t v = 0;
    auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), v);
    // Digits beyond the 64-bit range end here: "9223372036854775808" is refused, not clamped.
    if (ec != std::errc() || end != number.data() + number.size()) return false;
    value = v;
    return true;
}

bool TryParseNumber(std::string_view text, double& value) {
    text = TrimView(text);
    if (text.empty()) return false;
    size_t lastSep = std::string_view::npos;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+' || c == '-') {
            // A sign counts only at the start, so "1-2" fails; exponent forms such as "1e5" fail
            // at the digit test below.
            if (i != 0) return false;
        } else if (c == ',' || c == '.') {
            lastSep = i;
        } else if (!IsDigit(c)) {
            return false;
        }
    }
    // Without a separator the text is left to TryParseInteger, so callers that accept both forms
    // must try both. The last separator, comma or point, is the decimal one: "1.234,56" and
    // "1,234.56" are both 1234.56, and a lone "1.234" is 1.234.
    if (lastSep == std::string_view::npos) return false;
    // Every separator before the decimal one groups thousands and so is
    // followed by exactly three digits: 08.04.2019 is a date, not 804.2019.
    for (size_t i = 0, previous = std::string_view::npos; i <= lastSep; ++i) {
        if (text[i] != ',' && text[i] != '.') continue;
        if (previous != std::string_view::npos && i - previous != 4) return false;
        previous = i;
    }
    // The plain form "-digits.digits" is built on the stack for ordinary
    // lengths; from_chars then reads it whatever the C locale says.
    char stack[64];
    std::string heap;
    char* plain = stack;
    // The plain form adds at most a zero on each side of the point, so three spare bytes are
    // enough.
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
    // from_chars gets a digit on both sides of the point: ",5" is read as "0.5" and "5," as "5.0".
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
    // The longest accepted word, "verdadero", has 9 bytes, so longer cells are dismissed before
    // the copy is made.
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

namespace {

// The parsers below work on views of the caller's text, without allocating:
// the store runs them on every cell it writes.

bool SplitDateTimeView(std::string_view text, std::string_view& date, std::string_view& time) {
    text = TrimView(text);
    size_t t = std::string_view::npos;
    // A T among the first four characters does not separate. A later one takes precedence over a
    // blank, unless it is the last character, in which case the blank is tried.
    for (size_t i = 4; i < text.size(); ++i)
        if (text[i] == 'T' || text[i] == 't') {
            t = i;
            break;
        }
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
    // False only for blank text. A text without separator goes whole into date, even a bare time
    // such as "10:30"; TimeZoneOffset depends on this.
    return !date.empty();
}

bool StripAmPmView(std::string_view text, std::string_view& rest, bool& hasAmPm, bool& isPm) {
    char letters[2];
    int count = 0;
    size_t firstLetter = std::string_view::npos;
    // Scans backwards over letters, points and blanks until something else, normally a digit,
    // stops it. "10:30 p. m." thus collects P and M, with firstLetter at the "p".
    size_t i = text.size();
    while (i > 0) {
        const char c = text[i - 1];
        if (IsAsciiLetter(c)) {
            // A third letter means a word, not a marker, so "10:30 UTC" is refused.
            if (count == 2) return false;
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
    // Trailing letters other than AM or PM make the whole text fail, instead of being left in
    // rest.
    if (count != 2 || (letters[0] != 'A' && letters[0] != 'P') || letters[1] != 'M') return false;
    hasAmPm = true;
    isPm = letters[0] == 'P';
    std::string_view before = text.substr(0, firstLetter);
    // Blanks between the time and the letters, no-break spaces included.
    for (;;) {
        // TrimView removes only codes up to 32, and plain and no-break blanks may alternate, so
        // both are stripped in turn until no no-break space is left.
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
    int n = 0;
    size_t start = 0;
    for (;;) {
        // Reached with n == max only if another separator followed the last part, so "1:2:3:4"
        // with max 3 returns 4 and nothing is written past parts[2].
        if (n == max) return max + 1;
        const size_t p = text.find(sep, start);
        parts[n++] =
            text.substr(start, p == std::string_view::npos ? std::string_view::npos : p - start);
        if (p == std::string_view::npos) return n;
        start = p + 1;
    }
}

}  // namespace

bool SplitDateTime(std::string_view text, std::string& datePart, std::string& timePart) {
    std::string_view date, time;
    const bool ok = SplitDateTimeView(text, date, time);
    // Both parts are set whatever ok says; "2019-04-08t10:30z" gives "2019-04-08" and "10:30Z".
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

bool TryParseTimeOfDay(std::string_view text, double& value) {
    text = TrimView(text);
    // A blank time is midnight, because TryParseDateTimeOrder passes an empty part for a date
    // alone. TryParseTime refuses blanks before it gets here.
    if (text.empty()) {
        value = 0;
        return true;
    }
    // Must precede StripAmPmView, which would take the Z for a letter and refuse the text.
    if (text.back() == 'Z' || text.back() == 'z') text.remove_suffix(1);
    std::string_view t;
    bool hasAmPm = false, isPm = false;
    if (!StripAmPmView(text, t, hasAmPm, isPm)) return false;
    // A time-zone offset ("+02:00" or "-05:00") and fractional seconds are
    // dropped; the offset first, so that "10:30:15.250+02:00" keeps its seconds.
    if (size_t sign = FindAnyOf(t, "+-", 1); sign != std::string_view::npos) t = t.substr(0, sign);
    // Fractions are cut, not rounded: 10:30:15.9 is 10:30:15. The am/pm letters are already gone,
    // so the points of "p.m." cannot be mistaken for a fraction.
    if (size_t dot = t.find('.'); dot != std::string_view::npos) t = t.substr(0, dot);
    t = TrimView(t);
    std::string_view parts[3];
    const int count = SplitInto(t, ':', parts, 3);
    if (count != 2 && count != 3) return false;
    int h = 0, m = 0, s = 0;
    if (!ParseSmallNumber(parts[0], h) || !ParseSmallNumber(parts[1], m)) return false;
    if (count == 3 && !ParseSmallNumber(parts[2], s)) return false;
    if (hasAmPm) {
        // On the 12-hour clock, 12 is the hour before 1: 12:15 AM becomes 0:15, 12:15 PM stays
        // 12:15 and 3:00 PM becomes 15:00. Hours 0 and 13 are refused beside AM or PM.
        if (h < 1 || h > 12) return false;
        if (isPm && h < 12) h += 12;
        if (!isPm && h == 12) h = 0;
    }
    // 24:00 and a 60th second are refused, so the result stays below 1 and never spills into the
    // next day.
    if (h > 23 || m > 59 || s > 59) return false;
    value = (h * 3600.0 + m * 60.0 + s) / 86400.0;
    return true;
}

std::string TimeZoneOffset(std::string_view text) {
    std::string_view date, time;
    if (!SplitDateTimeView(text, date, time)) return {};
    if (time.empty()) time = date;  // a time of day alone
    time = TrimView(time);
    // Without this test the hyphens of a bare date such as "2019-04-08" would be read as an
    // offset.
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
    // "+02", "+0200" and "+02:00" all end as "+02:00". Anything that does not come to four digits,
    // such as "+2", is returned as written.
    if (!plain || digits.size() != 4) return std::string(offset);
    return std::string(1, offset[0]) + digits.substr(0, 2) + ":" + digits.substr(2);
}

bool TryParseTime(std::string_view text, double& value) {
    return !TrimView(text).empty() && TryParseTimeOfDay(text, value);
}

bool TryParseDateTimeOrder(std::string_view text, int order, TIEDateTime& value, bool& hasTime) {
    std::string_view datePart, timePart;
    if (!SplitDateTimeView(text, datePart, timePart)) return false;
    const size_t sepAt = FindAnyOf(datePart, "-./");
    if (sepAt == std::string_view::npos) return false;
    std::string_view parts[3];
    // The first separator found must serve for both places: "08-04/2019" splits into two parts at
    // the hyphen and is refused.
    if (SplitInto(datePart, datePart[sepAt], parts, 3) != 3) return false;
    int n[3];
    for (int i = 0; i < 3; ++i) {
        if (parts[i].size() > 4 || !ParseSmallNumber(parts[i], n[i])) return false;
    }
    int y, m, d;
    // Four digits in front mean year-month-day, whatever order says.
    if (parts[0].size() == 4) {
        y = n[0], m = n[1], d = n[2];
    } else {
        y = n[2];
        // Order 1 puts the month first, any other value the day: "03/04/19" is 4 March 2019 with
        // order 1 and 3 April 2019 with order 0.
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
    // sets it.
    hasTime = !timePart.empty();
    value = static_cast<double>(EncodeDate(y, m, d)) + time;
    return true;
}

bool TryParseDateTime(std::string_view text, TIEDateTime& value, bool& hasTime) {
    return TryParseDateTimeOrder(text, 0, value, hasTime);
}

// ---- Columns of a table ----

void InferKinds(TIETable& table, int sampleRows) {
    for (int c = 0; c < table.ColumnCount(); ++c)
        InferColumnKind(table, c, sampleRows);
}

void InferColumnKind(TIETable& table, int c, int sampleRows) {
    const TIEResumenColumna summary = SummarizeColumn(table, c, sampleRows);
    const TIEResumenColumna::TFechas dates = summary.Infer(table.Column(c));
    // TryParseDateTime reads the day first, so month-first cells are rewritten once the summary
    // has found that order. The rewrite covers all rows, even when only a sample was summarized.
    if (dates.MonthFirst) RewriteDates(table, c, 1, dates.WithTime);
}

void MeasureColumns(TIETable& table, bool resetKinds) {
    // Zero asks for all rows, since a size taken from a sample could be too small for later cells.
    for (int c = 0; c < table.ColumnCount(); ++c)
        SummarizeColumn(table, c, 0).Measure(table.Column(c), resetKinds);
}

void RewriteDates(TIETable& table, int column, int order, bool withTime) {
    if (column < 0 || column >= table.ColumnCount()) return;
    for (const auto& row : table.Rows)
        RewriteDateCell(*row, column, order, withTime);
}

TIEResumenColumna SummarizeColumn(const TIETable& table, int column, int sampleRows) {
    // Zero or a negative sample means the whole table; a larger one is cut to the row count, so
    // Row is not asked for a missing index.
    const int rows = sampleRows <= 0 ? table.RowCount() : std::min(sampleRows, table.RowCount());
    TIEResumenColumna summary;
    for (int r = 0; r < rows; ++r) {
        const TIERow& row = table.Row(r);
        summary.Add(row.ValueView(column), row.IsNull(column));
    }
    return summary;
}

// ---- SQL types ----

std::string SqlTypeName(const TIEColumn& column) {
    switch (column.Kind) {
        case fkText: {
            // The length is held to 1..255: an unmeasured Size of 0 gives VARCHAR(1), and 400
            // gives VARCHAR(255).
            int n = column.Size < 1 ? 1 : (column.Size > 255 ? 255 : column.Size);
            return "VARCHAR(" + IntegerText(n) + ")";
        }
        case fkMemo:
            return "TEXT";
        case fkInteger:
            return "INTEGER";
        case fkLargeInt:
            return "BIGINT";
        case fkFloat:
            return "DOUBLE";
        case fkBool:
            return "BOOLEAN";
        case fkDate:
            return "DATE";
        case fkDateTime:
            return "DATETIME";
        case fkTime:
            return "TIME";
    }
    return "TEXT";
}

TIEFieldKind KindFromSqlType(std::string_view typeName) {
    const std::string t = UpperCase(TrimView(typeName));
    // A name shorter than the prefix compares unequal, so no length test is needed. Lengths in
    // brackets do no harm: "DECIMAL(10,2)" still starts with "DECIMAL".
    auto starts = [&t](std::string_view p) { return t.compare(0, p.size(), p) == 0; };
    if (t.empty()) return fkText;
    // The order of the tests matters: BIGINT contains INT, DATETIME starts with DATE and TIMESTAMP
    // with TIME, so the longer names must be tried first.
    if (starts("BIGINT")) return fkLargeInt;
    if (starts("BOOL")) return fkBool;
    if (starts("DATETIME") || starts("TIMESTAMP")) return fkDateTime;
    if (starts("DATE")) return fkDate;
    if (starts("TIME")) return fkTime;
    // Searched anywhere in the name, which takes in SMALLINT and TINYINT(1).
    if (t.find("INT") != std::string::npos) return fkInteger;
    if (starts("DOUBLE") || starts("FLOAT") || starts("REAL") || starts("DECIMAL") ||
        starts("NUMERIC") || t.find("MONEY") != std::string::npos)
        return fkFloat;
    if (starts("TEXT")) return fkMemo;
    return fkText;
}

std::string KindShortName(TIEFieldKind kind) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
        case fkFloat:
            return "numero";
        case fkBool:
            return "logico";
        case fkDate:
            return "fecha";
        case fkDateTime:
            return "fecha y hora";
        case fkTime:
            return "hora";
        case fkText:
        case fkMemo:
            break;
    }
    return "texto";
}

std::string NormalizeValue(TIEFieldKind kind, std::string_view text) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt: {
            int64_t v = 0;
            // Rewriting the parsed value drops a plus sign and outer blanks: " +5 " becomes "5".
            if (TryParseInteger(text, v)) return IntegerText(v);
            break;
        }
        case fkFloat: {
            double d = 0;
            // The two parsers share the work: "1.234,50" has a separator and becomes "1234.5",
            // while "12" is refused here and read as an integer below.
            if (TryParseNumber(text, d)) return FloatText(d);
            int64_t v = 0;
            if (TryParseInteger(text, v)) return IntegerText(v);
            break;
        }
        case fkBool: {
            bool b = false;
            // The parser does not know "1" and "0", yet normalizing twice is harmless, because
            // unread text is returned unchanged.
            if (TryParseBool(text, b)) return b ? "1" : "0";
            break;
        }
        case fkDate:
        case fkDateTime: {
            TIEDateTime v = 0;
            bool hasTime = false;
            // For fkDate a time in the cell is dropped; for fkDateTime a missing one is written as
            // 00:00:00.
            if (TryParseDateTime(text, v, hasTime))
                return kind == fkDate ? FormatDate(v) : FormatDateTime(v);
            break;
        }
        case fkTime: {
            double v = 0;
            if (TryParseTime(text, v)) return FormatTime(v);
            break;
        }
        case fkText:
        case fkMemo:
            break;
    }
    // A cell that does not fit its kind keeps its text exactly, outer blanks included, so nothing
    // is lost.
    return std::string(text);
}

// ---- Civil dates ----

bool IsValidDate(int year, int month, int day) {
    // The month is checked before it indexes kDays below.
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

// 1899-12-30 gives 0 and 1900-01-01 gives 2. Nothing is checked here; TryParseDateTimeOrder calls
// IsValidDate first.
int64_t EncodeDate(int year, int month, int day) {
    return DaysFromCivil(year, month, day) - kDaysFrom0000To18991230;
}

void DecodeDate(int64_t dayNumber, int& year, int& month, int& day) {
    if (dayNumber < kFirstDay) dayNumber = kFirstDay;
    if (dayNumber > kLastDay) dayNumber = kLastDay;
    CivilFromDays(dayNumber + kDaysFrom0000To18991230, year, month, day);
}

TIEDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    // The time is added for days before day 0 as well: 1899-12-29 18:00 is -1 + 0.75 = -0.25,
    // which DecodeDateTime splits back the same way.
    return static_cast<double>(EncodeDate(year, month, day)) +
           (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

void DecodeDateTime(TIEDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
    // Rounding to seconds before the split lets a carry run through minute, hour and day: 0.999999
    // is 86399.9136 seconds, rounds to 86400 and gives 1899-12-31 00:00:00, not a 60th second.
    const int64_t total = TotalSeconds(value);
    const int64_t dayNumber = FloorDiv(total, 86400);
    const int64_t secs = total - dayNumber * 86400;
    DecodeDate(dayNumber, year, month, day);
    hour = static_cast<int>(secs / 3600);
    minute = static_cast<int>(secs / 60 % 60);
    second = static_cast<int>(secs % 60);
}

std::string FormatDate(TIEDateTime value) {
    return DateTimeText(value, true, false);
}
std::string FormatDateTime(TIEDateTime value) {
    return DateTimeText(value, true, true);
}
std::string FormatTime(TIEDateTime value) {
    // The day is ignored, so 1.75 and 0.75 both give "18:00:00".
    return DateTimeText(value, false, true);
}

namespace {

// The decimal exponent of a finite, non-zero value rounded to 15 significant
// digits (so 9.999999999999999e22 counts as 1e23).
int DecimalExponent(double value) {
    char buf[40];
    // One digit before the point and 14 after it make the 15 significant digits. The exponent is
    // read after this rounding, so a carry into a new digit is already in it.
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    const std::string_view sci(buf, end - buf);
    const size_t e = sci.find('e');
    int exponent = 0;
    // from_chars accepts a minus but no plus, so the plus is stepped over.
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    return exponent;
}

}  // namespace

std::string FloatText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";  // also for -0
    const int exponent = DecimalExponent(value);
    // The exponents -20 to 20 are written in plain digits; 1e21 becomes "1e+21".
    if (exponent < -20 || exponent >= 21) {
        // Far outside everyday magnitudes the exponent form is kept.
        char general[40];
        auto [gend, gec] =
            std::to_chars(general, general + sizeof general, value, std::chars_format::general, 15);
        (void)gec;
        return std::string(general, gend);
    }
    return PlainNumberText(value);
}

namespace {

bool ReadsAsFiniteNumber(std::string_view text, double& read) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), read);
    // The number must fill the whole text and lie within the range of a double.
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(read);
}

}  // namespace

// Gives the number that FloatText(value) would read back as, mostly without building that text:
// 0.1 + 0.2 is written "0.3", so read becomes 0.3.
bool FloatTextValue(double value, double& read) {
    if (!std::isfinite(value)) return false;
    if (value == 0) {  // "0", also for -0
        read = 0;
        return true;
    }
    // The shortest digits that read back as value, "-d.ddde-XX". They lie
    // closer to value than any boundary of rounding to 15 digits, unless they
    // are one themselves (16 digits ending in 5): rounding them is rounding
    // value, and 15 digits or fewer read back as value itself.
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    const char* const end = r.ptr;
    const char* const e = std::find(static_cast<const char*>(sci), end, 'e');
    const char* const first = sci + (value < 0 ? 1 : 0);
    // A single digit is written without a point, as in "1e-01", so there is none to subtract.
    const ptrdiff_t digits = e - first - (e - first > 1 ? 1 : 0);  // without the point
    if (digits <= 15) {
        read = value;
        return true;
    }
    // first[0] is the leading digit, first[1] the point, first[2..] the rest:
    // the 15th digit is first[15], the 16th first[16].
    if (digits == 16 && first[16] == '5') return ReadsAsFiniteNumber(FloatText(value), read);
    char rounded[48];
    char* out = rounded;
    if (value < 0) *out++ = '-';
    char mantissa[16];
    mantissa[0] = first[0];
    std::memcpy(mantissa + 1, first + 2, 14);
    // For 0.1 + 0.2 the digits are 3.0000000000000004e-01; the 16th is 0, so the first 15 stay as
    // they are and the result is 0.3.
    int carry = first[16] >= '5' ? 1 : 0;
    for (int i = 14; i >= 0 && carry; --i) {
        if (mantissa[i] == '9') {
            mantissa[i] = '0';
        } else {
            ++mantissa[i];
            carry = 0;
        }
    }
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (carry) {  // 9.99...9 became 10.00...0
        // The loop has already turned all the nines into zeros. 9.999999999999999e22 becomes a 1
        // with 14 zeros and exponent 23.
        mantissa[0] = '1';
        ++exponent;
    }
    std::memcpy(out, mantissa, 15);
    out += 15;
    *out++ = 'e';
    // The mantissa is written as a 15-digit whole number, so its exponent is 14 lower:
    // "100000000000000e9" is 1e23.
    out = std::to_chars(out, rounded + sizeof rounded, exponent - 14).ptr;
    // Rounding up can leave the range: the largest double, 1.7976931348623157e308, would become
    // 1.79769313486232e308, and the answer is false.
    return ReadsAsFiniteNumber(std::string_view(rounded, static_cast<size_t>(out - rounded)), read);
}

std::string PlainNumberText(double value) {
    // The two functions call each other, but FloatText passes on only finite values and this line
    // only the others, so they cannot loop.
    if (!std::isfinite(value)) return FloatText(value);
    if (value == 0) return "0";
    // Fifteen significant digits in scientific form: "-d.dddddddddddddde+XX".
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    const std::string_view sci(buf, end - buf);
    const size_t e = sci.find('e');
    const int exponent = DecimalExponent(value);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    // Keeps at least one digit. Dropping the zeros also decides the branch below: 1500 leaves
    // "15", 12.5 leaves "125".
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        // 0.00123 has the digits 123 and exponent -3, so two zeros follow the point.
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (digits.size() <= static_cast<size_t>(exponent) + 1) {
        out += digits;
        // Pads a whole number to exponent + 1 digits: "15" with exponent 3 gets two zeros and
        // becomes 1500.
        out.append(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        // Whole numbers beyond the 64-bit integers keep a fraction, so that
        // they still read back as numbers.
        int64_t whole = 0;
        // Up to 18 digits always fit in 64 bits, so the test starts at exponent 18. 1e19 does not
        // fit and becomes "10000000000000000000.0", which TryParseNumber accepts because it has a
        // separator.
        if (exponent >= 18 && !TryParseInteger(out, whole)) out += ".0";
    } else {
        // The point goes after exponent + 1 digits: "125" with exponent 1 becomes 12.5.
        out.append(digits, 0, static_cast<size_t>(exponent) + 1);
        out += '.';
        out.append(digits, static_cast<size_t>(exponent) + 1);
    }
    return out;
}
