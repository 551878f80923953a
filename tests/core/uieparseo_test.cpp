/*
 * Checks the parsers that turn typed or imported text into integers, decimals, booleans, times and
 * dates. Each one returns whether it accepted the text and hands the value back through a
 * reference, so the tables pair a text with the verdict and compare the value only on success.
 * SplitDateTime and StripAmPm cut a text into pieces, and the time and date tests cover the
 * complete forms. Accepted dates are compared through FormatDateTime, which gives one canonical
 * text.
 */
#include "core/uieparseo.h"
#include "core/uiefechas.h"

#include <gtest/gtest.h>

#include <cmath>

// Blanks around the number and one sign are accepted, but a leading zero as in "042" is not. Both
// ends of int64_t are read exactly, and one step beyond the maximum is refused instead of wrapped.
TEST(TryParseInteger, Cases) {
    struct Case {
        const char* text;
        bool ok;
        int64_t value;
    } cases[] = {
        {" 42 ", true, 42},
        {"+42", true, 42},
        {"-42", true, -42},
        {"0", true, 0},
        {"-0", true, 0},
        {"+0", true, 0},
        {"042", false, 0},
        {"4 2", false, 0},
        {"", false, 0},
        {"   ", false, 0},
        {"+", false, 0},
        {"-", false, 0},
        {"1.0", false, 0},
        {"--1", false, 0},
        {"9223372036854775807", true, INT64_MAX},
        {"-9223372036854775808", true, INT64_MIN},
        {"9223372036854775808", false, 0},
        {"99999999999999999999999", false, 0},
        {"12a", false, 0},
    };
    for (const Case& c : cases) {
        int64_t v = 7;
        EXPECT_EQ(TryParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A text needs a separator to be taken here, so "12" is refused and left to TryParseInteger. A
// single separator is the decimal one: "1,234" is 1.234, not a thousand. With both kinds present
// the last one is decimal and the others group thousands, so "1.234.567,89" is 1234567.89. The
// rule of three digits per group is what keeps dates like "01.02.2024" from being read as numbers.
TEST(TryParseNumber, Cases) {
    struct Case {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"1,5", true, 1.5},
        {"1.5", true, 1.5},
        {"1.234,56", true, 1234.56},
        {"1,234.56", true, 1234.56},
        {"1,234", true, 1.234},
        {"-.5", true, -0.5},
        {"+,25", true, 0.25},
        {"3.000", true, 3.0},
        // A thousands separator is followed by exactly three digits.
        {"1.234.567,89", true, 1234567.89},
        {"1,234,567.5", true, 1234567.5},
        {"01.02.2024", false, 0},
        {"08.04.2019", false, 0},
        {"1,23,456.5", false, 0},
        {"1.2345,6", false, 0},
        {"1..5", false, 0},
        {" 2,5 ", true, 2.5},
        {"5.", true, 5.0},
        {"-", false, 0},
        {"12", false, 0},
        {"", false, 0},
        {"1.5e3", false, 0},
        {"1-5.0", false, 0},
        {"1 000,5", false, 0},
        {"abc.", false, 0},
    };
    for (const Case& c : cases) {
        double v = 7;
        EXPECT_EQ(TryParseNumber(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
}

TEST(TryParseNumber, LongTexts) {
    double v = 0;
    // The text has 71 digits before the comma; the half after it is far below the precision of a
    // double at 1e70.
    ASSERT_TRUE(TryParseNumber("1" + std::string(70, '0') + ",5", v));
    EXPECT_DOUBLE_EQ(v, 1e70);
    // After 80 zeros the 2 stands in decimal place 81, which gives 2.5e-81. Neither long text may
    // be cut or refused for its length.
    ASSERT_TRUE(TryParseNumber("-0," + std::string(80, '0') + "25", v));
    EXPECT_DOUBLE_EQ(v, -2.5e-81);
    EXPECT_FALSE(TryParseNumber("1" + std::string(400, '0') + ".0", v));  // beyond a double
}

// Case is ignored for plain letters only: "SI" and "Sí" are accepted, but the capital accented
// "SÍ" is not. The digits 1 and 0 are refused as well, so they are not taken for booleans here.
TEST(TryParseBool, Words) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {
        {"true", true, true},     {" Sí ", true, true},      {"SI", true, true},
        {"si", true, true},       {"YES", true, true},       {"s", true, true},
        {"y", true, true},        {"Verdadero", true, true}, {"T", true, true},
        {"false", true, false},   {"No", true, false},       {"n", true, false},
        {"FALSO", true, false},   {"f", true, false},        {"SÍ", false, false},
        {"1", false, false},      {"0", false, false},       {"", false, false},
        {"verdad", false, false},
    };
    for (const Case& c : cases) {
        // Starting from the opposite value exposes a parser that reports success without setting
        // the result.
        bool v = !c.value;
        EXPECT_EQ(TryParseBool(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A "T" in either case or a run of blanks separates the two parts, and the time comes back with
// its marker in capitals. A "T" with nothing after it is no separator and stays in the date.
TEST(SplitDateTime, Forms) {
    struct Case {
        const char* text;
        bool ok;
        const char* date;
        const char* time;
    } cases[] = {
        {"2023-12-31T23:59:00", true, "2023-12-31", "23:59:00"},
        {"2023-12-31t10:00", true, "2023-12-31", "10:00"},
        {" 31/12/2023  10:00 pm ", true, "31/12/2023", "10:00 PM"},
        {"31/12/2023", true, "31/12/2023", ""},
        {"2023-12-31T", true, "2023-12-31T", ""},
        {"", false, "", ""},
    };
    for (const Case& c : cases) {
        std::string d, t;
        EXPECT_EQ(SplitDateTime(c.text, d, t), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(d, c.date) << c.text;
            EXPECT_EQ(t, c.time) << c.text;
        }
    }
}

// The marker may have dots, touch the digits or follow a no-break space, which is the byte pair C2
// A0. Letters that are no marker make the call fail, whereas a text without letters succeeds with
// hasAmPm false.
TEST(StripAmPm, Forms) {
    struct Case {
        const char* text;
        bool ok;
        const char* rest;
        bool hasAmPm;
        bool isPm;
    } cases[] = {
        {"10:30 p.m.", true, "10:30", true, true}, {"10:30PM", true, "10:30", true, true},
        {"10:30 am", true, "10:30", true, false},  {"10:30\xC2\xA0PM", true, "10:30", true, true},
        {"10:30", true, "10:30", false, false},    {"10:30 X", false, "", false, false},
        {"10:30 ABC", false, "", false, false},
    };
    for (const Case& c : cases) {
        std::string rest;
        bool has = false, pm = false;
        EXPECT_EQ(StripAmPm(c.text, rest, has, pm), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(rest, c.rest) << c.text;
            EXPECT_EQ(has, c.hasAmPm) << c.text;
            EXPECT_EQ(pm, c.isPm) << c.text;
        }
    }
}

// With a marker the hour must be from 1 to 12, so "13:00 PM" and "0:10 AM" fail. 12 AM is hour 0
// and 12 PM stays 12. A zone offset is accepted but not applied: "10:30:15-05:00" gives the same
// seconds as the text without it.
TEST(TryParseTimeOfDay, Cases) {
    struct Case {
        const char* text;
        bool ok;
        int seconds;
    } cases[] = {
        {"7:05 PM", true, 19 * 3600 + 5 * 60},
        {"12:00 AM", true, 0},
        {"12:30 PM", true, 12 * 3600 + 30 * 60},
        {"13:00 PM", false, 0},
        {"0:10 AM", false, 0},
        {"10:30:15.250Z", true, 10 * 3600 + 30 * 60 + 15},
        {"10:30:15+02:00", true, 10 * 3600 + 30 * 60 + 15},
        {"10:30:15.250+02:00", true, 10 * 3600 + 30 * 60 + 15},
        {"10:30:15-05:00", true, 10 * 3600 + 30 * 60 + 15},
        {"-10:30", false, 0},
        {"23:59:59", true, 86399},
        {"24:00", false, 0},
        {"10:60", false, 0},
        {"10:00:60", false, 0},
        {"10", false, 0},
        {"1:2:3:4", false, 0},
        {"10:-5", false, 0},
        {"", true, 0},
        {"aa:bb", false, 0},
    };
    for (const Case& c : cases) {
        double v = -1;
        EXPECT_EQ(TryParseTimeOfDay(c.text, v), c.ok) << c.text;
        if (c.ok) {
            // The value is a fraction of a day, so 7:05 PM is 68700 / 86400. Rounding to whole
            // seconds absorbs floating-point error; it also means that a fraction like .250 makes
            // no difference to this check.
            EXPECT_EQ(std::lround(v * 86400), c.seconds) << c.text;
        }
    }
    double v = 0;
    // TryParseTime refuses a blank text, whereas TryParseTimeOfDay takes an empty one as midnight.
    EXPECT_FALSE(TryParseTime("  ", v));
    EXPECT_TRUE(TryParseTime("08:00", v));
    EXPECT_EQ(FormatTime(v), "08:00:00");
}

// Order 0 reads day first and order 1 month first, so "12/31/2023" is valid only with 1. A leading
// four-digit year is recognised with order 0 too. Two-digit years up to 49 fall in the 2000s and
// from 50 in the 1900s, but "0049" has four digits and stays year 49. Days are checked against the
// month and leap years: 29/02 passes in 2024 and fails in 2023.
TEST(TryParseDateTimeOrder, Cases) {
    struct Case {
        const char* text;
        int order;
        bool ok;
        const char* canonical;  // FormatDateTime of the value
        bool hasTime;
    } cases[] = {
        {"31/12/2023", 0, true, "2023-12-31 00:00:00", false},
        {"2023-12-31", 0, true, "2023-12-31 00:00:00", false},
        {"2023-12-31T23:59:00", 0, true, "2023-12-31 23:59:00", true},
        {"2023-12-31T23:59:00.5-05:00", 0, true, "2023-12-31 23:59:00", true},
        {"31-12-23", 0, true, "2023-12-31 00:00:00", false},
        {"1.2.49", 0, true, "2049-02-01 00:00:00", false},
        {"1.2.50", 0, true, "1950-02-01 00:00:00", false},
        {"01/01/0049", 0, true, "0049-01-01 00:00:00", false},
        {"12/31/2023", 0, false, "", false},
        {"12/31/2023", 1, true, "2023-12-31 00:00:00", false},
        {"31/04/2023", 0, false, "", false},
        {"29/02/2023", 0, false, "", false},
        {"29/02/2024 7:05 PM", 0, true, "2024-02-29 19:05:00", true},
        {"0000-01-01", 0, false, "", false},
        {"2023-13-01", 0, false, "", false},
        {"2023/12", 0, false, "", false},
        {"2023-12-31-1", 0, false, "", false},
        {"20231-1-1", 0, false, "", false},
        {"31/12/2023 25:00", 0, false, "", false},
        {"20231231", 0, false, "", false},
        {"a/b/c", 0, false, "", false},
        {"", 0, false, "", false},
    };
    for (const Case& c : cases) {
        TIEDateTime v = 0;
        // hasTime starts as the opposite of what is expected, so the parser must set it on each
        // success.
        bool hasTime = !c.hasTime;
        EXPECT_EQ(TryParseDateTimeOrder(c.text, c.order, v, hasTime), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatDateTime(v), c.canonical) << c.text;
            EXPECT_EQ(hasTime, c.hasTime) << c.text;
        }
    }
}

// The offset is returned as sign, two-digit hours, colon and minutes, whatever the written form:
// "+0530" gives "+05:30", "-03" gives "-03:00" and Z gives "+00:00". It is looked for after a time
// only, because otherwise the last hyphen of "2020-01-01" would read as an offset of -01.
TEST(TimeZoneOffset, Cases) {
    const std::pair<const char*, const char*> cases[] = {
        {"2020-01-01T15:00:00-03:00", "-03:00"},
        {"2020-01-01 15:00:00+02:00", "+02:00"},
        {"2020-01-01T15:00:00.250+0530", "+05:30"},
        {"2020-01-01 15:00:00-03", "-03:00"},
        {"2020-01-01T15:00:00Z", "+00:00"},
        {"10:30:15-05:00", "-05:00"},
        {"2020-01-01 15:00:00", ""},
        {"2020-01-01", ""},
        {"31-12-2023", ""},
        {"7:05 PM", ""},
        {"texto", ""},
    };
    for (const auto& [text, offset] : cases)
        EXPECT_EQ(TimeZoneOffset(text), offset) << text;
}
