// Number format codes of spreadsheet files: whether a code shows a date or a
// time, shared by the .xls and .xlsx readers.
#pragma once

#include <string_view>

// True when a number format code shows a date or a time: it has a y, d or h
// of its own, outside quoted literals, escaped characters and bracketed
// sections ("[h]" elapsed hours still count). So "dd/mm/yyyy" is a date while
// "0.0 \"horas\"" and "[$-409]#,##0.00" are numbers.
bool IsDateFormatCode(std::string_view code);
