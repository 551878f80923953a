// Civil-date arithmetic, exact for the years 1 to 9999, and the texts of
// dates, date-times and times. Independent of the C locale.
#pragma once

#include <cstdint>
#include <string>

// Date-times are day counts since 1899-12-30 with the time of day as fraction.
using TIEDateTime = double;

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
