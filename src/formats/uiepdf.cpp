/*
 * Writes a table to a paginated PDF and reads a table back from the text positions of one. On
 * export the column widths and the page count are settled first from the header and the row count;
 * then each page's content stream is built in turn, pulling its rows from the source, and goes to
 * the writer. Object numbers are fixed by the order in which objects are added, and references to
 * them are written into the text ahead of time. On import the words of each page in the range are
 * cut into lines, and the lines of all pages together are turned into the table.
 */
#include "formats/uiepdf.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>

#include "core/uieinferencia.h"
#include "core/uietexto.h"
#include "core/uietiposql.h"
#include "formats/uiecomun.h"
#include "formats/uiepdfescribe.h"
#include "formats/uiepdfpaginas.h"
#include "formats/uiepdftabla.h"

// ==== Export ====

namespace {

constexpr double kMargin = 28;
constexpr double kRowHeight = 13;
constexpr double kCharWidth = 0.52;  // of the font size, instead of font metrics
constexpr int kBodySize = 8;

// Measures in points, with y growing upwards from the foot of the page as PDF has it. ColX and
// ColW run parallel, one entry per column; Top is the y from which the first band of the grid is
// placed.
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
    // The amounts taken off include one band for the header, so RowsPerPage counts data rows only.
    // Portrait: (842 - 109) / 13 = 56.4, so 56 rows; landscape: (595 - 109) / 13 = 37.
    g.RowsPerPage = std::max(1, static_cast<int>((g.Height - 28 - 24 - 28 - 16 - 13) / kRowHeight));
    // Rounds up, and an empty table still gets one page: 120 rows at 56 a page give (120 + 55) /
    // 56 = 3.
    g.Pages = static_cast<int>(std::max<int64_t>(1, (rows + g.RowsPerPage - 1) / g.RowsPerPage));

    std::vector<double> weights;
    double sum = 0;
    for (const auto& c : table.Columns) {
        const double chars = std::max<double>(static_cast<double>(Utf8Length(c->Name)), c->Size);
        // A column weighs its name's length or its size, whichever is larger, held between 6 and
        // 40 so that one long text field doesn't starve the others. Weights 10, 20 and 40 share
        // the 539 usable points of a portrait page as 77, 154 and 308.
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
    // For a 77-point column at size 8: (77 - 3) / 4.16 = 17.8, so 17 characters fit, and a longer
    // text keeps 16 plus the "~". The result may point into scratch, so it must be used before the
    // next call with the same scratch.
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
    // F1 and F2 are the names that each page's resource dictionary, written in ExportRows, gives
    // to the regular and the bold font.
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

// Formats the position for a single use. BuildPage calls the other overload where a column's x or
// a row's y serves many cells, so that the number is formatted once.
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
        // 0xC2 is the first byte of a UTF-8 no-break space, but also of other characters such as
        // the degree sign. Those only cost a needless pass through CollapseSpaces.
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
void BuildPage(std::string& out, ExportRowSource& rows, const TIEPdfLayout& g,
               const TIEPdfTexts& texts, bool header, int j) {
    const TIETable& table = rows.Header();
    out.clear();
    // Line width and stroke grey for the grid. The graphics state starts afresh on each page, so
    // every content stream has to set them again.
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
        // Fills the header band in light grey, then sets the fill back to black, which the text
        // also uses. The rectangle runs from y - 10 to y + 3, and so meets the top line of the
        // grid drawn further down.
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
        // The header counts as a band of the grid, though not towards RowsPerPage.
        ++drawn;
    }

    const TIERow* next = nullptr;
    // The row limit is tested before Next is called; the other way round, the row that ends the
    // loop would be taken from the source and lost between two pages.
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
                // The width is estimated with the same character width as FitText: five digits
                // take 5 * 0.52 * 8 = 20.8 points, and the text starts that far left of a point 2
                // inside the column's right edge.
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
    // One line more than there are bands, so that the last one is closed. The grid ends at the
    // last row drawn, which leaves it shorter on a page that isn't full.
    for (int k = 0; k <= drawn; ++k) {
        const double ky = gridTop - kRowHeight * k;
        DrawLine(out, kMargin, ky, kMargin + g.Usable, ky);
    }
    for (int c = 0; c < columns; ++c)
        DrawLine(out, g.ColX[c], gridTop, g.ColX[c], gridBottom);
    DrawLine(out, kMargin + g.Usable, gridTop, kMargin + g.Usable, gridBottom);

    DrawText(out, false, 7, g.Width * 0.5 - 30, 20, Format("Pagina %d de %d", j, g.Pages));
}

// Objects 1 to 5 come before the pages, and each page takes two numbers, its own and its content
// stream's. Three pages give the kids 6, 8 and 10.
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

void TIEPdfExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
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
    // The page tree is written before any page exists, from the planned count; its number is kept
    // so that it can be rewritten if the export stops early.
    const int pagesObject = pdf.AddObject(PagesObject(g.Pages));
    // The order of these calls matters: the two fonts must become objects 3 and 4 and the
    // information dictionary object 5, as the pages and the trailer refer to them by those
    // numbers.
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
        // NextObject is read before the page is added, so it gives the page's own number, and the
        // content stream added right after takes the following one: page 6 points to contents 7.
        pdf.AddObject(
            Format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %s] /Resources << /Font "
                   "<< /F1 3 0 R /F2 4 0 R >> >> /Contents %d 0 R >>",
                   mediaBox, pdf.NextObject() + 1));
        pdf.AddStream(content);
        made = j;
        // Asked after the page and its stream are both written, so a cancelled export still ends
        // with whole pages.
        if (!RowProgress(j, g.Pages)) break;
    }
    // Without this the tree would list pages that were never written.
    if (made < g.Pages) pdf.RewriteObject(pagesObject, PagesObject(made));
    // The trailer's Size is one more than the highest object number, which is the number the next
    // object would get.
    pdf.Finish(Format("<< /Size %d /Root 1 0 R /Info 5 0 R >>", pdf.NextObject()));
    LogFmt("PDF de %d página(s), %d fila(s) por página.", made, g.RowsPerPage);
}

// ==== Import ====

namespace {

// A file of more pages, or one that takes longer to read, is refused rather
// than left to hold the program: no table of ours runs that long.
constexpr int kMaxPages = 20000;
// Looked at between pages only: a page already being read is finished first.
constexpr auto kMaxReadingTime = std::chrono::minutes(5);

std::string WithFile(const char* message, const std::string& fileName) {
    return Format("%s Archivo: \"%s\".", message, fileName);
}

std::string PageLine(const PdfPageSummary& p) {
    std::string skipped;
    const auto add = [&](int count, const char* why) {
        if (!count) return;
        // The first reason opens the list and the rest follow with commas, as in "Página 3: 40
        // fila(s); omitidas: 1 de encabezado, 2 de raya."
        skipped += skipped.empty() ? "; omitidas: " : ", ";
        skipped += Format("%d %s", count, why);
    };
    add(p.Titulos, "de título o nota");
    add(p.Encabezados, "de encabezado");
    add(p.Pies, "de pie de página");
    add(p.Reglas, "de raya");
    return Format("Página %d: %d fila(s)%s.", p.Pagina, p.Filas, skipped);
}

}  // namespace

std::string TIEPdfImporter::Description() const {
    return "PDF: extrae la tabla a partir de la posicion del texto";
}

void TIEPdfImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    const PdfDocument pdf(fileName);
    const int pages = pdf.Paginas();
    // The limit applies to the whole document, even when the options ask for just a few of its
    // pages.
    if (pages > kMaxPages)
        throw EIEError(Format("El PDF \"%s\" tiene %d páginas; el máximo que se lee es %d.",
                              fileName, pages, kMaxPages));
    const PdfPageRange range = ParsePageRange(options.Paginas, pages, fileName);

    const auto start = std::chrono::steady_clock::now();
    std::vector<PdfLine> lines;
    size_t words = 0;
    for (int page = range.Desde; page <= range.Hasta; ++page) {
        // Cancelling keeps the lines of the pages already read, and the table is still built from
        // them.
        if (!Progress(page - range.Desde, range.Hasta - range.Desde + 1)) {
            Log("Importación cancelada por el usuario.");
            break;
        }
        if (std::chrono::steady_clock::now() - start > kMaxReadingTime)
            throw EIEError(
                Format("El PDF \"%s\" tarda demasiado en leerse: se dejó en la página %d de %d.",
                       fileName, page, pages));
        // Page numbers count from 1 in the range, the messages and the lines, but from 0 in
        // Palabras.
        std::vector<PdfWord> pageWords = pdf.Palabras(page - 1);
        words += pageWords.size();
        std::vector<PdfLine> pageLines = CutIntoLines(std::move(pageWords), page);
        lines.insert(lines.end(), std::make_move_iterator(pageLines.begin()),
                     std::make_move_iterator(pageLines.end()));
    }
    LogFmt("%d palabra(s) de texto localizadas en %d página(s).", words,
           range.Hasta - range.Desde + 1);
    if (lines.empty()) {
        // A cancel before any line was read leaves quietly; otherwise it would be reported as a
        // PDF without text.
        if (Cancelled()) return;
        throw EIEError(WithFile("El PDF no contiene texto extraible (¿escaneado?).", fileName));
    }
    const PdfReadTable read = BuildPdfTable(std::move(lines), options.MaxRows, table, fileName);
    LogFmt("Encabezado detectado con %d columna(s) en la linea %d.", table.ColumnCount(),
           read.LineaEncabezado + 1);
    for (const PdfPageSummary& p : read.Paginas)
        Log(PageLine(p));
    table.NormalizeRows();
}

void RegisterPdfFormat() {
    RegisterImporter<TIEPdfImporter>();
    RegisterExporter<TIEPdfExporter>();
}
