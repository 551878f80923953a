/*
 * Checks the PDF reading side from the inside out: string decoding, the text operators, inflating,
 * and finally whole files cut into streams. CollectFragments is tested on files built by hand,
 * where what comes out is a list of TFragmento with text, position and stream number. Much of the
 * input is damaged or oversized on purpose: damage must yield fewer fragments, while excessive
 * inflated size must throw.
 */
#include "formats/uiepdflee.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/uietypes.h"
#include "pdfdeflate.h"

// Passes 1 as the stream number, which the fragments must carry in Flujo.
static std::vector<TFragmento> Interpret(const std::string& content) {
    std::vector<TFragmento> f;
    InterpretContent(content, 1, f);
    return f;
}

// An octal escape takes at most three digits, so \0053 is byte 5 followed by "3". Bytes from 128
// up go through the Windows code page: \200 is byte 0x80 and gives the euro sign. A lone backslash
// at the end is kept.
TEST(PdfStrings, LiteralEscapes) {
    const struct {
        const char* raw;
        const char* text;
    } cases[] = {
        {"caf\\351", "café"},
        {"\\(a\\)", "(a)"},
        {"a\\\\b", "a\\b"},
        {"a\\nb\\rc\\td", "a b c d"},
        {"x\\by\\fz", "xyz"},
        {"\\0053",
         "\x05"
         "3"},
        {"\\243 5", "£ 5"},
        {"fin\\", "fin\\"},
        {"\\q", "q"},
        {"\\200", "€"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeLiteralString(c.raw), c.text) << c.raw;
}

TEST(PdfStrings, HexDigitsInPairsOddPaddedOthersDropped) {
    EXPECT_EQ(DecodeHexString("48 65 6C6c6F"), "Hello");
    // The odd last digit is padded with a zero: 41 is "A" and 40 is "@".
    EXPECT_EQ(DecodeHexString("414"), "A@");
    EXPECT_EQ(DecodeHexString("4g1zE9"), "Aé");
    EXPECT_EQ(DecodeHexString(""), "");
}

TEST(PdfContent, TextOperatorsMoveTheCursor) {
    // Td adds to the cursor, so 30,800 plus 10,-5 gives 40,795, and BT starts again from 0,0. TD
    // also sets the leading to minus its y: after "5 50 TD" each new line goes up by 50, giving
    // 100, 150 and 200. The -20 inside TJ adds no text.
    const auto f = Interpret(
        "BT /F1 8 Tf 30 800 Td (uno) Tj 10 -5 Td [(Ven) -20 (tas)] TJ ET\n"
        "BT 1 0 0 1 200 700 Tm <414243> Tj 14 TL T* (abajo) Tj ET\n"
        "BT 5 50 TD (a) Tj T* (b) Tj (c) ' 1 2 (d) \" ET\n"
        "BT (   ) Tj 7 Td (sin dos) Tj ET");
    // The blank string in the last block yields no fragment, which leaves nine.
    ASSERT_EQ(f.size(), 9u);
    const struct {
        double x, y;
        const char* text;
    } want[] = {{30, 800, "uno"}, {40, 795, "Ventas"}, {200, 700, "ABC"}, {200, 686, "abajo"},
                {5, 50, "a"},     {5, 100, "b"},       {5, 150, "c"},     {5, 200, "d"},
                {0, 7, "sin dos"}};  // "Tj 7 Td": Tj counts 0
    for (size_t i = 0; i < f.size(); ++i) {
        EXPECT_EQ(f[i].X, want[i].x) << i;
        EXPECT_EQ(f[i].Y, want[i].y) << i;
        EXPECT_EQ(f[i].Texto, want[i].text) << i;
        EXPECT_EQ(f[i].Flujo, 1);
    }
}

TEST(PdfContent, FirstUnescapedParenthesisEndsAString) {
    const auto f = Interpret("BT (a (b) c) Tj (x\\) y) Tj ET");
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].Texto, "x) y");  // "c)" stands alone before Tj, after "a (b"
}

TEST(PdfContent, BrokenContentEndsCleanly) {
    const std::string cases[] = {
        "BT (nunca cierra Tj",
        "BT <41424 Tj",
        "BT 1e999 99999999999999999999999999999999 Td (a) Tj nan inf Td (b) Tj",
        std::string(100000, '[') + "(hondo) Tj" + std::string(100000, ']'),
        "Tm Td TD TL ' \" Tj TJ",
        std::string("BT (a\\"),
    };
    for (const auto& c : cases) {
        const auto f = Interpret(c);
        for (const auto& frag : f) {
            // 1e999 overflows a double and nan and inf are not numbers in PDF; none of them may
            // reach a coordinate.
            EXPECT_TRUE(std::isfinite(frag.X));
            EXPECT_TRUE(std::isfinite(frag.Y));
        }
    }
    // The text after 100000 open brackets is still found, so nesting depth must not exhaust the
    // stack.
    EXPECT_EQ(Interpret(cases[3]).size(), 1u);
    EXPECT_TRUE(Interpret(cases[0]).empty());
}

TEST(PdfInflate, CompleteTruncatedAndExplosive) {
    std::string out;
    const std::string packed = Deflate("BT (hola) Tj ET");
    EXPECT_TRUE(InflateStream(packed, 1000, out, "f.pdf"));
    EXPECT_EQ(out, "BT (hola) Tj ET");

    // Losing just the last three bytes makes the stream incomplete. The result is false, and the
    // text left in out by the call above must be gone.
    EXPECT_FALSE(InflateStream(packed.substr(0, packed.size() - 3), 1000, out, "f.pdf"));
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(InflateStream("no es zlib", 1000, out, "f.pdf"));

    // One MiB of spaces against a limit of 100000 bytes: too much output throws, unlike damaged
    // data, which returns false.
    const std::string bomb = Deflate(std::string(1 << 20, ' '));
    try {
        InflateStream(bomb, 100000, out, "bomba.pdf");
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr("bomba.pdf"));
    }
}

TEST(PdfStreams, FindsExaminesSkipsAndInflates) {
    // Object 1 states a wrong Length of 99 and is read in full all the same. The four examined
    // streams are objects 1, 3, 4 and 5: the broken one counts though it gives no text, and object
    // 6 does not because it has no endstream.
    const std::string file =
        "%PDF-1.4\n"
        "1 0 obj\n<< /Length 99 >>\nstream\r\nBT 10 20 Td (plano) Tj ET\nendstream\nendobj\n"
        "2 0 obj\n<< /Subtype /Image /Length 3 >>\nstream\nBT (imagen) Tj ET\nendstream\nendobj\n"
        "3 0 obj\n<< /Filter /FlateDecode >>\nstream\n" +
        Deflate("BT 1 2 Td (comprimido) Tj ET") +
        "\nendstream\nendobj\n"
        "4 0 obj\n<< /Filter /FlateDecode >>\nstream\nroto\nendstream\nendobj\n"
        "5 0 obj\n<< >>\nstream\n0 0 m 1 1 l S\nendstream\nendobj\n"
        "6 0 obj\n<< >>\nstream\nBT (sin fin) Tj ET\n";
    std::vector<TFragmento> f;
    EXPECT_EQ(CollectFragments(file, "s.pdf", f), 4);  // the image is not examined
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[0].Texto, "plano");
    EXPECT_EQ(f[0].Flujo, 1);
    EXPECT_EQ(f[1].Texto, "comprimido");
    // The skipped image takes no number, so the third object is stream 2.
    EXPECT_EQ(f[1].Flujo, 2);
}

TEST(PdfStreams, ExplosiveStreamsAreRefusedAsAWhole) {
    // Each stream alone is small; together they pass the file's budget.
    std::string file = "%PDF-1.4\n";
    // Inflates to a little over 4 MiB; eight copies make more than 32 MiB.
    const std::string chunk = Deflate(std::string(4 << 20, ' ') + "BT (x) Tj ET");
    for (int i = 0; i < 8; ++i)
        file += "1 0 obj\n<< /Filter /FlateDecode >>\nstream\n" + chunk + "\nendstream\nendobj\n";
    std::vector<TFragmento> f;
    EXPECT_THROW(CollectFragments(file, "b.pdf", f), EIEError);
}
