// The profile of a column over the rows a search and filters leave: every
// figure against plain SQL over the same rows on a connection of the test's
// own, for every kind of column, with nulls and blanks.
#include "store/uieperfil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storesupport.h"

namespace {

// Eight rows with traps set for each column: nombre holds a NULL, a blank of two spaces and an
// empty text, fecha a NULL and an empty text, and the numeric columns one NULL each. Several
// expected figures below are literals counted from these rows, so changing a row means recounting
// medians, sums, bins and frequencies.
class ProfileTable : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        store->ExecSQL(
            "CREATE TABLE t (nombre TEXT, cantidad INTEGER, precio DOUBLE, fecha DATE, "
            "activo BOOLEAN);"
            "INSERT INTO t VALUES"
            "('Zamora', 5, 2.5, '2024-03-01', 1),"
            "('ávila', 3, NULL, '2024-03-15', 0),"
            "(NULL, 5, 10.25, NULL, 1),"
            "('  ', NULL, -4, '2023-11-30', NULL),"
            "('Ñu', 12, 2.5, '2024-01-02', 1),"
            "('Ávalos', 5, 0.75, '2024-03-01', 0),"
            "('', -2, 7, '2024-02-29', 1),"
            "('oso', 3, 2.5, '', 1)");
    }

    // Without rows given, the profile covers the whole table: no search text, no regular
    // expression, no filters.
    ColumnProfile Profile(const std::string& field, TIEFieldKind kind,
                          const ProfileRows& rows = {"t", "", false, {}}) {
        return ProfileColumn(*store, rows, field, kind);
    }

    // One figure of plain SQL on a connection of the test's own; "" for a null.
    std::string Raw(const std::string& sql) {
        const TRows rows = RawQuery(path, sql);
        // No row and a NULL both come back as "", which std::stod and std::stoll reject by
        // throwing, so callers that parse the result need a query that finds a value.
        return rows.empty() || !rows[0][0] ? std::string() : *rows[0][0];
    }
};

// The values of the column that are not empty, in SQL.
std::string Values(const std::string& column, const std::string& where) {
    // The extra condition is joined with a bare AND, so one with an OR at its top level would need
    // its own parentheses. TRIM makes the two-space name count as empty: nombre keeps five of its
    // eight values.
    return "FROM t WHERE " + column + " IS NOT NULL AND TRIM(" + column + ") <> ''" +
           (where.empty() ? "" : " AND " + where);
}

}  // namespace

TEST_F(ProfileTable, CountsOfEveryKindMatchPlainSql) {
    struct Case {
        const char* column;
        TIEFieldKind kind;
    } cases[] = {
        {"nombre", fkText}, {"cantidad", fkInteger}, {"precio", fkFloat},
        {"fecha", fkDate},  {"activo", fkBool},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const ColumnProfile p = Profile(c.column, c.kind);
        const std::string col = c.column;
        EXPECT_EQ(p.Rows, 8);
        // Empty counts NULLs and blanks together: 3 for nombre, 2 for fecha, 1 for cantidad.
        EXPECT_EQ(std::to_string(p.Empty), Raw("SELECT COUNT(*) FROM t WHERE " + col +
                                               " IS NULL OR TRIM(" + col + ") = ''"));
        EXPECT_EQ(std::to_string(p.Distinct),
                  Raw("SELECT COUNT(DISTINCT " + col + ") " + Values(col, "")));
        // No column has more than five distinct values, so the LIMIT of 10 cuts nothing here.
        // Values drops the NULLs, which is why each cell can be dereferenced unchecked.
        std::vector<FrequentValue> expected;
        for (const auto& row :
             RawQuery(path, "SELECT " + col + ", COUNT(*) " + Values(col, "") + " GROUP BY " + col +
                                " ORDER BY COUNT(*) DESC LIMIT 10"))
            expected.push_back({*row[0], std::stoll(*row[1])});
        // The sizes must agree before the loop, which indexes both lists by the same i.
        ASSERT_EQ(p.Frequent.size(), expected.size());
        // Ties may come in another order: the counts match one by one.
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(p.Frequent[i].Count, expected[i].Count) << i;
        // Dates and booleans do not count as numeric, even though activo is stored as 0 and 1.
        EXPECT_EQ(p.Numeric, c.kind == fkInteger || c.kind == fkFloat);
    }
}

// The figures arrive as texts and are parsed back, and EXPECT_DOUBLE_EQ tolerates only 4 ULPs, so
// a mean such as 31/7 has to be written with nearly all the digits of a double.
TEST_F(ProfileTable, NumbersHaveMinMaxMeanMedianSumAsSql) {
    for (const char* col : {"cantidad", "precio"}) {
        SCOPED_TRACE(col);
        const std::string c = col;
        const ColumnProfile p = Profile(c, c == "precio" ? fkFloat : fkInteger);
        const std::string v = Values(c, "");
        EXPECT_DOUBLE_EQ(std::stod(p.Minimum), std::stod(Raw("SELECT MIN(" + c + ") " + v)));
        EXPECT_DOUBLE_EQ(std::stod(p.Maximum), std::stod(Raw("SELECT MAX(" + c + ") " + v)));
        EXPECT_DOUBLE_EQ(std::stod(p.Mean), std::stod(Raw("SELECT AVG(" + c + ") " + v)));
        EXPECT_DOUBLE_EQ(std::stod(p.Sum), std::stod(Raw("SELECT SUM(" + c + ") " + v)));
        // The median by its definition: as many values at or below as at or above.
        const int64_t n = std::stoll(Raw("SELECT COUNT(*) " + v));
        const double median = std::stod(p.Median);
        // Doubling the count avoids halving an odd n. For cantidad n is 7: six values are <= 5 and
        // four are >= 5, giving 12 and 8, both at least 7. A median of 3 would fail, with only
        // three values at or below it (6 < 7).
        EXPECT_GE(std::stoll(Raw("SELECT COUNT(*) " + v + " AND " + c + " <= " + p.Median)) * 2, n);
        EXPECT_GE(std::stoll(Raw("SELECT COUNT(*) " + v + " AND " + c + " >= " + p.Median)) * 2, n);
        EXPECT_GE(median, std::stod(p.Minimum));
    }
    // Seven values -2 3 3 5 5 5 12: the fourth.
    EXPECT_EQ(Profile("cantidad", fkInteger).Median, "5");
    // Seven values -4 0.75 2.5 2.5 2.5 7 10.25: the fourth.
    EXPECT_EQ(Profile("precio", fkFloat).Median, "2.5");
    // Compared as text, so the sum of a whole-number column must be written without decimals,
    // which the numeric comparison above would let pass.
    EXPECT_EQ(Profile("cantidad", fkInteger).Sum, "31");
}

TEST_F(ProfileTable, TextsMinMaxInSpanishOrderAndNoFiguresOfNumbers) {
    const ColumnProfile p = Profile("nombre", fkText);
    // In byte order "Ávalos" would come after "Zamora", and "ávila" last.
    EXPECT_EQ(p.Minimum, "Ávalos");
    EXPECT_EQ(p.Maximum, "Zamora");
    EXPECT_EQ(p.Distinct, 5);
    EXPECT_EQ(p.Empty, 3);
    EXPECT_TRUE(p.Mean.empty());
    EXPECT_TRUE(p.Histogram.empty());
    const ColumnProfile logical = Profile("activo", fkBool);
    // Five rows hold 1 and two hold 0, so the first place has no tie and the value itself can be
    // checked.
    EXPECT_EQ(logical.Frequent.front().Value, "1");
    EXPECT_EQ(logical.Frequent.front().Count, 5);
    EXPECT_TRUE(logical.Histogram.empty());
}

// Numeric bins stay even when empty, as 6, 8 and 10 do for cantidad, while months without values,
// such as 2023-12, are left out. For precio the width is (10.25 - -4) / 10 = 1.425, and the
// maximum has to fall in the last bin for the total to reach 7. BETWEEN includes both ends, so To
// must be the last whole value of its bin: the bin from 4 ends at 5 and counts three.
TEST_F(ProfileTable, HistogramBinsCountEachValueOnce) {
    struct Case {
        const char* column;
        TIEFieldKind kind;
        std::vector<std::string> from;  // of every bin
    } cases[] = {
        // -2..12: 15 whole values, width 2, eight bins.
        {"cantidad", fkInteger, {"-2", "0", "2", "4", "6", "8", "10", "12"}},
        {"precio",
         fkFloat,
         {"-4", "-2.575", "-1.15", "0.275", "1.7", "3.125", "4.55", "5.975", "7.4", "8.825"}},
        // 2023-11 .. 2024-03: by month, the months that have values.
        {"fecha", fkDate, {"2023-11", "2024-01", "2024-02", "2024-03"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        const ColumnProfile p = Profile(c.column, c.kind);
        std::vector<std::string> from;
        int64_t total = 0;
        for (const HistogramBin& b : p.Histogram) {
            from.push_back(b.From);
            total += b.Count;
        }
        EXPECT_EQ(from, c.from);
        EXPECT_EQ(std::to_string(total),
                  Raw(std::string("SELECT COUNT(*) ") + Values(c.column, "")));
    }
    // Each bin against its own range in SQL.
    for (const HistogramBin& b : Profile("cantidad", fkInteger).Histogram)
        EXPECT_EQ(std::to_string(b.Count),
                  Raw("SELECT COUNT(*) FROM t WHERE cantidad BETWEEN " + b.From + " AND " + b.To))
            << b.From;
    const ColumnProfile dates = Profile("fecha", fkDate);
    // From is the month as the dates begin, "2024-03", so a prefix match selects the bin's rows:
    // three for that month.
    for (const HistogramBin& b : dates.Histogram)
        EXPECT_EQ(std::to_string(b.Count),
                  Raw("SELECT COUNT(*) FROM t WHERE fecha LIKE '" + b.From + "%'"))
            << b.From;
}

// The two added dates stretch the span from 2019 to 2024 and the bins become years. Only years
// with values appear, 2019, 2021, 2023 and 2024, so the last index is 3, and 2024 holds five
// dates.
TEST_F(ProfileTable, DatesSpanningYearsBinByYear) {
    store->ExecSQL("INSERT INTO t (fecha) VALUES ('2019-05-05'), ('2021-12-31')");
    const ColumnProfile p = Profile("fecha", fkDate);
    ASSERT_EQ(p.Histogram.size(), 4u);
    EXPECT_EQ(p.Histogram[0].From, "2019");
    EXPECT_EQ(p.Histogram[3].From, "2024");
    EXPECT_EQ(p.Histogram[3].Count, 5);
    EXPECT_EQ(p.Minimum, "2019-05-05");
}

// The range includes both ends. It leaves six rows, one with a NULL precio: Rows counts all six,
// while the sum, 18.5, comes from five values. In the third case the flag makes the search text a
// regular expression, and "z" has to find "Zamora" whatever the case.
TEST_F(ProfileTable, OnlyTheRowsTheSearchAndFiltersLeave) {
    TIEFiltroColumna positive;
    positive.Campo = "cantidad";
    positive.Operador = ofRango;
    positive.Valor = "3";
    positive.Hasta = "12";
    positive.Tipo = fkInteger;
    struct Case {
        ProfileRows rows;
        std::string where;  // the same rows in SQL
    } cases[] = {
        {{"t", "", false, {positive}}, "cantidad BETWEEN 3 AND 12"},
        {{"t", "o", false, {}}, "nombre LIKE '%o%'"},
        {{"t", "^(z|o)", true, {positive}},
         "cantidad BETWEEN 3 AND 12 AND nombre IN "
         "('Zamora', 'oso')"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.where);
        const ColumnProfile p = Profile("precio", fkFloat, c.rows);
        EXPECT_EQ(std::to_string(p.Rows), Raw("SELECT COUNT(*) FROM t WHERE " + c.where));
        EXPECT_DOUBLE_EQ(std::stod(p.Sum),
                         std::stod(Raw("SELECT SUM(precio) " + Values("precio", c.where))));
        EXPECT_DOUBLE_EQ(std::stod(p.Maximum),
                         std::stod(Raw("SELECT MAX(precio) " + Values("precio", c.where))));
    }
}

// With no values the figures are empty texts rather than "0", so a caller must test for empty
// before parsing them; only the counts are zero.
TEST_F(ProfileTable, NoRowsLeftGivesZerosAndNoValues) {
    TIEFiltroColumna none;
    none.Campo = "nombre";
    none.Operador = ofIgual;
    none.Valor = "nadie";
    const ColumnProfile p = Profile("cantidad", fkInteger, {"t", "", false, {none}});
    EXPECT_EQ(p.Rows, 0);
    EXPECT_EQ(p.Distinct, 0);
    EXPECT_TRUE(p.Minimum.empty());
    EXPECT_TRUE(p.Median.empty());
    EXPECT_TRUE(p.Frequent.empty());
    EXPECT_TRUE(p.Histogram.empty());
}

TEST_F(ProfileTable, ACancelStopsTheProfile) {
    // Asks to stop at its first call, whatever the progress. The profile must then throw instead
    // of returning figures from part of the rows, and the 200000 added rows give it a long enough
    // walk to be interrupted.
    const auto cancel = [](int64_t, int64_t, bool& stop) { stop = true; };
    store->ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "INSERT INTO t (cantidad) SELECT i FROM n");
    EXPECT_THROW(ProfileColumn(*store, {"t", "", false, {}}, "cantidad", fkInteger, cancel),
                 EIECancelado);
}
