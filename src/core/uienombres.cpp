/*
 * Turns captions and file names into plain identifiers. Table and field names both pass through
 * the same cleaning, which folds accents first and then keeps only ASCII letters, digits and
 * single underscores. Field names are also made unique within their table, in column order.
 */
#include "core/uienombres.h"

#include <unordered_set>

#include "core/uieascii.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"

// Empty parts are kept: "a;;b" gives three parts, a separator at the end adds an empty last one,
// and an empty text gives one empty part.
TIEStringArray SplitText(std::string_view text, char separator) {
    TIEStringArray parts;
    size_t start = 0;
    for (;;) {
        size_t p = text.find(separator, start);
        if (p == std::string_view::npos) {
            parts.emplace_back(text.substr(start));
            return parts;
        }
        parts.emplace_back(text.substr(start, p - start));
        start = p + 1;
    }
}

std::string StripAccents(std::string_view text) {
    // Two-byte UTF-8 sequences (all in U+00AA..U+00FC) and their replacement;
    // an empty replacement removes the character.
    static const struct {
        const char* from;
        const char* to;
    } kPairs[] = {
        {"á", "a"}, {"é", "e"}, {"í", "i"}, {"ó", "o"}, {"ú", "u"}, {"ü", "u"}, {"ñ", "n"},
        {"Á", "A"}, {"É", "E"}, {"Í", "I"}, {"Ó", "O"}, {"Ú", "U"}, {"Ü", "U"}, {"Ñ", "N"},
        {"à", "a"}, {"è", "e"}, {"ì", "i"}, {"ò", "o"}, {"ù", "u"}, {"ç", "c"}, {"À", "A"},
        {"È", "E"}, {"Ì", "I"}, {"Ò", "O"}, {"Ù", "U"}, {"Ç", "C"}, {"º", ""},  {"ª", ""},
    };
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Every listed character starts with one of these two lead bytes. Other sequences fall
        // through and are copied byte by byte, unchanged.
        if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size()) {
            bool replaced = false;
            for (const auto& p : kPairs) {
                if (text[i] == p.from[0] && text[i + 1] == p.from[1]) {
                    out += p.to;
                    replaced = true;
                    break;
                }
            }
            if (replaced) {
                ++i;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string SanitizeIdentifier(std::string_view text, std::string_view fallback) {
    const std::string plain = StripAccents(TrimView(text));
    std::string out;
    out.reserve(plain.size());
    for (char ch : plain) {
        const unsigned char c = static_cast<unsigned char>(ch);
        if (IsAsciiLetter(ch) || IsDigit(ch)) {
            out += ch;
        } else if ((c >= 32 && c <= 47) || c == 58 || c == 59 || c == 63 || c == 64 ||
                   (c >= 91 && c <= 93) || c == 95) {
            // A run of blanks or punctuation becomes one underscore, and none is written at the
            // start: " Precio (total)" gives "Precio_total". Characters outside these ranges
            // vanish without leaving one.
            if (!out.empty() && out.back() != '_') out += '_';
        }
    }
    while (!out.empty() && out.back() == '_')
        out.pop_back();
    if (out.empty()) out = fallback;
    // Comes after the fallback, so that is covered too: "2024 ventas" gives "C_2024_ventas". The
    // cut to 60 bytes follows and counts the prefix.
    if (!out.empty() && IsDigit(out[0])) out.insert(0, "C_");
    if (out.size() > 60) out.resize(60);
    return out;
}

std::string TableNameFromFile(std::string_view fileName) {
    std::string name = ExtractFileName(fileName);
    std::string ext = ExtractFileExt(name);
    name.resize(name.size() - ext.size());
    return ProposedTableName(name);
}

std::string ProposedTableName(std::string_view text) {
    return SanitizeIdentifier(text, "TABLA");
}

void AssignFieldNames(TIETable& table) {
    std::unordered_set<std::string> taken;
    // Names that differ only in ASCII case count as the same.
    auto key = [](const std::string& s) {
        std::string k(s);
        for (char& c : k)
            c = LowerAscii(c);
        return k;
    };
    for (int i = 0; i < table.ColumnCount(); ++i) {
        TIEColumn& col = table.Column(i);
        const std::string base = SanitizeIdentifier(col.Name, "CAMPO_" + IntegerText(i + 1));
        std::string candidate = base;
        // Each suffixed name is checked as well, so "Total", "TOTAL", "total" become "Total",
        // "TOTAL_2", "total_3".
        for (int n = 2; taken.count(key(candidate)); ++n)
            candidate = base + "_" + IntegerText(n);
        taken.insert(key(candidate));
        col.FieldName = candidate;
    }
}
