/*
 * Reads one table of an HTML document into a TIETable and writes a table out as a self-contained
 * page. On import, tag finders locate the wanted table, its extent is cut out, and the span of
 * each row goes to a cell scanner that turns markup into values and widens the table as needed. A
 * budget built from the document size is checked along the way, and row 0 may become the header at
 * the end. Export streams the rows line by line between a fixed style sheet and the closing tags.
 */
#include "formats/uiehtml.h"

#include <algorithm>

#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "formats/uiecomun.h"
#include "formats/uiehtmltags.h"

namespace {

// Browsers ignore column spans above this, and so do we: a span is otherwise
// a way for a few bytes to ask for any number of columns.
constexpr int64_t kMaxColSpan = 1000;

struct TIETableText {
    size_t Start = 0;  // the "<" of "<table"
    size_t End = 0;    // just before its own end tag, or the end of the text
};

// Where the table that starts at `start` ends, nested tables included.
TIETableText TableExtent(std::string_view text, size_t start, TIETagFinder& opens,
                         TIETagFinder& closes, TIETagEndFinder& tagEnds) {
    size_t scan = tagEnds.Find(start) + 1;
    // Counts the tables still open. Around one nested table it goes 1, 2, 1, so the first end tag
    // is passed over and the second one ends the search.
    int depth = 1;
    while (true) {
        const size_t open = opens.Find(scan);
        const size_t close = closes.Find(scan);
        // With no further end tag the table runs to the end of the text, so a truncated page still
        // yields its rows.
        if (close == TIETagFinder::npos) return {start, text.size()};
        if (open < close) {
            ++depth;
            // Steps over the 6 characters that open the tag so that it is not found again; the 7
            // below do the same for an end tag, which has a slash.
            scan = open + 6;
        } else if (depth == 1) {
            return {start, close};
        } else {
            --depth;
            scan = close + 7;
        }
    }
}

// The visible text of a cell: the page's own blanks and line breaks collapse
// (they are layout), while line-break tags become line breaks of the value.
std::string CellText(std::string_view html) {
    if (html.find_first_of("<&") == std::string_view::npos) return CollapseSpaces(html);
    // Blanks collapse before the tags are converted, so a line break in the source is already a
    // space and the line feeds found below come from HtmlToText. Reversing the two steps would
    // lose the value's own line breaks.
    const std::string text = HtmlToText(CollapseSpaces(html));
    std::string value;
    size_t from = 0;
    while (true) {
        const size_t lf = text.find('\n', from);
        value += CollapseSpaces(std::string_view(text).substr(from, lf - from));
        if (lf == std::string::npos) break;
        value += '\n';
        from = lf + 1;
    }
    return value;
}

// One pass over the rows and cells of a table's text.
class TIECellScanner {
public:
    TIECellScanner(std::string_view text, TIETable& table, const TIEOptions& options,
                   const TIECellBudget& budget, const TIELogEvent& onLog)
        : text_(text),
          table_(table),
          budget_(budget),
          options_(options),
          log_(onLog),
          tdOpen_(text, "td", false),
          thOpen_(text, "th", false),
          tdClose_(text, "td", true),
          thClose_(text, "th", true),
          tagEnds_(text) {}

    // Adds a row holding the cells that start between from and to.
    void ReadRow(size_t from, size_t to);
    bool SawHeaderCell() const { return sawHeader_; }
    bool HasCell(size_t from, size_t to) {
        return Earlier(tdOpen_.Find(from), thOpen_.Find(from)) < to;
    }

private:
    // column is the row's running position: the value is stored there, then it moves past the cell
    // and its colspan.
    void StoreCell(TIERow& row, int& column, std::string_view startTag, std::string_view content);

    std::string_view text_;
    TIETable& table_;
    const TIECellBudget& budget_;
    const TIEOptions& options_;
    const TIELogEvent& log_;
    TIETagFinder tdOpen_, thOpen_, tdClose_, thClose_;
    TIETagEndFinder tagEnds_;
    bool sawHeader_ = false;
    bool warnedRowSpan_ = false;
};

// The row is added first, so one without cells still gets its place. Each turn takes the nearest
// td or th and stops once that starts at or beyond to.
void TIECellScanner::ReadRow(size_t from, size_t to) {
    TIERow& row = table_.AddRow();
    int column = 0;
    size_t at = from;
    while (true) {
        const size_t td = tdOpen_.Find(at), th = thOpen_.Find(at);
        const size_t cell = Earlier(td, th);
        if (cell >= to) break;
        if (cell == th) sawHeader_ = true;
        const size_t tagEnd = tagEnds_.Find(cell);
        const size_t contentStart = std::min(tagEnd + 1, to);
        // A cell ends at the nearest td or th tag, closing or opening, or at to. Missing end tags
        // are thus tolerated: two td cells holding 1 and 2 without them still give the values 1
        // and 2.
        size_t contentEnd =
            Earlier(Earlier(tdClose_.Find(contentStart), thClose_.Find(contentStart)),
                    Earlier(tdOpen_.Find(contentStart), thOpen_.Find(contentStart)));
        contentEnd = std::min(contentEnd, to);
        StoreCell(row, column, text_.substr(cell, tagEnd - cell),
                  text_.substr(contentStart, contentEnd - contentStart));
        at = std::max(contentEnd, contentStart);
    }
}

void TIECellScanner::StoreCell(TIERow& row, int& column, std::string_view startTag,
                               std::string_view content) {
    std::string value = CellText(content);
    if (options_.TrimValues) value = Trim(value);
    table_.EnsureColumns(column + 1);
    // The row is widened before the write so that index column exists in it; rows read earlier
    // keep the count they had.
    row.SetCount(table_.ColumnCount());
    if (value.empty())
        row.SetNull(column);
    else
        row.SetValue(column, value);
    ++column;

    int64_t span = 0;
    // A cell with colspan 3 at column 0 stores its value there; column is 1 after the increment
    // and 3 after adding span - 1, so the next cell lands in column 3. A missing, unreadable or
    // smaller span changes nothing.
    if (TryParseInteger(AttributeValue(startTag, "colspan"), span) && span > 1) {
        span = std::min(span, kMaxColSpan);
        column += int(span - 1);
        // Checked before EnsureColumns, so that a chain of wide spans meets the budget before its
        // columns are created.
        budget_.CheckWidth(column);
        table_.EnsureColumns(column);
        row.SetCount(table_.ColumnCount());
    }
    if (!warnedRowSpan_ && !AttributeValue(startTag, "rowspan").empty()) {
        warnedRowSpan_ = true;
        if (log_)
            log_(
                "Aviso: la tabla usa rowspan; las celdas combinadas solo se importan en su "
                "primera fila.");
    }
}

}  // namespace

std::string TIEHtmlImporter::Description() const {
    return "HTML: extrae una tabla <table> del documento";
}

void TIEHtmlImporter::Import(const std::string& fileName, TIETable& table,
                             const TIEOptions& options) {
    const std::string document = ReadTextFile(fileName);
    const std::string_view text(document);
    const TIECellBudget budget(document.size(), fileName);
    const int wanted = std::max(options.HtmlTableIndex, 0);

    TIETagFinder opens(text, "table", false), closes(text, "table", true);
    TIETagEndFinder tagEnds(text);
    size_t start = opens.Find(0);
    int index = 0;
    // Steps through opening tags in document order, so nested tables count too. If 2 tables exist
    // and index 2 is wanted, the loop ends with index 2 and start npos, and the message reports 2
    // tables and a request for number 3.
    while (start != TIETagFinder::npos && index < wanted) {
        start = opens.Find(start + 1);
        ++index;
    }
    if (start == TIETagFinder::npos) {
        if (index == 0)
            RaiseFileError("El documento HTML no contiene ninguna tabla <table>.", fileName);
        RaiseFileError(Format("El documento solo tiene %d tabla(s); se pidio la numero %d.", index,
                              wanted + 1),
                       fileName);
    }
    const TIETableText extent = TableExtent(text, start, opens, closes, tagEnds);
    const std::string_view tableText = text.substr(extent.Start, extent.End - extent.Start);
    LogFmt("Tabla HTML número %d del documento (%d bytes).", wanted + 1, tableText.size());

    TIETagFinder rowOpens(tableText, "tr", false), rowCloses(tableText, "tr", true);
    TIETagEndFinder rowTagEnds(tableText);
    int64_t total = 0;
    for (size_t at = rowOpens.Find(0); at != TIETagFinder::npos; at = rowOpens.Find(at + 1))
        ++total;
    // With MaxRows 100 and HasHeader the limit is 101, so the header does not use up a data row; 0
    // means no limit.
    const int64_t limit = options.MaxRows > 0 ? options.MaxRows + (options.HasHeader ? 1 : 0) : 0;

    TIECellScanner cells(tableText, table, options, budget, OnLog);
    // Cells written before the first row start (a header of th cells put
    // straight into thead) form a row of their own rather than being lost.
    const size_t firstRow = std::min(rowOpens.Find(0), tableText.size());
    // Find(0) gives the end of the table's own tag, as tableText begins with it. In a table with
    // no tr at all, firstRow is the end of the text and the cells form one row.
    const size_t afterTableTag = std::min(rowTagEnds.Find(0) + 1, firstRow);
    if (cells.HasCell(afterTableTag, firstRow)) cells.ReadRow(afterTableTag, firstRow);

    for (size_t tr = rowOpens.Find(0); tr != TIETagFinder::npos;) {
        const size_t contentStart = std::min(rowTagEnds.Find(tr) + 1, tableText.size());
        const size_t contentEnd = std::min(
            Earlier(rowCloses.Find(contentStart), rowOpens.Find(contentStart)), tableText.size());
        budget.Check(table);
        cells.ReadRow(contentStart, contentEnd);
        if (limit > 0 && table.RowCount() >= limit) break;
        // Cancelling keeps the rows already read: they still go through the steps after the loop.
        if (!Progress(table.RowCount(), total)) {
            Log("Importación cancelada por el usuario.");
            break;
        }
        // When the row's end tag is missing, contentEnd is the next opening tag itself, so
        // searching from there does not skip that row.
        tr = rowOpens.Find(contentEnd);
    }
    // The loop checks before reading a row, so the last row is covered only here.
    budget.Check(table);
    table.NormalizeRows();
    // A single th in the rows read is enough to promote row 0, even with HasHeader off.
    if ((options.HasHeader || cells.SawHeaderCell()) && table.RowCount() > 0)
        table.PromoteHeaderRow(0);
}

std::string TIEHtmlExporter::Description() const {
    return "HTML: pagina autocontenida con la tabla formateada";
}

namespace {

// The leading space lets the result go straight after the tag name. The class names num, log and
// fec must match the rules in kPageHead; other kinds get no class.
const char* CellClass(TIEFieldKind kind) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
        case fkFloat:
            return " class=\"num\"";
        case fkBool:
            return " class=\"log\"";
        case fkDate:
        case fkDateTime:
        case fkTime:
            return " class=\"fec\"";
        default:
            return "";
    }
}

const char* const kPageHead[] = {
    "<style>",
    "  body{font-family:Segoe UI,Tahoma,sans-serif;font-size:13px;margin:16px;color:#222}",
    "  h1{font-size:18px;margin:0 0 4px}",
    "  .meta{color:#666;font-size:12px;margin:0 0 12px}",
    "  table{border-collapse:collapse;width:100%}",
    "  th,td{border:1px solid #c8c8c8;padding:4px 7px;vertical-align:top}",
    "  thead th{background:#26547c;color:#fff;position:sticky;top:0;text-align:left}",
    "  tbody tr:nth-child(even){background:#f4f6f9}",
    "  td.num,td.fec{text-align:right;white-space:nowrap}",
    "  td.log{text-align:center}",
    "</style>",
    "</head>",
    "<body>",
};

}  // namespace

void TIEHtmlExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                 const TIEOptions& options) {
    const TIETable& header = rows.Header();
    // Falls back from the option to the table name and then to a fixed text. It is escaped once
    // here for both the title and the h1.
    const std::string title = HtmlEscape(!options.Title.empty() ? options.Title
                                         : !header.Name.empty() ? header.Name
                                                                : "Datos exportados");
    const TIEMoment now = CurrentMoment();
    const std::string stamp = TwoDigits(now.Day) + "/" + TwoDigits(now.Month) + "/" +
                              FourDigits(now.Year) + " " + TwoDigits(now.Hour) + ":" +
                              TwoDigits(now.Minute);
    const int64_t total = rows.Count();
    TIEArchivoLineas file(fileName);
    for (const char* line :
         {"<!DOCTYPE html>", "<html lang=\"es\">", "<head>", "<meta charset=\"utf-8\" />",
          "<meta name=\"generator\" content=\"Korvane\" />"})
        file.Line(line);
    file.Line("<title>" + title + "</title>");
    for (const char* line : kPageHead)
        file.Line(line);
    file.Line("<h1>" + title + "</h1>");
    file.Line(Format("<p class=\"meta\">%d fila(s), %d columna(s). Generado el %s.</p>", total,
                     header.ColumnCount(), stamp));
    file.Line("<table>");
    if (options.WriteHeader) {
        file.Line("<thead><tr>");
        for (int c = 0; c < header.ColumnCount(); ++c)
            file.Line("<th>" + HtmlEscape(header.Column(c).Name) + "</th>");
        file.Line("</tr></thead>");
    }
    file.Line("<tbody>");
    int64_t r = 0;
    for (const TIERow* row = rows.Next(); row; row = rows.Next(), ++r) {
        file.Line("<tr>");
        for (int c = 0; c < header.ColumnCount(); ++c) {
            // The cell is built in the writer's own buffer and ended by the call to Line without
            // arguments, which avoids a separate string for the whole line.
            std::string& line = file.Text();
            line += "<td";
            line += CellClass(header.Column(c).Kind);
            line += '>';
            if (!row->IsNull(c)) line += HtmlEscape(row->ValueView(c));
            line += "</td>";
            file.Line();
        }
        file.Line("</tr>");
        // Leaving the loop early still writes the closing tags and closes the file.
        if (!RowProgress(r, total)) break;
    }
    for (const char* line : {"</tbody>", "</table>", "</body>", "</html>"})
        file.Line(line);
    file.Close();
}

void RegisterHtmlFormat() {
    RegisterImporter<TIEHtmlImporter>();
    RegisterExporter<TIEHtmlExporter>();
}
