/*
 * Checks how a column's type is worked out from its texts, and how its size, decimals and null
 * count are measured. Small tables are built in memory, passed to the inference or measuring
 * functions, and the column's fields are then read back. Some calls also change the cells:
 * month-first dates are rewritten in year-month-day form, so the tests look at the values as well
 * as the type.
 */
#include "core/uieinferencia.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

// A table of one column with the given cells; std::nullopt is a null cell.
std::unique_ptr<TIETable> OneColumn(const std::vector<std::optional<std::string>>& cells) {
    auto table = std::make_unique<TIETable>();
    table->AddColumn("c");
    for (const auto& cell : cells) {
        TIERow& row = table->AddRow();
        // A null cell is one that is not set, which keeps it apart from an empty string.
        if (cell) row.SetValue(0, *cell);
    }
    return table;
}

}  // namespace

TEST(InferKinds, KindOfEachColumn) {
    using Cells = std::vector<std::optional<std::string>>;
    // Most cases sit on a boundary. 2147483648 is one past the 32-bit range and -2147483648 is
    // still inside it; 255 characters are text and 256 a memo. One value that does not fit the
    // rest turns the column into text, and 007 stays text because a number would lose its zeros.
    // Blank cells do not vote, so a column with nothing else is text.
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

// Values whose offsets differ would become one instant once the offsets are
// dropped: such a column keeps its texts. One shared offset may go.
TEST(InferKinds, DifferentTimeZoneOffsetsKeepTheTexts) {
    // The third case is one instant written in two ways, 15:00Z and 16:00+01:00, and still keeps
    // its texts: the offsets are compared, not the instants. A value without an offset does not
    // count as a different one.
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
        InferKinds(*t, 0);
        // The first cell is read without a check to label a failure, so each case here must start
        // with a value that is not null.
        EXPECT_EQ(t->Column(0).Kind, c.kind) << *c.cells[0];
    }
}

TEST(InferKinds, MeasuresSizeDecimalsAndNulls) {
    auto t = OneColumn({"3.000", " 12 ", std::nullopt, "  ", "1,5"});
    InferKinds(*t);
    const TIEColumn& col = t->Column(0);
    EXPECT_EQ(col.Kind, fkFloat);
    // The longest fraction decides: 3.000 has three decimals and 1,5 has one.
    EXPECT_EQ(col.Decimals, 3);
    EXPECT_EQ(col.Size, 5);  // "3.000", untrimmed " 12 " is 4
    // The null cell and the one holding just spaces both count.
    EXPECT_EQ(col.NullCount, 2);
}

TEST(InferKinds, MonthFirstDatesAreRewritten) {
    // 12/31 cannot be day first, and that settles the whole column: 01/02/2024 becomes 2 January,
    // although alone it would be 1 February.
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
    // One cell with a time makes the column a date and time, so the plain date gets midnight.
    EXPECT_EQ(withTime->Row(1).GetValue(0), "2024-01-02 00:00:00");

    // Day-first texts that also parse month first are left as they are.
    auto dayFirst = OneColumn({"01/02/2024"});
    InferKinds(*dayFirst);
    EXPECT_EQ(dayFirst->Row(0).GetValue(0), "01/02/2024");
}

TEST(InferKinds, SampleLimitsTheRowsLookedAt) {
    auto t = OneColumn({"1", "2", "tres"});
    // A limit of 2 stops before tres, so the column looks like integers. A limit of 0 reads every
    // row, and the second call replaces the type the first one set.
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
    // This row holds one cell in a table of two columns. The missing cell of b must be counted as
    // null and not read past the end of the row.
    shortRow.SetCount(1);
    shortRow.SetValue(0, "1");
    TIERow& full = t.AddRow();
    full.SetValue(0, "2");
    full.SetValue(1, "x");
    InferKinds(t);
    EXPECT_EQ(t.Column(1).NullCount, 1);
    EXPECT_EQ(t.Column(1).Kind, fkText);
}

TEST(MeasureColumns, SizesNullsAndReset) {
    auto t = OneColumn({"abc", "", std::nullopt, " "});
    t->Column(0).Kind = fkInteger;
    t->Column(0).Decimals = 4;
    // With false the type set by hand stays and the sizes and nulls are measured. With true the
    // type is worked out again as text or memo, and the decimals return to 0.
    MeasureColumns(*t, false);
    // Three cells look blank, but two of them count as null.
    EXPECT_EQ(t->Column(0).NullCount, 2);
    EXPECT_EQ(t->Column(0).Size, 3);
    EXPECT_EQ(t->Column(0).Kind, fkInteger);
    MeasureColumns(*t, true);
    EXPECT_EQ(t->Column(0).Kind, fkText);
    EXPECT_EQ(t->Column(0).Decimals, 0);
    // A lone carriage return is enough of a line break to make the column a memo.
    auto memo = OneColumn({"a\rb"});
    MeasureColumns(*memo, true);
    EXPECT_EQ(memo->Column(0).Kind, fkMemo);
}

TEST(RewriteDates, OnlyParseableCells) {
    auto t = OneColumn({"31/12/2023", "nada", std::nullopt, "1/2/2024 8:00"});
    // The true asks for a time in the result, so a plain date gains 00:00:00. The day is read
    // first: 1/2/2024 becomes 1 February. Cells that are not dates, and null ones, stay as they
    // are.
    RewriteDates(*t, 0, 0, true);
    EXPECT_EQ(t->Row(0).GetValue(0), "2023-12-31 00:00:00");
    EXPECT_EQ(t->Row(1).GetValue(0), "nada");
    EXPECT_TRUE(t->Row(2).IsNull(0));
    EXPECT_EQ(t->Row(3).GetValue(0), "2024-02-01 08:00:00");
    RewriteDates(*t, 5, 0, true);  // no such column: nothing happens
    EXPECT_EQ(t->Row(1).GetValue(0), "nada");
}
