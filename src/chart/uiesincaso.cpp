// The case-blind index of category texts: Unicode case folding, so that
// capitals with accents merge with their small letters while different
// letters ("a" and "á") stay apart.
#include <unicode/ucasemap.h>

#include "chart/uiesincaso.h"

namespace {

const UCaseMap* CaseMap() {
    static const UCaseMap* map = [] {
        UErrorCode err = U_ZERO_ERROR;
        UCaseMap* m = ucasemap_open("", U_FOLD_CASE_DEFAULT, &err);
        return U_FAILURE(err) ? nullptr : m;
    }();
    return map;
}

}  // namespace

std::string_view TIEIndiceSinCaso::Fold(std::string_view text) {
    const UCaseMap* map = CaseMap();
    if (!map || text.size() > INT32_MAX / 4) return text;
    // Folding may lengthen a text (ß -> ss): one retry with the size asked.
    if (buffer_.size() < text.size() * 2 + 16) buffer_.resize(text.size() * 2 + 16);
    for (int attempt = 0; attempt < 2; ++attempt) {
        UErrorCode err = U_ZERO_ERROR;
        const int32_t n =
            ucasemap_utf8FoldCase(map, buffer_.data(), static_cast<int32_t>(buffer_.size()),
                                  text.data(), static_cast<int32_t>(text.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            buffer_.resize(static_cast<size_t>(n) + 1);
            continue;
        }
        if (U_FAILURE(err)) return text;
        return std::string_view(buffer_.data(), static_cast<size_t>(n));
    }
    return text;
}

int32_t TIEIndiceSinCaso::Buscar(std::string_view text) {
    const auto it = folded_.find(Fold(text));
    return it == folded_.end() ? -1 : it->second;
}

void TIEIndiceSinCaso::Agregar(std::string_view text, int32_t index) {
    folded_.emplace(std::string(Fold(text)), index);
}
