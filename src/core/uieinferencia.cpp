/*
 * Walks the columns of a table, gathering each one's cells into a summary that then sets the
 * column's kind or its measures. Inference may work from the first rows only, while measuring
 * takes them all.
 */
#include "core/uieinferencia.h"

#include <algorithm>

void InferKinds(TIETable& table, int sampleRows) {
    for (int c = 0; c < table.ColumnCount(); ++c)
        InferColumnKind(table, c, sampleRows);
}

void InferColumnKind(TIETable& table, int c, int sampleRows) {
    const TIEResumenColumna summary = SummarizeColumn(table, c, sampleRows);
    const TIEResumenColumna::TFechas dates = summary.Infer(table.Column(c));
    // Sampled rows decide, but the rewrite visits the whole table, so rows past the sample are
    // handled alike.
    if (dates.MonthFirst) RewriteDates(table, c, 1, dates.WithTime);
}

void MeasureColumns(TIETable& table, bool resetKinds) {
    for (int c = 0; c < table.ColumnCount(); ++c)
        SummarizeColumn(table, c, 0).Measure(table.Column(c), resetKinds);
}

void RewriteDates(TIETable& table, int column, int order, bool withTime) {
    if (column < 0 || column >= table.ColumnCount()) return;
    for (const auto& row : table.Rows)
        RewriteDateCell(*row, column, order, withTime);
}

TIEResumenColumna SummarizeColumn(const TIETable& table, int column, int sampleRows) {
    // A sample of 100 over 40 rows reads 40.
    const int rows = sampleRows <= 0 ? table.RowCount() : std::min(sampleRows, table.RowCount());
    TIEResumenColumna summary;
    for (int r = 0; r < rows; ++r) {
        const TIERow& row = table.Row(r);
        summary.Add(row.ValueView(column), row.IsNull(column));
    }
    return summary;
}
