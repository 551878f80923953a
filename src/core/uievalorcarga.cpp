/*
 * Turns the text of a cell into a typed value for loading into SQLite: missing, integer, real or
 * text. ValorCarga first tries strict checks for texts already in canonical form and otherwise
 * runs NormalizeValue and reads its result again. A number, logical or date that still cannot be
 * read comes back as Rejected. RejectedValues keeps a tally per column and turns it into warnings
 * for the user.
 */
#include "core/uievalorcarga.h"

#include <charconv>
#include <cmath>

#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uieparseo.h"
#include "core/uietiposql.h"

namespace {

// An empty text is not digits, which makes the callers refuse "-", "5." and ".5".
bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Canonical texts are bound without going through NormalizeValue: they are
// already what it would give, and a load of millions of cells spends most of
// its time here.
bool CanonicalInteger(std::string_view s, int64_t& value) {
    const std::string_view digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    // Eighteen digits always fit in an int64_t, whose largest value has nineteen, so this path
    // cannot overflow. Longer numbers take the slower path in ValorCarga.
    if (!AllDigits(digits) || digits.size() > 18) return false;
    return std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc();
}

// Takes an optional minus, digits and an optional point followed by digits, such as "-12.50".
// Exponents, a plus sign, "inf" and "nan" are left to the slower path, as is a number out of range
// for a double.
bool CanonicalFloat(std::string_view s, double& value) {
    std::string_view t = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    const size_t dot = t.find('.');
    if (!AllDigits(t.substr(0, dot))) return false;
    if (dot != std::string_view::npos && !AllDigits(t.substr(dot + 1))) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Reads at and at + 1 without a bounds check; callers test the length first.
bool TwoDigits(std::string_view s, size_t at, int& v) {
    if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    v = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

// Looks only at the first ten characters, so that it serves dates and date-times alike;
// CanonicalFor checks the full length. IsValidDate refuses a well-formed but impossible day such
// as 2023-02-30.
bool CanonicalDate(std::string_view s) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !AllDigits(s.substr(0, 4))) return false;
    int month = 0, day = 0;
    if (!TwoDigits(s, 5, month) || !TwoDigits(s, 8, day)) return false;
    return IsValidDate((s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0'),
                       month, day);
}

bool CanonicalTime(std::string_view s) {
    int h = 0, n = 0, sec = 0;
    // The length is tested first because the later tests index up to s[7].
    return s.size() == 8 && s[2] == ':' && s[5] == ':' && TwoDigits(s, 0, h) &&
           TwoDigits(s, 3, n) && TwoDigits(s, 6, sec) && h < 24 && n < 60 && sec < 60;
}

// A date-time such as "2024-03-05 10:30:00" has 19 characters: the date in 0 to 9, a space at 10
// and the time from 11. Kinds other than date, date-time and time give false.
bool CanonicalFor(TIEFieldKind kind, std::string_view s) {
    if (kind == fkDate) return s.size() == 10 && CanonicalDate(s);
    if (kind == fkDateTime)
        return s.size() == 19 && CanonicalDate(s) && s[10] == ' ' && CanonicalTime(s.substr(11));
    return kind == fkTime && CanonicalTime(s);
}

}  // namespace

// scratch is written only when the text has to be normalised, so its content after a call says
// nothing reliable about the value.
TIEValorCarga ValorCarga(TIEFieldKind kind, std::string_view text, bool null,
                         std::string& scratch) {
    TIEValorCarga value;
    if (null) return value;
    const auto asText = [&value](std::string_view s) {
        value.Tipo = TIEValorCarga::vcTexto;
        value.Texto = s;
        return value;
    };
    // A blank text is no number, logical, date or time (an empty element of
    // an XML document, an empty quoted CSV field): it is a missing value,
    // never a 0 or a false.
    if (kind != fkText && kind != fkMemo &&
        (text.empty() || static_cast<unsigned char>(text[0]) <= ' ') && TrimView(text).empty())
        return value;
    switch (kind) {
        case fkInteger:
        case fkLargeInt: {
            int64_t v = 0;
            if (!CanonicalInteger(text, v)) {
                scratch = NormalizeValue(kind, text);
                std::string_view s = TrimView(scratch);
                // std::from_chars accepts a leading minus but not a plus.
                if (!s.empty() && s[0] == '+') s.remove_prefix(1);
                const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
                // from_chars stops at the first character it cannot use and still reports success.
                // Without the test on ptr, a text left as "12x" would load as 12.
                if (r.ec != std::errc() || r.ptr != s.data() + s.size())
                    return TIEValorCarga::Rejected();
            }
            value.Tipo = TIEValorCarga::vcEntero;
            value.Entero = v;
            return value;
        }
        case fkFloat: {
            double v = 0;
            if (!CanonicalFloat(text, v)) {
                scratch = NormalizeValue(kind, text);
                // from_chars also reads "inf" and "nan" as doubles, hence the test for a finite
                // value below.
                const auto r = std::from_chars(scratch.data(), scratch.data() + scratch.size(), v);
                if (r.ec != std::errc() || r.ptr != scratch.data() + scratch.size() ||
                    !std::isfinite(v))
                    return TIEValorCarga::Rejected();
            }
            value.Tipo = TIEValorCarga::vcReal;
            value.Real = v;
            return value;
        }
        case fkBool: {
            // SQLite has no Boolean storage class: true and false are 1 and 0.
            bool truth = text == "1";
            // The two canonical texts skip the parser; for "0" truth is already false.
            if (!truth && text != "0" && !TryParseBool(text, truth))
                return TIEValorCarga::Rejected();
            value.Tipo = TIEValorCarga::vcEntero;
            value.Entero = truth;
            return value;
        }
        case fkDate:
        case fkDateTime: {
            if (CanonicalFor(kind, text)) return asText(text);
            // A value that normalises to a canonical text has been read
            // already; only what stays otherwise is tried once more.
            scratch = NormalizeValue(kind, text);
            TIEDateTime moment = 0;
            bool hasTime = false;
            if (CanonicalFor(fkDate, scratch) || CanonicalFor(fkDateTime, scratch) ||
                TryParseDateTime(scratch, moment, hasTime))
                return asText(scratch);
            return TIEValorCarga::Rejected();
        }
        case fkTime:
            if (CanonicalFor(kind, text)) return asText(text);
            scratch = NormalizeValue(kind, text);
            return asText(scratch);
        case fkText:
        case fkMemo:
            break;
    }
    // Text and memo cells arrive here unchanged, so an empty text stays an empty text and does not
    // become a missing value.
    return asText(text);
}

// column must not be negative. The list grows up to the highest column noted, and only the first
// kRowsNamed rows are remembered while count goes on. The reference is taken after the resize,
// which may move the tallies.
void RejectedValues::Note(int column, int64_t row) {
    if (columns_.size() <= size_t(column)) columns_.resize(size_t(column) + 1);
    Column& tally = columns_[size_t(column)];
    if (tally.rows.size() < kRowsNamed) tally.rows.push_back(row);
    ++tally.count;
}

std::vector<std::string> RejectedValues::Warnings(const TIETable& columns) const {
    std::vector<std::string> lines;
    for (size_t c = 0; c < columns_.size(); ++c) {
        const Column& tally = columns_[c];
        if (tally.count == 0) continue;
        std::string rows;
        for (const int64_t row : tally.rows)
            rows += (rows.empty() ? "" : ", ") + std::to_string(row);
        // Marks that more rows were rejected than are named, as in "3, 8, 15...".
        if (tally.count > int64_t(tally.rows.size())) rows += "...";
        // Column throws for an index outside the table, so the table passed in must have the
        // columns that Note was given.
        const TIEColumn& column = columns.Column(int(c));
        lines.push_back(
            Format("AVISO: la columna \"%s\" (%s) tiene %d valor(es) que no se leen como tal; se "
                   "guardan como NULL (fila(s) %s).",
                   column.Name, NombresTipo[column.Kind], tally.count, rows));
    }
    return lines;
}
