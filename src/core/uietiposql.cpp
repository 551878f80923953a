/*
 * Translates between column kinds, SQL type names and stored text. SqlTypeName and KindFromSqlType
 * round-trip the kind of a column but not its size, since the length inside VARCHAR(n) is not read
 * back. NormalizeValue is the step before storing: it parses a text as its kind and writes it out
 * again in one fixed form.
 */
#include "core/uietiposql.h"

#include "core/uieascii.h"
#include "core/uiefechas.h"
#include "core/uienumtexto.h"
#include "core/uieparseo.h"

std::string SqlTypeName(const TIEColumn& column) {
    switch (column.Kind) {
        case fkText: {
            // An unset Size of 0 gives VARCHAR(1), and 4000 is held at VARCHAR(255).
            int n = column.Size < 1 ? 1 : (column.Size > 255 ? 255 : column.Size);
            return "VARCHAR(" + IntegerText(n) + ")";
        }
        case fkMemo:
            return "TEXT";
        case fkInteger:
            return "INTEGER";
        case fkLargeInt:
            return "BIGINT";
        case fkFloat:
            return "DOUBLE";
        case fkBool:
            return "BOOLEAN";
        case fkDate:
            return "DATE";
        case fkDateTime:
            return "DATETIME";
        case fkTime:
            return "TIME";
    }
    return "TEXT";
}

TIEFieldKind KindFromSqlType(std::string_view typeName) {
    const std::string t = UpperCase(TrimView(typeName));
    auto starts = [&t](std::string_view p) { return t.compare(0, p.size(), p) == 0; };
    if (t.empty()) return fkText;
    // The order of the tests matters: BIGINT also contains INT, DATETIME also starts with DATE,
    // and TIMESTAMP also starts with TIME. Each longer name must be tried before the shorter one
    // that would claim it.
    if (starts("BIGINT")) return fkLargeInt;
    if (starts("BOOL")) return fkBool;
    if (starts("DATETIME") || starts("TIMESTAMP")) return fkDateTime;
    if (starts("DATE")) return fkDate;
    if (starts("TIME")) return fkTime;
    // Searched anywhere in the name, so SMALLINT and "INT UNSIGNED" both count as integers.
    if (t.find("INT") != std::string::npos) return fkInteger;
    if (starts("DOUBLE") || starts("FLOAT") || starts("REAL") || starts("DECIMAL") ||
        starts("NUMERIC") || t.find("MONEY") != std::string::npos)
        return fkFloat;
    if (starts("TEXT")) return fkMemo;
    return fkText;
}

std::string KindShortName(TIEFieldKind kind) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
        case fkFloat:
            return "numero";
        case fkBool:
            return "logico";
        case fkDate:
            return "fecha";
        case fkDateTime:
            return "fecha y hora";
        case fkTime:
            return "hora";
        case fkText:
        case fkMemo:
            break;
    }
    return "texto";
}

// A text that does not parse comes back unchanged, blanks included, with no sign of failure.
// Callers that need a valid value must check the result themselves, as ValorCarga does.
std::string NormalizeValue(TIEFieldKind kind, std::string_view text) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt: {
            int64_t v = 0;
            if (TryParseInteger(text, v)) return IntegerText(v);
            break;
        }
        case fkFloat: {
            double d = 0;
            if (TryParseNumber(text, d)) return FloatText(d);
            // Whole numbers that only the integer parser accepts keep all their digits here,
            // without passing through a double.
            int64_t v = 0;
            if (TryParseInteger(text, v)) return IntegerText(v);
            break;
        }
        case fkBool: {
            bool b = false;
            if (TryParseBool(text, b)) return b ? "1" : "0";
            break;
        }
        case fkDate:
        case fkDateTime: {
            TIEDateTime v = 0;
            bool hasTime = false;
            // The kind decides the form, not hasTime: a date column drops the time of day, and a
            // date-time column writes midnight as 00:00:00 when the text had no time.
            if (TryParseDateTime(text, v, hasTime))
                return kind == fkDate ? FormatDate(v) : FormatDateTime(v);
            break;
        }
        case fkTime: {
            double v = 0;
            if (TryParseTime(text, v)) return FormatTime(v);
            break;
        }
        case fkText:
        case fkMemo:
            break;
    }
    return std::string(text);
}
