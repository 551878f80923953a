// How cell texts are read: integers, numbers, logicals, dates, date-times and
// times; kind inference over a whole table; the SQL type of a kind and back;
// canonical texts; and identifiers made from captions and file names.
// Independent of the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uieresumen.h"
#include "core/uietypes.h"

// Date-times are day counts since 1899-12-30 with the time of day as fraction.
using TIEDateTime = double;

TIEStringArray SplitText(std::string_view text, char separator);
std::string StripAccents(std::string_view text);
std::string SanitizeIdentifier(std::string_view text, std::string_view fallback);
// The name a new table gets from a text (a file's base name, a sheet's name,
// the name the user typed): a plain identifier, "TABLA" when nothing is left.
std::string ProposedTableName(std::string_view text);
// ProposedTableName of the file name without folder and extension.
std::string TableNameFromFile(std::string_view fileName);
void AssignFieldNames(TIETable& table);

bool TryParseInteger(std::string_view text, int64_t& value);
bool TryParseNumber(std::string_view text, double& value);
bool TryParseBool(std::string_view text, bool& value);
bool SplitDateTime(std::string_view text, std::string& datePart, std::string& timePart);
bool StripAmPm(std::string_view text, std::string& rest, bool& hasAmPm, bool& isPm);
bool TryParseTimeOfDay(std::string_view text, double& value);
bool TryParseTime(std::string_view text, double& value);
// The time-zone offset a date-time or time text ends with, as "+hh:mm" ("Z"
// is "+00:00"), or "" when it has none. The parsers above drop it.
std::string TimeZoneOffset(std::string_view text);
// order 0 = day first, 1 = month first.
bool TryParseDateTimeOrder(std::string_view text, int order, TIEDateTime& value, bool& hasTime);
bool TryParseDateTime(std::string_view text, TIEDateTime& value, bool& hasTime);

void InferKinds(TIETable& table, int sampleRows = 0);
// One column of InferKinds, for callers that look up between columns.
void InferColumnKind(TIETable& table, int column, int sampleRows = 0);
void MeasureColumns(TIETable& table, bool resetKinds);
void RewriteDates(TIETable& table, int column, int order, bool withTime);
// The summary of the column over the first sampleRows rows (0: all).
TIEResumenColumna SummarizeColumn(const TIETable& table, int column, int sampleRows = 0);

std::string SqlTypeName(const TIEColumn& column);
TIEFieldKind KindFromSqlType(std::string_view typeName);
std::string KindShortName(TIEFieldKind kind);

std::string NormalizeValue(TIEFieldKind kind, std::string_view text);

// ---- Civil-date arithmetic, exact for the years 1 to 9999 ----

// Day number (days since 1899-12-30) of a valid date.
int64_t EncodeDate(int year, int month, int day);
void DecodeDate(int64_t dayNumber, int& year, int& month, int& day);
bool IsValidDate(int year, int month, int day);
TIEDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second);
// Splits a date-time into its parts, rounding the time to the nearest second.
void DecodeDateTime(TIEDateTime value, int& year, int& month, int& day, int& hour, int& minute,
                    int& second);
// "yyyy-mm-dd", "yyyy-mm-dd hh:nn:ss", "hh:nn:ss".
std::string FormatDate(TIEDateTime value);
std::string FormatDateTime(TIEDateTime value);
std::string FormatTime(TIEDateTime value);
// The decimal digits of an integer, "-" before a negative one; no locale.
std::string IntegerText(int64_t value);
// Shortest text of a double that reads back the same, at most 15 significant
// digits, "." as separator; no exponent from 1e-20 up to 1e21, so that the
// text reads back through TryParseNumber or TryParseInteger.
std::string FloatText(double value);
// The same fifteen significant digits always written out in full, whatever
// the magnitude (6.02e23 gives "602000000000000000000000.0"), for readers
// that hand numbers over as text.
std::string PlainNumberText(double value);
// The number that FloatText(value) reads back as through std::from_chars,
// found without writing that text (for readers that want the value shown
// rather than the value stored); false when the text does not read back
// as a finite number (NaN, infinities, beyond the largest double).
bool FloatTextValue(double value, double& read);
