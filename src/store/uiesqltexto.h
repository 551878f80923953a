// SQL text built from names and values: identifiers quoted where needed,
// literals, LIKE patterns, locale-free numbers, the column filters and the
// search box as conditions, and CREATE TABLE for an imported table. Values
// only ever reach SQL text through these functions.
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"

// ---- Identifiers and literals ----

// A name where a statement has it bare: a plain identifier (ASCII letters,
// digits, underscores, not starting with a digit, not an SQL keyword) as it
// is, any other name as a double-quoted identifier.
std::string QuoteIdent(std::string_view name);
// A name between double quotes, inner double quotes doubled; always quoted.
std::string QuotedIdent(std::string_view name);
// An SQL string literal: 'text' with every single quote doubled.
std::string QuoteSQL(std::string_view text);
// Safe inside a LIKE pattern in a single-quoted literal with ESCAPE '\':
// backslashes doubled, then \ before % and _, then single quotes doubled.
std::string EscapeLike(std::string_view text);
// Shortest text up to 15 significant digits, "." separator: 5, 2.5.
std::string FloatToSQL(double number);
// TryParseNumber, or else TryParseInteger taken as a number.
bool ReadAsNumber(std::string_view text, double& number);

// ---- Column filters and search as SQL (no store needed) ----

struct TIEValorFiltro {
    std::string Texto;
    bool Parcial = false;  // a date-time given only a date, a time only hh:nn
};
TIEValorFiltro NormalizeFilterValue(TIEFieldKind kind, std::string_view text);
std::string ExtendUpperBound(TIEFieldKind kind, std::string_view text, bool partial);
// col is a column reference already quoted (QuotedIdent).
std::string EqualsToSQL(std::string_view col, std::string_view value, bool partial,
                        TIEFieldKind kind);
// The condition of one filter; empty when it does not filter.
std::string FilterToSQL(const TIEFiltroColumna& filter);
std::string FiltersToWhere(const TIEFiltrosColumna& filters);
int CountActiveFilters(const TIEFiltrosColumna& filters);
// One LIKE per field joined with OR (with regex, one match of the text as a
// regular expression per field); empty for no fields or a blank text.
std::string SearchToSQL(const TIEStringArray& fieldNames, std::string_view text,
                        bool regex = false);

// CREATE TABLE name (\r\n  Field TYPE,\r\n ... \r\n) for the imported columns.
std::string CreateTableSQL(const TIETable& table, std::string_view tableName);
