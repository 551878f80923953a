// The texts numbers are written as: integers and doubles, shortest exact
// form, "." as separator, whatever the C locale says.
#pragma once

#include <cstdint>
#include <string>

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
