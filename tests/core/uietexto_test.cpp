/*
 * Checks the text helpers by exact result: files of several encodings read into UTF-8 and written
 * back, code page conversion, and the escaping, splitting, searching and naming of strings. Tests
 * that touch the disk create their own temporary folder, so they can run in any order. Many tests
 * run a table of inputs and expected outputs through one function and print something of the case
 * that fails. Error messages are compared whole, so rewording one in the library breaks a test
 * here. Non-ASCII literals count on this source being compiled as UTF-8.
 */
#include "core/uietexto.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "core/uiefechas.h"
#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// A hexadecimal escape takes in every hex digit that follows. Here "o" ends it, but where the next
// letter is one of a to f, as in the tables below, the literal has to be split in two or the
// letter would be swallowed.
const std::string kAnoUtf8 = "a\xC3\xB1o";  // "año"

// Message of the EIEError that f raises, or "" when it raises none.
template <class F>
std::string ErrorOf(F f) {
    // An exception of another type is not caught here and fails the test that called, so a wrong
    // exception type cannot pass for a wrong message.
    try {
        f();
    } catch (const EIEError& e) {
        return e.what();
    }
    return "";
}

}  // namespace

TEST(ReadTextFile, EncodingsReadAsUtf8) {
    // The carriage returns are part of the expected text: reading a file changes its encoding but
    // leaves its line ends as they were.
    const std::string text = "Año;Mes\r\n€ 5;ñ\r\n";
    // The UTF-16 rows give their length, 10 bytes, because the zero bytes inside would end a plain
    // literal at the first one: 2 bytes of mark and 4 units of 2 bytes. The cp1252 row has no
    // mark, and F1 followed by "o" is not valid UTF-8, so its bytes are read as Windows-1252.
    struct Case {
        const char* name;
        std::string bytes;
        std::string expected;
    } cases[] = {
        {"utf8.txt", text, text},
        {"bom.txt", "\xEF\xBB\xBF" + text, text},
        {"utf16le.txt",
         std::string("\xFF\xFE"
                     "A\0\xF1\0o\0\xAC\x20",
                     10),
         "A\xC3\xB1o\xE2\x82\xAC"},
        {"utf16be.txt",
         std::string("\xFE\xFF"
                     "\0A\0\xF1\0o\x20\xAC",
                     10),
         "A\xC3\xB1o\xE2\x82\xAC"},
        {"cp1252.txt", "a\xF1o \x80 \x8A", kAnoUtf8 + " \xE2\x82\xAC \xC5\xA0"},
        {"empty.txt", "", ""},
        {"ascii.txt", "plain", "plain"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        WriteAll(dir.File(c.name), c.bytes);
        EXPECT_EQ(ReadTextFile(dir.File(c.name)), c.expected) << c.name;
    }
}

TEST(ReadTextFile, Utf16ReadsTheSameAsUtf8) {
    const std::string text = "Año,Señal\nUno,Ü\n";
    TempDir dir;
    WriteAll(dir.File("a.txt"), text);
    // The mark is put in front by hand because the conversion to UTF-16LE does not write one; the
    // code page table further down shows "ñ" giving just two bytes.
    WriteAll(dir.File("b.txt"), "\xFF\xFE" + ConvertCodePage(text, "UTF-8", "UTF-16LE"));
    EXPECT_EQ(ReadTextFile(dir.File("b.txt")), ReadTextFile(dir.File("a.txt")));
}

TEST(DecodeText, BrokenInputIsReadLeniently) {
    // The replacement character U+FFFD in UTF-8, not a byte order mark.
    const std::string mark = "\xEF\xBF\xBD";
    // After a UTF-8 mark the fallback works on the stray bytes alone. In "bad UTF-8 after mark" F1
    // becomes "ñ", while the good pair C3 A9 stays "é"; reading the whole text as Windows-1252
    // would have turned that pair into two characters. In the surrogate row D800 is followed by
    // "B", which is no second half, so the mark replaces D800 and "B" survives.
    struct Case {
        const char* what;
        std::string bytes;
        std::string expected;
    } cases[] = {
        // A final odd byte and a lone surrogate become U+FFFD; the rest stays.
        {"odd UTF-16",
         std::string("\xFF\xFE"
                     "A\0B",
                     5),
         "A" + mark},
        {"lone surrogate",
         std::string("\xFF\xFE"
                     "A\0\x00\xD8"
                     "B\0",
                     8),
         "A" + mark + "B"},
        {"only a mark", "\xFF\xFE", ""},
        // Stray bytes after a UTF-8 mark are read as Windows-1252.
        {"bad UTF-8 after mark",
         "\xEF\xBB\xBF"
         "a\xF1o \xC3\xA9",
         kAnoUtf8 + " \xC3\xA9"},
        {"cut sequence at the end",
         "\xEF\xBB\xBF"
         "ok\xC3",
         "ok\xC3\x83"},
        // In a text that reads as Windows-1252 (ñ and € where they belong).
        {"unassigned Windows-1252 byte",
         "Pe\xF1"
         "a 5 \x80 x\x81"
         "y",
         "Pe\xC3\xB1"
         "a 5 \xE2\x82\xAC x\xC2\x81"
         "y"},
    };
    for (const Case& c : cases) {
        const std::string got = DecodeText(c.bytes, "f.txt");
        EXPECT_EQ(got, c.expected) << c.what;
        // Whatever the input, the result has to be valid UTF-8, even for the byte 81, which
        // Windows-1252 leaves unassigned and which comes out as U+0081.
        EXPECT_TRUE(IsValidUtf8(got)) << c.what;
    }
}

TEST(ReadFileBytes, ErrorsNameTheFile) {
    TempDir dir;
    const std::string missing = dir.File("no-esta.csv");
    EXPECT_EQ(ErrorOf([&] { ReadTextFile(missing); }), "No existe el archivo \"" + missing + "\".");
    // A folder exists but cannot be read as a file, so it gets its own reason instead of the
    // message for a missing file.
    EXPECT_EQ(ErrorOf([&] { ReadFileBytes(dir.Path().string()); }),
              "No se puede leer el archivo \"" + dir.Path().string() + "\": es una carpeta.");
    if (geteuid() != 0) {  // root reads anything
        const std::string locked = dir.File("cerrado.txt");
        WriteAll(locked, "x");
        // The permissions go after the write, which would otherwise fail itself.
        chmod(locked.c_str(), 0);
        EXPECT_EQ(ErrorOf([&] { ReadTextFile(locked); }),
                  "No se puede leer el archivo \"" + locked + "\": permiso denegado.");
    }
}

TEST(WriteTextFile, BomOnlyWhenAsked) {
    TempDir dir;
    WriteTextFile(dir.File("a.txt"), kAnoUtf8, true);
    EXPECT_EQ(ReadAll(dir.File("a.txt")), "\xEF\xBB\xBF" + kAnoUtf8);
    WriteTextFile(dir.File("a.txt"), "x", false);  // overwrites
    EXPECT_EQ(ReadAll(dir.File("a.txt")), "x");
    // Each line gets its CR LF, the last one included, and an empty entry leaves a blank line.
    // With no lines the file holds nothing but the mark, if one was asked for.
    WriteLines(dir.File("l.txt"), {"uno", "", "tres"}, false);
    EXPECT_EQ(ReadAll(dir.File("l.txt")), "uno\r\n\r\ntres\r\n");
    WriteLines(dir.File("e.txt"), {}, true);
    EXPECT_EQ(ReadAll(dir.File("e.txt")), "\xEF\xBB\xBF");
    // Missing folders are not created on the way: the write fails and names the file.
    const std::string bad = dir.File("no/existe/a.txt");
    EXPECT_EQ(ErrorOf([&] { WriteTextFile(bad, "x", false); }),
              "No se puede escribir el archivo \"" + bad + "\": la carpeta no existe.");
}

TEST(ConvertCodePage, PagesOfLegacyFiles) {
    // "ñ" in each page, and back.
    struct Case {
        // The letters that look like a Latin A are the Cyrillic one for CP866 and CP1251 and the
        // Greek one for CP1253. Typing a plain A in their place would break the rows.
        const char* page;
        std::string bytes;
        std::string utf8;
    } cases[] = {
        {"CP437", "\xA4", "ñ"},
        {"CP850", "\xA4", "ñ"},
        {"CP852", "\xA0", "á"},
        {"CP866", "\x80", "А"},
        {"CP1250", "\x8A", "Š"},
        {"CP1251", "\xC0", "А"},
        {"CP1252", "\x80", "€"},
        {"CP1253", "\xC1", "Α"},
        {"CP1254", "\xD0", "Ğ"},
        {"CP1257", "\xC0", "Ą"},
        {"ISO-8859-1", "\xF1", "ñ"},
        {"ISO-8859-15", "\xA4", "€"},
        {"UTF-16LE", std::string("\xF1\0", 2), "ñ"},
    };
    for (const Case& c : cases) {
        // Both directions are checked, so each row needs a character that has exactly one byte
        // form in its page.
        EXPECT_EQ(ConvertCodePage(c.bytes, c.page, "UTF-8"), c.utf8) << c.page;
        EXPECT_EQ(ConvertCodePage(c.utf8, "UTF-8", c.page), c.bytes) << c.page;
    }
}

TEST(ConvertCodePage, SkipsWhatCannotBeConvertedAndRejectsUnknownNames) {
    // Neither the euro sign nor the Cyrillic letter exists in CP850, and both vanish without a
    // substitute. The next case does the same with input bytes that are not UTF-8: the conversion
    // goes on after them.
    EXPECT_EQ(ConvertCodePage("a€bЖc", "UTF-8", "CP850"), "abc");
    EXPECT_EQ(ConvertCodePage("a\xFF\xFE"
                              "b",
                              "UTF-8", "CP1252"),
              "ab");
    EXPECT_EQ(ConvertCodePage("", "CP850", "UTF-8"), "");
    // An unknown page is an error, unlike an unconvertible character, and the message gives both
    // names in the order of the conversion.
    EXPECT_EQ(ErrorOf([] { ConvertCodePage("x", "CP99999", "UTF-8"); }),
              "Conversión de texto desconocida: de \"CP99999\" a \"UTF-8\".");
    // A large text crosses the output buffer's growth.
    std::string big(300000, '\xF1');
    // Every F1 becomes the two bytes of "ñ", so 300000 bytes grow to 600000; a piece lost or
    // repeated when the buffer grows would show in the size.
    EXPECT_EQ(ConvertCodePage(big, "CP1252", "UTF-8").size(), 600000u);
}

TEST(Cp1252, BothWays) {
    EXPECT_EQ(FromCp1252("\x80\x8A\xF1"), "€Šñ");
    EXPECT_EQ(ToCp1252("€Šñ"), "\x80\x8A\xF1");
    EXPECT_EQ(ToCp1252("año Ж ok"), "a\xF1o  ok");  // Ж is not in the page
    EXPECT_EQ(ToCp1252("plain"), "plain");
    // Covers all 256 byte values, among them the ones Windows-1252 leaves unassigned: none may
    // disappear or give broken UTF-8.
    for (int b = 0; b < 256; ++b) {
        // Built with a length so that byte 0 gives a text of one character and not an empty one.
        const std::string one(1, char(b));
        EXPECT_TRUE(IsValidUtf8(FromCp1252(one))) << b;
        EXPECT_FALSE(FromCp1252(one).empty()) << b;
    }
}

TEST(IsValidUtf8, Sequences) {
    // The row "abcdefgh" has its bad byte in ninth place, so a check that skips ASCII eight bytes
    // at a time must still look at what is left over.
    const std::pair<std::string, bool> cases[] = {
        {"", true},
        {"plain ascii long enough for blocks", true},
        {"ñ€😀", true},
        {"\xC3", false},
        {"\xC0\xAF", false},          // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // beyond U+10FFFF
        {"abcdefgh\xFF", false},
        {"\x80", false},
    };
    for (const auto& [text, ok] : cases)
        EXPECT_EQ(IsValidUtf8(text), ok) << text;
}

TEST(Escaping, XmlHtmlSql) {
    // Tab, line feed and carriage return become numeric references, which keeps them from being
    // normalised when the XML is read. The vertical tab is dropped, since XML 1.0 cannot hold it
    // even as a reference. Quotes stay as they are here and are escaped in the attribute version.
    EXPECT_EQ(XmlEscape("a&b<c>d\te\nf\rg\vh\"'"), "a&amp;b&lt;c&gt;d&#9;e&#10;f&#13;gh\"'");
    EXPECT_EQ(XmlEscapeAttr("say \"<hi>\""), "say &quot;&lt;hi&gt;&quot;");
    // The pair CR LF counts as one line end and gives one break, not two.
    EXPECT_EQ(HtmlEscape("a\r\nb"), "a<br />b");
    EXPECT_EQ(HtmlEscape("\"x\" & <y> ñ'"), "&quot;x&quot; &amp; &lt;y&gt; ñ'");
    // Quotes inside are doubled, but the surrounding ones are not added: the caller has to write
    // them.
    EXPECT_EQ(SqlQuote("O'Brien ''"), "O''Brien ''''");
    EXPECT_EQ(SqlQuote(""), "");
}

TEST(Utf8Char, Lengths) {
    EXPECT_EQ(Utf8Char(0x41), "A");
    EXPECT_EQ(Utf8Char(0xE1), "á");
    EXPECT_EQ(Utf8Char(0x20AC), "€");
    EXPECT_EQ(Utf8Char(0x1F600), "😀");
    // The last code point that fits in two bytes, and below it the last one that fits in three.
    // Surrogates and values past 10FFFF have no UTF-8 form and give U+FFFD.
    EXPECT_EQ(Utf8Char(0x7FF).size(), 2u);
    EXPECT_EQ(Utf8Char(0xFFFF).size(), 3u);
    EXPECT_EQ(Utf8Char(0xD800), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf8Char(0x110000), "\xEF\xBF\xBD");
}

TEST(DecodeEntities, Cases) {
    // What cannot be decoded stays in the text as written, so nothing is lost. Upper and lower
    // case tell Aacute from aacute when the name matches exactly; AACUTE matches neither and falls
    // back to "á".
    const std::pair<const char*, const char*> cases[] = {
        {"&#225;", "á"},
        {"&#xE1;&#XE1;", "áá"},
        {"&#0;", "&#0;"},
        {"&#;&#x;&#-5;", "&#;&#x;&#-5;"},
        {"&#55296;", "&#55296;"},  // a surrogate is not a character
        {"&#99999999999;", "&#99999999999;"},
        {"&nada;", "&nada;"},
        {"&AMP;", "&"},
        {"&AACUTE;", "á"},
        {"&Aacute;&aacute;", "Áá"},
        {"&nbsp;&hellip;&euro;&ordm;", " ...€º"},
        {"a & b", "a & b"},
        {"&#x0000000E1;", "á"},                // ";" is the 12th character after "&"
        {"&#x00000000E1;", "&#x00000000E1;"},  // the 13th: too far
        {"&amp;lt;", "&lt;"},                  // one pass only
        {"fin &", "fin &"},
        {"x&lt&gt;y", "x&lt&gt;y"},  // the name runs to the first ";": "lt&gt"
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(DecodeEntities(text), expected) << text;
}

TEST(HtmlToText, TagsAndBreaks) {
    // The closing of p, div and li ends a line, but that of ul does not, so the list adds a single
    // break after "c". The tag name must be br in full, as "brx" shows, and a "<" that is not
    // closed drops the rest of the text.
    const std::pair<const char*, const char*> cases[] = {
        {"<td>1<br/>2</td>", "1\n2"},
        {"<p>a</p><div>b</div><ul><li>c</li></ul>", "a\nb\nc\n"},
        {"x<BR >y<br class=\"k\">z<br />w", "x\ny\nz\nw"},
        {"<b>negrita</b> &amp; <i>cursiva</i>", "negrita & cursiva"},
        {"a<brx>b", "ab"},
        {"antes <sin cerrar", "antes "},
        {"", ""},
    };
    for (auto [text, expected] : cases)
        EXPECT_EQ(HtmlToText(text), expected) << text;
}

TEST(CollapseSpaces, Runs) {
    EXPECT_EQ(CollapseSpaces("  a \t\r\n b  "), "a b");
    // A lone A0 byte is the no-break space of Windows-1252 and counts as a blank, although the
    // text is then not valid UTF-8.
    EXPECT_EQ(CollapseSpaces("a\xA0\xA0"
                             "b"),
              "a b");
    // The UTF-8 no-break space is one blank; its bytes are never split.
    EXPECT_EQ(CollapseSpaces("a\xC2\xA0"
                             "b\xC2\xA0"),
              "a b");
    EXPECT_EQ(CollapseSpaces(" \xC3\xA0 "), "\xC3\xA0");  // "à" ends in A0 but is no blank
    EXPECT_EQ(CollapseSpaces("\xA0x\xA0"), "x");
    EXPECT_EQ(CollapseSpaces(" \t "), "");
}

TEST(NormalizeLineEnds, AllBecomeLineFeeds) {
    // Traced: CR LF gives one line feed, the lone CR one, the lone LF one, and the final CR CR LF
    // two, because the first CR stands alone.
    EXPECT_EQ(NormalizeLineEnds("a\r\nb\rc\nd\r\r\n"), "a\nb\nc\nd\n\n");
}

TEST(JoinText, SeparatorBetweenEachTwoParts) {
    const struct {
        TIEStringArray parts;
        const char* separator;
        const char* joined;
    } cases[] = {
        {{}, ", ", ""},
        {{"Importe"}, ", ", "Importe"},
        {{"Importe", "Kilos", "Coste"}, ", ", "Importe, Kilos, Coste"},
        {{"", "a", ""}, "|", "|a|"},  // empty parts keep their place
    };
    for (const auto& c : cases)
        EXPECT_EQ(JoinText(c.parts, c.separator), c.joined) << c.joined;
}

TEST(SplitList, Items) {
    // Blanks around an item and empty items are dropped, so this does not undo JoinText, which
    // keeps empty parts. Inside quotes a comma is plain text and a doubled quote stands for one; a
    // quote left open runs to the end.
    const std::pair<const char*, TIEStringArray> cases[] = {
        {"a, \"b, c\" ,  ", {"a", "b, c"}},
        {"", {}},
        {"uno,dos", {"uno", "dos"}},
        {"\"con \"\"comillas\"\"\"", {"con \"comillas\""}},
        {",,x,,", {"x"}},
        {"\"abierto, sin cerrar", {"abierto, sin cerrar"}},
        {"a\"b\"c", {"abc"}},
    };
    for (const auto& [text, items] : cases)
        EXPECT_EQ(SplitList(text), items) << text;
}

// Positions count from 1 and 0 means not found. In "xxabcxxABC" the first match is at 3; starting
// at 4 finds the one at 8, and starting at 9 leaves only "BC". A start of 0 is taken as 1, and an
// empty search text is not found.
TEST(PosText, Positions) {
    struct Case {
        const char* sub;
        const char* text;
        int from;
        int expected;
    } cases[] = {
        {"ABC", "xxabcxxABC", 1, 3},
        {"abc", "xxabcxxABC", 4, 8},
        {"abc", "xxabcxxABC", 9, 0},
        {"x", "x", 1, 1},
        {"", "abc", 1, 0},
        {"abcd", "abc", 1, 0},
        {"a", "abc", 0, 1},
        {"a", "abc", 99, 0},
        {"Ñ", "ñ", 1, 0},  // only ASCII letters ignore case
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosText(c.sub, c.text, c.from), c.expected) << c.sub;
}

TEST(TimestampedName, NameDateAndExtension) {
    const double moment = EncodeDateTime(2024, 1, 5, 14, 30, 0);
    // The folder is dropped and the stamp goes before the last dot of the file name, so "c.tar.gz"
    // keeps "c.tar" together; a dot in a folder name does not count.
    EXPECT_EQ(TimestampedName("/home/u/datos.sqlite", moment), "datos_20240105_143000.sqlite");
    EXPECT_EQ(TimestampedName("sin_extension", moment), "sin_extension_20240105_143000");
    EXPECT_EQ(TimestampedName("/a.b/c.tar.gz", moment), "c.tar_20240105_143000.gz");
}

TEST(Paths, Helpers) {
    EXPECT_EQ(ExtractFileName("/a/b/c.csv"), "c.csv");
    EXPECT_EQ(ExtractFileName("c.csv"), "c.csv");
    EXPECT_EQ(ExtractFileName("/a/b/"), "");
    EXPECT_EQ(ExtractFileExt("/a/b/c.CSV"), ".CSV");
    EXPECT_EQ(ExtractFileExt("/a.d/b"), "");
    EXPECT_EQ(ExtractFileExt("x"), "");
    // The new extension carries its own dot. It is added when the name had none, and an empty one
    // removes the old.
    EXPECT_EQ(ChangeFileExt("/a/b.csv", ".ini"), "/a/b.ini");
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".ini"), "/a.d/b.ini");
    EXPECT_EQ(ChangeFileExt("/a/b.csv", ""), "/a/b");
    TempDir dir;
    WriteAll(dir.File("f"), "");
    EXPECT_TRUE(FileExists(dir.File("f")));
    EXPECT_FALSE(FileExists(dir.File("g")));
    // A folder exists on disk but does not count as a file.
    EXPECT_FALSE(FileExists(dir.Path().string()));
}

TEST(Entidades, TableOrderAndSize) {
    // These places in the table are fixed by the test: an entry inserted before one of them shifts
    // it and fails here.
    EXPECT_STREQ(Entidades[0].Nombre, "amp");
    EXPECT_STREQ(Entidades[9].Nombre, "aacute");
    EXPECT_STREQ(Entidades[25].Nombre, "euro");
    EXPECT_STREQ(Entidades[25].Texto, "€");
    for (const TEntidad& e : Entidades)
        EXPECT_TRUE(IsValidUtf8(e.Texto)) << e.Nombre;
}
