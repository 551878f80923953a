// Number format codes and number cells of spreadsheet files, shared by the
// .xls and .xlsx readers: whether a code shows a date or a time, and the text
// a number cell is handed over as.
#pragma once

#include <string>
#include <string_view>

// True when a number format code shows a date or a time: it has a y, d or h
// of its own, outside quoted literals, escaped characters and bracketed
// sections ("[h]" elapsed hours still count). So "dd/mm/yyyy" is a date while
// "0.0 \"horas\"" and "[$-409]#,##0.00" are numbers.
bool IsDateFormatCode(std::string_view code);

// The text of a number cell in the plain form the value parsers read: a whole
// value within the 64-bit integers as its digits; any other value with "." as
// decimal separator, at most 15 significant digits and never an exponent, and
// a ".0" after a whole value beyond the 64-bit integers, so that 6.02E+23
// stays a number rather than becoming a text of 24 digits.
std::string NumberCellText(double value);
