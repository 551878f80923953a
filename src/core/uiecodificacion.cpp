#include "core/uiecodificacion.h"

#include <unicode/ucnv.h>

#include <algorithm>
#include <array>

#include "core/uieformato.h"
#include "core/uietypes.h"
#include "core/uieutf.h"

namespace {

UConverter* OpenConverter(std::string_view name) {
    UErrorCode status = U_ZERO_ERROR;
    UConverter* converter = ucnv_open(std::string(name).c_str(), &status);
    if (U_FAILURE(status)) return nullptr;
    return converter;
}

// The code pages a file without mark may be in, in the order that wins ties.
struct CodePage {
    const char* name;
    const char* label;
};
constexpr std::array<CodePage, 4> kCodePages = {{
    {"windows-1252", "Windows-1252"},
    {"ibm-850", "DOS 850"},
    {"ISO-8859-15", "ISO-8859-15"},
    {"ibm-437", "DOS 437"},
}};

bool IsAsciiLetter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Letters of the Spanish and Western European alphabets beyond ASCII.
bool IsWesternLetter(char32_t c) {
    if (c >= 0xC0 && c <= 0xFF) return c != 0xD7 && c != 0xF7;
    return c == 0x152 || c == 0x153 || c == 0x160 || c == 0x161 || c == 0x178 || c == 0x17D ||
           c == 0x17E;
}

// Signs that Western text holds: ordinals, Spanish opening marks, the
// degree, typographic quotes and dashes, the no-break space.
constexpr char32_t kWesternSigns[] = {0xA0,   0xA1,   0xAA,   0xAB,   0xB0,   0xB7,
                                      0xBA,   0xBB,   0xBF,   0x2013, 0x2014, 0x2018,
                                      0x2019, 0x201C, 0x201D, 0x2022, 0x2026};

bool IsWesternSign(char32_t c) {
    return std::find(std::begin(kWesternSigns), std::end(kWesternSigns), c) !=
           std::end(kWesternSigns);
}

bool IsCurrencySign(char32_t c) {
    return c == 0x20AC || c == 0xA3 || c == 0xA5 || c == 0xA2;
}

bool IsDigit(char32_t c) {
    return c >= '0' && c <= '9';
}

// How a reading of text looks as Western text: every character beyond
// ASCII counts for it or against it, by what stands beside it. Another
// code page's letter often reads as a sign, so a sign inside a word is
// improbable, a letter standing alone proves nothing, and a currency sign
// belongs beside a figure.
struct Plausibility {
    int letters = 0;     // letters inside words, and signs where signs go
    int improbable = 0;  // box drawing, controls, stray symbols
    int Score() const { return letters - 2 * improbable; }
};

Plausibility Judge(const std::u32string& text) {
    Plausibility p;
    const auto isLetter = [](char32_t c) { return IsAsciiLetter(c) || IsWesternLetter(c); };
    const auto at = [&text](size_t i, int step) -> char32_t {
        const size_t j = i + size_t(step);
        return j < text.size() ? text[j] : U' ';
    };
    const auto nearFigure = [&](size_t i) {
        for (int step : {-2, -1, 1, 2})
            if ((step != -2 || at(i, -1) == ' ') && (step != 2 || at(i, 1) == ' ') &&
                IsDigit(at(i, step)))
                return true;
        return false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char32_t c = text[i];
        if (c < 0x80) continue;
        const bool letterBefore = i > 0 && isLetter(text[i - 1]);
        const bool letterAfter = isLetter(at(i, 1));
        if (IsWesternLetter(c)) {
            if (letterBefore || letterAfter) ++p.letters;
        } else if (IsCurrencySign(c)) {
            ++(nearFigure(i) ? p.letters : p.improbable);
        } else if (IsWesternSign(c) && !(letterBefore && letterAfter)) {
            ++p.letters;
        } else {
            ++p.improbable;
        }
    }
    return p;
}

std::u32string ToCodePoints(const std::string& utf8) {
    std::u32string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        char32_t code = kReplacementChar;
        const size_t n = DecodeUtf8(utf8, i, code);
        out += n ? code : kReplacementChar;
        i += n ? n : 1;
    }
    return out;
}

}  // namespace

std::optional<std::string> KnownEncoding(std::string_view name) {
    if (name.empty()) return std::nullopt;
    UConverter* converter = OpenConverter(name);
    if (!converter) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    std::string canonical = ucnv_getName(converter, &status);
    ucnv_close(converter);
    return canonical;
}

struct TextDecoder::Converter {
    UConverter* handle = nullptr;
    UConverter* utf8 = nullptr;
    // The UTF-16 between the two converters, kept across pieces.
    std::array<UChar, 4096> pivot;
    UChar* pivotSource = pivot.data();
    UChar* pivotTarget = pivot.data();
    bool reset = true;
    ~Converter() {
        if (handle) ucnv_close(handle);
        if (utf8) ucnv_close(utf8);
    }
};

TextDecoder::TextDecoder(std::string_view name)
    : converter_(std::make_unique<Converter>()), name_(name) {
    converter_->handle = OpenConverter(name);
    if (!converter_->handle)
        throw EIEError(Format("Codificación de texto desconocida: \"%s\".", name));
    converter_->utf8 = OpenConverter("UTF-8");
}

TextDecoder::~TextDecoder() = default;

void TextDecoder::Reset() {
    converter_->reset = true;
}

void TextDecoder::Decode(std::string_view bytes, bool last, std::string& out) {
    Converter& c = *converter_;
    const char* source = bytes.data();
    const char* const end = bytes.data() + bytes.size();
    size_t used = out.size();
    out.resize(used + bytes.size() * 2 + 64);
    for (;;) {
        char* target = out.data() + used;
        UErrorCode status = U_ZERO_ERROR;
        // Straight into UTF-8: ICU pivots through UTF-16 in pieces itself.
        ucnv_convertEx(c.utf8, c.handle, &target, out.data() + out.size(), &source, end,
                       c.pivot.data(), &c.pivotSource, &c.pivotTarget,
                       c.pivot.data() + c.pivot.size(), c.reset, last, &status);
        c.reset = false;
        used = size_t(target - out.data());
        if (status != U_BUFFER_OVERFLOW_ERROR) break;
        out.resize(out.size() * 2);
    }
    out.resize(used);
}

std::string DecodeAs(std::string_view bytes, std::string_view name) {
    TextDecoder decoder(name);
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 4);
    decoder.Decode(bytes, true, out);
    return out;
}

std::string EncodingLabel(std::string_view icuName) {
    const std::optional<std::string> canonical = KnownEncoding(icuName);
    for (const CodePage& page : kCodePages)
        if (canonical && canonical == KnownEncoding(page.name)) return page.label;
    if (canonical == "UTF-8") return "UTF-8";
    return std::string(icuName);
}

EncodingGuess GuessCodePage(std::string_view sample) {
    std::array<Plausibility, kCodePages.size()> judged;
    size_t best = 0;
    for (size_t k = 0; k < kCodePages.size(); ++k) {
        judged[k] = Judge(ToCodePoints(DecodeAs(sample, kCodePages[k].name)));
        if (judged[k].Score() > judged[best].Score()) best = k;
    }
    const CodePage& page = kCodePages[best];
    // The reason names no counts: they depend on how much of the file was
    // looked at, the choice does not.
    const char* reason = best == 0
                             ? "no es UTF-8; así se lee como texto de Europa occidental"
                             : "no es UTF-8; así sus letras quedan dentro de las palabras, y en "
                               "Windows-1252 se leerían símbolos o caracteres de control";
    return {page.name, page.label, reason};
}
