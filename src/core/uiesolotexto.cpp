#include "core/uiesolotexto.h"

#include <algorithm>
#include <cstring>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// Control characters that no text uses: TAB, LF, VT, FF and CR are line
// layout, and SUB (the old end-of-file mark), ESC and the separators FS, GS,
// RS and US appear in the exports of some programs.
bool IsForeignControl(unsigned char c) {
    return (c >= 0x01 && c <= 0x08) || (c >= 0x0E && c <= 0x19) || c == 0x7F;
}

// One such character in a hundred is far beyond what a stray one in a text
// could explain.
constexpr size_t kControlsPerHundred = 1;
constexpr size_t kControlSample = 64 * 1024;

std::optional<std::string> NulReason(std::string_view text) {
    if (std::memchr(text.data(), '\0', text.size()) == nullptr) return std::nullopt;
    return std::string(
        "contiene bytes nulos, que ningún texto lleva (¿un programa, una imagen, un archivo "
        "comprimido o texto UTF-16 sin marca de orden de bytes?)");
}

[[noreturn]] void RaiseNotText(const std::string& reason, const std::string& fileName) {
    throw EIEError(Format("El archivo no es de texto: %s. Archivo: \"%s\".", reason, fileName));
}

}  // namespace

std::optional<std::string> NonTextReason(std::string_view text) {
    if (std::optional<std::string> nul = NulReason(text)) return nul;
    // The share of control characters is taken over the beginning, which is
    // where a binary format shows itself; NUL characters were looked for in
    // the whole text above.
    const std::string_view head = text.substr(0, kControlSample);
    const auto controls = static_cast<size_t>(std::count_if(head.begin(), head.end(), [](char c) {
        return IsForeignControl(static_cast<unsigned char>(c));
    }));
    if (controls * 100 > head.size() * kControlsPerHundred)
        return Format(
            "%d de sus primeros %d caracteres son de control, algo propio de un archivo binario "
            "y no de un texto",
            int64_t(controls), int64_t(head.size()));
    return std::nullopt;
}

void RequireText(std::string_view text, const std::string& fileName) {
    if (std::optional<std::string> reason = NonTextReason(text)) RaiseNotText(*reason, fileName);
}

void RequireTextPiece(std::string_view piece, bool first, const std::string& fileName) {
    std::optional<std::string> reason = first ? NonTextReason(piece) : NulReason(piece);
    if (reason) RaiseNotText(*reason, fileName);
}

size_t TextSampleBytes() {
    return kControlSample;
}
