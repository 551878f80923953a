/*
 * Turns the user's page text into a closed range: a parser shared by both public functions leaves
 * open ends as 0, and the final step, which knows the page count, fills them in.
 */
#include "formats/uiepdfpaginas.h"

#include <algorithm>
#include <charconv>
#include <optional>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// A page number of one or more digits, from 1; 0 for an open end.
std::optional<int> PageNumber(std::string_view digits, bool mayBeOpen) {
    if (digits.empty()) return mayBeOpen ? std::optional<int>(0) : std::nullopt;
    int n = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    // Parsing stops at the first character that is no digit, so "3x" fails the end check; "-3"
    // left over from "--3" parses, but falls below 1.
    if (error != std::errc() || end != digits.data() + digits.size() || n < 1) return std::nullopt;
    return n;
}

std::optional<PdfPageRange> Parse(std::string_view text) {
    const std::string_view range = TrimView(text);
    const size_t dash = range.find('-');
    if (dash == std::string_view::npos) {
        const auto page = PageNumber(range, false);
        if (!page) return std::nullopt;
        return PdfPageRange{*page, *page};
    }
    const auto from = PageNumber(TrimView(range.substr(0, dash)), true);
    const auto to = PageNumber(TrimView(range.substr(dash + 1)), true);
    // Zero only ever means an empty side, so "4-" passes the order check while "-" and "5-2" do
    // not.
    if (!from || !to || (*from == 0 && *to == 0) || (*to != 0 && *to < *from)) return std::nullopt;
    return PdfPageRange{std::max(1, *from), *to};
}

}  // namespace

// Checks form only: "900" passes here even for a short file.
bool IsPageRange(std::string_view text) {
    return TrimView(text).empty() || Parse(text).has_value();
}

PdfPageRange ParsePageRange(std::string_view text, int pages, const std::string& fileName) {
    if (TrimView(text).empty()) return {1, pages};
    const auto range = Parse(text);
    if (!range)
        throw EIEError(
            Format("Páginas no válidas: \"%s\" (por ejemplo 2-5, 3, 4- o -3). Archivo: \"%s\".",
                   text, fileName));
    if (range->Desde > pages)
        throw EIEError(Format("El PDF \"%s\" tiene %d página(s): no tiene la página %d.", fileName,
                              pages, range->Desde));
    // With 10 pages, "8-20" becomes 8 to 10 and "4-" becomes 4 to 10.
    return {range->Desde, range->Hasta == 0 ? pages : std::min(range->Hasta, pages)};
}
