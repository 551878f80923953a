/*
 * Checks the PDF writing side: how numbers and text are formatted, how UTF-8 characters are
 * counted, and how TIEPdfWriter lays out a file. The layout tests add objects, call Finish, let
 * the writer go out of scope and then read the bytes back. XrefOffsets follows the file's own
 * startxref to the cross-reference table, so the stored offsets are compared with the places where
 * the objects really stand.
 */
#include "formats/uiepdfescribe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <charconv>

#include "core/uietypes.h"
#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;

// 28.125 is an exact tie and goes away from zero, while 1.005 and 2.675 are stored as doubles
// slightly below the tie and must still round up. A value that rounds to zero is written without a
// sign, so -0.004 gives "0".
TEST(PdfNumber, TwoDecimalsRoundedHalfAwayFromZero) {
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {595, "595"},
        {28.125, "28.13"},
        {0.5, "0.5"},
        {-3.2, "-3.2"},
        {1.005, "1.01"},
        {2.675, "2.68"},
        {99.995, "100"},
        {-28.125, "-28.13"},
        {0.004, "0"},
        {-0.004, "0"},
        {1e-20, "0"},
        {0, "0"},
        {807.5, "807.5"},
        {71.1, "71.1"},
        {12.3456, "12.35"},
        {1e15, "1000000000000000"},
        {123456789012.345, "123456789012.35"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PdfNumber(c.value), c.text) << c.value;
}

TEST(PdfText, EscapesAndConvertsToCp1252) {
    EXPECT_EQ(PdfText("Ventas (Q1) \\ total", TIEPdfSaltos::CrEscapado),
              "Ventas \\(Q1\\) \\\\ total");
    // The two modes differ in the carriage return: CrEscapado writes a backslash and an r,
    // Espacios a space. The line feed becomes a space in both.
    EXPECT_EQ(PdfText("a\rb\nc", TIEPdfSaltos::CrEscapado), "a\\rb c");
    EXPECT_EQ(PdfText("a\rb\nc", TIEPdfSaltos::Espacios), "a b c");
    // ñ and é become their single code page bytes; a Greek letter is left out.
    EXPECT_EQ(PdfText("año café αβ€", TIEPdfSaltos::CrEscapado), "a\xF1o caf\xE9 \x80");
}

TEST(Utf8, LengthAndPrefixCountCharacters) {
    EXPECT_EQ(Utf8Length("cañón"), 5u);
    // "cañ" is three characters but four bytes, since ñ takes two. A count beyond the end, as in
    // the next check, gives the whole size.
    EXPECT_EQ(Utf8Prefix("cañón", 3), 4u);
    EXPECT_EQ(Utf8Prefix("cañón", 9), std::string("cañón").size());
}

// The offset of every "n" entry of the cross-reference table and of
// "startxref", read back from the file.
static std::vector<uint64_t> XrefOffsets(const std::string& pdf, uint64_t& startxref) {
    // Searching from the end finds the last "startxref"; the 10 added below is the length of that
    // word with its line feed.
    const size_t sx = pdf.rfind("startxref\n");
    std::from_chars(pdf.data() + sx + 10, pdf.data() + pdf.size(), startxref);
    std::vector<uint64_t> offsets;
    size_t p = pdf.find('\n', pdf.find('\n', startxref) + 1) + 1;  // after "xref" and "0 n"
    // Entries are exactly 20 bytes long, which lets the loop below step by 20; entry 0 is the free
    // one and is not collected.
    EXPECT_EQ(pdf.substr(p, 20), "0000000000 65535 f \n");
    for (p += 20; pdf.compare(p, 7, "trailer") != 0; p += 20) {
        EXPECT_EQ(pdf.substr(p + 10, 10), " 00000 n \n");
        uint64_t v = 0;
        std::from_chars(pdf.data() + p, pdf.data() + p + 10, v);
        offsets.push_back(v);
    }
    return offsets;
}

TEST(TIEPdfWriter, LaysOutObjectsCrossReferenceAndTrailer) {
    TempDir dir;
    const std::string file = dir.File("w.pdf");
    {
        TIEPdfWriter w(file);
        EXPECT_EQ(w.AddObject("<< /Type /Catalog >>"), 1);
        EXPECT_EQ(w.AddStream("BT ET"), 2);
        // The data already ends in a line feed, and false keeps the writer from adding another
        // before endstream. Length is therefore 4 here, while object 2 has Length 5 and an added
        // line feed outside it.
        EXPECT_EQ(w.AddStream("abc\n", "/Filter /X ", false), 3);
        w.Finish("<< /Size 4 /Root 1 0 R >>");
    }
    const std::string pdf = ReadAll(file);
    EXPECT_EQ(pdf.substr(0, 15), "%PDF-1.4\n%\xC7\xEC\x8F\xA2\n");
    EXPECT_NE(pdf.find("1 0 obj\n<< /Type /Catalog >>\nendobj\n"), std::string::npos);
    EXPECT_NE(pdf.find("2 0 obj\n<< /Length 5 >>\nstream\nBT ET\nendstream\nendobj\n"),
              std::string::npos);
    EXPECT_NE(pdf.find("3 0 obj\n<< /Filter /X /Length 4 >>\nstream\nabc\nendstream\nendobj\n"),
              std::string::npos);
    uint64_t startxref = 0;
    const auto offsets = XrefOffsets(pdf, startxref);
    EXPECT_EQ(pdf.compare(startxref, 8, "xref\n0 4"), 0);
    ASSERT_EQ(offsets.size(), 3u);
    // Object numbers start at 1 and the offsets vector at 0, hence i + 1.
    for (size_t i = 0; i < offsets.size(); ++i)
        EXPECT_EQ(pdf.compare(offsets[i], 7, std::to_string(i + 1) + " 0 obj"), 0) << i;
    EXPECT_TRUE(pdf.ends_with("trailer\n<< /Size 4 /Root 1 0 R >>\nstartxref\n" +
                              std::to_string(startxref) + "\n%%EOF\n"));
}

TEST(TIEPdfWriter, RewritesAnObjectInPlaceAfterItWasFlushed) {
    TempDir dir;
    const std::string file = dir.File("r.pdf");
    {
        TIEPdfWriter w(file);
        w.AddObject("<< /Kids [3 0 R 4 0 R] /Count 2 >>");
        w.AddStream(std::string(3 << 20, 'x'));  // pushes the first object out of the buffer
        // The new body is 28 bytes and the old one 34, so six spaces fill the gap. Keeping the
        // size leaves the second object where the table says it is.
        w.RewriteObject(1, "<< /Kids [3 0 R] /Count 1 >>");
        EXPECT_THROW(w.RewriteObject(1, std::string(200, 'y')), EIEError);
        EXPECT_THROW(w.RewriteObject(2, "x"), EIEError);  // a stream
        w.Finish("<< /Size 3 >>");
    }
    const std::string pdf = ReadAll(file);
    // Offset 15 is the end of the header, 9 bytes of version line plus 6 of binary comment.
    EXPECT_EQ(pdf.compare(15, 50, "1 0 obj\n<< /Kids [3 0 R] /Count 1 >>      \nendobj\n"), 0);
    uint64_t startxref = 0;
    const auto offsets = XrefOffsets(pdf, startxref);
    ASSERT_EQ(offsets.size(), 2u);
    EXPECT_EQ(pdf.compare(offsets[1], 7, "2 0 obj"), 0);
}

TEST(TIEPdfWriter, UncreatableFileNamesTheFile) {
    TempDir dir;
    // The folder "falta" is not created, so opening the file fails.
    const std::string file = dir.File("falta/t.pdf");
    try {
        TIEPdfWriter w(file);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_THAT(e.what(), testing::HasSubstr(file));
    }
}
