/*
 * Checks the conversion between calendar dates and day numbers, where the whole part counts days
 * from 1899-12-30 and the fraction is the time of day. Dates are encoded, decoded and compared,
 * first at chosen edges and then for every day from year 1 to 9999. Formatting is checked on top
 * of that, including values no calendar date has.
 */
#include "core/uiefechas.h"

#include <gtest/gtest.h>

#include <cmath>

#include <limits>

TEST(CivilDates, RoundTripAtTheEndsAndAroundLeapDays) {
    struct Case {
        int y, m, d;
    } cases[] = {
        {1, 1, 1},     {1, 12, 31},    {4, 2, 29},     {100, 2, 28},   {100, 3, 1},   {400, 2, 29},
        {1600, 2, 29}, {1899, 12, 29}, {1899, 12, 30}, {1899, 12, 31}, {1900, 2, 28}, {1900, 3, 1},
        {2000, 2, 29}, {2024, 2, 29},  {2024, 3, 1},   {9999, 12, 31},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(IsValidDate(c.y, c.m, c.d));
        int y, m, d;
        DecodeDate(EncodeDate(c.y, c.m, c.d), y, m, d);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(m, c.m);
        EXPECT_EQ(d, c.d);
    }
    // These fixed numbers pin the origin. A round trip alone would still pass if encoding and
    // decoding were shifted by the same amount.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 1, 5), 45296);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    // 1900 divides by 100 but not by 400, so it has no 29 February, while 2000 in the list above
    // does.
    EXPECT_FALSE(IsValidDate(1900, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_FALSE(IsValidDate(0, 1, 1));
    EXPECT_FALSE(IsValidDate(10000, 1, 1));
    EXPECT_FALSE(IsValidDate(2023, 4, 31));
    EXPECT_FALSE(IsValidDate(2023, 1, 0));
}

TEST(CivilDates, EveryDayOfTheRangeRoundTrips) {
    int64_t previous = EncodeDate(1, 1, 1) - 1;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                if (!IsValidDate(y, m, d)) continue;
                const int64_t n = EncodeDate(y, m, d);
                // Each valid day must be exactly one more than the last, so a gap or a repeated
                // number is caught even where the round trip works.
                ASSERT_EQ(n, previous + 1) << y << "-" << m << "-" << d;
                previous = n;
                int yy, mm, dd;
                DecodeDate(n, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
            }
}

TEST(CivilDates, TimesFormatBackToTheSameSecond) {
    for (int y : {1, 1899, 1900, 2024, 9999}) {
        for (int secs = 0; secs < 86400; secs += 7) {
            // For example, 3661 seconds give hour 1, minute 61 % 60 = 1 and second 1. Steps of 7
            // keep the loop short and still reach every value of the seconds.
            const int h = secs / 3600, n = secs / 60 % 60, s = secs % 60;
            const TIEDateTime v = EncodeDateTime(y, 12, 30, h, n, s);
            int yy, mm, dd, hh, nn, ss;
            DecodeDateTime(v, yy, mm, dd, hh, nn, ss);
            ASSERT_TRUE(yy == y && mm == 12 && dd == 30 && hh == h && nn == n && ss == s)
                << y << " " << secs;
        }
    }
    // 23:59:59.9996 rounds into the next day rather than showing 23:59:59.999.
    EXPECT_EQ(FormatDateTime(EncodeDate(2023, 12, 31) + 0.9999999), "2024-01-01 00:00:00");
    EXPECT_EQ(FormatDateTime(EncodeDateTime(2023, 12, 31, 23, 59, 59)), "2023-12-31 23:59:59");
    // A third of a day is 8 hours, which a double cannot hold exactly, so the formatting has to
    // round to the second.
    EXPECT_EQ(FormatTime(1.0 / 3.0), "08:00:00");
    EXPECT_EQ(FormatDate(45296.75), "2024-01-05");
    // Before day 0 the time still counts forward from midnight.
    EXPECT_EQ(FormatDateTime(EncodeDateTime(1899, 12, 29, 6, 0, 0)), "1899-12-29 06:00:00");
}

TEST(CivilDates, OutOfRangeValuesAreClampedNotUndefined) {
    // Huge finite values stop at the first or last date of the range. NaN and infinity have no
    // nearest date and give day 0 instead.
    EXPECT_EQ(FormatDate(1e300), "9999-12-31");
    EXPECT_EQ(FormatDate(-1e300), "0001-01-01");
    EXPECT_EQ(FormatDateTime(std::nan("")), "1899-12-30 00:00:00");
    EXPECT_EQ(FormatDate(std::numeric_limits<double>::infinity()), "1899-12-30");
}
