// Identifiers and literals in SQL text, and the column filters and the search
// box turned into conditions. Values only ever reach the SQL text as quoted
// literals, escaped LIKE patterns or locale-free numbers.
#include <algorithm>

#include "core/uiefechas.h"
#include "core/uienumtexto.h"
#include "core/uiepalabrasclave.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "store/uieconsulta.h"
#include "store/uieregex.h"
#include "store/uiesqlite.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

// ---- Identifiers and literals ----

std::string QuotedIdent(std::string_view name) {
    // An inner double quote is doubled, so the name stays a single identifier: a"b becomes "a""b".
    std::string s = "\"";
    for (char c : name) {
        if (c == '"') s += '"';
        s += c;
    }
    s += '"';
    return s;
}

// A name goes bare only when IsPlainSqlName accepts it; any other takes the quoted form.
std::string QuoteIdent(std::string_view name) {
    return IsPlainSqlName(name) ? std::string(name) : QuotedIdent(name);
}

namespace {

// SQL text cannot carry a NUL byte: SQLite would end the statement there.
std::string WithoutNul(std::string_view text) {
    std::string s(text);
    std::erase(s, '\0');
    return s;
}

}  // namespace

std::string QuoteSQL(std::string_view text) {
    return "'" + SqlQuote(WithoutNul(text)) + "'";
}

// Gives the inside of a LIKE literal, without its surrounding quotes. The backslashes put before
// wildcards mean something only if the pattern is followed by kEscape, while a single quote is
// doubled for the literal itself: 5%_o'k becomes 5\%\_o''k.
std::string EscapeLike(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 8);
    for (char c : text) {
        if (c == '\0') continue;  // see WithoutNul
        if (c == '\\' || c == '%' || c == '_') s += '\\';
        if (c == '\'') s += '\'';
        s += c;
    }
    return s;
}

std::string FloatToSQL(double number) {
    return FloatText(number);
}

// The integer reader gets a second try at what the number reader refuses. Its result is turned
// into a double, so integers beyond 2^53 may lose their last digits.
bool ReadAsNumber(std::string_view text, double& number) {
    if (TryParseNumber(text, number)) return true;
    int64_t i = 0;
    if (!TryParseInteger(text, i)) return false;
    number = static_cast<double>(i);
    return true;
}

// ---- Filter values ----

namespace {

const char* const kEscape = " ESCAPE '\\'";

// The cast lets LIKE, ranges and equality compare text whatever type SQLite stored in the cell.
std::string Cast(std::string_view col) {
    return "CAST(" + std::string(col) + " AS TEXT)";
}

// A pattern that does not compile is refused here, with its message, rather
// than by the first row that the query reads (or never, on an empty table).
std::string MatchesToSQL(std::string_view col, std::string_view pattern) {
    RegexPattern{pattern};
    return std::string(kMatchesFunction) + "(" + Cast(col) + ", " + QuoteSQL(pattern) + ")";
}

}  // namespace

// Dates and times are rewritten in the Format functions' form, because the conditions compare them
// as text. What does not parse stays as typed. Parcial marks a value less precise than its column
// (a day for a date and time, a minute for a time), which EqualsToSQL then matches as a prefix and
// ExtendUpperBound stretches to its end.
TIEValorFiltro NormalizeFilterValue(TIEFieldKind kind, std::string_view text) {
    TIEValorFiltro v{std::string(text), false};
    TIEDateTime value = 0;
    bool hasTime = false;
    switch (kind) {
        case fkDate:
            if (TryParseDateTime(text, value, hasTime)) v.Texto = FormatDate(value);
            break;
        case fkDateTime:
            if (TryParseDateTime(text, value, hasTime)) {
                // A day typed without a time stands for the whole day, so no midnight is added
                // that would match only rows at 00:00:00.
                v.Texto = hasTime ? FormatDateTime(value) : FormatDate(value);
                v.Parcial = !hasTime;
            }
            break;
        case fkTime:
            if (TryParseTime(text, value)) {
                // The colons are counted in the typed text, since the formatted one no longer
                // tells whether seconds were given: 10:30 has one and is partial, 10:30:00 has two
                // and is exact.
                const auto colons = std::count(text.begin(), text.end(), ':');
                v.Texto = FormatTime(value);
                if (colons <= 1) {
                    v.Texto.resize(5);  // hh:nn
                    v.Parcial = true;
                }
            }
            break;
        default:
            break;
    }
    return v;
}

// Carries a partial upper bound to the last second it covers: 10:30 becomes 10:30:59. Without
// this, text order would put 10:30:15 after 10:30 and a range up to 10:30 would lose it.
std::string ExtendUpperBound(TIEFieldKind kind, std::string_view text, bool partial) {
    std::string s(text);
    if (!partial) return s;
    if (kind == fkDateTime) s += " 23:59:59";
    if (kind == fkTime) s += ":59";
    return s;
}

// The value must already be normalized, since dates and times are compared here as text. The
// partial test comes first because a partial value is a prefix, whatever the kind. Each form
// returned can be joined by AND as it is: the only OR is inside parentheses.
std::string EqualsToSQL(std::string_view col, std::string_view value, bool partial,
                        TIEFieldKind kind) {
    const std::string c(col);
    if (partial) return Cast(col) + " LIKE '" + EscapeLike(value) + "%'" + kEscape;
    double number = 0;
    // Both readings are tried: 007 is compared as the number 7 and as the text '007', so a cell
    // holding exactly the typed text matches even where the numbers do not compare equal.
    if (kind < 6 && ReadAsNumber(value, number))
        return "(" + c + " = " + FloatToSQL(number) + " OR " + Cast(col) + " = " + QuoteSQL(value) +
               ")";
    // The column is left without a CAST here, so SQLite can still use an index that has the NOCASE
    // collation.
    if (kind < 2) return c + " = " + QuoteSQL(value) + " COLLATE NOCASE";
    return "UPPER(" + Cast(col) + ") = UPPER(" + QuoteSQL(value) + ")";
}

// ---- One filter ----

namespace {

// At least one bound must be given, which FilterToSQL checks beforehand. With both bounds empty
// the last line would compare the cells with an empty text.
std::string RangeToSQL(const std::string& col, const TIEFiltroColumna& f, std::string_view low,
                       std::string_view high) {
    double lowNumber = 0, highNumber = 0;
    const bool lowIsNumber = !low.empty() && ReadAsNumber(low, lowNumber);
    const bool highIsNumber = !high.empty() && ReadAsNumber(high, highNumber);
    const TIEValorFiltro lowValue = NormalizeFilterValue(f.Tipo, low);
    const TIEValorFiltro highValue = NormalizeFilterValue(f.Tipo, high);
    // Only the upper bound is stretched: a partial lower bound already sorts before every fuller
    // value that begins with it.
    const std::string highText = ExtendUpperBound(f.Tipo, highValue.Texto, highValue.Parcial);
    const bool numeric = f.Tipo < 5;
    if (!low.empty() && !high.empty()) {
        // The comparison is numeric only if both bounds are numbers. With 5 to abc both ends are
        // compared as text, where 10 sorts before 5.
        if (numeric && lowIsNumber && highIsNumber)
            return col + " BETWEEN " + FloatToSQL(lowNumber) + " AND " + FloatToSQL(highNumber);
        return Cast(col) + " BETWEEN " + QuoteSQL(lowValue.Texto) + " AND " + QuoteSQL(highText);
    }
    if (!low.empty()) {
        if (numeric && lowIsNumber) return col + " >= " + FloatToSQL(lowNumber);
        return Cast(col) + " >= " + QuoteSQL(lowValue.Texto);
    }
    // Only the upper bound is left at this point.
    if (numeric && highIsNumber) return col + " <= " + FloatToSQL(highNumber);
    return Cast(col) + " <= " + QuoteSQL(highText);
}

std::string ListToSQL(const std::string& col, const TIEFiltroColumna& f) {
    const TIEStringArray items = SplitList(f.Valor);
    std::string joined;
    for (const std::string& item : items) {
        const TIEValorFiltro v = NormalizeFilterValue(f.Tipo, item);
        if (!joined.empty()) joined += " OR ";
        joined += EqualsToSQL(col, v.Texto, v.Parcial, f.Tipo);
    }
    // With two or more items the OR chain needs parentheses, since FiltersToWhere joins conditions
    // with AND, which binds tighter. A single item is already self-contained, and a list without
    // items gives an empty text, that is, no filter.
    return items.size() >= 2 ? "(" + joined + ")" : joined;
}

}  // namespace

// Gives one condition that can be joined by AND without further parentheses, or an empty text when
// the filter restricts nothing: a blank field, no operator, or a missing value. FiltersToWhere and
// CountActiveFilters both rely on that empty text to skip a filter.
std::string FilterToSQL(const TIEFiltroColumna& filter) {
    const std::string_view field = TrimView(filter.Campo);
    if (field.empty() || filter.Operador == ofNinguno) return {};
    const std::string col = QuotedIdent(field);
    const TIEOperadorFiltro op = OperadorBase(filter.Operador);
    // The two emptiness tests need no value, so they are answered before the check for a missing
    // one. A cell holding only spaces counts as empty, like NULL.
    if (op == ofVacio) return "(" + col + " IS NULL OR TRIM(" + Cast(col) + ") = '')";
    if (op == ofNoVacio) return "(" + col + " IS NOT NULL AND TRIM(" + Cast(col) + ") <> '')";

    const std::string_view low = TrimView(filter.Valor);
    const std::string_view high = TrimView(filter.Hasta);
    // A range may lack its lower value if it has an upper one; every other operator still to be
    // handled needs Valor.
    if (low.empty() && (op != ofRango || high.empty())) return {};

    std::string cond;
    switch (op) {
        case ofContiene:
            cond = Cast(col) + " LIKE '%" + EscapeLike(low) + "%'" + kEscape;
            break;
        case ofEmpiezaCon:
            cond = Cast(col) + " LIKE '" + EscapeLike(low) + "%'" + kEscape;
            break;
        case ofIgual: {
            const TIEValorFiltro v = NormalizeFilterValue(filter.Tipo, low);
            cond = EqualsToSQL(col, v.Texto, v.Parcial, filter.Tipo);
            break;
        }
        case ofRango:
            cond = RangeToSQL(col, filter, low, high);
            break;
        case ofLista:
            cond = ListToSQL(col, filter);
            break;
        case ofCoincide:
            cond = MatchesToSQL(col, low);
            break;
        default:
            break;
    }
    // In SQL the negation of a comparison with NULL is NULL, which WHERE treats as false. The
    // added IS NULL keeps rows without a value in a negated filter: "not equal to 5" also shows
    // the empty cells.
    if (!cond.empty() && EsNegado(filter.Operador))
        cond = "(NOT (" + cond + ") OR " + col + " IS NULL)";
    return cond;
}

std::string FiltersToWhere(const TIEFiltrosColumna& filters) {
    std::string where;
    for (const TIEFiltroColumna& f : filters) {
        const std::string cond = FilterToSQL(f);
        if (cond.empty()) continue;
        // No parentheses are added here because FilterToSQL encloses its own ORs, and the AND of a
        // BETWEEN is taken by the BETWEEN.
        if (!where.empty()) where += " AND ";
        where += cond;
    }
    return where;
}

// Counts the filters that really produce a condition, so one with its value still blank is left
// out, as it is from the query.
int CountActiveFilters(const TIEFiltrosColumna& filters) {
    int n = 0;
    for (const TIEFiltroColumna& f : filters)
        if (!FilterToSQL(f).empty()) ++n;
    return n;
}

// The columns are joined by a bare OR, so a caller that adds AND must enclose the result, as
// FilterCondition does. A blank text means no search, but any other is used untrimmed: its leading
// and trailing spaces are part of what is looked for.
std::string SearchToSQL(const TIEStringArray& fieldNames, std::string_view text, bool regex) {
    if (fieldNames.empty() || TrimView(text).empty()) return {};
    std::string cond;
    if (regex) {
        for (const std::string& name : fieldNames)
            cond += (cond.empty() ? "" : " OR ") + MatchesToSQL(QuotedIdent(name), text);
        return cond;
    }
    const std::string escaped = EscapeLike(text);
    const std::string pattern = "'%" + escaped + "%'";
    // An ESCAPE clause costs SQLite a look at it for every cell of every
    // column (an eighth of a search's time): only a text that needed
    // escaping gets one, and without an escape in the pattern it would
    // change nothing.
    const std::string escape = escaped.find('\\') == std::string::npos ? "" : kEscape;
    for (const std::string& name : fieldNames) {
        if (!cond.empty()) cond += " OR ";
        cond += Cast(QuotedIdent(name)) + " LIKE " + pattern + escape;
    }
    return cond;
}

// ---- Filtered grid query ----

std::string TIEStore::FilterCondition(std::string_view table, std::string_view searchText,
                                      const TIEFiltrosColumna& filters, bool searchIsRegex) {
    TIEStringArray names;
    GetFieldNames(table, names);
    const std::string search = SearchToSQL(names, searchText, searchIsRegex);
    const std::string where = FiltersToWhere(filters);
    std::string cond;
    // Without the parentheses, a OR b AND filter would apply the filter to b alone.
    if (!search.empty()) cond = "(" + search + ")";
    if (!where.empty()) {
        if (!cond.empty()) cond += " AND ";
        cond += where;
    }
    return cond;
}

std::string TIEStore::FilteredSQL(std::string_view table, std::string_view searchText,
                                  const TIEFiltrosColumna& filters, bool searchIsRegex) {
    return TablePlan(table, FilterCondition(table, searchText, filters, searchIsRegex)).Sql;
}

void TIEStore::OpenFiltered(std::string& sql, std::string_view table, std::string_view searchText,
                            const TIEFiltrosColumna& filters, bool searchIsRegex) {
    TIEPlanConsulta plan =
        TablePlan(table, FilterCondition(table, searchText, filters, searchIsRegex));
    // The text is copied out before the plan is moved into OpenGrid.
    sql = plan.Sql;
    OpenGrid(std::move(plan));
}

void TIEStore::OpenFilteredInOrder(std::string& sql, std::string_view table,
                                   std::string_view searchText, const TIEFiltrosColumna& filters,
                                   bool searchIsRegex, const std::string& orderBy) {
    TIEPlanConsulta plan;
    // The plan carries the query both without and with its order. The orderBy text is appended as
    // it is, so it must bring its own leading space and be ready SQL.
    plan.Unordered = FilteredSQL(table, searchText, filters, searchIsRegex);
    plan.Sql = plan.Unordered + orderBy;
    sql = plan.Sql;
    OpenGrid(std::move(plan));
}

std::unique_ptr<TIEDataset> TIEStore::OpenFilteredQuery(std::string_view table,
                                                        std::string_view searchText,
                                                        const TIEFiltrosColumna& filters,
                                                        bool searchIsRegex) {
    Connect();
    // The rows go to a dataset that the caller owns, not through OpenGrid.
    auto dataset = std::make_unique<TIEDataset>();
    Open(*dataset, TablePlan(table, FilterCondition(table, searchText, filters, searchIsRegex)));
    return dataset;
}

int64_t TIEStore::CountFiltered(std::string_view table, std::string_view searchText,
                                const TIEFiltrosColumna& filters, bool searchIsRegex) {
    const std::string cond = FilterCondition(table, searchText, filters, searchIsRegex);
    // With no condition there is nothing to put after WHERE, so the count is left to CountRows.
    if (cond.empty()) return CountRows(table);
    return QueryInt("SELECT COUNT(*) FROM " + QuoteIdent(table) + " WHERE " + cond);
}
