#include "core/uiefechas.h"

#include <cmath>

namespace {

// Days since 0000-03-01 of a date of the proleptic Gregorian calendar, counted
// in whole 400-year eras so that no year needs a table.
constexpr int64_t DaysFromCivil(int64_t y, int m, int d) {
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe;
}
// The system's day 0 is 1899-12-30.
constexpr int64_t kDaysFrom0000To18991230 = DaysFromCivil(1899, 12, 30);

void CivilFromDays(int64_t z, int& year, int& month, int& day) {
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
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
    if (!std::isfinite(value)) return 0;
    const double lo = static_cast<double>(kFirstDay) * 86400.0;
    const double hi = static_cast<double>(kLastDay + 1) * 86400.0 - 1.0;
    double s = std::round(value * 86400.0);
    if (s < lo) s = lo;
    if (s > hi) s = hi;
    return static_cast<int64_t>(s);
}

int64_t FloorDiv(int64_t a, int64_t b) {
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

bool IsValidDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1) return false;
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    const int last = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    return day <= last;
}

int64_t EncodeDate(int year, int month, int day) {
    return DaysFromCivil(year, month, day) - kDaysFrom0000To18991230;
}

void DecodeDate(int64_t dayNumber, int& year, int& month, int& day) {
    if (dayNumber < kFirstDay) dayNumber = kFirstDay;
    if (dayNumber > kLastDay) dayNumber = kLastDay;
    CivilFromDays(dayNumber + kDaysFrom0000To18991230, year, month, day);
}

TIEDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    return static_cast<double>(EncodeDate(year, month, day)) +
           (hour * 3600.0 + minute * 60.0 + second) / 86400.0;
}

void DecodeDateTime(TIEDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second) {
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
    return DateTimeText(value, false, true);
}
