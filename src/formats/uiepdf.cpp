#include "formats/uiepdf.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/uietexto.h"
#include "core/uievalor.h"
#include "formats/uiecomun.h"
#include "formats/uiepdfescribe.h"

// ==== Export ====

namespace {

constexpr double kMargin = 28;
constexpr double kRowHeight = 13;
constexpr double kCharWidth = 0.52;  // of the font size, instead of font metrics
constexpr int kBodySize = 8;

struct TIEPdfLayout {
    double Width = 0, Height = 0;
    double Usable = 0;  // U
    double Top = 0;     // T
    int RowsPerPage = 1;
    int Pages = 1;
    std::vector<double> ColX, ColW;
};

TIEPdfLayout MakeLayout(const TIETable& table, int64_t rows, bool landscape) {
    TIEPdfLayout g;
    g.Width = landscape ? 842 : 595;
    g.Height = landscape ? 595 : 842;
    g.Usable = g.Width - 2 * kMargin;
    g.Top = g.Height - kMargin - 24;
    g.RowsPerPage = std::max(1, static_cast<int>((g.Height - 28 - 24 - 28 - 16 - 13) / kRowHeight));
    g.Pages = static_cast<int>(std::max<int64_t>(1, (rows + g.RowsPerPage - 1) / g.RowsPerPage));

    std::vector<double> weights;
    double sum = 0;
    for (const auto& c : table.Columns) {
        const double chars = std::max<double>(static_cast<double>(Utf8Length(c->Name)), c->Size);
        weights.push_back(std::clamp(chars, 6.0, 40.0));
        sum += weights.back();
    }
    if (sum <= 0) sum = 1;
    double x = kMargin;
    for (double w : weights) {
        g.ColX.push_back(x);
        g.ColW.push_back(std::max(24.0, g.Usable * w / sum));
        x += g.ColW.back();
    }
    return g;
}

// The first characters of a text that fit a column of width w at font size
// s, the last one replaced by "~" when the text is cut.
std::string_view FitText(std::string_view text, double w, int s, std::string& scratch) {
    const size_t max = static_cast<size_t>(std::max(1.0, std::floor((w - 3) / (s * kCharWidth))));
    if (Utf8Length(text) <= max) return text;
    if (max == 1) return text.substr(0, Utf8Prefix(text, 1));
    scratch.assign(text.substr(0, Utf8Prefix(text, max - 1)));
    scratch += '~';
    return scratch;
}

// "BT /F1 8 Tf x y Td (text) Tj ET" and its line end.
void DrawText(std::string& out, bool bold, int size, std::string_view x, std::string_view y,
              std::string_view utf8) {
    out += bold ? "BT /F2 " : "BT /F1 ";
    char digits[12];
    out.append(digits, std::to_chars(digits, digits + sizeof digits, size).ptr);
    out += " Tf ";
    out += x;
    out += ' ';
    out += y;
    out += " Td (";
    AppendPdfText(out, utf8, TIEPdfSaltos::CrEscapado);
    out += ") Tj ET\r\n";
}

void DrawText(std::string& out, bool bold, int size, double x, double y, std::string_view utf8) {
    DrawText(out, bold, size, PdfNumber(x), PdfNumber(y), utf8);
}

// "x1 y1 m x2 y2 l S" and its line end.
void DrawLine(std::string& out, double x1, double y1, double x2, double y2) {
    AppendPdfNumber(out, x1);
    out += ' ';
    AppendPdfNumber(out, y1);
    out += " m ";
    AppendPdfNumber(out, x2);
    out += ' ';
    AppendPdfNumber(out, y2);
    out += " l S\r\n";
}

// False when collapsing blanks would leave the text as it is: no blank at
// either end, no two in a row, no tab, line break or no-break space. Most
// cells pass this test and skip the copy.
bool HasLooseBlanks(std::string_view text) {
    if (text.empty()) return false;
    if (text.front() == ' ' || text.back() == ' ') return true;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\t' || c == '\n' || c == '\r' || c == '\xC2') return true;
        if (c == ' ' && text[i + 1] == ' ') return true;  // never the last byte
    }
    return false;
}

bool RightAligned(TIEFieldKind kind) {
    return kind == fkInteger || kind == fkLargeInt || kind == fkFloat;
}

struct TIEPdfTexts {
    std::string Title;
    std::string Info;  // "%d fila(s) - dd/mm/yyyy hh:nn"
};

// The content stream of page j (1-based), with the next rows that fit it.
void BuildPage(std::string& out, TIEFilasExport& rows, const TIEPdfLayout& g,
               const TIEPdfTexts& texts, bool header, int j) {
    const TIETable& table = rows.Header();
    out.clear();
    out += "0.4 w 0.65 G\r\n";
    DrawText(out, true, 12, kMargin, g.Height - 40, texts.Title);
    DrawText(out, false, 7, g.Width - 178, g.Height - 40, texts.Info);

    const int columns = table.ColumnCount();
    std::vector<std::string> colX(static_cast<size_t>(columns));
    for (int c = 0; c < columns; ++c)
        colX[c] = PdfNumber(g.ColX[c] + 2);
    std::string scratch;
    double y = g.Top;
    int drawn = 0;
    if (header) {
        out += "0.87 g ";
        for (double v : {kMargin, y - 10, g.Usable, kRowHeight}) {
            AppendPdfNumber(out, v);
            out += ' ';
        }
        out += "re f 0 g\r\n";
        const std::string yText = PdfNumber(y - 7);
        for (int c = 0; c < columns; ++c)
            DrawText(out, true, kBodySize, colX[c], yText,
                     FitText(table.Column(c).Name, g.ColW[c], kBodySize, scratch));
        y -= kRowHeight;
        ++drawn;
    }

    const TIERow* next = nullptr;
    for (int r = 0; r < g.RowsPerPage && (next = rows.Next()); ++r) {
        const TIERow& row = *next;
        const std::string yText = PdfNumber(y - 7);
        for (int c = 0; c < columns; ++c) {
            if (row.IsNull(c)) continue;
            const TIEFieldKind kind = table.Column(c).Kind;
            std::string text = NormalizeValue(kind, row.ValueView(c));
            if (HasLooseBlanks(text)) text = CollapseSpaces(text);
            if (text.empty()) continue;
            const std::string_view fitted = FitText(text, g.ColW[c], kBodySize, scratch);
            if (RightAligned(kind)) {
                const double width =
                    static_cast<double>(Utf8Length(fitted)) * kCharWidth * kBodySize;
                DrawText(out, false, kBodySize, PdfNumber(g.ColX[c] + g.ColW[c] - 2 - width), yText,
                         fitted);
            } else {
                DrawText(out, false, kBodySize, colX[c], yText, fitted);
            }
        }
        y -= kRowHeight;
        ++drawn;
    }

    const double gridTop = g.Top + 3;
    const double gridBottom = gridTop - kRowHeight * drawn;
    for (int k = 0; k <= drawn; ++k) {
        const double ky = gridTop - kRowHeight * k;
        DrawLine(out, kMargin, ky, kMargin + g.Usable, ky);
    }
    for (int c = 0; c < columns; ++c)
        DrawLine(out, g.ColX[c], gridTop, g.ColX[c], gridBottom);
    DrawLine(out, kMargin + g.Usable, gridTop, kMargin + g.Usable, gridBottom);

    DrawText(out, false, 7, g.Width * 0.5 - 30, 20, Format("Pagina %d de %d", j, g.Pages));
}

std::string PagesObject(int pages) {
    std::string kids;
    for (int i = 0; i < pages; ++i) {
        if (i) kids += ' ';
        kids += Format("%d 0 R", 6 + 2 * i);
    }
    return Format("<< /Type /Pages /Kids [%s] /Count %d >>", kids, pages);
}

}  // namespace

std::string TIEPdfExporter::Description() const {
    return "PDF con tabla paginada (generador propio, sin librerias externas)";
}

void TIEPdfExporter::ExportRows(TIEFilasExport& rows, const std::string& fileName,
                                const TIEOptions& options) {
    // The column widths come before the first page.
    if (!MeasureColumns(rows)) return;
    std::string title = options.Title;
    if (title.empty()) title = rows.Header().Name;
    if (title.empty()) title = "Datos exportados";
    const TIEPdfLayout g = MakeLayout(rows.Header(), rows.Count(), options.Landscape);
    const TIEMoment m = CurrentMoment();
    const TIEPdfTexts texts{title, Format("%d fila(s) - %02d/%02d/%d %02d:%02d", rows.Count(),
                                          m.Day, m.Month, m.Year, m.Hour, m.Minute)};

    TIEPdfWriter pdf(fileName);
    pdf.AddObject("<< /Type /Catalog /Pages 2 0 R >>");
    const int pagesObject = pdf.AddObject(PagesObject(g.Pages));
    pdf.AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>");
    pdf.AddObject(
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>");
    pdf.AddObject(
        Format("<< /Producer (Korvane) /Title (%s) /CreationDate (D:%d%02d%02d%02d%02d%02d) >>",
               PdfText(title, TIEPdfSaltos::CrEscapado), m.Year, m.Month, m.Day, m.Hour, m.Minute,
               m.Second));

    const std::string mediaBox = PdfNumber(g.Width) + " " + PdfNumber(g.Height);
    std::string content;
    int made = 0;
    for (int j = 1; j <= g.Pages; ++j) {
        BuildPage(content, rows, g, texts, options.WriteHeader, j);
        pdf.AddObject(
            Format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s] /Resources << /Font "
                   "<< /F1 3 0 R /F2 4 0 R >> >> /Contents %d 0 R >>",
                   mediaBox, pdf.NextObject() + 1));
        pdf.AddStream(content);
        made = j;
        if (!RowProgress(j, g.Pages)) break;
    }
    if (made < g.Pages) pdf.RewriteObject(pagesObject, PagesObject(made));
    pdf.Finish(Format("<< /Size %d /Root 1 0 R /Info 5 0 R >>", pdf.NextObject()));
    LogFmt("PDF de %d página(s), %d fila(s) por página.", made, g.RowsPerPage);
}

// ==== Import ====

namespace {

// Beyond these a "table" is no table but a file built to exhaust the memory.
constexpr int kMaxColumns = 16384;
constexpr int64_t kMaxCells = int64_t(1) << 25;
constexpr double kLevel = 0.6;  // fragments this close in height share a line

// A line: a run of the sorted fragments.
struct TIELinea {
    size_t Begin, End;
    size_t Count() const { return End - Begin; }
};

std::string LineKey(const std::vector<TFragmento>& f, const TIELinea& line) {
    std::string key;
    for (size_t i = line.Begin; i < line.End; ++i) {
        key += '|';
        key += TrimView(f[i].Texto);
    }
    return key;
}

// Orders the fragments page by page, top to bottom and left to right, and
// cuts them into lines. A height tolerance cannot order a sort by itself (it
// is not transitive), so the fragments are first ordered by exact height,
// then chained into lines wherever neighbours differ by at most the
// tolerance, and each line is ordered left to right.
std::vector<TIELinea> SortIntoLines(std::vector<TFragmento>& f) {
    std::stable_sort(f.begin(), f.end(), [](const TFragmento& a, const TFragmento& b) {
        if (a.Flujo != b.Flujo) return a.Flujo < b.Flujo;
        if (a.Y != b.Y) return a.Y > b.Y;
        return a.X < b.X;
    });
    std::vector<TIELinea> lines;
    for (size_t i = 0; i < f.size(); ++i) {
        if (lines.empty() || f[i].Flujo != f[i - 1].Flujo ||
            std::fabs(f[i].Y - f[i - 1].Y) > kLevel)
            lines.push_back({i, i});
        lines.back().End = i + 1;
    }
    for (const TIELinea& line : lines)
        std::stable_sort(f.begin() + static_cast<std::ptrdiff_t>(line.Begin),
                         f.begin() + static_cast<std::ptrdiff_t>(line.End),
                         [](const TFragmento& a, const TFragmento& b) { return a.X < b.X; });
    return lines;
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

std::string WithFile(const char* message, const std::string& fileName) {
    return Format("%s Archivo: \"%s\".", message, fileName);
}

}  // namespace

std::string TIEPdfImporter::Description() const {
    return "PDF: extrae la tabla a partir de la posicion del texto";
}

void TIEPdfImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    const std::string bytes = ReadFileBytes(fileName);
    if (bytes.compare(0, 4, "%PDF") != 0)
        throw EIEError(WithFile("El archivo no empieza por %PDF: no es un PDF.", fileName));
    if (PosText("/Encrypt", bytes) > 0)
        throw EIEError(WithFile("El PDF esta cifrado; no se puede extraer su texto.", fileName));

    std::vector<TFragmento> fragments;
    const int streams = CollectFragments(bytes, fileName, fragments);
    LogFmt("%d fragmento(s) de texto localizados en %d flujo(s).", fragments.size(), streams);
    if (fragments.empty())
        throw EIEError(WithFile("El PDF no contiene texto extraible (¿escaneado?).", fileName));
    BuildTable(fragments, table, options, fileName);
    table.NormalizeRows();
}

void TIEPdfImporter::BuildTable(std::vector<TFragmento>& f, TIETable& table,
                                const TIEOptions& options, const std::string& fileName) {
    const std::vector<TIELinea> lines = SortIntoLines(f);
    size_t h = 0;
    for (size_t i = 1; i < lines.size(); ++i)
        if (lines[i].Count() > lines[h].Count()) h = i;
    if (lines.empty())
        throw EIEError(WithFile(
            "No se encontro texto tabular en el PDF. Si es un PDF escaneado o cifrado no se puede "
            "importar.",
            fileName));
    const TIELinea& header = lines[h];
    if (header.Count() > static_cast<size_t>(kMaxColumns))
        throw EIEError(Format(
            "El PDF \"%s\" tiene una línea de %d fragmentos de texto: son demasiadas columnas para "
            "una tabla (el máximo es %d).",
            fileName, header.Count(), kMaxColumns));

    // Fragments belong to the last column that starts at most 2 units right
    // of them.
    std::vector<double> starts;
    for (size_t i = header.Begin; i < header.End; ++i) {
        table.AddColumn(Trim(f[i].Texto), fkText);
        starts.push_back(f[i].X);
    }
    std::vector<double> thresholds;
    for (double s : starts)
        thresholds.push_back(s - 2);
    const std::string headerKey = LineKey(f, header);
    const int columns = table.ColumnCount();
    LogFmt("Encabezado detectado con %d columna(s) en la linea %d.", columns, h + 1);

    for (size_t i = 0; i < lines.size(); ++i) {
        if (!Progress(static_cast<int64_t>(i), static_cast<int64_t>(lines.size()))) {
            Log("Importación cancelada por el usuario.");
            break;
        }
        const TIELinea& line = lines[i];
        if (i <= h) continue;
        if (line.Count() == header.Count() && LineKey(f, line) == headerKey) continue;
        if (line.Count() == 1 && columns >= 2) {
            const TFragmento& only = f[line.Begin];
            const std::string_view text = TrimView(only.Texto);
            if (only.X < starts[0] - 1 || only.X > starts[1] - 1 || StartsWith(text, "Pagina") ||
                StartsWith(text, "Página"))
                continue;
        }
        if (static_cast<int64_t>(table.RowCount() + 1) * columns > kMaxCells)
            throw EIEError(Format(
                "La tabla del PDF \"%s\" pasaría de %d celdas (%d columnas); el archivo no parece "
                "una tabla.",
                fileName, kMaxCells, columns));
        TIERow& row = table.AddRow();
        for (size_t k = line.Begin; k < line.End; ++k) {
            const auto at = std::upper_bound(thresholds.begin(), thresholds.end(), f[k].X);
            const int c =
                at == thresholds.begin() ? 0 : static_cast<int>(at - thresholds.begin()) - 1;
            const std::string_view text = TrimView(f[k].Texto);
            if (row.IsNull(c))
                row.SetValue(c, text);
            else
                row.SetValue(c, row.GetValue(c) + " " + std::string(text));
        }
        if (options.MaxRows >= 1 && table.RowCount() >= options.MaxRows) break;
    }
}

void RegisterPdfFormat() {
    RegisterImporter<TIEPdfImporter>();
    RegisterExporter<TIEPdfExporter>();
}
