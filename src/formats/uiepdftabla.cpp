#include "formats/uiepdftabla.h"

#include <algorithm>
#include <optional>

#include "core/uieformato.h"
#include "core/uietexto.h"

namespace {

// Beyond these a "table" is no table but a file built to exhaust the memory.
constexpr int kMaxColumns = 16384;
constexpr int64_t kMaxCells = int64_t(1) << 25;
// Cells of one column line up (by their left or right edges, or their
// middles) and so overlap down the page; two stretches this close are one
// column set a little unevenly. Between columns a right-aligned number that
// runs long may come within a few points of the next column's text.
constexpr double kGutter = 0.1;
// Wider than a word space of the common proportional fonts (a quarter of
// the size, a little more for the wide sans-serifs).
constexpr double kWordSpace = 0.3;
// How far right of a caption's left edge a column's text may start.
constexpr double kCaptionSlack = 2;
// A line with this share of the fullest line's cells can be the header.
constexpr double kHeaderShare = 0.75;

// ---- Kinds of line ----

bool IsRuleText(std::string_view text) {
    bool any = false;
    for (char c : text) {
        if (c == '-' || c == '=' || c == '_')
            any = true;
        else if (c != ' ' && c != '+' && c != '|')
            return false;
    }
    return any;
}

bool IsRule(const PdfLine& line) {
    return std::all_of(line.Celdas.begin(), line.Celdas.end(),
                       [](const PdfCell& c) { return IsRuleText(c.Texto); });
}

bool IsPageNumber(std::string_view text) {
    for (std::string_view word : {"Página", "Pagina", "Page"})
        if (text.substr(0, word.size()) == word) {
            const std::string_view rest = TrimView(text.substr(word.size()));
            return rest.empty() || (rest[0] >= '0' && rest[0] <= '9');
        }
    return false;
}

bool IsFooter(const PdfLine& line) {
    return line.Celdas.size() <= 2 &&
           std::any_of(line.Celdas.begin(), line.Celdas.end(),
                       [](const PdfCell& c) { return IsPageNumber(c.Texto); });
}

std::string LineKey(const PdfLine& line) {
    std::string key;
    for (const PdfCell& c : line.Celdas) {
        key += '|';
        key += c.Texto;
    }
    return key;
}

// A title line repeated on every page differs in its numbers only (the page,
// the date).
std::string KeyWithoutDigits(const PdfLine& line) {
    std::string key = LineKey(line);
    key.erase(std::remove_if(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; }),
              key.end());
    return key;
}

enum class Paper { Fila, Titulo, Encabezado, Pie, Regla };

// ---- Columns ----

struct PdfColumn {
    double X0, X1;
};

// A cell's stretch of the page, with the narrowest gutter that parts it from
// a neighbour.
struct PageStretch {
    double X0, X1, Gutter;
};

// The stretches of the page that some cell covers: between two of them no
// cell of any line, the gutter between columns.
std::vector<PdfColumn> CoveredStretches(std::vector<PageStretch> spans) {
    std::sort(spans.begin(), spans.end(),
              [](const PageStretch& a, const PageStretch& b) { return a.X0 < b.X0; });
    std::vector<PdfColumn> columns;
    double gutter = 0;
    for (const PageStretch& s : spans) {
        if (!columns.empty() && s.X0 <= columns.back().X1 + std::max(gutter, s.Gutter)) {
            if (s.X1 > columns.back().X1) {
                columns.back().X1 = s.X1;
                gutter = s.Gutter;
            }
        } else {
            columns.push_back({s.X0, s.X1});
            gutter = s.Gutter;
        }
    }
    return columns;
}

double Overlap(const PdfCell& c, const PdfColumn& k) {
    return std::min(c.X1, k.X1) - std::max(c.X0, k.X0);
}

// The column a cell overlaps most, else the nearest one.
int ColumnOf(const PdfCell& c, const std::vector<PdfColumn>& columns) {
    int best = 0;
    double bestScore = -1e300;
    for (size_t k = 0; k < columns.size(); ++k) {
        const double score = Overlap(c, columns[k]);
        if (score > bestScore) {
            bestScore = score;
            best = static_cast<int>(k);
        }
    }
    return best;
}

// Appends text to a cell of the row, after a space when it holds some.
void AddToCell(TIERow& row, int c, const std::string& text) {
    if (row.IsNull(c))
        row.SetValue(c, text);
    else
        row.SetValue(c, row.GetValue(c) + " " + text);
}

class TableBuilder {
public:
    TableBuilder(std::vector<PdfLine> lines, TIETable& table, const std::string& file)
        : lines_(std::move(lines)),
          table_(table),
          file_(file),
          roles_(lines_.size(), Paper::Fila) {}

    PdfReadTable Build(int maxRows);

private:
    size_t FindHeader() const;
    void MarkFurniture(size_t header);
    void SplitAtCaptions(size_t header);
    void SplitHeader(size_t header);
    void FindColumns(size_t header);
    std::vector<PdfColumn> BodyStretches(size_t header) const;
    size_t HeaderOverTheColumns(size_t header) const;
    size_t UncaptionedColumnFor(size_t h, const std::vector<PdfCell>& captions,
                                const std::vector<bool>& captioned) const;
    void NameColumns(size_t header);
    void MarkStrayLines();
    void AddRows(int maxRows);
    bool AddRow(const PdfLine& line, int frame);
    std::vector<PdfPageSummary> Summaries() const;

    std::vector<PdfLine> lines_;
    TIETable& table_;
    const std::string& file_;
    std::vector<Paper> roles_;
    std::vector<PdfColumn> columns_;
    int perFrame_ = 0;  // columns of one table; half of columns_ for two side by side
};

size_t TableBuilder::FindHeader() const {
    size_t header = lines_.size();
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (roles_[i] != Paper::Fila) continue;
        if (header < lines_.size() && lines_[i].Pagina != lines_[header].Pagina &&
            lines_[header].Celdas.size() >= 2)
            break;
        if (header == lines_.size() || lines_[i].Celdas.size() > lines_[header].Celdas.size())
            header = i;
    }
    if (header == lines_.size())
        throw EIEError(Format(
            "No se encontro texto tabular en el PDF. Si es un PDF escaneado o cifrado no se puede "
            "importar. Archivo: \"%s\".",
            file_));
    if (lines_[header].Celdas.size() > static_cast<size_t>(kMaxColumns))
        throw EIEError(Format(
            "El PDF \"%s\" tiene una línea de %d fragmentos de texto: son demasiadas columnas para "
            "una tabla (el máximo es %d).",
            file_, lines_[header].Celdas.size(), kMaxColumns));
    // Captions cut to their columns' width may touch and read as one cell, so
    // that a row has more cells than the header: the header is the first line
    // of that page with nearly as many cells as the fullest one.
    const size_t most = lines_[header].Celdas.size();
    for (size_t i = 0; i < header; ++i)
        if (roles_[i] == Paper::Fila && lines_[i].Pagina == lines_[header].Pagina &&
            lines_[i].Celdas.size() >= 2 &&
            static_cast<double>(lines_[i].Celdas.size()) >=
                kHeaderShare * static_cast<double>(most))
            return i;
    return header;
}

// Everything above the header on its page is title; the header repeated is
// no row, and on a later page neither is what stands above it nor a title
// line repeated.
void TableBuilder::MarkFurniture(size_t header) {
    const int firstPage = lines_[header].Pagina;
    std::vector<std::string> titles;
    for (size_t i = 0; i < header; ++i) {
        if (roles_[i] != Paper::Fila) continue;
        roles_[i] = Paper::Titulo;
        if (lines_[i].Pagina == firstPage) titles.push_back(KeyWithoutDigits(lines_[i]));
    }
    roles_[header] = Paper::Encabezado;
    const std::string headerKey = LineKey(lines_[header]);
    size_t pageStart = header + 1;
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        if (lines_[i].Pagina != lines_[i - 1].Pagina) pageStart = i;
        if (roles_[i] != Paper::Fila) continue;
        if (LineKey(lines_[i]) == headerKey) {
            roles_[i] = Paper::Encabezado;
            if (lines_[i].Pagina == firstPage) continue;
            for (size_t j = pageStart; j < i; ++j)
                if (roles_[j] == Paper::Fila) roles_[j] = Paper::Titulo;
        } else if (lines_[i].Pagina != firstPage &&
                   std::find(titles.begin(), titles.end(), KeyWithoutDigits(lines_[i])) !=
                       titles.end()) {
            roles_[i] = Paper::Titulo;
        }
    }
}

// The part of a cell after one of its word joints.
PdfCell Tail(const PdfCell& cell, size_t joint) {
    const PdfSeam& at = cell.Juntas[joint];
    PdfCell tail{at.Inicio, cell.X1, cell.Texto.substr(at.Espacio + 1), {}};
    for (size_t k = joint + 1; k < cell.Juntas.size(); ++k) {
        PdfSeam moved = cell.Juntas[k];
        moved.Espacio -= at.Espacio + 1;
        tail.Juntas.push_back(moved);
    }
    return tail;
}

// Cuts the cell at its first joint that cuts says to; the part after it is
// returned to be looked at in turn.
template <typename Cuts>
std::optional<PdfCell> CutAt(PdfCell& cell, const Cuts& cuts) {
    for (size_t k = 0; k < cell.Juntas.size(); ++k) {
        const PdfSeam at = cell.Juntas[k];
        if (!cuts(cell, k)) continue;
        PdfCell tail = Tail(cell, k);
        cell.X1 = at.Fin;
        cell.Texto.resize(at.Espacio);
        cell.Juntas.resize(k);
        return tail;
    }
    return std::nullopt;
}

template <typename Cuts>
void CutCells(std::vector<PdfCell>& cells, const Cuts& cuts) {
    for (size_t c = 0; c < cells.size(); ++c)
        if (std::optional<PdfCell> tail = CutAt(cells[c], cuts))
            cells.insert(cells.begin() + static_cast<std::ptrdiff_t>(c) + 1, std::move(*tail));
}

// The left edges of the header's words: captions cut to narrow columns may
// run together into one cell, each word still starts its column.
std::vector<double> CaptionEdges(const PdfLine& header) {
    std::vector<double> edges;
    for (const PdfCell& c : header.Celdas) {
        edges.push_back(c.X0);
        for (const PdfSeam& j : c.Juntas)
            edges.push_back(j.Inicio);
    }
    return edges;
}

// A cell whose words stand either side of a caption's left edge, further
// apart than a word space, is two cells run together.
void TableBuilder::SplitAtCaptions(size_t header) {
    const std::vector<double> edges = CaptionEdges(lines_[header]);
    for (size_t i = header + 1; i < lines_.size(); ++i) {
        if (roles_[i] != Paper::Fila) continue;
        const double space = kWordSpace * lines_[i].Tamano;
        CutCells(lines_[i].Celdas, [&](const PdfCell& cell, size_t k) {
            const PdfSeam& at = cell.Juntas[k];
            return at.Inicio - at.Fin > space &&
                   std::any_of(edges.begin(), edges.end(), [&](double x) {
                       return x >= at.Fin && x <= at.Inicio + kCaptionSlack;
                   });
        });
    }
}

// The words either side of joint k of a cell.
PdfCell WordBefore(const PdfCell& cell, size_t k) {
    return {k == 0 ? cell.X0 : cell.Juntas[k - 1].Inicio, cell.Juntas[k].Fin, {}, {}};
}
PdfCell WordAfter(const PdfCell& cell, size_t k) {
    return {cell.Juntas[k].Inicio,
            k + 1 < cell.Juntas.size() ? cell.Juntas[k + 1].Fin : cell.X1,
            {},
            {}};
}

// Captions run together are parted where the words on either side stand
// over two columns of the rows.
void TableBuilder::SplitHeader(size_t header) {
    const auto overAColumn = [&](const PdfCell& word) {
        return std::any_of(columns_.begin(), columns_.end(),
                           [&](const PdfColumn& k) { return Overlap(word, k) > 0; });
    };
    CutCells(lines_[header].Celdas, [&](const PdfCell& cell, size_t k) {
        const PdfCell before = WordBefore(cell, k), after = WordAfter(cell, k);
        return overAColumn(before) && overAColumn(after) &&
               ColumnOf(before, columns_) != ColumnOf(after, columns_);
    });
}

std::vector<PdfColumn> TableBuilder::BodyStretches(size_t header) const {
    std::vector<PageStretch> spans;
    for (size_t i = header + 1; i < lines_.size(); ++i)
        if (roles_[i] == Paper::Fila && lines_[i].Celdas.size() >= 2)
            for (const PdfCell& c : lines_[i].Celdas)
                spans.push_back({c.X0, c.X1, kGutter * lines_[i].Tamano});
    return CoveredStretches(spans);
}

// A line above the one of most cells that stands over nearly every column
// of the lines below is the header, its captions run together into fewer
// cells than a row has.
size_t TableBuilder::HeaderOverTheColumns(size_t header) const {
    const std::vector<PdfColumn> stretches = BodyStretches(header);
    for (size_t i = 0; i < header; ++i) {
        if (roles_[i] != Paper::Fila || lines_[i].Pagina != lines_[header].Pagina ||
            lines_[i].Celdas.size() < 2)
            continue;
        const auto covered =
            std::count_if(stretches.begin(), stretches.end(), [&](const PdfColumn& k) {
                return std::any_of(lines_[i].Celdas.begin(), lines_[i].Celdas.end(),
                                   [&](const PdfCell& c) { return Overlap(c, k) > 0; });
            });
        if (static_cast<double>(covered) >= kHeaderShare * static_cast<double>(stretches.size()))
            return i;
    }
    return header;
}

// The columns are where the cells of the rows line up; one-cell lines (a
// note, a wrapped text) and the header (whose captions may be wider than
// their columns) do not set them. A caption over no column belongs to a
// column without a caption of its own next to it (a left-aligned caption over
// right-aligned numbers); when there is none, its column is empty throughout
// and the caption makes it.
void TableBuilder::FindColumns(size_t header) {
    columns_ = BodyStretches(header);
    SplitHeader(header);
    const std::vector<PdfCell>& captions = lines_[header].Celdas;
    std::vector<bool> captioned(columns_.size());
    for (size_t k = 0; k < columns_.size(); ++k)
        captioned[k] = std::any_of(captions.begin(), captions.end(),
                                   [&](const PdfCell& c) { return Overlap(c, columns_[k]) > 0; });
    std::vector<PdfColumn> own;
    for (size_t h = 0; h < captions.size(); ++h) {
        const PdfCell& c = captions[h];
        if (std::any_of(columns_.begin(), columns_.end(),
                        [&](const PdfColumn& k) { return Overlap(c, k) > 0; }))
            continue;
        const size_t k = UncaptionedColumnFor(h, captions, captioned);
        if (k == columns_.size()) {
            own.push_back({c.X0, c.X1});
        } else {
            columns_[k] = {std::min(columns_[k].X0, c.X0), std::max(columns_[k].X1, c.X1)};
            captioned[k] = true;
        }
    }
    columns_.insert(columns_.end(), own.begin(), own.end());
    std::sort(columns_.begin(), columns_.end(),
              [](const PdfColumn& a, const PdfColumn& b) { return a.X0 < b.X0; });
    if (columns_.size() > static_cast<size_t>(kMaxColumns))
        throw EIEError(Format(
            "El PDF \"%s\" tiene %d columnas alineadas: son demasiadas para una tabla (el máximo "
            "es %d).",
            file_, columns_.size(), kMaxColumns));
}

// The caption-less column that caption h heads: the first one from the
// caption's left edge up to the next caption, as a left-aligned caption heads
// what stands under and right of it; else the last one between the previous
// caption and this one (a right-aligned caption); columns_.size() for none.
size_t TableBuilder::UncaptionedColumnFor(size_t h, const std::vector<PdfCell>& captions,
                                          const std::vector<bool>& captioned) const {
    const double left = h > 0 ? captions[h - 1].X1 : -1e300;
    const double right = h + 1 < captions.size() ? captions[h + 1].X0 : 1e300;
    const double start = captions[h].X0 - kCaptionSlack;
    for (size_t k = 0; k < columns_.size(); ++k)
        if (!captioned[k] && columns_[k].X0 >= start && columns_[k].X0 < right) return k;
    for (size_t k = columns_.size(); k-- > 0;)
        if (!captioned[k] && columns_[k].X1 <= captions[h].X1 && columns_[k].X0 > left) return k;
    return columns_.size();
}

// Captions by column; when the second half repeats the first, two tables
// stand side by side and the table has the columns of one.
void TableBuilder::NameColumns(size_t header) {
    std::vector<std::string> names(columns_.size());
    for (const PdfCell& c : lines_[header].Celdas) {
        std::string& name = names[static_cast<size_t>(ColumnOf(c, columns_))];
        name += name.empty() ? c.Texto : " " + c.Texto;
    }
    const size_t half = names.size() / 2;
    const bool twoFrames =
        names.size() >= 4 && names.size() % 2 == 0 &&
        std::equal(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(half),
                   names.begin() + static_cast<std::ptrdiff_t>(half)) &&
        !names[0].empty();
    perFrame_ = static_cast<int>(twoFrames ? half : names.size());
    for (int k = 0; k < perFrame_; ++k)
        table_.AddColumn(names[static_cast<size_t>(k)].empty() ? Format("Columna %d", k + 1)
                                                               : names[static_cast<size_t>(k)],
                         fkText);
}

// A line of one cell is a row only when it starts in a table's first column:
// elsewhere it is a title, a note or a total caption outside the table.
void TableBuilder::MarkStrayLines() {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (roles_[i] != Paper::Fila || lines_[i].Celdas.size() != 1 || columns_.size() < 2)
            continue;
        const PdfCell& only = lines_[i].Celdas[0];
        const int c = ColumnOf(only, columns_);
        if (c % perFrame_ != 0 || only.X0 < columns_[static_cast<size_t>(c)].X0 - 1 ||
            Overlap(only, columns_[static_cast<size_t>(c)]) <= 0)
            roles_[i] = Paper::Titulo;
    }
}

bool TableBuilder::AddRow(const PdfLine& line, int frame) {
    TIERow* row = nullptr;
    for (const PdfCell& c : line.Celdas) {
        const int k = ColumnOf(c, columns_);
        if (k / perFrame_ != frame) continue;
        if (!row) {
            if (static_cast<int64_t>(table_.RowCount() + 1) * table_.ColumnCount() > kMaxCells)
                throw EIEError(Format(
                    "La tabla del PDF \"%s\" pasaría de %d celdas (%d columnas); el archivo no "
                    "parece una tabla.",
                    file_, kMaxCells, table_.ColumnCount()));
            row = &table_.AddRow();
        }
        AddToCell(*row, k % perFrame_, c.Texto);
    }
    return row != nullptr;
}

void TableBuilder::AddRows(int maxRows) {
    const int frames = static_cast<int>(columns_.size()) > perFrame_ ? 2 : 1;
    for (size_t pageStart = 0; pageStart < lines_.size();) {
        size_t pageEnd = pageStart;
        while (pageEnd < lines_.size() && lines_[pageEnd].Pagina == lines_[pageStart].Pagina)
            ++pageEnd;
        for (int frame = 0; frame < frames; ++frame)
            for (size_t i = pageStart; i < pageEnd; ++i) {
                if (roles_[i] != Paper::Fila) continue;
                AddRow(lines_[i], frame);
                if (maxRows >= 1 && table_.RowCount() >= maxRows) return;
            }
        pageStart = pageEnd;
    }
}

std::vector<PdfPageSummary> TableBuilder::Summaries() const {
    std::vector<PdfPageSummary> pages;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (pages.empty() || pages.back().Pagina != lines_[i].Pagina)
            pages.push_back({lines_[i].Pagina});
        PdfPageSummary& p = pages.back();
        switch (roles_[i]) {
            case Paper::Fila:
                ++p.Filas;
                break;
            case Paper::Titulo:
                ++p.Titulos;
                break;
            case Paper::Encabezado:
                ++p.Encabezados;
                break;
            case Paper::Pie:
                ++p.Pies;
                break;
            case Paper::Regla:
                ++p.Reglas;
                break;
        }
    }
    return pages;
}

PdfReadTable TableBuilder::Build(int maxRows) {
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (IsRule(lines_[i]))
            roles_[i] = Paper::Regla;
        else if (IsFooter(lines_[i]))
            roles_[i] = Paper::Pie;
    }
    const size_t header = HeaderOverTheColumns(FindHeader());
    MarkFurniture(header);
    SplitAtCaptions(header);
    FindColumns(header);
    NameColumns(header);
    MarkStrayLines();
    AddRows(maxRows);
    return {Summaries(), header};
}

}  // namespace

PdfReadTable BuildPdfTable(std::vector<PdfLine> lines, int maxRows, TIETable& table,
                           const std::string& fileName) {
    return TableBuilder(std::move(lines), table, fileName).Build(maxRows);
}
