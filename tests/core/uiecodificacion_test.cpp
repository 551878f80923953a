// The code page of a text that is not UTF-8, guessed from how each reading
// looks, and decoding through ICU by any name it knows.
#include "core/uiecodificacion.h"

#include <gtest/gtest.h>

#include "core/uietexto.h"

namespace {

struct GuessCase {
    const char* what;
    const char* text;      // UTF-8, written in the code page below
    const char* codePage;  // as the file is written
    const char* label;     // as the guess names it
};

// Words whose bytes differ between the four code pages: ñ, á, é, ü, €, º.
const GuessCase kGuesses[] = {
    {"DOS 850, small letters", "Año;Señal;Café\r\nPingüino;1º;Mañana\r\n", "ibm-850", "DOS 850"},
    {"DOS 850, capitals", "ÁLVAREZ;ÑANDÚ;ÍÑIGO\r\nÓSCAR;MARÍA;ÚLTIMO\r\n", "ibm-850", "DOS 850"},
    {"Windows-1252", "Año;Señal;Café\r\nPingüino;1º;5 €\r\n", "windows-1252", "Windows-1252"},
    {"Windows-1252 quotes", "“Cañón” – el 2º año…\r\n", "windows-1252", "Windows-1252"},
    {"ISO-8859-15 euro", "Precio;Total\r\n100 €;Peña, 7 €\r\n", "ISO-8859-15", "ISO-8859-15"},
};

}  // namespace

TEST(GuessCodePage, PicksTheReadingThatLooksLikeWesternText) {
    for (const GuessCase& c : kGuesses) {
        SCOPED_TRACE(c.what);
        const std::string bytes = ConvertCodePage(c.text, "UTF-8", c.codePage);
        ASSERT_FALSE(IsValidUtf8(bytes));
        const EncodingGuess guess = GuessCodePage(bytes);
        EXPECT_EQ(guess.Label, c.label);
        EXPECT_EQ(DecodeAs(bytes, guess.Name), c.text);
        EXPECT_EQ(DecodeTextFile(bytes, "").Text, c.text);
    }
}

// DOS 437 and 850 share the places of the Spanish letters: a 437 file reads
// right whichever of the two is chosen.
TEST(GuessCodePage, Dos437TextReadsRight) {
    const std::string text = "Año;Señal;Café\r\nPingüino;1º;¿Qué?\r\n";
    const std::string bytes = ConvertCodePage(text, "UTF-8", "ibm-437");
    EXPECT_EQ(DecodeTextFile(bytes, "").Text, text);
}

TEST(DecodeTextFile, AForcedEncodingWinsAndAnUnknownOneIsNamed) {
    const std::string bytes = ConvertCodePage("Peña", "UTF-8", "ibm-850");
    const DecodedText forced = DecodeTextFile(bytes, "cp437");
    EXPECT_EQ(forced.Text, "Peña");
    EXPECT_EQ(forced.Encoding.Reason, kForcedReason);
    EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF"
                             "a",
                             "UTF-8")
                  .Text,
              "a");
    try {
        DecodeTextFile(bytes, "klingon-7");
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "Codificación de texto desconocida: \"klingon-7\".");
    }
}

TEST(TextDecoder, ACharacterCutBetweenPiecesWaitsForItsRest) {
    const std::string bytes = ConvertCodePage("a€b", "UTF-8", "UTF-16LE");
    TextDecoder decoder("UTF-16LE");
    std::string out;
    for (char byte : bytes)
        decoder.Decode(std::string_view(&byte, 1), false, out);
    decoder.Decode({}, true, out);
    EXPECT_EQ(out, "a€b");
}

TEST(KnownEncoding, AnyNameIcuKnows) {
    EXPECT_EQ(KnownEncoding("cp850"), KnownEncoding("IBM850"));
    EXPECT_EQ(KnownEncoding("latin9"), KnownEncoding("ISO-8859-15"));
    EXPECT_FALSE(KnownEncoding("klingon-7"));
    EXPECT_FALSE(KnownEncoding(""));
}
