// Category texts found again without a copy and without letter case: the
// hash and map of texts, and the case-blind index of a chart's categories.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

// Hash of texts that finds std::string keys from a string_view without a
// copy.
struct TIEHashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TIEMapaTexto = std::unordered_map<std::string, V, TIEHashTexto, std::equal_to<>>;

// Case-blind set of category texts, merging what a reader takes for the same
// word (Norte/NORTE, Ñandú/ÑANDÚ) and keeping accents apart ("a" and "á").
class TIEIndiceSinCaso {
public:
    // Index of text or of a text equal to it but for letter case; -1.
    int32_t Buscar(std::string_view text);
    // Enters text with index; a text already present keeps its first index.
    void Agregar(std::string_view text, int32_t index);
    bool Contiene(std::string_view text) { return Buscar(text) >= 0; }
    size_t Size() const { return folded_.size(); }
    void Clear() { folded_ = {}; }
    // A hash of text that texts equal but for letter case share.
    size_t Huella(std::string_view text) { return TIEHashTexto{}(Fold(text)); }

private:
    std::string_view Fold(std::string_view text);
    TIEMapaTexto<int32_t> folded_;
    std::string buffer_;
};
