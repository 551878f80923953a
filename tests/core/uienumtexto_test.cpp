/*
 * Checks how numbers are written as text and that the text reads back. FloatText rounds to 15
 * significant digits, so its text can stand for a slightly different double; FloatTextValue must
 * give exactly that double without the caller parsing anything. The standard from_chars serves as
 * the reference, and the last test joins FloatText to the parsers of uieparseo.
 */
#include "core/uienumtexto.h"
#include "core/uieparseo.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

// The smallest int64_t has no positive counterpart in that type, so a conversion that negates
// first and then writes the digits would overflow on it.
TEST(IntegerText, EveryDigitAndTheSign) {
    const struct {
        int64_t value;
        const char* text;
    } cases[] = {
        {0, "0"},
        {-7, "-7"},
        {1234567, "1234567"},
        {std::numeric_limits<int64_t>::max(), "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), "-9223372036854775808"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntegerText(c.value), c.text);
}

// FloatTextValue is what FloatText's text reads back as, for doubles of
// every shape: few decimals, full precision, halfway between two 15-digit
// texts, rounding up into a new power of ten, tiny, huge, random bits.
TEST(FloatText, ValueIsWhatTheTextReadsBackAs) {
    std::vector<double> values = {0.1,
                                  0.1 + 0.2,
                                  1234.56,
                                  -0.0,
                                  1.0 / 3.0,
                                  2.0 / 3.0,
                                  0.1234567890123455,
                                  0.12345678901234549,
                                  1.0000000000000002,
                                  9.9999999999999999e22,
                                  999999999999999.9,
                                  0.99999999999999989,
                                  1e-21,
                                  -6.02214076e23,
                                  5e-324,
                                  std::numeric_limits<double>::max(),
                                  -std::numeric_limits<double>::max(),
                                  std::numeric_limits<double>::min(),
                                  9223372036854775808.0,
                                  std::numeric_limits<double>::infinity(),
                                  std::nan("")};
    // A fixed seed makes every run use the same values, so a failure can be repeated.
    std::mt19937_64 random(26);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double v = 0;
        // Copying random bits gives doubles of any exponent, including subnormals, infinities and
        // NaN. The two lines after the next add everyday magnitudes, which random bits seldom hit.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(static_cast<double>(random() % 100000000) / 82.6);
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000) - 1000000) /
                         100.0);
    }
    for (const double v : values) {
        const std::string text = FloatText(v);
        double expected = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        // A text counts as readable only if it is consumed whole and gives a finite number. The
        // largest double fails this: rounded to 15 digits it becomes 1.79769313486232e+308, which
        // is beyond the range.
        const bool reads =
            r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(expected);
        double got = 0;
        ASSERT_EQ(FloatTextValue(v, got), reads) << text;
        if (!reads) continue;
        // Comparing bytes is stricter than ==, which takes 0.0 and -0.0 as equal. For -0.0 the
        // text is "0", so the result must be positive zero.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " read as " << got;
    }
}

TEST(FloatText, Cases) {
    // The sum 0.1 + 0.2 is 0.30000000000000004 and becomes "0.3" at 15 digits. A whole number
    // whose rounded text no longer fits int64_t ends in ".0": 9223372036854775808.0 rounds to
    // 9223372036854780000, above the maximum, while -9223372036854770000 still fits and stays
    // bare.
    struct Case {
        double value;
        const char* expected;
    } cases[] = {
        {1.5, "1.5"},
        {-0.5, "-0.5"},
        {0.1 + 0.2, "0.3"},
        {1234.56, "1234.56"},
        {100, "100"},
        {123456789012345.0, "123456789012345"},
        {1.0 / 3.0, "0.333333333333333"},
        {-0.0, "0"},
        {0.0001, "0.0001"},
        {2.5e-7, "0.00000025"},
        {-1e-20, "-0.00000000000000000001"},
        {1e15, "1000000000000000"},
        {1234567890123456789.0, "1234567890123460000"},
        {7e19, "70000000000000000000.0"},
        {9223372036854775808.0, "9223372036854780000.0"},
        {-9.22337203685477e18, "-9223372036854770000"},
        {6.02214076e23, "6.02214076e+23"},
        {1e-21, "1e-21"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FloatText(c.value), c.expected) << c.expected;
    // In everyday magnitudes what FloatText writes reads back through the
    // parsers, to the same value within 15 significant digits.
    for (double v : {2.5e-7, -3.75e-12, 1e15, 98765.4321, 0.1 + 0.2, 123456789.123456789, 7e19}) {
        const std::string text = FloatText(v);
        double back = 0;
        int64_t whole = 0;
        // TryParseInteger goes first because TryParseNumber refuses a text without a decimal
        // separator, such as the one for 1e15. The text for 7e19 ends in ".0" and so takes the
        // second path.
        if (TryParseInteger(text, whole))
            back = static_cast<double>(whole);
        else
            ASSERT_TRUE(TryParseNumber(text, back)) << text;
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << text;
    }
}
