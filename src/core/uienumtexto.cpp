#include "core/uienumtexto.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstring>

#include "core/uieparseo.h"

std::string IntegerText(int64_t value) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value);
    (void)ec;
    return std::string(buf, end);
}

namespace {

// The decimal exponent of a finite, non-zero value rounded to 15 significant
// digits (so 9.999999999999999e22 counts as 1e23).
int DecimalExponent(double value) {
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    const std::string_view sci(buf, end - buf);
    const size_t e = sci.find('e');
    int exponent = 0;
    std::from_chars(sci.data() + e + (sci[e + 1] == '+' ? 2 : 1), sci.data() + sci.size(),
                    exponent);
    return exponent;
}

}  // namespace

std::string FloatText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";  // also for -0
    const int exponent = DecimalExponent(value);
    if (exponent < -20 || exponent >= 21) {
        // Far outside everyday magnitudes the exponent form is kept.
        char general[40];
        auto [gend, gec] =
            std::to_chars(general, general + sizeof general, value, std::chars_format::general, 15);
        (void)gec;
        return std::string(general, gend);
    }
    return PlainNumberText(value);
}

namespace {

bool ReadsAsFiniteNumber(std::string_view text, double& read) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), read);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && std::isfinite(read);
}

}  // namespace

bool FloatTextValue(double value, double& read) {
    if (!std::isfinite(value)) return false;
    if (value == 0) {  // "0", also for -0
        read = 0;
        return true;
    }
    // The shortest digits that read back as value, "-d.ddde-XX". They lie
    // closer to value than any boundary of rounding to 15 digits, unless they
    // are one themselves (16 digits ending in 5): rounding them is rounding
    // value, and 15 digits or fewer read back as value itself.
    char sci[40];
    const auto r = std::to_chars(sci, sci + sizeof sci, value, std::chars_format::scientific);
    if (r.ec != std::errc()) return false;
    const char* const end = r.ptr;
    const char* const e = std::find(static_cast<const char*>(sci), end, 'e');
    const char* const first = sci + (value < 0 ? 1 : 0);
    const ptrdiff_t digits = e - first - (e - first > 1 ? 1 : 0);  // without the point
    if (digits <= 15) {
        read = value;
        return true;
    }
    // first[0] is the leading digit, first[1] the point, first[2..] the rest:
    // the 15th digit is first[15], the 16th first[16].
    if (digits == 16 && first[16] == '5') return ReadsAsFiniteNumber(FloatText(value), read);
    char rounded[48];
    char* out = rounded;
    if (value < 0) *out++ = '-';
    char mantissa[16];
    mantissa[0] = first[0];
    std::memcpy(mantissa + 1, first + 2, 14);
    int carry = first[16] >= '5' ? 1 : 0;
    for (int i = 14; i >= 0 && carry; --i) {
        if (mantissa[i] == '9') {
            mantissa[i] = '0';
        } else {
            ++mantissa[i];
            carry = 0;
        }
    }
    int exponent = 0;
    std::from_chars(e + (e[1] == '+' ? 2 : 1), end, exponent);
    if (carry) {  // 9.99...9 became 10.00...0
        mantissa[0] = '1';
        ++exponent;
    }
    std::memcpy(out, mantissa, 15);
    out += 15;
    *out++ = 'e';
    out = std::to_chars(out, rounded + sizeof rounded, exponent - 14).ptr;
    return ReadsAsFiniteNumber(std::string_view(rounded, static_cast<size_t>(out - rounded)), read);
}

std::string PlainNumberText(double value) {
    if (!std::isfinite(value)) return FloatText(value);
    if (value == 0) return "0";
    // Fifteen significant digits in scientific form: "-d.dddddddddddddde+XX".
    char buf[40];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    (void)ec;
    const std::string_view sci(buf, end - buf);
    const size_t e = sci.find('e');
    const int exponent = DecimalExponent(value);
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c >= '0' && c <= '9') digits += c;
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();
    std::string out = value < 0 ? "-" : "";
    if (exponent < 0) {
        out += "0.";
        out.append(static_cast<size_t>(-exponent - 1), '0');
        out += digits;
    } else if (digits.size() <= static_cast<size_t>(exponent) + 1) {
        out += digits;
        out.append(static_cast<size_t>(exponent) + 1 - digits.size(), '0');
        // Whole numbers beyond the 64-bit integers keep a fraction, so that
        // they still read back as numbers.
        int64_t whole = 0;
        if (exponent >= 18 && !TryParseInteger(out, whole)) out += ".0";
    } else {
        out.append(digits, 0, static_cast<size_t>(exponent) + 1);
        out += '.';
        out.append(digits, static_cast<size_t>(exponent) + 1);
    }
    return out;
}
