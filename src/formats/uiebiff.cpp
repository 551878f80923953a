/*
 * Walks an in-memory BIFF stream record by record and turns the text inside it into UTF-8. Next
 * frames one record as a view into the stream, then the field readers and ReadString consume that
 * body through one shared position. Strings of the older form go through the code page picked by
 * Set, while BIFF8 characters are converted directly from 8-bit or UTF-16LE units. The
 * shared-string table keeps a segment and position of its own over several bodies, so a string
 * there may cross from one record into the next.
 */
#include "formats/uiebiff.h"

#include <algorithm>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "core/uieutf.h"
#include "formats/uiebinario.h"

// ---- Code pages ----

namespace {

// The CODEPAGE values a workbook may carry and their iconv names. 1252,
// 32769 and any value not listed read as Windows-1252.
constexpr struct {
    uint16_t code;
    const char* name;
} kCodePages[] = {
    {367, "ASCII"},         {437, "CP437"},
    {737, "CP737"},         {775, "CP775"},
    {850, "CP850"},         {852, "CP852"},
    {855, "CP855"},         {857, "CP857"},
    {860, "CP860"},         {861, "CP861"},
    {862, "CP862"},         {863, "CP863"},
    {864, "CP864"},         {865, "CP865"},
    {866, "CP866"},         {869, "CP869"},
    {874, "CP874"},         {932, "CP932"},
    {936, "CP936"},         {949, "CP949"},
    {950, "CP950"},         {1250, "CP1250"},
    {1251, "CP1251"},       {1253, "CP1253"},
    {1254, "CP1254"},       {1255, "CP1255"},
    {1256, "CP1256"},       {1257, "CP1257"},
    {1258, "CP1258"},       {10000, "MACINTOSH"},
    {32768, "MACINTOSH"},   {10006, "MACGREEK"},
    {10007, "MACCYRILLIC"}, {10029, "MACCENTRALEUROPE"},
    {10079, "MACICELAND"},  {10081, "MACTURKISH"},
};

}  // namespace

void TIEBiffCodePage::Set(uint16_t codePage) {
    // The fallback is set before the search, so an unlisted value also undoes a listed one set
    // earlier. The names are string literals and need no owner.
    name_ = "CP1252";
    for (const auto& page : kCodePages)
        if (page.code == codePage) name_ = page.name;
}

std::string TIEBiffCodePage::Decode(std::string_view bytes) const {
    // Pure ASCII passes through whatever the page is and skips the conversion. The cast matters
    // where char is signed: without it 0xE9 would be negative and count as ASCII.
    const bool ascii = std::all_of(bytes.begin(), bytes.end(),
                                   [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    if (ascii) return std::string(bytes);
    if (std::string_view(name_) == "CP1252") return FromCp1252(bytes);
    return ConvertCodePage(bytes, name_, "UTF-8");
}

// ---- Unicode ----

void AppendLatin1(std::string& out, std::string_view bytes) {
    out.reserve(out.size() + bytes.size());
    // An 8-bit value is its own code point, so 0xE9 becomes U+00E9. The cast keeps a negative char
    // from turning into a huge code point.
    for (char ch : bytes)
        AppendUtf8(out, static_cast<unsigned char>(ch));
}

std::string RecordIdText(uint16_t id) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s = "0x";
    // Runs from the top four bits down, so leading zeros stay: 0x00FC yields 0, 0, F, C.
    for (int shift = 12; shift >= 0; shift -= 4)
        s += digits[(id >> shift) & 0xF];
    return s;
}

// ---- Record reader ----

TIEBiff::TIEBiff(std::string_view stream, std::string fileName)
    : stream_(stream), fileName_(std::move(fileName)) {}

void TIEBiff::Damaged(const std::string& detail) const {
    throw EIEError(
        Format("El archivo \"%s\" esta danado: %s.", ExtractFileName(fileName_), detail));
}

bool TIEBiff::Next() {
    // next_ never exceeds the stream size, so the subtraction cannot wrap. One to three stray
    // bytes at the end count as the end, not as damage.
    if (stream_.size() - next_ < 4) return false;
    recordOffset_ = next_;
    id_ = GetLe16(stream_.data() + next_);
    const size_t length = GetLe16(stream_.data() + next_ + 2);
    next_ += 4;
    // Checked before the body is cut, because substr would silently shorten it: a declared length
    // of 12 with 10 bytes left must raise an error.
    if (stream_.size() - next_ < length)
        Damaged(
            Format("el registro %s en la posicion %d declara %d bytes y el flujo de registros "
                   "termina a los %d",
                   RecordIdText(id_), static_cast<int64_t>(recordOffset_),
                   static_cast<int64_t>(length), static_cast<int64_t>(stream_.size() - next_)));
    body_ = stream_.substr(next_, length);
    next_ += length;
    pos_ = 0;
    return true;
}

uint8_t TIEBiff::Byte() {
    if (pos_ >= body_.size()) return 0;
    return static_cast<uint8_t>(body_[pos_++]);
}

uint16_t TIEBiff::Word() {
    // A field cut short gives 0 and uses up the rest, so the fields after it give 0 too instead of
    // starting in the middle of this one. Dword and Double do the same.
    if (Remaining() < 2) {
        pos_ = body_.size();
        return 0;
    }
    const uint16_t v = GetLe16(body_.data() + pos_);
    pos_ += 2;
    return v;
}

uint32_t TIEBiff::Dword() {
    if (Remaining() < 4) {
        pos_ = body_.size();
        return 0;
    }
    const uint32_t v = GetLe32(body_.data() + pos_);
    pos_ += 4;
    return v;
}

double TIEBiff::Double() {
    if (Remaining() < 8) {
        pos_ = body_.size();
        return 0;
    }
    const double v = GetLeDouble(body_.data() + pos_);
    pos_ += 8;
    return v;
}

void TIEBiff::Skip(size_t n) {
    // The clamp keeps pos_ within the body, which Remaining relies on for its unsigned
    // subtraction.
    pos_ += std::min(n, Remaining());
}

void TIEBiff::Require(size_t length, std::string_view record) const {
    // Measures the whole body, not what is left after pos_, so fields already read do not affect
    // the result.
    if (body_.size() < length)
        Damaged(Format("el registro %s (%s) en la posicion %d tiene %d bytes y necesita %d", record,
                       RecordIdText(id_), static_cast<int64_t>(recordOffset_),
                       static_cast<int64_t>(body_.size()), static_cast<int64_t>(length)));
}

bool TIEBiff::Seek(uint64_t offset) {
    // Compared at 64 bits before the cast, so a large offset cannot be narrowed into a valid one.
    // An offset equal to the stream size is refused as well.
    if (offset >= stream_.size()) return false;
    next_ = static_cast<size_t>(offset);
    // With the body dropped, the field readers give 0 until Next loads the record at the new
    // offset; Id still returns the former one.
    body_ = {};
    pos_ = 0;
    return true;
}

std::string TIEBiff::ReadString(bool count16, bool biff8, const TIEBiffCodePage& codePage) {
    const size_t headerAt = pos_;
    // The smallest header is the count plus, in BIFF8, the option byte: 3 bytes for a 16-bit
    // count.
    if (Remaining() < (count16 ? 2u : 1u) + (biff8 ? 1u : 0u))
        Damaged(
            Format("el registro %s en la posicion %d termina antes de la cabecera de una cadena",
                   RecordIdText(id_), static_cast<int64_t>(recordOffset_)));
    const size_t count = count16 ? Word() : Byte();
    std::string out;
    size_t bytes = count;
    uint8_t options = 0;
    size_t trailer = 0;
    if (biff8) {
        options = Byte();
        // Both sizes stand before the characters but describe data after them, so they are read
        // now and skipped last. Three runs and 20 extended bytes make a trailer of 4 * 3 + 20 =
        // 32.
        if (options & 0x08) trailer += 4 * size_t{Word()};
        if (options & 0x04) trailer += Dword();
        // The count is in characters: 5 of them at two bytes each need 10 bytes.
        if (options & 0x01) bytes = 2 * count;
    }
    if (Remaining() < bytes) {
        // A cell's text runs within its own record: one that goes on in a
        // CONTINUE record is refused rather than read in part.
        const bool continued =
            stream_.size() - next_ >= 4 && GetLe16(stream_.data() + next_) == 0x003C;
        Damaged(
            Format("una cadena de %d caracteres en la posicion %d del registro %s no cabe en "
                   "los %d bytes que le quedan al registro%s",
                   static_cast<int64_t>(count), static_cast<int64_t>(headerAt), RecordIdText(id_),
                   static_cast<int64_t>(Remaining()),
                   continued ? " y sigue en un registro CONTINUE" : ""));
    }
    const std::string_view chars = body_.substr(pos_, bytes);
    pos_ += bytes;
    if (!biff8) return codePage.Decode(chars);
    if (options & 0x01)
        AppendUtf16Le(out, chars);
    else
        AppendLatin1(out, chars);
    // Skip stops at the body's end, so a trailer longer than the record raises no error.
    Skip(trailer);
    return out;
}

// ---- Shared strings ----

bool TIESst::AtEnd() {
    // More than a test: it steps over used-up and empty segments. When it returns false, pos_ is a
    // valid index into the current segment, as Byte needs.
    while (segment_ < segments_.size() && pos_ >= segments_[segment_].size()) {
        ++segment_;
        pos_ = 0;
    }
    return segment_ >= segments_.size();
}

uint8_t TIESst::Byte() {
    if (AtEnd()) return 0;
    return static_cast<uint8_t>(segments_[segment_][pos_++]);
}

uint16_t TIESst::Word() {
    // The low byte is read in a statement of its own because the order of two calls within one
    // expression is not fixed. Going through Byte also lets a field straddle two segments.
    const uint16_t lo = Byte();
    return static_cast<uint16_t>(lo | (Byte() << 8));
}

uint32_t TIESst::Dword() {
    const uint32_t lo = Word();
    return lo | (static_cast<uint32_t>(Word()) << 16);
}

void TIESst::Skip(uint64_t n) {
    while (n > 0 && !AtEnd()) {
        // A step ends with the segment and AtEnd then moves on: skipping 10 with 4 left takes 4
        // here and 6 from the next.
        const size_t step = std::min<uint64_t>(n, segments_[segment_].size() - pos_);
        pos_ += step;
        n -= step;
    }
}

std::vector<std::string> TIESst::Parse(uint32_t count, const TIEBiff& biff) {
    std::vector<std::string> strings;
    // Starting over here makes Parse repeatable on the same segments.
    segment_ = 0;
    pos_ = 8;
    size_t total = 0;
    for (auto s : segments_)
        total += s.size();
    // A string takes at least three bytes: the count cannot be honoured beyond that.
    strings.reserve(std::min<uint64_t>(count, total / 3 + 1));
    for (uint32_t i = 0; i < count; ++i) {
        if (AtEnd()) break;
        const size_t chars = Word();
        uint8_t options = Byte();
        uint64_t trailer = 0;
        if (options & 0x08) trailer += 4 * uint64_t{Word()};
        if (options & 0x04) trailer += Dword();
        std::string text;
        size_t done = 0;
        while (done < chars) {
            // AtEnd would not do here: it would enter the next segment without taking its option
            // byte, which would then be read as a character.
            if (segment_ >= segments_.size())
                biff.Damaged(
                    Format("la tabla de cadenas compartidas termina en medio de la cadena "
                           "%d (%d de sus %d caracteres)",
                           static_cast<int64_t>(i), static_cast<int64_t>(done),
                           static_cast<int64_t>(chars)));
            const std::string_view seg = segments_[segment_];
            const size_t width = (options & 0x01) ? 2 : 1;
            // Counts whole characters: 7 bytes left at width 2 give 3, and the odd byte is passed
            // over when the next round finds no fit. The inner min keeps the subtraction from
            // wrapping.
            const size_t fit =
                std::min((seg.size() - std::min(pos_, seg.size())) / width, chars - done);
            if (fit == 0) {
                // The characters go on in the next CONTINUE record, which
                // begins with an option byte of its own: only bit 0 (the
                // width) applies.
                ++segment_;
                pos_ = 0;
                if (segment_ < segments_.size() && !segments_[segment_].empty()) {
                    // The width is worked out anew on the next round, so one string can mix both:
                    // options 0x09 followed by a byte 0x00 become 0x08, one byte per character
                    // from there on.
                    options =
                        static_cast<uint8_t>((options & ~0x01) | (segments_[segment_][0] & 0x01));
                    pos_ = 1;
                }
                continue;
            }
            const std::string_view part = seg.substr(pos_, fit * width);
            if (width == 2)
                AppendUtf16Le(text, part);
            else
                AppendLatin1(text, part);
            pos_ += fit * width;
            done += fit;
        }
        // Unlike the characters, the trailer crosses into another segment without an option byte
        // being taken.
        Skip(trailer);
        strings.push_back(std::move(text));
    }
    return strings;
}
