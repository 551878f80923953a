/*
 * Computes a column's profile by running SQL statements over one filtered subquery and collecting
 * their figures as text. ProfileColumn drives ProfileQueries inside RunInterruptible: Totals goes
 * first, because the median needs its counts and the histogram its minimum and maximum. Every
 * statement goes through TIEStore::ReadResult, which loads the whole result, so the queries
 * aggregate or limit rows in SQL. ProfileFigures and BinLabel then turn the profile into texts for
 * display.
 */
#include "store/uieperfil.h"

#include <algorithm>
#include <cmath>

#include "store/uieorden.h"
#include "store/uiesqlite.h"
#include "store/uiesqltexto.h"

// Returns all rows with each cell as text, NULL as an empty optional. Floats go through FloatToSQL
// instead of SQLite's own conversion. Everything is held in memory, so it suits statements that
// give few rows.
std::vector<TIEStore::ResultRow> TIEStore::ReadResult(const std::string& sql) {
    Connect();
    TIESqlStatement st(conn_->Handle(), sql, fileName_);
    std::vector<ResultRow> rows;
    while (st.Step()) {
        ResultRow& row = rows.emplace_back();
        for (int i = 0; i < st.ColumnCount(); ++i) {
            if (st.ColumnType(i) == SQLITE_NULL)
                row.emplace_back();
            else if (st.ColumnType(i) == SQLITE_FLOAT)
                row.emplace_back(FloatToSQL(st.ColumnDouble(i)));
            else
                row.emplace_back(std::string(st.ColumnText(i)));
        }
    }
    return rows;
}

namespace {

bool IsNumberKind(TIEFieldKind kind) {
    return kind == fkInteger || kind == fkLargeInt || kind == fkFloat;
}

bool IsTextKind(TIEFieldKind kind) {
    return kind == fkText || kind == fkMemo;
}

// The statements of one profile: the column and the rows it is read from.
class ProfileQueries {
public:
    // The filtered statement becomes a subquery that each figure reads from. column_ must stay
    // declared before hasValue_, whose initialiser uses it. TRIM turns a number into text, so 0
    // counts as a value and not as empty.
    ProfileQueries(TIEStore& store, const ProfileRows& rows, const std::string& field,
                   TIEFieldKind kind)
        : store_(store),
          kind_(kind),
          column_(QuotedIdent(field)),
          from_(" FROM (" +
                store.FilteredSQL(rows.Table, rows.Search, rows.Filters, rows.SearchIsRegex) + ")"),
          hasValue_(" WHERE " + column_ + " IS NOT NULL AND TRIM(" + column_ + ") <> ''") {}

    void Totals(ColumnProfile& p) {
        // A CASE without ELSE gives NULL for null or blank cells, and the aggregates skip NULL.
        // For 'a', NULL, '  ' and 'a' this yields 4 rows, 2 empty and 1 distinct.
        const std::string value = "CASE WHEN " + column_ + " IS NOT NULL AND TRIM(" + column_ +
                                  ") <> '' THEN " + column_ + " END";
        // The collation goes only on MIN and MAX. COUNT(DISTINCT) compares exactly, so "Ana" and
        // "ana" are two values although they sort as equal.
        const std::string ordered = value + Collation();
        std::string sql = "SELECT COUNT(*), COUNT(*) - COUNT(" + value + "), COUNT(DISTINCT " +
                          value + "), MIN(" + ordered + "), MAX(" + ordered + ")";
        // These become columns 5 and 6, read below under the same condition.
        if (p.Numeric) sql += ", AVG(" + value + "), SUM(" + value + ")";
        const TIEStore::ResultRow row = One(sql + from_);
        p.Rows = std::stoll(row[0].value_or("0"));
        p.Empty = std::stoll(row[1].value_or("0"));
        p.Distinct = std::stoll(row[2].value_or("0"));
        p.Minimum = row[3].value_or("");
        p.Maximum = row[4].value_or("");
        if (p.Numeric) {
            p.Mean = row[5].value_or("");
            p.Sum = row[6].value_or("");
        }
    }

    // The middle value, or the mean of the two middle ones, of the values in
    // order: only those one or two rows are read past the sort.
    std::string Median(int64_t values) {
        // values must be the count of non-empty cells under the same filter. For 5 values it reads
        // 1 row at offset 2; for 6 it reads 2 rows at offset 2 and averages them.
        if (values <= 0) return {};
        const std::string sql = "SELECT AVG(v) FROM (SELECT " + column_ + " AS v" + from_ +
                                hasValue_ + " ORDER BY v LIMIT " + std::to_string(2 - values % 2) +
                                " OFFSET " + std::to_string((values - 1) / 2) + ")";
        return One(sql)[0].value_or("");
    }

    std::vector<FrequentValue> Frequent() {
        std::vector<FrequentValue> out;
        // Equal counts are ordered by value, which settles which of them the LIMIT keeps.
        const std::string sql = "SELECT " + column_ + ", COUNT(*)" + from_ + hasValue_ +
                                " GROUP BY " + column_ + " ORDER BY COUNT(*) DESC, " + column_ +
                                Collation() + " LIMIT " + std::to_string(kFrequentValues);
        for (const auto& row : store_.ReadResult(sql))
            out.push_back({row[0].value_or(""), std::stoll(row[1].value_or("0"))});
        return out;
    }

    // kHistogramBins bins of one width from the minimum; whole numbers get a
    // whole width, so that a bin is a range of integers.
    std::vector<HistogramBin> NumberHistogram(const std::string& minimum,
                                              const std::string& maximum) {
        double lo = 0, hi = 0;
        // A SQLite column can hold texts whatever its declared type, and they sort after numbers,
        // so the maximum may not read as a number; then there is no histogram.
        if (!ReadAsNumber(minimum, lo) || !ReadAsNumber(maximum, hi)) return {};
        const bool whole = kind_ != fkFloat;
        double width = (hi - lo) / kHistogramBins;
        int bins = kHistogramBins;
        if (whole) {
            // From 1 to 25 there are 25 integers: the width is ceil(2.5) = 3 and the bins are
            // ceil(25 / 3) = 9, the first being 1 to 3 and the last 25 to 27.
            width = std::max(1.0, std::ceil((hi - lo + 1) / kHistogramBins));
            bins = static_cast<int>(std::ceil((hi - lo + 1) / width));
        } else if (width <= 0) {
            // All values are equal, and a width of zero would be a divisor below.
            width = 1;
            bins = 1;
        }
        std::vector<HistogramBin> out(static_cast<size_t>(bins));
        for (int i = 0; i < bins; ++i) {
            out[i].From = FloatToSQL(lo + i * width);
            out[i].To = FloatToSQL(whole ? lo + (i + 1) * width - 1 : lo + (i + 1) * width);
        }
        // Whole numbers divide as integers; a fraction must not.
        const std::string bin = "MIN(CAST((" + column_ + " - " + FloatToSQL(lo) + ")" +
                                (whole ? "" : " * 1.0") + " / " + FloatToSQL(width) +
                                " AS INTEGER), " + std::to_string(bins - 1) + ")";
        const std::string sql = "SELECT " + bin + " AS b, COUNT(*)" + from_ + hasValue_ +
                                " AND typeof(" + column_ + ") IN ('integer', 'real') GROUP BY b";
        for (const auto& row : store_.ReadResult(sql)) {
            const int64_t i = std::stoll(row[0].value_or("-1"));
            // Bins that no row falls in are absent from the result and keep their count of 0.
            if (i >= 0 && i < bins) out[static_cast<size_t>(i)].Count = std::stoll(*row[1]);
        }
        return out;
    }

    // By year when the values span more than two calendar years, else by
    // month: ISO dates begin "yyyy-mm".
    std::vector<HistogramBin> DateHistogram(const std::string& minimum,
                                            const std::string& maximum) {
        if (minimum.size() < 7 || maximum.size() < 7) return {};
        // 2020 to 2022 goes by year, while 2021-12 to 2022-01 gives two months; grouping by month
        // thus covers at most two calendar years.
        const bool byYear =
            std::atoi(maximum.substr(0, 4).c_str()) - std::atoi(minimum.substr(0, 4).c_str()) >= 2;
        const std::string key = "substr(" + column_ + ", 1, " + (byYear ? "4" : "7") + ")";
        std::vector<HistogramBin> out;
        // Only periods with rows appear: a month without values leaves no bin.
        for (const auto& row : store_.ReadResult("SELECT " + key + " AS k, COUNT(*)" + from_ +
                                                 hasValue_ + " GROUP BY k ORDER BY k")) {
            const std::string k = row[0].value_or("");
            out.push_back({k, k, std::stoll(row[1].value_or("0"))});
        }
        return out;
    }

private:
    std::string Collation() const {
        return IsTextKind(kind_) ? std::string(" COLLATE ") + kSpanishCollation : std::string();
    }
    TIEStore::ResultRow One(const std::string& sql) {
        std::vector<TIEStore::ResultRow> rows = store_.ReadResult(sql);
        // Eight empty cells cover every index the callers read, up to 6 in Totals.
        return rows.empty() ? TIEStore::ResultRow(8) : std::move(rows.front());
    }

    TIEStore& store_;
    TIEFieldKind kind_;
    std::string column_;
    std::string from_;
    std::string hasValue_;
};

}  // namespace

ColumnProfile ProfileColumn(TIEStore& store, const ProfileRows& rows, const std::string& field,
                            TIEFieldKind kind, const TIEProgressEvent& onProgress) {
    ColumnProfile p;
    p.Field = field;
    p.Kind = kind;
    p.Numeric = IsNumberKind(kind);
    store.RunInterruptible(onProgress, [&] {
        ProfileQueries q(store, rows, field, kind);
        q.Totals(p);
        if (p.Numeric) p.Median = q.Median(p.Rows - p.Empty);
        p.Frequent = q.Frequent();
        // No value at all, so there is no range to divide.
        if (p.Minimum.empty()) return;
        if (p.Numeric)
            p.Histogram = q.NumberHistogram(p.Minimum, p.Maximum);
        else if (kind == fkDate || kind == fkDateTime)
            p.Histogram = q.DateHistogram(p.Minimum, p.Maximum);
    });
    return p;
}

std::vector<ProfileFigure> ProfileFigures(const ColumnProfile& p) {
    std::vector<ProfileFigure> out = {
        {"Filas", std::to_string(p.Rows)},
        {"Vacíos", std::to_string(p.Empty)},
        {"Distintos", std::to_string(p.Distinct)},
        {"Mínimo", p.Minimum},
        {"Máximo", p.Maximum},
    };
    if (p.Numeric) {
        out.emplace_back("Media", p.Mean);
        out.emplace_back("Mediana", p.Median);
        out.emplace_back("Suma", p.Sum);
    }
    return out;
}

std::string BinLabel(const HistogramBin& bin) {
    // A bin of whole numbers of width 1 also has equal ends and shows as a single number.
    return bin.From == bin.To ? bin.From : bin.From + " - " + bin.To;
}
