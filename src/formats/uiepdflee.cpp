#include "formats/uiepdflee.h"

#include <poppler/cpp/poppler-document.h>
#include <poppler/cpp/poppler-global.h>
#include <poppler/cpp/poppler-page.h>

#include <algorithm>
#include <array>
#include <fstream>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_LEAK_CHECK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_LEAK_CHECK 1
#endif
#endif

#ifdef KORVANE_LEAK_CHECK
// The font configuration the library loads to measure the standard fonts
// is kept for the life of the process, as that library means it to be; the
// leak checker is told so rather than every test failing at exit.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
#endif

namespace {

// The library reports what it finds wrong through one callback instead of
// returning it; the last message is the reason given when a file cannot be
// opened. Its own printing to stderr would litter the command line.
thread_local std::string lastLibraryMessage;

void KeepLibraryMessage(const std::string& message, void*) {
    lastLibraryMessage = message;
}

void SilenceLibrary() {
    static const bool installed =
        (poppler::set_debug_error_function(KeepLibraryMessage, nullptr), true);
    (void)installed;
}

std::string WithFile(const std::string& message, const std::string& fileName) {
    return Format("%s Archivo: \"%s\".", message, fileName);
}

bool StartsWithPdfMark(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EIEError(WithFile("No se puede abrir el archivo.", fileName));
    std::array<char, 4> head{};
    in.read(head.data(), head.size());
    return in.gcount() == 4 && std::string_view(head.data(), 4) == "%PDF";
}

bool IsFixedWidthFont(const std::string& name) {
    for (const char* mark : {"Courier", "Mono", "mono", "Typewriter", "CMTT", "cmtt", "SFTT"})
        if (name.find(mark) != std::string::npos) return true;
    return false;
}

// Letters set as a base and an accent laid over it (a font without the
// accented letter, as in TeX's OT1 encoding) come out as the letter and a
// combining mark; the Western accented letters are put back together.
struct PageComposition {
    char16_t Base, Marca, Letra;
};
constexpr PageComposition kComposiciones[] = {
    {0x41, 0x300, 0xC0}, {0x41, 0x301, 0xC1},  {0x41, 0x302, 0xC2},  {0x41, 0x303, 0xC3},
    {0x41, 0x308, 0xC4}, {0x41, 0x30A, 0xC5},  {0x43, 0x327, 0xC7},  {0x45, 0x300, 0xC8},
    {0x45, 0x301, 0xC9}, {0x45, 0x302, 0xCA},  {0x45, 0x308, 0xCB},  {0x49, 0x300, 0xCC},
    {0x49, 0x301, 0xCD}, {0x49, 0x302, 0xCE},  {0x49, 0x308, 0xCF},  {0x4E, 0x303, 0xD1},
    {0x4F, 0x300, 0xD2}, {0x4F, 0x301, 0xD3},  {0x4F, 0x302, 0xD4},  {0x4F, 0x303, 0xD5},
    {0x4F, 0x308, 0xD6}, {0x55, 0x300, 0xD9},  {0x55, 0x301, 0xDA},  {0x55, 0x302, 0xDB},
    {0x55, 0x308, 0xDC}, {0x59, 0x301, 0xDD},  {0x61, 0x300, 0xE0},  {0x61, 0x301, 0xE1},
    {0x61, 0x302, 0xE2}, {0x61, 0x303, 0xE3},  {0x61, 0x308, 0xE4},  {0x61, 0x30A, 0xE5},
    {0x63, 0x327, 0xE7}, {0x65, 0x300, 0xE8},  {0x65, 0x301, 0xE9},  {0x65, 0x302, 0xEA},
    {0x65, 0x308, 0xEB}, {0x69, 0x300, 0xEC},  {0x69, 0x301, 0xED},  {0x69, 0x302, 0xEE},
    {0x69, 0x308, 0xEF}, {0x6E, 0x303, 0xF1},  {0x6F, 0x300, 0xF2},  {0x6F, 0x301, 0xF3},
    {0x6F, 0x302, 0xF4}, {0x6F, 0x303, 0xF5},  {0x6F, 0x308, 0xF6},  {0x75, 0x300, 0xF9},
    {0x75, 0x301, 0xFA}, {0x75, 0x302, 0xFB},  {0x75, 0x308, 0xFC},  {0x79, 0x301, 0xFD},
    {0x79, 0x308, 0xFF}, {0x131, 0x301, 0xED}, {0x131, 0x300, 0xEC}, {0x131, 0x302, 0xEE},
    {0x131, 0x308, 0xEF}};

// A ligature glyph stands for its letters; a minus sign is a minus to
// whoever reads the number.
std::u16string_view Expansion(char16_t c) {
    switch (c) {
        case 0xFB00:
            return u"ff";
        case 0xFB01:
            return u"fi";
        case 0xFB02:
            return u"fl";
        case 0xFB03:
            return u"ffi";
        case 0xFB04:
            return u"ffl";
        case 0x2212:
            return u"-";
        default:
            return {};
    }
}

std::string ReadableText(const poppler::ustring& shown) {
    poppler::ustring text;
    text.reserve(shown.size());
    for (const auto unit : shown) {
        const char16_t c = static_cast<char16_t>(unit);
        const std::u16string_view expansion = Expansion(c);
        if (!expansion.empty()) {
            text.append(expansion.begin(), expansion.end());
            continue;
        }
        const bool mark = c >= 0x300 && c <= 0x36F;
        const auto composed =
            !mark || text.empty()
                ? std::end(kComposiciones)
                : std::find_if(std::begin(kComposiciones), std::end(kComposiciones),
                               [&](const PageComposition& k) {
                                   return k.Marca == c && k.Base == text.back();
                               });
        if (composed != std::end(kComposiciones))
            text.back() = composed->Letra;
        else
            text.push_back(c);
    }
    const poppler::byte_array utf8 = text.to_utf8();
    return std::string(utf8.begin(), utf8.end());
}

// Turns a box of text set at the given quarter turn so that its text reads
// left to right: the page is turned with it, width and height as the page
// shows them unturned.
void Upright(PdfWord& w, int rotation, double width, double height) {
    const double x0 = w.X0, y0 = w.Y0, x1 = w.X1, y1 = w.Y1;
    switch (rotation) {
        case 1:  // reads downward: the right edge is the top
            w = {y0, width - x1, y1, width - x0, w.Tamano, w.Monoespaciada, std::move(w.Texto)};
            break;
        case 2:
            w = {width - x1, height - y1,     width - x0,        height - y0,
                 w.Tamano,   w.Monoespaciada, std::move(w.Texto)};
            break;
        case 3:  // reads upward: the left edge is the top
            w = {height - y1, x0, height - y0, x1, w.Tamano, w.Monoespaciada, std::move(w.Texto)};
            break;
        default:
            break;
    }
}

// The quarter turn most of the words are set at: a page of rotated text
// is read turned, and the odd word at another angle (a stamp) turns with it
// so that all stay in one frame.
int MainRotation(const std::vector<poppler::text_box>& boxes) {
    std::array<size_t, 4> count{};
    for (const auto& b : boxes)
        ++count[static_cast<size_t>(std::clamp(b.rotation(), 0, 3))];
    return static_cast<int>(std::max_element(count.begin(), count.end()) - count.begin());
}

}  // namespace

PdfDocument::PdfDocument(const std::string& fileName) {
    if (!StartsWithPdfMark(fileName))
        throw EIEError(WithFile("El archivo no empieza por %PDF: no es un PDF.", fileName));
    SilenceLibrary();
    lastLibraryMessage.clear();
    doc_.reset(poppler::document::load_from_file(fileName));
    if (!doc_) {
        const std::string reason = lastLibraryMessage.empty()
                                       ? std::string("estructura no reconocida")
                                       : lastLibraryMessage;
        throw EIEError(
            WithFile("El PDF está dañado y no se puede leer (" + reason + ").", fileName));
    }
    if (!doc_->is_locked() && doc_->pages() < 1)
        throw EIEError(
            WithFile("El PDF está dañado y no se puede leer (no tiene páginas).", fileName));
    if (doc_->is_locked())
        throw EIEError(WithFile(
            "El PDF esta cifrado; no se puede extraer su texto. Pide una contraseña para abrirlo.",
            fileName));
}

PdfDocument::~PdfDocument() = default;

int PdfDocument::Paginas() const {
    return doc_->pages();
}

std::vector<PdfWord> PdfDocument::Palabras(int index) const {
    std::vector<PdfWord> words;
    const std::unique_ptr<poppler::page> page(doc_->create_page(index));
    if (!page) return words;
    const std::vector<poppler::text_box> boxes =
        page->text_list(poppler::page::text_list_include_font);
    const int rotation = MainRotation(boxes);
    // The boxes come in the page's shown orientation (its own rotation
    // applied), so the turned text's frame is that of the shown page.
    const poppler::rectf shown = page->page_rect(poppler::media_box);
    const bool sideways = page->orientation() == poppler::page::landscape ||
                          page->orientation() == poppler::page::seascape;
    const double width = sideways ? shown.height() : shown.width();
    const double height = sideways ? shown.width() : shown.height();
    words.reserve(boxes.size());
    for (const auto& b : boxes) {
        std::string text = ReadableText(b.text());
        if (TrimView(text).empty()) continue;
        const poppler::rectf r = b.bbox();
        PdfWord w{r.left(), r.top(), r.right(), r.bottom(), 0, false, std::move(text)};
        w.Tamano = b.has_font_info() ? b.get_font_size() : 0;
        if (w.Tamano <= 0) w.Tamano = std::max(1.0, std::min(r.width(), r.height()));
        w.Monoespaciada = b.has_font_info() && IsFixedWidthFont(b.get_font_name());
        Upright(w, rotation, width, height);
        words.push_back(std::move(w));
    }
    return words;
}
