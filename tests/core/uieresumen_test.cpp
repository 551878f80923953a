// A column summed up in pieces and merged settles exactly as the column
// summed up whole, wherever it is cut.
#include "core/uieresumen.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace {

using TCells = std::vector<std::optional<std::string>>;

struct TSettled {
    TIEColumn inferred{"c"};
    TIEColumn measured{"c"};
    TIEResumenColumna::TFechas dates;
};

TSettled Settle(const TIEResumenColumna& summary) {
    TSettled s;
    s.dates = summary.Infer(s.inferred);
    summary.Measure(s.measured, true);
    return s;
}

void ExpectSame(const TSettled& a, const TSettled& b) {
    for (const auto& [x, y] : {std::pair(&a.inferred, &b.inferred), {&a.measured, &b.measured}}) {
        EXPECT_EQ(x->Kind, y->Kind);
        EXPECT_EQ(x->Size, y->Size);
        EXPECT_EQ(x->Decimals, y->Decimals);
        EXPECT_EQ(x->NullCount, y->NullCount);
    }
    EXPECT_EQ(a.dates.MonthFirst, b.dates.MonthFirst);
    EXPECT_EQ(a.dates.WithTime, b.dates.WithTime);
    EXPECT_EQ(a.dates.Clock, b.dates.Clock);
    EXPECT_EQ(a.dates.Offset, b.dates.Offset);
}

TIEResumenColumna Summary(const TCells& cells, size_t from, size_t to) {
    TIEResumenColumna summary;
    for (size_t i = from; i < to; ++i)
        summary.Add(cells[i] ? *cells[i] : "", !cells[i]);
    return summary;
}

// Columns whose hypotheses fall at different cells: a piece that starts
// after a hypothesis fell must not bring it back, nor what it gathered.
const TCells kColumns[] = {
    {"1", "2,5", "abc", "3,125"},                            // decimals after the numbers fell
    {"5", "3000000000", "x"},                                // a large integer, then text
    {"03/15/2020", "12/31/1999 10:00", std::nullopt},        // month first, with a clock
    {"15/03/2020 00:00", "01/02/2003 10:30", "  "},          // day first
    {"01/02/2003 10:00", "13/01/2020", "01/13/2020 11:00"},  // both orders fall
    {"10:00+01:00", "11:00+01:00", std::nullopt, "12:00+01:00"},
    {"10:00+01:00", "11:00+02:00", "12:00"},  // offsets differ: text
    {"si", "no", "S", ""},
    {"", std::nullopt, "  ", "a\nb", std::string(300, 'x')},
    {"2020-01-01", "2020-01-02 00:00:00", "x", "2020-01-03 10:00"},
};

TEST(ColumnSummary, MergedPiecesSettleAsTheWholeColumn) {
    for (const TCells& cells : kColumns) {
        const TSettled whole = Settle(Summary(cells, 0, cells.size()));
        for (size_t cut1 = 0; cut1 <= cells.size(); ++cut1)
            for (size_t cut2 = cut1; cut2 <= cells.size(); ++cut2) {
                SCOPED_TRACE(testing::Message() << "cortes " << cut1 << ", " << cut2 << " de "
                                                << cells.size() << ": " << *cells.front());
                TIEResumenColumna merged = Summary(cells, 0, cut1);
                merged.Merge(Summary(cells, cut1, cut2));
                merged.Merge(Summary(cells, cut2, cells.size()));
                ExpectSame(Settle(merged), whole);
            }
    }
}

}  // namespace
