// Message patterns with the placeholders of the log lines and messages:
// %s (text), %d (integer), %2d (integer in two places, padded with blanks as
// printf does), %02d (padded with zeros), %.Nf (N decimals, "." as
// separator) and %% (a percent sign). Numbers are written
// with std::to_chars, so the C locale never changes a message.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

using TIEFmtArg = std::variant<std::string_view, int64_t, double>;

std::string FormatV(std::string_view pattern, const std::vector<TIEFmtArg>& args);

namespace uieformato_detail {
inline TIEFmtArg ToArg(const std::string& s) {
    return std::string_view(s);
}
inline TIEFmtArg ToArg(std::string_view s) {
    return s;
}
inline TIEFmtArg ToArg(const char* s) {
    return std::string_view(s);
}
inline TIEFmtArg ToArg(double d) {
    return d;
}
inline TIEFmtArg ToArg(float d) {
    return double(d);
}
template <class T>
requires std::is_integral_v<T>
inline TIEFmtArg ToArg(T v) {
    return static_cast<int64_t>(v);
}
}  // namespace uieformato_detail

template <class... A>
std::string Format(std::string_view pattern, const A&... args) {
    return FormatV(pattern, {uieformato_detail::ToArg(args)...});
}

// Digits of an integer grouped by thousands ("#,##0"): 1234567 -> 1.234.567
// with the Spanish separator; the text form takes a plain decimal text.
std::string GroupThousands(std::string digits, std::string_view separator = ".");
std::string GroupThousands(int64_t value, std::string_view separator = ".");

// Decimal text of a double with a fixed number of decimals, "." separator.
std::string FixedText(double value, int decimals);

// A value as a log line shows it: at most maxBytes of it (cut at a UTF-8
// character boundary), followed by "..." and its full length when cut, so
// that a huge header does not make a huge log.
std::string CutForLog(std::string_view text, size_t maxBytes = 200);
