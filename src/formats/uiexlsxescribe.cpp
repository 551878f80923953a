// Writing a table as a one-sheet .xlsx workbook: five fixed members and the
// worksheet, which is produced row by row while the archive is written.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>

#include "core/uiefechas.h"
#include "core/uienumtexto.h"
#include "core/uieparseo.h"
#include "core/uietexto.h"
#include "formats/uiexlsx.h"
#include "formats/uiezip.h"

namespace {

// These are macros because adjacent string literals join at compile time, which named constants
// could not do.
#define XLSX_DECLARATION "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>"
#define XLSX_MAIN_NS "http://schemas.openxmlformats.org/spreadsheetml/2006/main"
#define XLSX_PACKAGE_RELS_NS "http://schemas.openxmlformats.org/package/2006/relationships"
#define XLSX_OFFICE_RELS "http://schemas.openxmlformats.org/officeDocument/2006/relationships"

// The part names here must match the members that ExportRows adds, with a leading slash in front.
// The relationship members are covered by the default for their extension.
constexpr const char kContentTypes[] = XLSX_DECLARATION
    "\n<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
    "<Default Extension=\"rels\" "
    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
    "<Override PartName=\"/xl/workbook.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>"
    "<Override PartName=\"/xl/worksheets/sheet1.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>"
    "<Override PartName=\"/xl/styles.xml\" "
    "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>"
    "</Types>";

// A reader of the package starts from this relationship to find the workbook, so its target must
// be the name under which ExportRows adds that member.
constexpr const char kPackageRels[] =
    XLSX_DECLARATION "\n<Relationships xmlns=\"" XLSX_PACKAGE_RELS_NS
                     "\">"
                     "<Relationship Id=\"rId1\" Type=\"" XLSX_OFFICE_RELS
                     "/officeDocument\" "
                     "Target=\"xl/workbook.xml\"/>"
                     "</Relationships>";

constexpr const char kWorkbookStart[] =
    XLSX_DECLARATION "\n<workbook xmlns=\"" XLSX_MAIN_NS "\" xmlns:r=\"" XLSX_OFFICE_RELS
                     "\">"
                     "<sheets><sheet name=\"";
// The r:id is looked up in kWorkbookRels, not in kPackageRels, although both define an rId1.
constexpr const char kWorkbookEnd[] = "\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>";

// Targets are relative to the folder of the workbook: worksheets/sheet1.xml means
// xl/worksheets/sheet1.xml.
constexpr const char kWorkbookRels[] =
    XLSX_DECLARATION "\n<Relationships xmlns=\"" XLSX_PACKAGE_RELS_NS
                     "\">"
                     "<Relationship Id=\"rId1\" Type=\"" XLSX_OFFICE_RELS
                     "/worksheet\" "
                     "Target=\"worksheets/sheet1.xml\"/>"
                     "<Relationship Id=\"rId2\" Type=\"" XLSX_OFFICE_RELS
                     "/styles\" Target=\"styles.xml\"/>"
                     "</Relationships>";

// Style indexes 0 to 4: general, bold header, date, date and time, time.
constexpr const char kStyles[] = XLSX_DECLARATION
    "\n<styleSheet xmlns=\"" XLSX_MAIN_NS
    "\">"
    "<numFmts count=\"3\">"
    "<numFmt numFmtId=\"164\" formatCode=\"yyyy\\-mm\\-dd\"/>"
    "<numFmt numFmtId=\"165\" formatCode=\"yyyy\\-mm\\-dd\\ hh:mm:ss\"/>"
    "<numFmt numFmtId=\"166\" formatCode=\"hh:mm:ss\"/>"
    "</numFmts>"
    "<fonts count=\"2\">"
    "<font><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "<font><b/><sz val=\"11\"/><name val=\"Calibri\"/></font>"
    "</fonts>"
    "<fills count=\"2\">"
    "<fill><patternFill patternType=\"none\"/></fill>"
    "<fill><patternFill patternType=\"gray125\"/></fill>"
    "</fills>"
    "<borders count=\"1\"><border/></borders>"
    "<cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/>"
    "</cellStyleXfs>"
    "<cellXfs count=\"5\">"
    "<xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\"/>"
    "<xf numFmtId=\"0\" fontId=\"1\" fillId=\"0\" borderId=\"0\" xfId=\"0\" applyFont=\"1\"/>"
    "<xf numFmtId=\"164\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"165\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "<xf numFmtId=\"166\" fontId=\"0\" fillId=\"0\" borderId=\"0\" xfId=\"0\" "
    "applyNumberFormat=\"1\"/>"
    "</cellXfs>"
    "</styleSheet>";

constexpr const char kSheetDeclaration[] = XLSX_DECLARATION "\r\n";
constexpr const char kSheetStart[] = "<worksheet xmlns=\"" XLSX_MAIN_NS "\">";
constexpr const char kSheetEnd[] = "</sheetData></worksheet>\r\n";

// The worksheet is handed to the archive in pieces of about this size.
constexpr size_t kChunkBytes = size_t(1) << 18;

void AppendInteger(std::string& out, int64_t value) {
    // The longest value, the lowest int64_t, takes 20 characters, so the buffer always suffices
    // and the error code needs no test. The digits are added after whatever out already holds.
    char digits[24];
    auto [end, ec] = std::to_chars(digits, digits + sizeof digits, value);
    out.append(digits, end);
}

int ColumnWidth(const TIEColumn& column) {
    const int64_t longest = std::max<int64_t>(int64_t(column.Name.size()), column.Size);
    // The longer of the two counts as at least 8 and at most 60, plus 2 of margin: a name of 3
    // bytes with Size 20 gives 22, and Size 500 gives 62.
    return int(std::clamp<int64_t>(longest, 8, 60)) + 2;
}

void AppendColumnWidths(std::string& out, const TIETable& table) {
    // The format wants at least one col inside cols, so a table without columns leaves the whole
    // element out.
    if (table.ColumnCount() == 0) return;
    out += "<cols>";
    for (int i = 0; i < table.ColumnCount(); ++i) {
        out += Format("<col min=\"%d\" max=\"%d\" width=\"%d\" customWidth=\"1\"/>", i + 1, i + 1,
                      ColumnWidth(table.Column(i)));
    }
    out += "</cols>";
}

// Attributes and type go in unescaped, so a non-empty one must bring its own leading space and
// already be valid XML.
void AppendCellStart(std::string& out, std::string_view ref, std::string_view attributes,
                     std::string_view type) {
    out += "<c r=\"";
    out += ref;
    out += '"';
    out += attributes;
    out += type;
    out += '>';
}

// The text stands in the cell itself instead of in a shared string table, which lets a row be
// written without knowing the others. The preserve attribute keeps blanks at the ends of the text,
// which a reader might otherwise drop.
void AppendInlineString(std::string& out, std::string_view ref, std::string_view style,
                        std::string_view text) {
    AppendCellStart(out, ref, style, " t=\"inlineStr\"");
    out += "<is><t xml:space=\"preserve\">";
    out += XmlEscape(text);
    out += "</t></is></c>";
}

// What the number means rests on the attributes: 1 is a logical with type b, a date with style 2
// and a plain number with neither.
void AppendNumberCell(std::string& out, std::string_view ref, std::string_view attributes,
                      std::string_view number) {
    AppendCellStart(out, ref, attributes, "");
    out += "<v>";
    out += number;
    out += "</v></c>";
}

// The typed form of a cell when its text passes the test of its column's
// kind; false when it is to be written as an inline string.
bool TypedCell(TIEFieldKind kind, std::string_view text, std::string& attributes,
               std::string& number) {
    int64_t integer;
    double real;
    // AppendInteger adds to the string, and AppendRow passes the same one for cell after cell, so
    // without this the digits of an earlier cell would stay in front.
    number.clear();
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
            if (!TryParseInteger(text, integer)) return false;
            AppendInteger(number, integer);
            attributes = "";
            return true;
        case fkFloat:
            // Infinity and NaN have no numeric form in a cell, so such a value is refused here
            // and, unless the integer parse accepts the text, is written as a string.
            if (TryParseNumber(text, real) && std::isfinite(real))
                number = FloatText(real);
            else if (TryParseInteger(text, integer))
                AppendInteger(number, integer);
            else
                return false;
            attributes = "";
            return true;
        case fkBool: {
            // Tables read from the database hold logicals as "1" and "0",
            // which are no logical words.
            bool flag;
            const std::string_view trimmed = TrimView(text);
            if (trimmed == "1" || trimmed == "0")
                flag = trimmed == "1";
            else if (!TryParseBool(text, flag))
                return false;
            number = flag ? "1" : "0";
            attributes = " t=\"b\"";
            return true;
        }
        case fkDate:
        case fkDateTime: {
            TIEDateTime moment;
            bool hasTime;
            // Serial 1 is 1 January 1900: an earlier date has no serial that
            // a spreadsheet shows as a date, so it stays text.
            if (!TryParseDateTime(text, moment, hasTime) || moment < 2) return false;
            number = FloatText(XlsxSerialNumber(moment));
            // The digits are positions in the cellXfs list of kStyles. The column's kind picks the
            // style, not the text: a fraction of a day in a date column stays in the serial but is
            // not displayed.
            attributes = kind == fkDate ? " s=\"2\"" : " s=\"3\"";
            return true;
        }
        case fkTime:
            if (!TryParseTime(text, real)) return false;
            // A time skips XlsxSerialNumber, which would take a day off so small a value and turn
            // 0.5 into -0.5.
            number = FloatText(real);
            attributes = " s=\"4\"";
            return true;
        default:
            return false;
    }
}

// Produces the worksheet member line by line.
class TIESheetText {
public:
    TIESheetText(ExportRowSource& rows, const TIEOptions& options,
                 std::function<bool(int64_t, int64_t)> progress)
        : rows_(rows), table_(rows.Header()), options_(options), progress_(std::move(progress)) {}

    // Appends the next piece; false once everything has been given.
    bool Next(std::string& chunk);

private:
    // The stages follow one another in this order. Start and End take one call each, while Rows
    // lasts as many calls as the rows need.
    enum class TStage { Start, Rows, End, Done };
    void AppendStart(std::string& out) const;
    void AppendRow(std::string& out, const TIERow& row, int64_t number);

    ExportRowSource& rows_;
    const TIETable& table_;  // the columns
    const TIEOptions& options_;
    std::function<bool(int64_t, int64_t)> progress_;
    TStage stage_ = TStage::Start;
    // The number of rows appended so far, which is also the zero-based position of the next one.
    int64_t next_ = 0;
    // Members rather than locals so that their storage is reused from cell to cell; the contents
    // matter for one cell only.
    std::string ref_, attributes_, number_;
};

void TIESheetText::AppendStart(std::string& out) const {
    out += kSheetDeclaration;
    out += kSheetStart;
    AppendColumnWidths(out, table_);
    out += "<sheetData>\r\n";
    // With or without a header row, sheetData is left open here: the rows follow, and kSheetEnd
    // closes it.
    if (!options_.WriteHeader) return;
    out += "<row r=\"1\">";
    for (int i = 0; i < table_.ColumnCount(); ++i)
        AppendInlineString(out, XlsxColumnLetters(i) + "1", " s=\"1\"", table_.Column(i).Name);
    out += "</row>\r\n";
}

void TIESheetText::AppendRow(std::string& out, const TIERow& row, int64_t number) {
    std::string digits;
    AppendInteger(digits, number);
    out += "<row r=\"";
    out += digits;
    out += "\">";
    // The lower count keeps both lookups of the loop in range. A long row loses its extra values,
    // and a short one leaves the last columns without cells.
    const int cells = std::min(row.Count(), table_.ColumnCount());
    for (int i = 0; i < cells; ++i) {
        // A null gets no cell at all, which works because each cell carries its own reference:
        // with B null, row 5 holds A5 and C5. Text that is empty but not null still gets a cell.
        if (row.IsNull(i)) continue;
        ref_ = XlsxColumnLetters(i);
        ref_ += digits;
        const std::string_view text = row.ValueView(i);
        // When this fails, attributes_ may still hold the value of an earlier cell, so the inline
        // string is given an empty style instead.
        if (TypedCell(table_.Column(i).Kind, text, attributes_, number_))
            AppendNumberCell(out, ref_, attributes_, number_);
        else
            AppendInlineString(out, ref_, "", text);
    }
    out += "</row>\r\n";
}

// A call adds to chunk without clearing it. Only false marks the end: when no rows are left, a
// call in the Rows stage can return true having added nothing.
bool TIESheetText::Next(std::string& chunk) {
    switch (stage_) {
        case TStage::Start:
            AppendStart(chunk);
            stage_ = TStage::Rows;
            return true;
        case TStage::Rows: {
            const int64_t first = options_.WriteHeader ? 2 : 1;
            // The size is tested between rows, never inside one, so a piece can pass the limit by
            // part of its last row.
            while (chunk.size() < kChunkBytes) {
                const TIERow* row = rows_.Next();
                if (!row) {
                    stage_ = TStage::End;
                    break;
                }
                // With a header, the row at position 0 becomes sheet row 2; without one it is row
                // 1.
                AppendRow(chunk, *row, first + next_);
                if (!progress_(next_++, rows_.Count())) {
                    // A cancelled export still goes through End, so the sheet keeps the rows given
                    // so far, this one included, and its elements are closed.
                    stage_ = TStage::End;
                    break;
                }
            }
            return true;
        }
        case TStage::End:
            chunk += kSheetEnd;
            stage_ = TStage::Done;
            return true;
        default:
            return false;
    }
}

}  // namespace

std::string TIEXlsxExporter::Description() const {
    return "MS Excel .xlsx generado como ZIP + XML (sin Excel instalado)";
}

void TIEXlsxExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                 const TIEOptions& options) {
    // The column widths come before the first row.
    if (!MeasureColumns(rows)) return;
    auto sheet = std::make_shared<TIESheetText>(
        rows, options,
        [this](int64_t current, int64_t total) { return RowProgress(current, total); });
    TIEZipWriter zip(fileName);
    zip.AddText("[Content_Types].xml", kContentTypes);
    zip.AddText("_rels/.rels", kPackageRels);
    zip.AddText("xl/workbook.xml", std::string(kWorkbookStart) +
                                       XmlEscapeAttr(XlsxSheetName(rows.Header(), options)) +
                                       kWorkbookEnd);
    zip.AddText("xl/_rels/workbook.xml.rels", kWorkbookRels);
    zip.AddText("xl/styles.xml", kStyles);
    zip.AddStream("xl/worksheets/sheet1.xml",
                  [sheet](std::string& chunk) { return sheet->Next(chunk); });
    zip.Close();
}
