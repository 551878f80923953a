/*
 * Pins down how cell texts become typed values and back: cleaning identifiers, parsing numbers,
 * booleans, dates and times, guessing a column's kind from its cells, and writing canonical texts.
 * Most tests run a table of cases through one function and look at its outputs only where the
 * parse should succeed. The column tests build a small TIETable, let InferKinds or MeasureColumns
 * fill in the column's fields, then read those fields and the cells back. The tests share no
 * state, since each builds its own values.
 */
#include "core/uievalor.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <random>
#include <vector>

namespace {

// A table of one column with the given cells; std::nullopt is a null cell.
std::unique_ptr<TIETable> OneColumn(const std::vector<std::optional<std::string>>& cells) {
    auto table = std::make_unique<TIETable>();
    table->AddColumn("c");
    for (const auto& cell : cells) {
        TIERow& row = table->AddRow();
        // A null cell is simply never set, which keeps it distinct from a cell holding an empty
        // text. The row reference is used up before the next AddRow, so nothing here depends on it
        // staying valid.
        if (cell) row.SetValue(0, *cell);
    }
    return table;
}

}  // namespace

TEST(SplitText, AlwaysOneMorePartThanSeparators) {
    // An empty text still gives one part, an empty one. "a;;b;" has three separators and so four
    // parts, with the last one empty.
    EXPECT_EQ(SplitText("", ';'), TIEStringArray({""}));
    EXPECT_EQ(SplitText("a;;b;", ';'), TIEStringArray({"a", "", "b", ""}));
    EXPECT_EQ(SplitText("abc", ';'), TIEStringArray({"abc"}));
}

TEST(StripAccents, ReplacesAndRemoves) {
    // Accented letters turn into one plain letter each, while the ordinal signs vanish, so "1º"
    // leaves just "1".
    EXPECT_EQ(StripAccents("Año Único çà ÑÜ 1º 2ª"), "Ano Unico ca NU 1 2");
    EXPECT_EQ(StripAccents("naïve €"), "naïve €");  // outside the table: unchanged
    EXPECT_EQ(StripAccents("\xC3"), "\xC3");        // a cut sequence stays
}

// Spaces, dashes, @, ? and the like become underscores; runs shrink to one and those at the ends
// go, so "__a--b__" gives "a_b". Signs such as < or ^ and control characters disappear without
// leaving a gap. The fallback is used when nothing is left, and a name that starts with a digit
// gets "C_" in front.
TEST(SanitizeIdentifier, Cases) {
    struct Case {
        const char* text;
        const char* fallback;
        const char* expected;
    } cases[] = {
        {"  Año de alta  ", "X", "Ano_de_alta"},
        {"2024", "X", "C_2024"},
        {"Importe (€)", "X", "Importe"},
        {"%%%", "CAMPO_3", "CAMPO_3"},
        {"", "TABLA", "TABLA"},
        {"__a--b__", "X", "a_b"},
        {"a<b>c^d`e{f}", "X", "abcdef"},
        {"a\tb", "X", "ab"},  // control characters are dropped
        {"x@y?z[w]v\\u", "X", "x_y_z_w_v_u"},
        {"1", "X", "C_1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SanitizeIdentifier(c.text, c.fallback), c.expected) << c.text;
    std::string longName(100, 'a');
    EXPECT_EQ(SanitizeIdentifier(longName, "X"), std::string(60, 'a'));
    // The limit of 60 holds after the prefix is added: "C_9" and 57 letters remain. Cutting first
    // and prefixing afterwards would give 62.
    EXPECT_EQ(SanitizeIdentifier("9" + longName, "X").size(), 60u);
    EXPECT_EQ(SanitizeIdentifier("9" + longName, "X").substr(0, 3), "C_9");
}

TEST(TableNameFromFile, UsesNameWithoutFolderAndExtension) {
    EXPECT_EQ(TableNameFromFile("/datos/Ventas 2024.xlsx"), "Ventas_2024");
    EXPECT_EQ(TableNameFromFile("/datos/2024.csv"), "C_2024");
    // Nothing of "€€" survives the cleaning, so the fallback name for tables appears.
    EXPECT_EQ(TableNameFromFile("/datos/€€.csv"), "TABLA");
    // The dot belongs to the folder. Cutting the extension before the folder would leave "a"
    // instead of "c".
    EXPECT_EQ(TableNameFromFile("a.b/c"), "c");
}

// The smallest int64_t has no positive counterpart, so code that negates the value first to print
// its digits would overflow on the last case.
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

// Names are settled from left to right, and a clash takes the first free suffix: "nombre" finds
// "Nombre" and "NOMBRE_2" taken and becomes "nombre_3". A suffixed name can clash in turn, so
// "Nombre_2" becomes "Nombre_2_2". Names with nothing usable take their position counted from 1,
// hence CAMPO_4 and CAMPO_6.
TEST(AssignFieldNames, UniqueIgnoringCase) {
    TIETable t;
    for (const char* name : {"Nombre", "NOMBRE", "nombre", "", "Nombre_2", "%"})
        t.AddColumn(name);
    AssignFieldNames(t);
    std::vector<std::string> got;
    for (int i = 0; i < t.ColumnCount(); ++i)
        got.push_back(t.Column(i).FieldName);
    EXPECT_EQ(got, (std::vector<std::string>{"Nombre", "NOMBRE_2", "nombre_3", "CAMPO_4",
                                             "Nombre_2_2", "CAMPO_6"}));
}

// A leading zero is refused unless the number is zero itself, so a code like "042" is not turned
// into 42 and loses no digits. Values one past the int64_t range fail instead of wrapping. Spaces
// around the number are allowed, inside it they are not.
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
        // No case expects 7, so a parse that reports success without setting v is caught.
        int64_t v = 7;
        EXPECT_EQ(TryParseInteger(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// A text with neither comma nor point is refused, which leaves "12" to TryParseInteger. When both
// signs appear, the last one marks the decimals and the other groups thousands, so "1.234,56" and
// "1,234.56" are equal. A sign that appears once on its own is the decimal mark: "1,234" is a
// little over one, not over a thousand.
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
    // Such lengths would not fit a small fixed buffer. The ",5" has no effect on the result,
    // because a double near 1e70 holds only about 17 significant digits.
    ASSERT_TRUE(TryParseNumber("1" + std::string(70, '0') + ",5", v));
    EXPECT_DOUBLE_EQ(v, 1e70);
    ASSERT_TRUE(TryParseNumber("-0," + std::string(80, '0') + "25", v));
    // Eighty zeros and then 25 after the comma make 25e-82, which is 2.5e-81.
    EXPECT_DOUBLE_EQ(v, -2.5e-81);
    EXPECT_FALSE(TryParseNumber("1" + std::string(400, '0') + ".0", v));  // beyond a double
}

// Case is ignored for plain letters but not for the accented one: "Sí" passes and "SÍ" does not.
// The digits 1 and 0 are refused, in line with InferKinds making a column of them fkInteger.
// NormalizeValue writes booleans as "1" and "0", so its output does not parse here again.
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
        // Starts at the opposite of the expected value, so an output left unset fails the check.
        bool v = !c.value;
        EXPECT_EQ(TryParseBool(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
}

// The text is cut at a T of either case or at spaces, but a T with nothing after it does not cut,
// so "2023-12-31T" stays whole in the date part. The time comes back trimmed and in upper case,
// and is empty when there is none. Success says nothing about the date being real.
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

// A missing AM or PM is still a success, reported through hasAmPm, whereas other trailing letters
// make the call fail. The bytes C2 A0 are a non-breaking space in UTF-8, which is stripped like a
// plain one.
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

// The result is a fraction of a day. With AM or PM the hour must lie between 1 and 12, so "12:00
// AM" is 0 and "13:00 PM" fails. Fractions of a second and zone offsets are accepted and dropped:
// "10:30:15+02:00" stays 10:30:15. An empty text succeeds as midnight.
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
            // Most seconds have no exact double as a fraction of a day, so the value is rounded
            // back to whole seconds before comparing.
            EXPECT_EQ(std::lround(v * 86400), c.seconds) << c.text;
        }
    }
    double v = 0;
    // Unlike TryParseTimeOfDay, which takes an empty text as midnight, TryParseTime refuses a
    // blank one.
    EXPECT_FALSE(TryParseTime("  ", v));
    EXPECT_TRUE(TryParseTime("08:00", v));
    EXPECT_EQ(FormatTime(v), "08:00:00");
}

// Order 0 reads day first and order 1 month first, with no fallback between them: "12/31/2023"
// fails under 0. A four-digit first part is read as the year even under order 0. Two-digit years
// up to 49 fall in the 2000s and from 50 in the 1900s, while "0049" written in full stays year 49.
// A bad time fails the whole text.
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
        // Starts at the opposite of the expected flag, so a successful parse has to set it.
        bool hasTime = !c.hasTime;
        EXPECT_EQ(TryParseDateTimeOrder(c.text, c.order, v, hasTime), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(FormatDateTime(v), c.canonical) << c.text;
            EXPECT_EQ(hasTime, c.hasTime) << c.text;
        }
    }
}

// Every cell with content must fit the kind; nulls and blanks have no say, and a column without
// content is text. Integers may join decimals to give fkFloat, and dates may join date-times to
// give fkDateTime, but a number beside a date gives fkText. The step from fkInteger to fkLargeInt
// is the 32-bit range: -2147483648 still fits and 2147483648 does not. Over 255 characters, or a
// line break, makes a memo.
TEST(InferKinds, KindOfEachColumn) {
    using Cells = std::vector<std::optional<std::string>>;
    struct Case {
        Cells cells;
        TIEFieldKind kind;
    } cases[] = {
        {{"1", "0", "1"}, fkInteger},
        {{"12", "-3", std::nullopt, " "}, fkInteger},
        {{"12", "2147483648"}, fkLargeInt},
        {{"12", "-2147483649"}, fkLargeInt},
        {{"12", "-2147483648"}, fkInteger},
        {{"3.000", "12"}, fkFloat},
        // Dotted dates are dates, not numbers with thousands separators.
        {{"08.04.2019", "30.09.2020"}, fkDate},
        {{"1.234,5", "30.09.2020"}, fkText},
        {{"sí", "no", "S"}, fkBool},
        {{"31/12/2023", "2023-01-05"}, fkDate},
        {{"31/12/2023 10:00", "01/01/2024"}, fkDateTime},
        {{"10:00", "7:05 PM"}, fkTime},
        {{"uno", "dos"}, fkText},
        {{"a\nb"}, fkMemo},
        {{std::string(256, 'x')}, fkMemo},
        {{std::string(255, 'x')}, fkText},
        {{std::nullopt, "", "  "}, fkText},
        {{}, fkText},
        {{"007", "12"}, fkText},
    };
    for (const Case& c : cases) {
        auto t = OneColumn(c.cells);
        InferKinds(*t);
        EXPECT_EQ(t->Column(0).Kind, c.kind)
            << (c.cells.empty() ? "" : c.cells[0].value_or("null"));
    }
}

// The offset is rewritten as sign, two-digit hours, colon and minutes, so "+0530", "-03" and "Z"
// can be compared as texts. A hyphen counts only after a time of day; otherwise "31-12-2023" would
// seem to carry an offset.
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

// Values whose offsets differ would become one instant once the offsets are
// dropped: such a column keeps its texts. One shared offset may go.
TEST(InferKinds, DifferentTimeZoneOffsetsKeepTheTexts) {
    // Offsets are compared in their rewritten form, so "+01:00" and "+0100" agree, while Z against
    // "+01:00" differs. A value without an offset does not count as a different one.
    struct Case {
        std::vector<std::optional<std::string>> cells;
        TIEFieldKind kind;
    } cases[] = {
        {{"2020-01-01T15:00:00-03:00", "2020-01-01T15:00:00+02:00"}, fkText},
        {{"10:00+01:00", "11:00-01:00"}, fkText},
        {{"2020-01-01T15:00:00Z", "2020-01-01T16:00:00+01:00"}, fkText},
        {{"2020-01-01T15:00:00+01:00", "2020-02-01 08:00:00+0100", std::nullopt}, fkDateTime},
        {{"2020-01-01T15:00:00+01:00", "2020-02-01 08:00:00"}, fkDateTime},
        {{"10:00+01:00", "11:00+01:00"}, fkTime},
    };
    for (const Case& c : cases) {
        auto t = OneColumn(c.cells);
        // A sample of 0 looks at all the rows, as the test with "tres" shows.
        InferKinds(*t, 0);
        EXPECT_EQ(t->Column(0).Kind, c.kind) << *c.cells[0];
    }
}

TEST(InferKinds, MeasuresSizeDecimalsAndNulls) {
    auto t = OneColumn({"3.000", " 12 ", std::nullopt, "  ", "1,5"});
    InferKinds(*t);
    const TIEColumn& col = t->Column(0);
    EXPECT_EQ(col.Kind, fkFloat);
    // Decimals are counted in the text, not in the value: "3.000" gives 3 although it equals 3.
    EXPECT_EQ(col.Decimals, 3);
    EXPECT_EQ(col.Size, 5);  // "3.000", untrimmed " 12 " is 4
    // The null and the cell of two spaces are the two counted.
    EXPECT_EQ(col.NullCount, 2);
}

// "12/31/2023" cannot be day first, so the whole column is read month first and "01/02/2024"
// becomes 2 January. The cells are rewritten year first because a later day-first parse would
// refuse the first one and read the second as 1 February.
TEST(InferKinds, MonthFirstDatesAreRewritten) {
    auto t = OneColumn({"12/31/2023", "01/02/2024", std::nullopt});
    InferKinds(*t);
    EXPECT_EQ(t->Column(0).Kind, fkDate);
    EXPECT_EQ(t->Row(0).GetValue(0), "2023-12-31");
    EXPECT_EQ(t->Row(1).GetValue(0), "2024-01-02");
    EXPECT_TRUE(t->Row(2).IsNull(0));

    auto withTime = OneColumn({"12/31/2023 10:30", "01/02/2024"});
    InferKinds(*withTime);
    EXPECT_EQ(withTime->Column(0).Kind, fkDateTime);
    EXPECT_EQ(withTime->Row(0).GetValue(0), "2023-12-31 10:30:00");
    // In a date-time column a cell without a time is rewritten too, with midnight added.
    EXPECT_EQ(withTime->Row(1).GetValue(0), "2024-01-02 00:00:00");

    // Day-first texts that also parse month first are left as they are.
    auto dayFirst = OneColumn({"01/02/2024"});
    InferKinds(*dayFirst);
    EXPECT_EQ(dayFirst->Row(0).GetValue(0), "01/02/2024");
}

// With a sample of 2 the third row is never seen, so the chosen kind may not fit later cells.
// Inferring again on the same table replaces the earlier kind.
TEST(InferKinds, SampleLimitsTheRowsLookedAt) {
    auto t = OneColumn({"1", "2", "tres"});
    InferKinds(*t, 2);
    EXPECT_EQ(t->Column(0).Kind, fkInteger);
    InferKinds(*t, 0);
    EXPECT_EQ(t->Column(0).Kind, fkText);
}

TEST(InferKinds, ShortRowsCountAsNulls) {
    TIETable t;
    t.AddColumn("a");
    t.AddColumn("b");
    TIERow& shortRow = t.AddRow();
    // Makes the row shorter than the list of columns. InferKinds has to count the absent second
    // cell as null and not read beyond the row.
    shortRow.SetCount(1);
    shortRow.SetValue(0, "1");
    TIERow& full = t.AddRow();
    full.SetValue(0, "2");
    full.SetValue(1, "x");
    InferKinds(t);
    EXPECT_EQ(t.Column(1).NullCount, 1);
    EXPECT_EQ(t.Column(1).Kind, fkText);
}

// With false, sizes and nulls are measured and the kind is kept; with true, the kind falls back to
// text, or to memo when a cell has a line break, and the decimals to 0.
TEST(MeasureColumns, SizesNullsAndReset) {
    auto t = OneColumn({"abc", "", std::nullopt, " "});
    t->Column(0).Kind = fkInteger;
    t->Column(0).Decimals = 4;
    MeasureColumns(*t, false);
    // Of the empty, null and one-space cells only two count as nulls, so MeasureColumns does not
    // treat the three alike.
    EXPECT_EQ(t->Column(0).NullCount, 2);
    EXPECT_EQ(t->Column(0).Size, 3);
    EXPECT_EQ(t->Column(0).Kind, fkInteger);
    MeasureColumns(*t, true);
    EXPECT_EQ(t->Column(0).Kind, fkText);
    EXPECT_EQ(t->Column(0).Decimals, 0);
    auto memo = OneColumn({"a\rb"});
    MeasureColumns(*memo, true);
    EXPECT_EQ(memo->Column(0).Kind, fkMemo);
}

TEST(RewriteDates, OnlyParseableCells) {
    auto t = OneColumn({"31/12/2023", "nada", std::nullopt, "1/2/2024 8:00"});
    // The arguments after the table are the column, the order as in TryParseDateTimeOrder, and
    // whether to write the time. Under order 0, "1/2/2024 8:00" is 1 February.
    RewriteDates(*t, 0, 0, true);
    EXPECT_EQ(t->Row(0).GetValue(0), "2023-12-31 00:00:00");
    EXPECT_EQ(t->Row(1).GetValue(0), "nada");
    EXPECT_TRUE(t->Row(2).IsNull(0));
    EXPECT_EQ(t->Row(3).GetValue(0), "2024-02-01 08:00:00");
    RewriteDates(*t, 5, 0, true);  // no such column: nothing happens
    EXPECT_EQ(t->Row(1).GetValue(0), "nada");
}

TEST(SqlTypes, KindToTypeAndBack) {
    TIEColumn col("c", fkText);
    col.Size = 0;
    // The length is held between 1 and 255, so a column with only empty cells still gets a usable
    // type and 300 is cut to 255.
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(1)");
    col.Size = 300;
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(255)");
    col.Size = 20;
    EXPECT_EQ(SqlTypeName(col), "VARCHAR(20)");
    const std::pair<TIEFieldKind, const char*> types[] = {
        {fkMemo, "TEXT"},    {fkInteger, "INTEGER"}, {fkLargeInt, "BIGINT"},   {fkFloat, "DOUBLE"},
        {fkBool, "BOOLEAN"}, {fkDate, "DATE"},       {fkDateTime, "DATETIME"}, {fkTime, "TIME"},
    };
    // fkText is absent from this round trip because its type name depends on the column's size.
    for (auto [kind, name] : types) {
        col.Kind = kind;
        EXPECT_EQ(SqlTypeName(col), name);
        EXPECT_EQ(KindFromSqlType(name), kind) << name;
    }
    // Case, outer spaces and a length in brackets do not matter, and a name that is not
    // recognised, such as "BLOB", gives text. Longer names contain shorter ones: TIMESTAMP and
    // DATETIME hold TIME, and BIGINT holds INT, so the order of the checks matters. "POINT" ends
    // in INT and counts as an integer.
    const std::pair<const char*, TIEFieldKind> back[] = {
        {"", fkText},
        {" bigint ", fkLargeInt},
        {"boolean", fkBool},
        {"TIMESTAMP", fkDateTime},
        {"POINT", fkInteger},
        {"smallint", fkInteger},
        {"varchar(20)", fkText},
        {"Text", fkMemo},
        {"numeric(10,2)", fkFloat},
        {"real", fkFloat},
        {"SMALLMONEY", fkFloat},
        {"BLOB", fkText},
        {"CHAR(3)", fkText},
        {"date", fkDate},
        {"time", fkTime},
    };
    for (auto [name, kind] : back)
        EXPECT_EQ(KindFromSqlType(name), kind) << name;
}

// Several kinds share one name, so a kind cannot be recovered from it.
TEST(KindShortName, Names) {
    const std::pair<TIEFieldKind, const char*> names[] = {
        {fkInteger, "numero"}, {fkLargeInt, "numero"}, {fkFloat, "numero"},
        {fkBool, "logico"},    {fkDate, "fecha"},      {fkDateTime, "fecha y hora"},
        {fkTime, "hora"},      {fkText, "texto"},      {fkMemo, "texto"},
    };
    for (auto [kind, name] : names)
        EXPECT_EQ(KindShortName(kind), name);
}

// A text that does not parse for its kind comes back untouched, spaces included. Dates are read
// day first only, so "12/31/2023" stays as it is unless InferKinds has rewritten the column.
// Floats keep 15 significant digits: nine before the point in 123456789,123456789 leave six after
// it. fkDate drops a time, fkDateTime adds midnight, and an empty time stays empty.
TEST(NormalizeValue, CanonicalTexts) {
    struct Case {
        TIEFieldKind kind;
        const char* text;
        const char* expected;
    } cases[] = {
        {fkInteger, " +42 ", "42"},
        {fkLargeInt, "-9223372036854775808", "-9223372036854775808"},
        {fkInteger, "007", "007"},
        {fkFloat, "1.234,56", "1234.56"},
        {fkFloat, "12", "12"},
        {fkFloat, "-,5", "-0.5"},
        {fkFloat, "0,1000000000000000055511", "0.1"},
        {fkFloat, "123456789,123456789", "123456789.123457"},
        {fkFloat, "1,0", "1"},
        {fkFloat, "-0,0", "0"},
        {fkFloat, "abc", "abc"},
        {fkBool, "Sí", "1"},
        {fkBool, "falso", "0"},
        {fkBool, "quizá", "quizá"},
        {fkDate, "31/12/2023", "2023-12-31"},
        {fkDate, "31/12/2023 10:00", "2023-12-31"},
        {fkDateTime, "31/12/2023 7:05 pm", "2023-12-31 19:05:00"},
        {fkDateTime, "2023-12-31", "2023-12-31 00:00:00"},
        {fkDate, "12/31/2023", "12/31/2023"},
        {fkTime, "7:05 PM", "19:05:00"},
        {fkTime, "", ""},
        {fkText, " tal cual ", " tal cual "},
        {fkMemo, "a\nb", "a\nb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeValue(c.kind, c.text), c.expected) << c.text;
}

// Years 4, 400, 1600 and 2000 have a 29 February, but 100 and 1900 do not, since a century year
// must divide by 400. The dates in December 1899 lie on both sides of day 0, where the numbers
// turn negative.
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
    // Day 0 is 30 December 1899 and each day adds one, so 1 January 1900 is 2.
    EXPECT_EQ(EncodeDate(1899, 12, 30), 0);
    EXPECT_EQ(EncodeDate(1900, 1, 1), 2);
    EXPECT_EQ(EncodeDate(2024, 1, 5), 45296);
    EXPECT_EQ(EncodeDate(1, 1, 1), -693593);
    EXPECT_EQ(EncodeDate(9999, 12, 31), 2958465);
    EXPECT_FALSE(IsValidDate(1900, 2, 29));
    EXPECT_FALSE(IsValidDate(2023, 2, 29));
    EXPECT_FALSE(IsValidDate(0, 1, 1));
    EXPECT_FALSE(IsValidDate(10000, 1, 1));
    EXPECT_FALSE(IsValidDate(2023, 4, 31));
    EXPECT_FALSE(IsValidDate(2023, 1, 0));
}

// Each valid date must get exactly the number after the previous one, which rules out gaps,
// repeats and wrong order in one pass. From -693593 to 2958465 that makes 3652059 days. The checks
// are ASSERTs so that one error stops the loop instead of being reported for all later days.
TEST(CivilDates, EveryDayOfTheRangeRoundTrips) {
    int64_t previous = EncodeDate(1, 1, 1) - 1;
    for (int y = 1; y <= 9999; ++y)
        for (int m = 1; m <= 12; ++m)
            for (int d = 1; d <= 31; ++d) {
                // Skipped dates leave the previous number alone, so 1 March must follow directly
                // on the last valid day of February.
                if (!IsValidDate(y, m, d)) continue;
                const int64_t n = EncodeDate(y, m, d);
                ASSERT_EQ(n, previous + 1) << y << "-" << m << "-" << d;
                previous = n;
                int yy, mm, dd;
                DecodeDate(n, yy, mm, dd);
                ASSERT_TRUE(yy == y && mm == m && dd == d) << y << "-" << m << "-" << d;
            }
}

TEST(CivilDates, TimesFormatBackToTheSameSecond) {
    for (int y : {1, 1899, 1900, 2024, 9999}) {
        // Since 7 shares no factor with 60, the steps reach every value of the seconds, and being
        // shorter than a minute they miss no minute either.
        for (int secs = 0; secs < 86400; secs += 7) {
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
    EXPECT_EQ(FormatTime(1.0 / 3.0), "08:00:00");
    // The .75 is 18:00 on the same day; FormatDate must drop it, as rounding would show the 6th.
    EXPECT_EQ(FormatDate(45296.75), "2024-01-05");
    // Before day 0 the time still counts forward from midnight.
    EXPECT_EQ(FormatDateTime(EncodeDateTime(1899, 12, 29, 6, 0, 0)), "1899-12-29 06:00:00");
}

// Huge finite values go to the nearest end of the range, while NaN and infinity are shown as day
// 0. Casting such a double to an integer type is undefined in C++, so the test for them has to
// come before the cast.
TEST(CivilDates, OutOfRangeValuesAreClampedNotUndefined) {
    EXPECT_EQ(FormatDate(1e300), "9999-12-31");
    EXPECT_EQ(FormatDate(-1e300), "0001-01-01");
    EXPECT_EQ(FormatDateTime(std::nan("")), "1899-12-30 00:00:00");
    EXPECT_EQ(FormatDate(std::numeric_limits<double>::infinity()), "1899-12-30");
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
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937_64 random(26);
    for (int i = 0; i < 20000; ++i) {
        const uint64_t bits = random();
        double v = 0;
        // Copying the bits reaches all exponents, including subnormals, infinities and NaNs, which
        // arithmetic on random integers would hardly produce.
        std::memcpy(&v, &bits, sizeof v);
        values.push_back(v);
        values.push_back(static_cast<double>(random() % 100000000) / 82.6);
        // Amounts with two decimals from -10000.00 to 9999.99. The cast comes before the
        // subtraction because an unsigned difference would wrap below zero.
        values.push_back(static_cast<double>(static_cast<int64_t>(random() % 2000000) - 1000000) /
                         100.0);
    }
    for (const double v : values) {
        const std::string text = FloatText(v);
        double expected = 0;
        const auto r = std::from_chars(text.data(), text.data() + text.size(), expected);
        // The text must be consumed whole and give a finite value. from_chars also accepts the
        // words inf and nan, hence isfinite. The largest double rounds up at 15 digits to a text
        // beyond the range, so it does not read back either.
        const bool reads =
            r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(expected);
        double got = 0;
        ASSERT_EQ(FloatTextValue(v, got), reads) << text;
        if (!reads) continue;
        // Comparing bytes demands the exact double and also tells -0.0 from 0.0: FloatText writes
        // -0.0 as "0", so FloatTextValue has to return positive zero.
        ASSERT_EQ(std::memcmp(&got, &expected, sizeof got), 0) << text << " read as " << got;
    }
}

// Fifteen significant digits are kept, so 0.1 + 0.2 gives "0.3". A whole number outside the
// int64_t range gets ".0", because TryParseInteger refuses it and TryParseNumber needs a
// separator: 9223372036854775808 rounds up to 9223372036854780000 and is too large, while the
// negative case still fits. The exponent form appears for the far ends, 1e-21 and 6.02214076e+23.
TEST(FloatText, Cases) {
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
        // Whole texts such as "1000000000000000" have no separator and go through the integer
        // parser; 7e19 carries ".0" and takes the other branch.
        if (TryParseInteger(text, whole))
            back = static_cast<double>(whole);
        else
            ASSERT_TRUE(TryParseNumber(text, back)) << text;
        // Rounding to 15 digits shifts a value by at most 5e-15 of its size, which fits within
        // this tolerance.
        EXPECT_NEAR(back, v, std::abs(v) * 1e-14) << text;
    }
}
