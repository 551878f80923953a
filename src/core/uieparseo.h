// How cell texts are read: integers, numbers (decimal comma or point),
// logicals, dates, date-times and times. Independent of the C locale.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uiefechas.h"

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
