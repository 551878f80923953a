// Reading one worksheet of an .xlsx workbook into a table of texts.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <functional>
#include <memory>
#include <pugixml.hpp>
#include <unordered_set>
#include <vector>

#include "core/uietexto.h"
#include "formats/uiecomun.h"
#include "formats/uieformatonum.h"
#include "formats/uieole2.h"
#include "formats/uiexlsx.h"
#include "formats/uiexlsxhoja.h"
#include "formats/uiexmlns.h"
#include "formats/uiezip.h"

namespace {

// Number formats that show a date or a time whatever their format code.
constexpr int kBuiltinDateFormats[] = {14, 15, 16, 17, 18, 19, 20, 21, 22, 27, 30, 36, 45, 46, 47};
// The most rows a worksheet can have.
constexpr int64_t kMaxSheetRows = 1048576;
// Gaps between rows and columns are filled with null cells. However sparse a
// sheet is, the filled rectangle may hold this many cells, or four per byte
// of sheet XML when that is more: beyond that a few bytes would take
// gigabytes.
constexpr int64_t kMinCellBudget = int64_t(16) << 20;
constexpr int64_t kCellsPerXmlByte = 4;

constexpr unsigned kParseFlags = pugi::parse_cdata | pugi::parse_escapes |
                                 pugi::parse_wconv_attribute | pugi::parse_eol |
                                 pugi::parse_ws_pcdata_single;

std::string ParseStatusText(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory:
            return "memoria insuficiente";
        case pugi::status_unrecognized_tag:
        case pugi::status_bad_start_element:
            return "etiqueta de apertura mal formada";
        case pugi::status_bad_end_element:
            return "etiqueta de cierre mal formada";
        case pugi::status_end_element_mismatch:
            return "etiqueta de cierre que no corresponde o falta";
        case pugi::status_bad_attribute:
            return "atributo mal formado";
        case pugi::status_bad_pi:
            return "instrucción de proceso mal formada";
        case pugi::status_bad_comment:
            return "comentario mal formado";
        case pugi::status_bad_cdata:
            return "sección CDATA mal formada";
        case pugi::status_bad_doctype:
            return "declaración de tipo de documento mal formada";
        case pugi::status_bad_pcdata:
            return "texto mal formado";
        case pugi::status_no_document_element:
            return "no hay elemento raíz";
        default:
            return "documento mal formado";
    }
}

// An element whose name, without namespace prefix, is local in any letter case.
bool NameIs(const pugi::xml_node& node, std::string_view local) {
    if (node.type() != pugi::node_element) return false;
    std::string_view name = node.name();
    const size_t colon = name.find(':');
    if (colon != std::string_view::npos) name.remove_prefix(colon + 1);
    return SameTextAscii(name, local);
}

pugi::xml_node ChildNamed(const pugi::xml_node& parent, std::string_view local) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (NameIs(child, local)) return child;
    return {};
}

template <class F>
void ForEachChildNamed(const pugi::xml_node& parent, std::string_view local, F&& f) {
    for (pugi::xml_node child = parent.first_child(); child; child = child.next_sibling())
        if (NameIs(child, local)) f(child);
}

bool IsText(const pugi::xml_node& node) {
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
}

// The text and CDATA children of an element joined; a lone child is returned
// without copying.
std::string_view DirectText(const pugi::xml_node& node, std::string& scratch) {
    pugi::xml_node first = node.first_child();
    if (first && !first.next_sibling()) return IsText(first) ? first.value() : "";
    scratch.clear();
    for (pugi::xml_node child = first; child; child = child.next_sibling())
        if (IsText(child)) scratch += child.value();
    return scratch;
}

constexpr std::string_view kSpreadsheetNamespaces[] = {
    "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "http://purl.oclc.org/ooxml/spreadsheetml/main",
};

// A text element of a string item: "t" unprefixed, as most writers put it, or
// with a prefix bound to the spreadsheet namespace ("x:t"). A "t" of any
// other namespace is not the workbook's text.
bool IsTextElement(const pugi::xml_node& node) {
    if (node.type() != pugi::node_element) return false;
    const std::string_view name = node.name();
    if (name == "t") return true;
    const std::string_view prefix = PrefixOf(name);
    if (prefix.empty() || LocalNameOf(name) != "t") return false;
    const std::string_view uri = NamespaceOfPrefix(node, prefix);
    return std::find(std::begin(kSpreadsheetNamespaces), std::end(kSpreadsheetNamespaces), uri) !=
           std::end(kSpreadsheetNamespaces);
}

// The text of a string item (si or is): the direct text of every descendant
// that is a text element, in document order, so rich-text runs are joined and
// phonetic runs appended. Walked without recursion: nesting depth is the
// file's to choose.
std::string_view ItemText(const pugi::xml_node& item, std::string& out) {
    out.clear();
    std::string scratch;
    pugi::xml_node node = item.first_child();
    while (node) {
        const bool isT = IsTextElement(node);
        if (isT) out += DirectText(node, scratch);
        if (!isT && node.type() == pugi::node_element && node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != item && !node.next_sibling())
            node = node.parent();
        if (node == item) break;
        node = node.next_sibling();
    }
    return out;
}

std::optional<int64_t> ParseInteger(std::string_view text) {
    int64_t value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

bool ParseFloat(std::string_view text, double& value) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() &&
           std::isfinite(value);
}

// Sheet names as one line: separated by commas, a name with a blank, a control
// character, a comma or a double quote between double quotes (doubled inside).
std::string NameList(const std::vector<std::string>& names) {
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty()) list += ',';
        const bool quote = std::any_of(name.begin(), name.end(), [](char c) {
            return static_cast<unsigned char>(c) <= 32 || c == ',' || c == '"';
        });
        if (!quote) {
            list += name;
            continue;
        }
        list += '"';
        for (char c : name) {
            if (c == '"') list += '"';
            list += c;
        }
        list += '"';
    }
    return list;
}

// One XML member with the bytes the document was parsed in place from.
struct TIEXmlPart {
    std::string bytes;
    pugi::xml_document document;
    pugi::xml_node Root() const { return document.document_element(); }
};

struct TIESheetEntry {
    std::string name;
    std::string relationId;
};

// One import: the package, the shared strings, the date-style flags and the
// table being filled.
class TIEXlsxReading {
public:
    TIEXlsxReading(const std::string& fileName, TIETable& table, const TIEOptions& options,
                   std::function<void(const std::string&)> log,
                   std::function<bool(int64_t, int64_t)> progress)
        : fileName_(fileName),
          table_(table),
          options_(options),
          log_(std::move(log)),
          progress_(std::move(progress)) {}

    void Run();

private:
    [[noreturn]] void Fail(const std::string& message) const;
    std::optional<std::string> Member(const std::string& name) const;
    std::unique_ptr<TIEXmlPart> Parse(const std::string& name) const;
    void ReadSharedStrings();
    void ReadDateStyles();
    std::string ResolveSheet();
    void ReadSheet(const std::string& member);
    bool StreamSheet(const std::string& member, TIEXlsxEventos events);
    std::string_view CellValue(const TIEXlsxCelda& cell, std::string& buffer) const;
    TIERow& MaterializeRow(int64_t index);
    void EnsureColumns(int count);
    void CheckCells(int64_t rows, int64_t columns) const;

    const std::string& fileName_;
    TIETable& table_;
    const TIEOptions& options_;
    std::function<void(const std::string&)> log_;
    std::function<bool(int64_t, int64_t)> progress_;
    std::unique_ptr<TIEZipReader> zip_;
    std::vector<std::string> sharedStrings_;
    std::vector<char> dateStyles_;
    bool date1904_ = false;
    int64_t cellBudget_ = kMinCellBudget;
    uint64_t sheetBytes_ = 0;
};

void TIEXlsxReading::Fail(const std::string& message) const {
    throw EIEError(Format("%s Archivo: \"%s\".", message, ExtractFileName(fileName_)));
}

std::optional<std::string> TIEXlsxReading::Member(const std::string& name) const {
    try {
        return zip_->Read(name);
    } catch (const EIEError& e) {
        Fail(Format("El archivo no es un libro .xlsx valido (%s).", e.what()));
    }
}

std::unique_ptr<TIEXmlPart> TIEXlsxReading::Parse(const std::string& name) const {
    std::optional<std::string> bytes = Member(name);
    if (!bytes) return nullptr;
    auto part = std::make_unique<TIEXmlPart>();
    part->bytes = std::move(*bytes);
    pugi::xml_parse_result result =
        part->document.load_buffer_inplace(part->bytes.data(), part->bytes.size(), kParseFlags);
    if (!result)
        Fail(Format("El XML de %s no es válido: %s (posición %d).", name,
                    ParseStatusText(result.status), int64_t(result.offset)));
    return part;
}

void TIEXlsxReading::ReadSharedStrings() {
    sharedStrings_.clear();
    std::unique_ptr<TIEXmlPart> part = Parse("xl/sharedStrings.xml");
    if (!part) return;
    std::string text;
    ForEachChildNamed(part->Root(), "si", [&](const pugi::xml_node& si) {
        sharedStrings_.emplace_back(ItemText(si, text));
    });
}

void TIEXlsxReading::ReadDateStyles() {
    dateStyles_.clear();
    std::unique_ptr<TIEXmlPart> part = Parse("xl/styles.xml");
    if (!part) return;
    // Custom formats count as dates when their code has a y, d or h of its
    // own: a letter inside a quoted literal or a bracketed section ("horas",
    // "[$-409]", "USD") does not make amounts into dates.
    std::unordered_set<std::string> customDates;
    ForEachChildNamed(ChildNamed(part->Root(), "numFmts"), "numFmt", [&](const pugi::xml_node& f) {
        if (IsDateFormatCode(f.attribute("formatCode").value()))
            customDates.insert(f.attribute("numFmtId").value());
    });
    pugi::xml_node cellXfs = ChildNamed(part->Root(), "cellXfs");
    ForEachChildNamed(cellXfs, "xf", [&](const pugi::xml_node& xf) {
        const int64_t id = ParseInteger(xf.attribute("numFmtId").value()).value_or(0);
        const bool builtin =
            std::find(std::begin(kBuiltinDateFormats), std::end(kBuiltinDateFormats), id) !=
            std::end(kBuiltinDateFormats);
        dateStyles_.push_back(builtin || customDates.count(std::to_string(id)) > 0);
    });
}

// Chooses the sheet and returns the package path of its member.
std::string TIEXlsxReading::ResolveSheet() {
    std::unique_ptr<TIEXmlPart> workbook = Parse("xl/workbook.xml");
    if (!workbook) Fail("El ZIP no contiene xl/workbook.xml: no es un libro .xlsx.");
    pugi::xml_node properties = ChildNamed(workbook->Root(), "workbookPr");
    const std::string_view system = properties.attribute("date1904").value();
    date1904_ = system == "1" || SameTextAscii(system, "true");

    pugi::xml_node sheets = ChildNamed(workbook->Root(), "sheets");
    if (!sheets) Fail("El libro no contiene hojas (workbook.xml sin <sheets>).");
    std::vector<TIESheetEntry> entries;
    ForEachChildNamed(sheets, "sheet", [&](const pugi::xml_node& sheet) {
        std::string id = sheet.attribute("r:id").value();
        if (id.empty()) id = sheet.attribute("id").value();
        entries.push_back({sheet.attribute("name").value(), std::move(id)});
    });
    if (entries.empty()) Fail("El libro no contiene hojas.");
    std::vector<std::string> names;
    for (const TIESheetEntry& e : entries)
        names.push_back(e.name);

    const std::string wanted = Trim(options_.SheetName);
    size_t chosen = 0;
    if (!wanted.empty()) {
        auto it = std::find_if(names.begin(), names.end(),
                               [&](const std::string& n) { return SameTextAscii(n, wanted); });
        if (it == names.end())
            Fail(Format("El libro no tiene ninguna hoja llamada \"%s\". Hojas: %s.", wanted,
                        NameList(names)));
        chosen = size_t(it - names.begin());
    }
    log_(Format("Hoja \"%s\" (de %d hoja(s): %s).", names[chosen], names.size(), NameList(names)));

    std::string target;
    if (std::unique_ptr<TIEXmlPart> rels = Parse("xl/_rels/workbook.xml.rels")) {
        for (pugi::xml_node r = rels->Root().first_child(); r; r = r.next_sibling()) {
            if (r.type() == pugi::node_element &&
                std::string_view(r.attribute("Id").value()) == entries[chosen].relationId) {
                target = r.attribute("Target").value();
                break;
            }
        }
    }
    if (target.empty()) target = Format("worksheets/sheet%d.xml", chosen + 1);
    return target[0] == '/' ? target.substr(1) : "xl/" + target;
}

std::string_view TIEXlsxReading::CellValue(const TIEXlsxCelda& cell, std::string& buffer) const {
    const std::string_view type = cell.Type;
    if (type == "inlineStr") return cell.Inline;
    const std::string_view text = cell.Value;
    if (type == "s") {
        const std::optional<int64_t> index = ParseInteger(text);
        if (!index || *index < 0 || *index >= int64_t(sharedStrings_.size())) return {};
        return sharedStrings_[size_t(*index)];
    }
    if (type == "b") return text == "1" ? "True" : "False";
    if (type == "str" || type == "e" || type == "d") return text;
    const int64_t style = ParseInteger(cell.Style).value_or(-1);
    double number;
    if (style >= 0 && style < int64_t(dateStyles_.size()) && dateStyles_[size_t(style)] &&
        ParseFloat(text, number)) {
        if (std::optional<std::string> date = XlsxSerialText(number, date1904_)) {
            buffer = std::move(*date);
            return buffer;
        }
    }
    // Writers put numbers in exponent form ("1E-005", "6.02e+23"), which the
    // value parsers do not read: they are handed over in plain form.
    if (text.find_first_of("eE") != std::string_view::npos && ParseFloat(text, number)) {
        buffer = NumberCellText(number);
        return buffer;
    }
    return text;
}

// The rectangle of rows by columns, gaps filled with null cells, must stay
// within the budget of the sheet.
void TIEXlsxReading::CheckCells(int64_t rows, int64_t columns) const {
    if (rows * std::max<int64_t>(1, columns) > cellBudget_)
        Fail(
            Format("La hoja ocupa %d filas por %d columnas: demasiadas celdas vacías para los "
                   "datos que contiene.",
                   rows, columns));
}

void TIEXlsxReading::EnsureColumns(int count) {
    if (count <= table_.ColumnCount()) return;
    CheckCells(table_.RowCount(), count);
    table_.EnsureColumns(count);
}

// Rows are added when a value lands in them, with the null rows of any gap
// before: a sheet that ends in formatted but empty rows adds none of them.
TIERow& TIEXlsxReading::MaterializeRow(int64_t index) {
    if (index >= kMaxSheetRows)
        Fail(Format("La fila %d pasa de la última fila posible de una hoja (%d).", index + 1,
                    kMaxSheetRows));
    if (index >= table_.RowCount()) {
        CheckCells(index + 1, table_.ColumnCount());
        while (table_.RowCount() <= index)
            table_.AddRow();
    }
    return table_.Row(int(index));
}

// Streams the sheet through parser; false when the package has no such
// member. A broken package or XML that is not well formed raises.
bool TIEXlsxReading::StreamSheet(const std::string& member, TIEXlsxEventos events) {
    TIEXlsxHoja parser(std::move(events));
    bool found = false;
    std::exception_ptr handlerFailure;
    try {
        found = zip_->ReadChunks(member, [&](std::string_view piece, uint64_t size) {
            sheetBytes_ = size;
            if (piece.empty()) return true;
            try {
                return parser.Feed(piece);
            } catch (...) {
                handlerFailure = std::current_exception();
                return false;
            }
        });
    } catch (const EIEError& e) {
        Fail(Format("El archivo no es un libro .xlsx valido (%s).", e.what()));
    }
    // A handler's error passes as it is, not as a broken package.
    if (handlerFailure) std::rethrow_exception(handlerFailure);
    if (found) parser.Finish();
    if (parser.Malformed())
        Fail(Format("El XML de %s no es válido: %s (posición %d).", member, parser.Error(),
                    parser.ErrorOffset()));
    return found;
}

// Two readings of the sheet's XML, never held whole: the first checks it and
// counts its rows, the second fills the table.
void TIEXlsxReading::ReadSheet(const std::string& member) {
    const int64_t limit =
        options_.MaxRows > 0 ? options_.MaxRows + (options_.HasHeader ? 1 : 0) : 0;
    bool hasData = false;
    int64_t total = 0;
    TIEXlsxEventos counting;
    counting.OnSheetData = [&] { hasData = true; };
    counting.OnRow = [&](std::string_view) { return ++total, true; };
    if (!StreamSheet(member, std::move(counting)))
        Fail(Format("No se encontro la hoja dentro del libro (%s).", ExtractFileName(member)));
    cellBudget_ = std::max(kMinCellBudget, int64_t(sheetBytes_) * kCellsPerXmlByte);
    if (!hasData) {
        log_("La hoja no tiene datos.");
        return;
    }
    log_(Format("La hoja tiene %d fila(s).", total));

    int64_t rowCount = 0;  // rows read so far, gaps included
    int64_t index = 0;
    TIERow* target = nullptr;
    std::string buffer;
    TIEXlsxEventos filling;
    filling.OnRow = [&](std::string_view rowNumber) {
        // A row never goes back: one numbered before the rows read is appended.
        const std::optional<int64_t> number = ParseInteger(rowNumber);
        index = number && *number > rowCount ? *number - 1 : rowCount;
        target = nullptr;
        // Rows past the limit would be cut by the import driver anyway.
        return !(limit > 0 && index >= limit);
    };
    filling.OnCell = [&](const TIEXlsxCelda& cell) {
        const std::optional<int> column = XlsxColumnIndex(cell.Ref);
        if (!column)
            Fail(Format("La celda \"%s\" pasa de la última columna posible de una hoja (XFD).",
                        cell.Ref));
        std::string_view value = CellValue(cell, buffer);
        if (options_.TrimValues) value = TrimView(value);
        EnsureColumns(*column + 1);
        if (value.empty() && !target) return;  // the row is all null so far
        if (!target) target = &MaterializeRow(index);
        target->SetCount(table_.ColumnCount());
        if (value.empty())
            target->SetNull(*column);
        else
            target->SetValue(*column, value);
    };
    filling.OnRowEnd = [&] {
        rowCount = index + 1;
        if (limit > 0 && rowCount >= limit) return false;
        if (!progress_(rowCount, total)) {
            log_("Importación cancelada por el usuario.");
            return false;
        }
        return true;
    };
    StreamSheet(member, std::move(filling));
    table_.NormalizeRows();
    if (options_.HasHeader && table_.RowCount() > 0) table_.PromoteHeaderRow(0);
}

void TIEXlsxReading::Run() {
    try {
        zip_ = std::make_unique<TIEZipReader>(fileName_);
    } catch (const EIEError& e) {
        // A workbook saved with a password is a compound file, not a ZIP.
        if (HasOle2Signature(fileName_) && IsEncryptedPackage(TIEOle2(fileName_)))
            RaiseProtectedWorkbook(fileName_);
        Fail(Format("El archivo no es un libro .xlsx valido (%s).", e.what()));
    }
    if (!zip_->Has("xl/workbook.xml"))
        Fail("El ZIP no contiene xl/workbook.xml: no es un libro .xlsx.");
    ReadSharedStrings();
    ReadDateStyles();
    if (!sharedStrings_.empty())
        log_(Format("%d cadena(s) compartida(s) en el libro.", sharedStrings_.size()));
    ReadSheet(ResolveSheet());
}

}  // namespace

std::string TIEXlsxImporter::Description() const {
    return "MS Excel .xlsx leido directamente del ZIP (sin Excel ni fpspreadsheet)";
}

void TIEXlsxImporter::Import(const std::string& fileName, TIETable& table,
                             const TIEOptions& options) {
    TIEXlsxReading reading(
        fileName, table, options, [this](const std::string& line) { Log(line); },
        [this](int64_t current, int64_t total) { return Progress(current, total); });
    reading.Run();
}
