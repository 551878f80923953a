/*
 * Tests the conversion between UTF-8 bytes, code points and UTF-16 units, chiefly at the limits
 * where the length of a sequence changes or a value stops being a character. Decoding one sequence
 * reports a refusal as length 0, while whole-text conversions never fail: they put U+FFFD where
 * input is broken and carry on. The last test chains both directions and expects the same bytes
 * back.
 */
#include "core/uieutf.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const std::string kMark = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

// One UTF-8 sequence at the start of a text: its length and code point, or
// length 0 when no character starts there.
struct DecodeCase {
    const char* why;
    std::string bytes;
    size_t length;
    char32_t code;
};

TEST(Utf8, DecodesOneSequenceOrRefusesIt) {
    // Overlong forms spell a character in more bytes than it needs, as C0 80 does for NUL, and
    // must be refused. That makes C2 80 the least valid pair. ED A0 would begin the surrogates at
    // D800, and F4 90 goes past 10FFFF.
    const DecodeCase cases[] = {
        {"ASCII", "A", 1, U'A'},
        {"NUL is a character", std::string(1, '\0'), 1, 0},
        {"two bytes", "\xC3\xB1", 2, U'ñ'},
        {"least of two bytes", "\xC2\x80", 2, 0x80},
        {"three bytes", "\xE2\x82\xAC", 3, U'€'},
        {"last before the surrogates", "\xED\x9F\xBF", 3, 0xD7FF},
        {"first after the surrogates", "\xEE\x80\x80", 3, 0xE000},
        {"four bytes", "\xF0\x9F\x98\x80", 4, 0x1F600},
        {"last code point", "\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
        {"only the first sequence counts",
         "\xC3\xB1"
         "A",
         2, U'ñ'},
        {"overlong NUL", "\xC0\x80", 0, 0},
        {"overlong slash", "\xC1\xAF", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"overlong four bytes", "\xF0\x80\x80\xAF", 0, 0},
        {"high surrogate", "\xED\xA0\x80", 0, 0},
        {"low surrogate", "\xED\xBF\xBF", 0, 0},
        {"beyond U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"lead byte F5", "\xF5\x80\x80\x80", 0, 0},
        {"lone continuation byte", "\x80", 0, 0},
        {"lone lead byte", "\xC3", 0, 0},
        {"cut short", "\xE2\x82", 0, 0},
        {"lead followed by ASCII",
         "\xE2"
         "AB",
         0, 0},
        {"FF is never UTF-8", "\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        char32_t code = 0xDEAD;
        EXPECT_EQ(DecodeUtf8(c.bytes, 0, code), c.length) << c.why;
        // The code point is compared only when something was decoded; what the variable holds
        // after a refusal is left open.
        if (c.length) {
            EXPECT_EQ(code, c.code) << c.why;
        }
    }
}

TEST(Utf8, EncodesEveryLengthAndReplacesWhatIsNoCharacter) {
    // Values come in neighbours around each change of length: 7F and 80, 7FF and 800, FFFF and
    // 10000.
    const struct {
        char32_t code;
        std::string bytes;
    } cases[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
        {0xD800, kMark},
        {0xDFFF, kMark},
        {0x110000, kMark},
    };
    for (const auto& c : cases) {
        // Starting from "x" shows that the bytes are appended and the text already there is kept.
        std::string out = "x";
        AppendUtf8(out, c.code);
        EXPECT_EQ(out, "x" + c.bytes) << std::hex << static_cast<uint32_t>(c.code);
    }
}

TEST(Utf16, FromUtf8WithPairsAndAMarkPerBrokenByte) {
    // Every byte of a broken sequence gets its own mark, so ED A0 80 gives three. For a pair,
    // 10000 is taken off the code point: 1F600 leaves F600, whose upper ten bits 3D give D83D and
    // whose lower ten bits 200 give DE00.
    const struct {
        const char* why;
        std::string text;
        std::u16string units;
    } cases[] = {
        {"empty", "", u""},
        {"BMP", "a\xC3\xB1\xE2\x82\xAC", u"añ€"},
        {"beyond the BMP is a pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00}},
        {"overlong form: one mark per byte",
         "\xC0\x80"
         "A",
         {0xFFFD, 0xFFFD, u'A'}},
        {"encoded surrogate", "\xED\xA0\x80", {0xFFFD, 0xFFFD, 0xFFFD}},
        {"cut short at the end", "A\xE2\x82", {u'A', 0xFFFD, 0xFFFD}},
        {"lone bytes between characters",
         "\x80"
         "b\xFF",
         {0xFFFD, u'b', 0xFFFD}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Utf8ToUtf16(c.text), c.units) << c.why;
}

TEST(Utf16, ToUtf8JoinsPairsAndMarksLoneHalves) {
    // A lone half gives one mark and must not swallow the unit after it. Of two high halves before
    // a low one, the first is marked and the second still forms its pair.
    const struct {
        const char* why;
        std::u16string units;
        std::string text;
    } cases[] = {
        {"BMP", u"añ€", "a\xC3\xB1\xE2\x82\xAC"},
        {"pair", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80"},
        {"high half at the end", {u'a', 0xD83D}, "a" + kMark},
        {"high half before a letter", {0xD83D, u'a'}, kMark + "a"},
        {"low half alone", {0xDE00, u'a'}, kMark + "a"},
        {"two high halves then a low one", {0xD83D, 0xD83D, 0xDE00}, kMark + "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.units), c.text) << c.why;
        // The same units as little-endian bytes read alike.
        std::string bytes;
        // The low byte goes first: D83D becomes 3D D8.
        for (char16_t u : c.units) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        std::string out;
        // The leftover byte is ignored here, whereas DecodeText turns a final odd byte into
        // U+FFFD.
        AppendUtf16Le(out, bytes + "\x41");  // an odd last byte is no unit
        EXPECT_EQ(out, c.text) << c.why;
    }
}

TEST(Utf16, EveryValidTextRoundTrips) {
    std::string text;
    // The values lie at the edges of each UTF-8 length and on both sides of the surrogate gap.
    // Surrogates themselves are left out, because they would come back as U+FFFD.
    for (char32_t c : {0x1u, 0x7Fu, 0x80u, 0x7FFu, 0x800u, 0xD7FFu, 0xE000u, 0xFFFDu, 0xFFFFu,
                       0x10000u, 0x1F600u, 0x10FFFFu})
        AppendUtf8(text, c);
    EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16(text)), text);
}

}  // namespace
