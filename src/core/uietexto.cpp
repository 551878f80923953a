/*
 * Turns file bytes in any supported encoding into UTF-8 text and back, and holds the escaping,
 * markup, list and path helpers that work on that text. Reading goes from raw bytes to a
 * byte-order mark check, then a UTF-8 validity test, and only when both settle nothing to a code
 * page guess on a sample. Conversions outside the UTF-8 fast paths go through ICU converters that
 * each thread keeps open for itself. Functions that work byte by byte rely on ASCII bytes never
 * occurring inside a multi-byte UTF-8 character. File failures are raised as EIEError, with the
 * errno value saved before a later call can change it.
 */
#include "core/uietexto.h"

#include <unicode/ucnv.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>

#include "core/uiecodificacion.h"
#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uieutf.h"

// The size is also fixed in the header's extern declaration, so adding an entry means changing
// both. Order matters as well: when LookUpEntity ignores case, the first match wins. Dashes and
// the ellipsis become plain ASCII, while the accented letters are given as UTF-8 bytes.
const TEntidad Entidades[26] = {
    {"amp", "&"},
    {"lt", "<"},
    {"gt", ">"},
    {"quot", "\""},
    {"apos", "'"},
    {"nbsp", " "},
    {"ndash", "-"},
    {"mdash", "-"},
    {"hellip", "..."},
    {"aacute", "\xC3\xA1"},
    {"eacute", "\xC3\xA9"},
    {"iacute", "\xC3\xAD"},
    {"oacute", "\xC3\xB3"},
    {"uacute", "\xC3\xBA"},
    {"Aacute", "\xC3\x81"},
    {"Eacute", "\xC3\x89"},
    {"Iacute", "\xC3\x8D"},
    {"Oacute", "\xC3\x93"},
    {"Uacute", "\xC3\x9A"},
    {"ntilde", "\xC3\xB1"},
    {"Ntilde", "\xC3\x91"},
    {"uuml", "\xC3\xBC"},
    {"Uuml", "\xC3\x9C"},
    {"ordf", "\xC2\xAA"},
    {"ordm", "\xC2\xBA"},
    {"euro", "\xE2\x82\xAC"},
};

namespace {

// Moves only A to Z, as 'B' (66) to 'b' (98); bytes of 0x80 and above stay as they are, so UTF-8
// characters are not damaged and the locale plays no part.
char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? char(c + 32) : c;
}

// One open converter per name and thread, its callbacks set to skip what
// cannot be converted: opening one costs far more than converting a cell.
class ConverterCache {
public:
    // The cache owns its converters. It is a thread_local object in SkippingConvert, so this runs
    // when the thread ends, and a pointer from Get must not be kept beyond that or closed by the
    // caller.
    ~ConverterCache() {
        for (auto& [name, converter] : open_)
            ucnv_close(converter);
    }
    // Nothing when ICU knows no such encoding.
    UConverter* Get(const char* name) {
        // The map compares with std::less<>, so the name is looked up without building a
        // std::string for each conversion.
        auto it = open_.find(name);
        if (it != open_.end()) return it->second;
        UErrorCode status = U_ZERO_ERROR;
        UConverter* converter = ucnv_open(name, &status);
        if (U_FAILURE(status)) return nullptr;
        // Both directions are set because the same converter may serve as the source of one
        // conversion and the target of another. Without the skip callbacks ICU would put
        // substitution characters in the output.
        ucnv_setToUCallBack(converter, UCNV_TO_U_CALLBACK_SKIP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter, UCNV_FROM_U_CALLBACK_SKIP, nullptr, nullptr, nullptr,
                              &status);
        open_.emplace(name, converter);
        return converter;
    }

private:
    std::map<std::string, UConverter*, std::less<>> open_;
};

// Converts through UTF-16, skipping invalid input and characters the target
// lacks.
std::string SkippingConvert(std::string_view text, const char* from, const char* to) {
    thread_local ConverterCache cache;
    UConverter* source = cache.Get(from);
    UConverter* target = cache.Get(to);
    // Checked before the empty text below, so an unknown name raises even when there is nothing to
    // convert.
    if (!source || !target)
        throw EIEError(Format("Conversión de texto desconocida: de \"%s\" a \"%s\".", from, to));
    if (text.empty()) return {};
    // Both buffers are made larger than needed and then cut to the count ICU returns. Ten input
    // bytes get 24 units; if they give ten units, the output starts with 44 bytes. ICU resets the
    // converter at the start of each of these two calls, so nothing is carried over from an
    // earlier text.
    std::u16string units(text.size() * 2 + 4, u'\0');
    UErrorCode status = U_ZERO_ERROR;
    const int32_t count =
        ucnv_toUChars(source, reinterpret_cast<UChar*>(units.data()), int32_t(units.size()),
                      text.data(), int32_t(text.size()), &status);
    units.resize(size_t(count));
    std::string out(units.size() * 4 + 4, '\0');
    status = U_ZERO_ERROR;
    const int32_t length =
        ucnv_fromUChars(target, out.data(), int32_t(out.size()),
                        reinterpret_cast<const UChar*>(units.data()), count, &status);
    out.resize(size_t(length));
    return out;
}

bool IsAscii(std::string_view text) {
    for (char c : text)
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    return true;
}

// Length of the valid UTF-8 sequence at text[i], 0 when there is none.
size_t Utf8SequenceAt(std::string_view text, size_t i) {
    char32_t code;
    return DecodeUtf8(text, i, code);
}

// Keeps every valid UTF-8 sequence and reads each stray byte as Windows-1252,
// so that a file marked as UTF-8 but holding a few legacy bytes loses nothing.
std::string RepairUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    size_t i = 0;
    while (i < text.size()) {
        // Example: the bytes C3 A1 E9 give "á" unchanged, since C3 A1 is a valid sequence, and
        // then E9 alone becomes "é" (C3 A9). Advancing by one byte after a stray one lets a valid
        // sequence that follows directly be recognised.
        size_t n = Utf8SequenceAt(text, i);
        if (n > 0) {
            out.append(text.data() + i, n);
            i += n;
        } else {
            out += FromCp1252(text.substr(i, 1));
            ++i;
        }
    }
    return out;
}

bool IsBlankByte(unsigned char c) {
    return c == 9 || c == 10 || c == 13 || c == 32;
}

// Length of a blank at text[i] for CollapseSpaces: TAB, LF, CR, blank or a
// no-break space.
size_t BlankAt(std::string_view text, size_t i) {
    if (IsBlankByte(static_cast<unsigned char>(text[i]))) return 1;
    return NoBreakSpaceAt(text, i);
}

bool ParseReference(std::string_view digits, int base, uint32_t& code) {
    // Ten digits at most keep v below 16^10, well inside 64 bits, so the sum cannot overflow
    // before the range test. The digits "E1" in base 16 give 14 * 16 + 1 = 225, which is "á". No
    // digits at all, as in "&#;", is refused too.
    if (digits.empty() || digits.size() > 10) return false;
    uint64_t v = 0;
    for (char c : digits) {
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return false;
        v = v * base + d;
    }
    // Only real characters: not 0, not a surrogate, not beyond U+10FFFF.
    if (v < 1 || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) return false;
    code = static_cast<uint32_t>(v);
    return true;
}

const char* LookUpEntity(std::string_view name) {
    // The exact pass has to come first because some names differ only in case: "Aacute" and
    // "aacute" are different letters. The second pass then accepts spellings such as "AMP" that no
    // entry has literally.
    for (const TEntidad& e : Entidades)
        if (name == e.Nombre) return e.Texto;
    for (const TEntidad& e : Entidades)
        if (SameTextAscii(name, e.Nombre)) return e.Texto;
    return nullptr;
}

void WriteBytes(const std::string& fileName, std::string_view head, std::string_view text) {
    std::FILE* f = std::fopen(fileName.c_str(), "wb");
    if (!f)
        throw EIEError(Format("No se puede escribir el archivo \"%s\": %s.", fileName,
                              FileErrorReason(errno)));
    // The text is written only if the head went out whole. An empty head writes 0 of 0 bytes and
    // counts as success.
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(text.data(), 1, text.size(), f) == text.size();
    // errno is taken before fclose, which may overwrite it. Since buffered bytes may reach the
    // disk only at closing, a failure there counts as well, but it does not replace the reason of
    // an earlier failed write.
    int err = ok ? 0 : errno;
    if (std::fclose(f) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (!ok)
        throw EIEError(
            Format("No se puede escribir el archivo \"%s\": %s.", fileName, FileErrorReason(err)));
}

}  // namespace

// ---- Files ----

std::string ReadFileBytes(const std::string& fileName) {
    std::error_code ec;
    // Tested apart from opening so that a missing file gets its own message; FileErrorReason would
    // blame the folder for ENOENT.
    if (!std::filesystem::exists(fileName, ec))
        throw EIEError(Format("No existe el archivo \"%s\".", fileName));
    std::FILE* f = std::fopen(fileName.c_str(), "rb");
    if (!f)
        throw EIEError(
            Format("No se puede leer el archivo \"%s\": %s.", fileName, FileErrorReason(errno)));
    std::string bytes;
    // The size only reserves memory. When it cannot be found out, or the file changes meanwhile,
    // the loop below still reads until fread gives nothing.
    if (auto size = std::filesystem::file_size(fileName, ec); !ec) bytes.reserve(size);
    char buf[1 << 16];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0)
        bytes.append(buf, n);
    // fread returns 0 both at the end and on an error, so only ferror tells a complete file from a
    // cut one. The flag and errno are saved before fclose.
    const bool failed = std::ferror(f) != 0;
    const int err = errno;
    std::fclose(f);
    if (failed)
        throw EIEError(
            Format("No se puede leer el archivo \"%s\": %s.", fileName, FileErrorReason(err)));
    return bytes;
}

std::string ReadTextFile(const std::string& fileName) {
    return DecodeText(ReadFileBytes(fileName), fileName);
}

// A start shorter than the mark reads as tcUtf8 with markBytes 0, so a caller reading in pieces
// should pass at least three bytes unless the file is shorter. The mark is only measured here; the
// caller must cut it off before DecodePiece.
TIECodificacion EncodingFromMark(std::string_view start, size_t& markBytes) {
    markBytes = 0;
    const auto startsWith = [start](std::string_view mark) { return start.starts_with(mark); };
    if (startsWith("\xFF\xFE")) return markBytes = 2, tcUtf16LE;
    if (startsWith("\xFE\xFF")) return markBytes = 2, tcUtf16BE;
    if (startsWith("\xEF\xBB\xBF")) return markBytes = 3, tcUtf8Marcado;
    return tcUtf8;
}

size_t DecodableBytes(std::string_view bytes, TIECodificacion encoding) {
    if (encoding == tcUtf16LE || encoding == tcUtf16BE) {
        // Rounds down to whole two-byte units: 5 bytes give 4. If the last whole unit is a high
        // surrogate (D8 to DB in its high byte), it is held back too and n becomes 2.
        size_t n = bytes.size() & ~size_t(1);
        // A high surrogate waits for the low one that follows it.
        if (n >= 2) {
            const unsigned char high =
                static_cast<unsigned char>(bytes[encoding == tcUtf16LE ? n - 1 : n - 2]);
            if (high >= 0xD8 && high <= 0xDB) n -= 2;
        }
        return n;
    }
    if (encoding == tcCp1252) return bytes.size();
    // A UTF-8 sequence never holds a byte below 0x80 nor a second lead byte:
    // cutting before the last lead byte or after the last ASCII byte keeps
    // every character whole.
    for (size_t back = 1; back <= 4 && back <= bytes.size(); ++back) {
        // With "a" and C3 at the end, C3 is a lead byte and the count stops after "a". A complete
        // final character such as C3 A1 is held back as well, so the caller must decode what
        // remains once the file ends. Four continuation bytes in a row belong to no valid
        // sequence, so nothing is held back for them.
        const unsigned char c = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if (c < 0x80) return bytes.size() - back + 1;
        if (c >= 0xC0) return bytes.size() - back;
    }
    return bytes.size();
}

// Unmarked UTF-8 passes through unchecked, because the caller has to notice an invalid piece and
// start again in another encoding; marked UTF-8 is repaired on the spot.
std::string DecodePiece(std::string_view bytes, TIECodificacion encoding) {
    switch (encoding) {
        case tcUtf16LE:
            // Broken units (a lone surrogate, a final odd byte) become U+FFFD.
            return DecodeAs(bytes, "UTF-16LE");
        case tcUtf16BE:
            return DecodeAs(bytes, "UTF-16BE");
        case tcUtf8Marcado:
            return IsValidUtf8(bytes) ? std::string(bytes) : RepairUtf8(bytes);
        case tcCp1252:
            return FromCp1252(bytes);
        case tcUtf8:
            break;
    }
    return std::string(bytes);
}

std::string DecodeText(std::string bytes, const std::string& fileName) {
    (void)fileName;  // decoding is lenient: nothing here fails
    // The empty second argument means no encoding is forced, so the error for an unknown forced
    // name cannot arise here.
    return DecodeTextFile(std::move(bytes), "").Text;
}

std::string_view CodePageSample(std::string_view bytes) {
    constexpr size_t kSampleBytes = size_t(256) << 10;
    size_t at = 0;
    while (at < bytes.size()) {
        const size_t n = Utf8SequenceAt(bytes, at);
        if (n == 0) break;
        at += n;
    }
    // The sample starts at a line's start shortly before the first byte
    // that is not UTF-8, where the code page shows.
    size_t from = at > kSampleBytes / 4 ? at - kSampleBytes / 4 : 0;
    // If the first byte that is not UTF-8 is at 100000, from begins at 100000 - 65536 = 34464 and
    // moves back until the byte before it is a line feed or the text begins. The sample then takes
    // up to 256 KiB from there.
    while (from > 0 && bytes[from - 1] != '\n')
        --from;
    return bytes.substr(from, kSampleBytes);
}

// Precedence is forced name, then mark, then valid UTF-8, then guess. The bytes are taken by value
// so that valid UTF-8, empty input included, is moved into the result instead of copied.
DecodedText DecodeTextFile(std::string bytes, std::string_view forced) {
    size_t mark = 0;
    const TIECodificacion encoding = EncodingFromMark(bytes, mark);
    if (!forced.empty()) {
        const std::optional<std::string> name = KnownEncoding(forced);
        if (!name) throw EIEError(Format("Codificación de texto desconocida: \"%s\".", forced));
        // A UTF-8 mark is no character of the text, whatever it is read as.
        const size_t skip = encoding == tcUtf8Marcado && *name == "UTF-8" ? mark : 0;
        return {DecodeAs(std::string_view(bytes).substr(skip), *name),
                {*name, EncodingLabel(forced), kForcedReason}};
    }
    // Indexed by the TIECodificacion value, so the order must follow that enum. Four names are
    // enough because EncodingFromMark does not return tcCp1252.
    static const char* const kMarked[] = {"UTF-8", "UTF-8", "UTF-16LE", "UTF-16BE"};
    if (encoding != tcUtf8)
        return {DecodePiece(std::string_view(bytes).substr(mark), encoding),
                {kMarked[encoding], kMarked[encoding], kMarkReason}};
    if (IsValidUtf8(bytes)) return {std::move(bytes), {"UTF-8", "UTF-8", kValidUtf8Reason}};
    EncodingGuess guess = GuessCodePage(CodePageSample(bytes));
    // Decoded before guess is moved into the result, since the call needs its name. The guess
    // rests on the sample, but the whole text is decoded with it.
    std::string text = DecodeAs(bytes, guess.Name);
    return {std::move(text), std::move(guess)};
}

TIEArchivoTexto::TIEArchivoTexto(const std::string& fileName, bool withBom)
    : fileName_(fileName), file_(std::fopen(fileName.c_str(), "wb")) {
    if (!file_) Fail(errno);
    if (withBom) Write("\xEF\xBB\xBF");
}

// Closes quietly, since a destructor must not throw. Call Close to learn whether the last buffered
// bytes were written.
TIEArchivoTexto::~TIEArchivoTexto() {
    if (file_) std::fclose(file_);
}

void TIEArchivoTexto::Fail(int err) {
    throw EIEError(
        Format("No se puede escribir el archivo \"%s\": %s.", fileName_, FileErrorReason(err)));
}

void TIEArchivoTexto::Write(std::string_view text) {
    // Writing after Close raises the general input/output message instead of passing a null stream
    // to fwrite.
    if (!file_) Fail(EBADF);
    if (std::fwrite(text.data(), 1, text.size(), file_) != text.size()) Fail(errno);
}

void TIEArchivoTexto::Close() {
    if (!file_) return;
    std::FILE* f = file_;
    // Cleared before fclose because the stream is gone even when closing fails; otherwise the
    // destructor would close it a second time after Fail throws. A second Close does nothing.
    file_ = nullptr;
    if (std::fclose(f) != 0) Fail(errno);
}

void WriteTextFile(const std::string& fileName, std::string_view text, bool withBom) {
    WriteBytes(fileName, withBom ? "\xEF\xBB\xBF" : "", text);
}

// Each line ends in CR LF, the last one too, which is why two bytes per line are reserved. An
// empty array gives an empty file, or one with just the mark. Line breaks inside an item are
// written as they are.
void WriteLines(const std::string& fileName, const TIEStringArray& lines, bool withBom) {
    size_t total = 0;
    for (const std::string& l : lines)
        total += l.size() + 2;
    std::string text;
    text.reserve(total);
    for (const std::string& l : lines) {
        text += l;
        text += "\r\n";
    }
    WriteTextFile(fileName, text, withBom);
}

// ---- Code pages ----

std::string ConvertCodePage(std::string_view text, const char* fromCode, const char* toCode) {
    return SkippingConvert(text, fromCode, toCode);
}

std::string ToCp1252(std::string_view text) {
    // ASCII bytes are the same in both encodings, so plain text needs no converter. Otherwise
    // characters Windows-1252 lacks are dropped and the result can lose text: "a→b" becomes "ab".
    if (IsAscii(text)) return std::string(text);
    return ConvertCodePage(text, "UTF-8", "CP1252");
}

std::string FromCp1252(std::string_view text) {
    if (IsAscii(text)) return std::string(text);
    // ICU reads Windows-1252's five unassigned bytes as the control
    // characters of the same number: no byte is lost.
    return SkippingConvert(text, "windows-1252", "UTF-8");
}

bool IsValidUtf8(std::string_view text) {
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        // Eight ASCII bytes at a time: most text is plain.
        while (i + 8 <= n) {
            uint64_t block;
            std::memcpy(&block, text.data() + i, 8);
            // The mask tests the top bit of all eight bytes at once, and being the same in each
            // byte it does not depend on byte order. On a hit i stays put, one character is
            // checked below, and the block test is tried again. memcpy is used because the address
            // may not be aligned.
            if (block & 0x8080808080808080ULL) break;
            i += 8;
        }
        if (i >= n) break;
        // Two-byte characters (accented Latin letters) without a call.
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads C0 and C1 are left out because they could only begin overlong forms. They go to
        // Utf8SequenceAt, as do longer characters and a sequence cut off by the end of the text.
        if (lead >= 0xC2 && lead <= 0xDF && i + 1 < n &&
            (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
            i += 2;
            continue;
        }
        size_t len = Utf8SequenceAt(text, i);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

size_t NoBreakSpaceAt(std::string_view text, size_t i) {
    if (i >= text.size()) return 0;
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xA0)
        return 2;
    if (c != 0xA0) return 0;
    // A character has at most four bytes, so three steps back are enough to find one that covers
    // i. In "à" (C3 A0) the sequence at i - 1 is 2 long, more than 1, so A0 belongs to it. After
    // the "0" of "10" the sequence is 1 long and A0 stands alone.
    for (size_t k = 1; k <= 3 && k <= i; ++k)
        if (Utf8SequenceAt(text, i - k) > k) return 0;  // inside a character
    return 1;
}

size_t NoBreakSpaceBefore(std::string_view text, size_t end) {
    if (end > text.size()) return 0;
    // Requires exactly 2: a lone A0 at end - 2 would give 1, but it is followed by another byte
    // and so does not finish at end.
    if (end >= 2 && NoBreakSpaceAt(text, end - 2) == 2) return 2;
    if (end >= 1 && NoBreakSpaceAt(text, end - 1) == 1) return 1;
    return 0;
}

// ---- Escaping and markup ----

namespace {

// The entity of a character that markup reserves, or null.
const char* ReservedEntity(char c) {
    switch (c) {
        case '&':
            return "&amp;";
        case '<':
            return "&lt;";
        case '>':
            return "&gt;";
        case '"':
            return "&quot;";
        default:
            return nullptr;
    }
}

// Works in one pass over the source, so the "&" of an entity just written is not escaped again.
// Tabs and line breaks become numeric references because an XML parser turns literal ones in
// attributes into blanks and changes CR to LF.
std::string EscapeXml(std::string_view text, bool quotes) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char ch : text) {
        // Unsigned, because with a signed char the bytes of accented letters would be negative,
        // fail the test for 32 and vanish from the output.
        const unsigned char c = static_cast<unsigned char>(ch);
        if (const char* entity = ReservedEntity(ch); entity && (ch != '"' || quotes))
            out += entity;
        else if (ch == '\t' || ch == '\n' || ch == '\r')
            out += ch == '\t' ? "&#9;" : ch == '\n' ? "&#10;" : "&#13;";
        else if (c >= 32)
            out += ch;  // other control characters cannot stand in XML
    }
    return out;
}

}  // namespace

std::string XmlEscape(std::string_view text) {
    return EscapeXml(text, false);
}
std::string XmlEscapeAttr(std::string_view text) {
    return EscapeXml(text, true);
}

// CR is dropped, so CR LF gives one "<br />"; a lone CR leaves nothing unless NormalizeLineEnds
// has turned it into LF first.
std::string HtmlEscape(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        if (const char* entity = ReservedEntity(c))
            out += entity;
        else if (c == '\n')
            out += "<br />";
        else if (c != '\r')
            out += c;
    }
    return out;
}

// Only doubles apostrophes, as in "l'eau" to "l''eau"; the enclosing quotes are left to the
// caller.
std::string SqlQuote(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out;
}

std::string Utf8Char(uint32_t code) {
    std::string out;
    AppendUtf8(out, code);
    return out;
}

// Decodes once, without looking again at its own output: "&amp;lt;" gives "&lt;" and not "<".
// References that are not recognised are copied as written.
std::string DecodeEntities(std::string_view text) {
    if (text.find('&') == std::string_view::npos) return std::string(text);
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '&') {
            out += text[i++];
            continue;
        }
        // Looks for the semicolon in the 12 bytes after "&", so a name has at most 11. For "&amp;"
        // end is 3, the name is "amp", and whole takes end + 2 = 5 bytes, which is also how far i
        // advances.
        const size_t end = text.substr(i + 1, 12).find(';');
        if (end == std::string_view::npos) {
            out += text[i++];
            continue;
        }
        const std::string_view name = text.substr(i + 1, end);
        const std::string_view whole = text.substr(i, end + 2);
        i += end + 2;
        if (!name.empty() && name[0] == '#') {
            std::string_view num = name.substr(1);
            int base = 10;
            if (!num.empty() && (num[0] == 'x' || num[0] == 'X')) {
                base = 16;
                num.remove_prefix(1);
            }
            uint32_t code = 0;
            if (ParseReference(num, base, code))
                out += Utf8Char(code);
            else
                out += whole;
        } else if (const char* found = LookUpEntity(name)) {
            out += found;
        } else {
            out += whole;
        }
    }
    return out;
}

// Entities are decoded last, after the tags are gone, so an escaped "&lt;b&gt;" ends up as the
// visible text "<b>" and is not removed as a tag. For example "a<BR>b&lt;c" gives "a", a line feed
// and "b<c".
std::string HtmlToText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] != '<') {
            out += text[i++];
            continue;
        }
        const size_t close = text.find('>', i + 1);
        if (close == std::string_view::npos) break;  // an open tag swallows the rest
        std::string tag = Trim(text.substr(i + 1, close - i - 1));
        for (char& c : tag)
            c = LowerAscii(c);
        // Breaks come from "br" and from the closing tags of blocks; their opening tags add
        // nothing, so a paragraph yields one line feed, not two.
        if (tag == "br" || tag == "br/" || tag == "/p" || tag == "/div" || tag == "/li" ||
            tag.rfind("br ", 0) == 0)
            out += '\n';
        i = close + 1;
    }
    return DecodeEntities(out);
}

std::string CollapseSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending = false;
    size_t i = 0;
    while (i < text.size()) {
        if (size_t n = BlankAt(text, i); n > 0) {
            pending = true;
            i += n;
            continue;
        }
        // The blank is written only when another character follows and something precedes it, so
        // blanks at both ends disappear: "  a  b " gives "a b".
        if (pending && !out.empty()) out += ' ';
        pending = false;
        out += text[i++];
    }
    return out;
}

// CR LF and a lone CR both become one LF: "a", CR LF, "b", CR, "c" gives three lines. The LF after
// a CR is skipped so the pair does not count twice.
std::string NormalizeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Splits at commas outside double quotes, where a doubled quote stands for one. The list a, "b,
// c", "d""e" gives three items: a; b, c; and d"e. Quote marks are already gone when Trim runs, so
// quoting does not keep outer blanks or an empty item. An unclosed quote takes the rest of the
// text as its item.
TIEStringArray SplitList(std::string_view text) {
    TIEStringArray items;
    std::string item;
    bool quoted = false;
    auto finish = [&]() {
        std::string trimmed = Trim(item);
        if (!trimmed.empty()) items.push_back(std::move(trimmed));
        item.clear();
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quoted) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
                item += '"';
                ++i;
            } else if (c == '"') {
                quoted = false;
            } else {
                item += c;
            }
        } else if (c == '"') {
            quoted = true;
        } else if (c == ',') {
            finish();
        } else {
            item += c;
        }
    }
    finish();
    return items;
}

// Adds no quotes and keeps empty parts, so SplitList does not restore every list joined with
// commas.
std::string JoinText(const TIEStringArray& parts, std::string_view separator) {
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out += separator;
        out += parts[i];
    }
    return out;
}

int PosText(std::string_view sub, std::string_view text, int from) {
    if (sub.empty() || from > static_cast<int>(text.size())) return 0;
    size_t start = from < 1 ? 0 : static_cast<size_t>(from - 1);
    if (sub.size() > text.size()) return 0;
    // The bound is written as a sum because subtracting unsigned sizes could wrap around.
    // Searching "LO" in "hello lo" from 5 starts at index 4, matches at index 6 and returns 7;
    // from 1 it returns 4.
    for (size_t i = start; i + sub.size() <= text.size(); ++i) {
        if (SameTextAscii(text.substr(i, sub.size()), sub)) return static_cast<int>(i + 1);
    }
    return 0;
}

// The folder is dropped, so the caller must add one back if it needs it. The stamp goes before the
// extension, and with year, month and day in that order, names with the same base sort by time.
std::string TimestampedName(std::string_view fileName, double moment) {
    const std::string name = ExtractFileName(fileName);
    const std::string ext = ExtractFileExt(name);
    std::string compact;
    for (char c : FormatDateTime(moment)) {  // yyyy-mm-dd hh:nn:ss
        if (c == ' ')
            compact += '_';
        else if (c != '-' && c != ':')
            compact += c;
    }
    return name.substr(0, name.size() - ext.size()) + "_" + compact + ext;
}

// ---- Paths ----

std::string ExtractFileName(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// The slash test keeps a dot in a folder's name from counting: "/a.b/c" has no extension. Only the
// last dot matters, so "a.tar.gz" gives ".gz", and a name such as ".profile" is all extension.
std::string ExtractFileExt(std::string_view path) {
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string_view::npos || (slash != std::string_view::npos && dot < slash))
        return "";
    return std::string(path.substr(dot));
}

// ext must bring its own dot: "a.txt" with ".csv" gives "a.csv". A path without extension gets ext
// appended, and an empty ext removes the old one.
std::string ChangeFileExt(std::string_view path, std::string_view ext) {
    const std::string old = ExtractFileExt(path);
    return std::string(path.substr(0, path.size() - old.size())) + std::string(ext);
}

// False for folders, and also when the path cannot be examined: the error_code overload reports
// that without throwing.
bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// The texts are fragments without capital or full stop because callers put them after a colon in
// their own sentence. ENOENT speaks of the folder since opening for writing creates a missing
// file, and ReadFileBytes tests for the file beforehand.
std::string FileErrorReason(int err) {
    switch (err) {
        case EACCES:
        case EPERM:
            return "permiso denegado";
        case EISDIR:
            return "es una carpeta";
        case ENOSPC:
        case EDQUOT:
            return "no queda espacio en el disco";
        case EROFS:
            return "el sistema de archivos es de solo lectura";
        case ENOENT:
        case ENOTDIR:
            return "la carpeta no existe";
        default:
            return "error de entrada/salida";
    }
}
