#include "formats/uiepdflineas.h"

#include <algorithm>

#include "formats/uiepdfescribe.h"

namespace {

// Words whose middles differ by at most this part of the font size share a
// line: far below any line spacing, above a sub- or superscript's drift.
constexpr double kBaseline = 0.3;
// A gap of this part of the font size parts two cells: wider than a word
// space of any proportional font (a quarter to a third of the size), much
// narrower than the padding between the columns of a table.
constexpr double kCellGap = 0.4;
// In a fixed-width font a space is as wide as a letter; columns are runs
// of two spaces or more.
constexpr double kFixedWidthGap = 1.5;
double Middle(const PdfWord& w) {
    return (w.Y0 + w.Y1) / 2;
}

bool StartsAnotherCell(const PdfWord& before, const PdfWord& next) {
    const double gap = next.X0 - before.X1;
    if (before.Monoespaciada && next.Monoespaciada) {
        const size_t letters = std::max<size_t>(1, Utf8Length(before.Texto));
        const double advance = (before.X1 - before.X0) / static_cast<double>(letters);
        return gap > kFixedWidthGap * advance;
    }
    return gap > kCellGap * std::max(before.Tamano, next.Tamano);
}

PdfLine CellsOfLine(std::vector<PdfWord>::iterator begin, std::vector<PdfWord>::iterator end,
                    int page) {
    std::sort(begin, end, [](const PdfWord& a, const PdfWord& b) { return a.X0 < b.X0; });
    PdfLine line{page, Middle(*begin), 0, {}};
    for (auto w = begin; w != end; ++w) {
        line.Tamano = std::max(line.Tamano, w->Tamano);
        if (w == begin || StartsAnotherCell(*(w - 1), *w)) {
            line.Celdas.push_back({w->X0, w->X1, w->Texto, {}});
        } else {
            PdfCell& cell = line.Celdas.back();
            cell.Juntas.push_back({cell.Texto.size(), cell.X1, w->X0});
            cell.Texto += ' ';
            cell.Texto += w->Texto;
            cell.X1 = std::max(cell.X1, w->X1);
        }
    }
    return line;
}

}  // namespace

std::vector<PdfLine> CutIntoLines(std::vector<PdfWord> words, int page) {
    std::sort(words.begin(), words.end(),
              [](const PdfWord& a, const PdfWord& b) { return Middle(a) < Middle(b); });
    std::vector<PdfLine> lines;
    for (auto begin = words.begin(); begin != words.end();) {
        auto end = begin + 1;
        const double tolerance = kBaseline * begin->Tamano;
        while (end != words.end() &&
               Middle(*end) - Middle(*begin) <= std::max(tolerance, kBaseline * end->Tamano))
            ++end;
        lines.push_back(CellsOfLine(begin, end, page));
        begin = end;
    }
    return lines;
}
