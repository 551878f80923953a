#include "core/uieiniescape.h"

#include <gtest/gtest.h>

namespace {

constexpr TIEIniPlace kSection = TIEIniPlace::Section;
constexpr TIEIniPlace kKey = TIEIniPlace::Key;
constexpr TIEIniPlace kValue = TIEIniPlace::Value;

}  // namespace

TEST(IniEscape, OnlyWhatTheFileCannotCarryIsEscaped) {
    const struct {
        std::string text;
        TIEIniPlace place;
        std::string written;
    } cases[] = {
        // Carried as they are: byte for byte what was always written.
        {"Ventas 2024", kValue, "Ventas 2024"},
        {"#,##0.00", kValue, "#,##0.00"},
        {"1|a=b|", kValue, "1|a=b|"},
        {";nota", kValue, ";nota"},
        {"<<", kValue, "<<"},
        {"C:\\datos\\", kValue, "C:\\datos\\"},
        {"", kValue, ""},
        {"Importe (€)", kKey, "Importe (€)"},
        {"a]b", kKey, "a]b"},
        {"FiltroGuardado.ventas.a;b", kSection, "FiltroGuardado.ventas.a;b"},
        // What would break the line, or be trimmed, or read as something else.
        {"<<<FIN", kValue, "\\~<<<FIN"},
        {"  dos", kValue, "\\~  dos"},
        {"dos  ", kValue, "\\~dos \\x20"},
        {"uno\r\ndos", kValue, "\\~uno\\x0D\\x0Ados"},
        {"\\~x", kValue, "\\~\\\\~x"},
        {std::string("a\0b", 3), kValue, "\\~a\\x00b"},
        {"a=b", kKey, "\\~a\\x3Db"},
        {";c", kKey, "\\~;c"},
        {"#d", kKey, "\\~#d"},
        {"[e", kKey, "\\~[e"},
        {" f\t", kKey, "\\~ f\\x09"},
        {"", kKey, "\\~"},
        {"T.a]b", kSection, "\\~T.a\\x5Db"},
        {" T", kSection, "\\~ T"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeIniText(c.text, c.place), c.written) << c.text;
        EXPECT_EQ(UnescapeIniText(c.written), c.text) << c.written;
    }
}

TEST(IniEscape, HandWrittenEscapesReadLeniently) {
    const struct {
        std::string written, text;
    } cases[] = {
        {"sin marca \\x41", "sin marca \\x41"},  // no mark: as it is
        {"\\~\\x41\\x6a", "Aj"},                 // either case of hex digit
        {"\\~\\xZZ", "\\xZZ"},                   // not a code: as it is
        {"\\~\\x4", "\\x4"},                     // cut short
        {"\\~fin\\", "fin\\"},                   // a lone backslash at the end
        {"\\~\\q", "\\q"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UnescapeIniText(c.written), c.text) << c.written;
}
