/*
 * Turns an arbitrary XML document into a table, and writes a table out as a flat dataset of rows.
 * The import parses the whole document into memory, takes the child name that repeats most under a
 * single parent as the row, and flattens each such element into columns that are created as new
 * names turn up. The column lookup lives in members that are reset at the start of an import and
 * shared by the flattening methods, so these work only once the import has prepared them. The
 * export streams: it pulls one row at a time from its source and writes it before asking for the
 * next.
 */
#include "formats/uiexml.h"

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/uienombres.h"
#include "core/uietexto.h"
#include "formats/uiecomun.h"
#include "formats/uiexmlns.h"

namespace {

// The row itself is depth 0, so columns can join up to four names: in row/a/b/c/d a leaf d becomes
// a_b_c_d. If d has child elements of its own, it would be depth 4 and everything in it is
// dropped.
constexpr int kMaxFlattenDepth = 3;

bool IsElement(const pugi::xml_node& node) {
    return node.type() == pugi::node_element;
}

// Comments, text and processing instructions are stepped over. The empty node returned when
// nothing is found tests false, which is what ends the loops built on this function and its
// sibling counterpart.
pugi::xml_node FirstChildElement(const pugi::xml_node& node) {
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (IsElement(c)) return c;
    return {};
}

pugi::xml_node NextSiblingElement(const pugi::xml_node& node) {
    for (pugi::xml_node c = node.next_sibling(); c; c = c.next_sibling())
        if (IsElement(c)) return c;
    return {};
}

// A leaf may still carry text and attributes, and an empty element counts as one too.
bool IsLeaf(const pugi::xml_node& node) {
    return !FirstChildElement(node);
}

// Direct text and CDATA children; nested elements contribute nothing.
std::string ElementText(const pugi::xml_node& node) {
    std::string text;
    for (pugi::xml_node c = node.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) text += c.value();
    return text;
}

constexpr std::string_view kSchemaInstance = "http://www.w3.org/2001/XMLSchema-instance";

// The attribute that marks an element as a missing value (xsi:nil="true",
// as databases write a NULL), or none.
pugi::xml_attribute NilAttribute(const pugi::xml_node& element) {
    // An unprefixed nil is an ordinary attribute and stays data. The prefix itself may be any,
    // since it is resolved to its namespace, and that lookup runs only once the name and value
    // already match.
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute()) {
        const std::string_view name = a.name();
        const std::string_view value = TrimView(a.value());
        if (LocalNameOf(name) == "nil" && !PrefixOf(name).empty() &&
            (value == "true" || value == "1") &&
            NamespaceOfPrefix(element, PrefixOf(name)) == kSchemaInstance)
            return a;
    }
    return {};
}

// Container is a handle into the parsed document, so it is usable only while that document lives.
// Count stays 0 when the root has no child elements.
struct TIERowElement {
    pugi::xml_node Container;
    std::string Name;
    int Count = 0;
};

// The child name that repeats most under one element (ASCII case ignored,
// the first one met wins a tie), with its spelling at first appearance.
// Children mostly come in runs of one name, and an element rarely has many
// different child names, so a hash map is only built when it pays.
void MostFrequentChild(const pugi::xml_node& element, std::string& name, int& count) {
    constexpr size_t kLinearNames = 8;
    std::vector<std::pair<const char*, int>> seen;  // spelling, count; order of appearance
    std::unordered_map<std::string, size_t> slot;
    const char* previous = nullptr;
    size_t previousSlot = 0;
    for (pugi::xml_node c = FirstChildElement(element); c; c = NextSiblingElement(c)) {
        const char* childName = c.name();
        size_t k = seen.size();
        // An exact match with the preceding sibling settles a run of equal names without lowering
        // case or searching.
        if (previous && std::strcmp(childName, previous) == 0) {
            k = previousSlot;
        } else if (slot.empty()) {
            for (size_t i = 0; i < seen.size(); ++i)
                if (SameTextAscii(seen[i].first, childName)) k = i;
        } else {
            // The stored value is the index the name will get if it is new, because the append
            // below happens right after. Both branches thus signal a new name by leaving k equal
            // to seen.size().
            k = slot.try_emplace(LowerAscii(childName), seen.size()).first->second;
        }
        if (k == seen.size()) {
            seen.emplace_back(childName, 0);
            // The ninth distinct name triggers the index, which must take in all nine entries at
            // once: from then on the linear search is never used again for this element.
            if (slot.empty() && seen.size() > kLinearNames)
                for (size_t i = 0; i < seen.size(); ++i)
                    slot.try_emplace(LowerAscii(seen[i].first), i);
        }
        ++seen[k].second;
        previous = childName;
        previousSlot = k;
    }
    count = 0;
    // The strict comparison over order of appearance settles ties. Children a, b, A, b count as
    // a=2 and b=2, and a is returned. Without children the name is left untouched and the count is
    // 0.
    for (const auto& [spelling, n] : seen)
        if (n > count) {
            name = spelling;
            count = n;
        }
}

// Visits every element in document order without recursion, so that a
// document nested to any depth cannot exhaust the stack.
TIERowElement FindRowElement(const pugi::xml_node& root) {
    TIERowElement best;
    pugi::xml_node node = root;
    while (true) {
        std::string name;
        int count = 0;
        MostFrequentChild(node, name, count);
        // Parents are visited before their children, so on equal counts the outer or earlier
        // container is kept. With three book elements under the root and two author elements
        // inside one of them, book wins by 3 to 2.
        if (count > best.Count) best = {node, name, count};
        pugi::xml_node next = FirstChildElement(node);
        // With no child to descend to, climb until some ancestor has a next sibling. The root test
        // comes first, so the walk ends there and never moves on to nodes beside the root.
        while (!next) {
            if (node == root) return best;
            next = NextSiblingElement(node);
            if (!next) node = node.parent();
        }
        node = next;
    }
}

const char* ParseProblem(pugi::xml_parse_status status) {
    switch (status) {
        case pugi::status_out_of_memory:
            return "memoria insuficiente";
        case pugi::status_unrecognized_tag:
            return "etiqueta no reconocible";
        case pugi::status_bad_pi:
            return "declaración o instrucción de proceso mal formada";
        case pugi::status_bad_comment:
            return "comentario mal formado";
        case pugi::status_bad_cdata:
            return "sección CDATA mal formada";
        case pugi::status_bad_doctype:
            return "declaración DOCTYPE mal formada";
        case pugi::status_bad_pcdata:
            return "texto mal formado";
        case pugi::status_bad_start_element:
            return "etiqueta de apertura mal formada";
        case pugi::status_bad_attribute:
            return "atributo mal formado";
        case pugi::status_bad_end_element:
            return "etiqueta de cierre mal formada";
        case pugi::status_end_element_mismatch:
            return "las etiquetas de apertura y de cierre no se corresponden";
        default:
            // Statuses without a specific text give null, and the caller then falls back to its
            // general message.
            return nullptr;
    }
}

// The reader's own complaint in Spanish, with the line where it stopped.
[[noreturn]] void RaiseParseError(const pugi::xml_parse_result& result, const std::string& bytes,
                                  const std::string& fileName) {
    const char* problem = ParseProblem(result.status);
    if (!problem) RaiseFileError("No se pudo leer el documento XML.", fileName);
    std::string message = Format("No se pudo leer el documento XML: %s", problem);
    if (result.encoding == pugi::encoding_utf8 && result.offset >= 0 &&
        size_t(result.offset) <= bytes.size()) {
        auto line = 1 + std::count(bytes.begin(), bytes.begin() + result.offset, '\n');
        message += Format(" (línea %d)", line);
    }
    RaiseFileError(message + ".", fileName);
}

// The encoding named by the declaration of a document that starts in ASCII
// (a UTF-16 or UTF-32 document starts otherwise), or "".
std::string DeclaredEncoding(std::string_view bytes) {
    // The byte order mark is skipped so that the declaration is recognised behind it.
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    if (bytes.substr(0, 5) != "<?xml") return {};
    const std::string_view declaration = bytes.substr(0, bytes.find("?>"));
    const size_t at = declaration.find("encoding");
    if (at == std::string_view::npos) return {};
    // Either quote style is accepted, and the value ends at the same character that opened it:
    // encoding='Windows-1252' yields windows-1252.
    const size_t quote = declaration.find_first_of("\"'", at);
    if (quote == std::string_view::npos) return {};
    const size_t close = declaration.find(declaration[quote], quote + 1);
    if (close == std::string_view::npos) return {};
    return LowerAscii(declaration.substr(quote + 1, close - quote - 1));
}

// The XML reader decodes the Unicode encodings and Latin-1 itself; a
// document declared in another code page (windows-1252, the usual one of
// older Windows programs) is turned into UTF-8 first, or its bytes would
// reach the table undecoded.
bool ReaderDecodes(const std::string& encoding) {
    // The comparison is exact, so the name must arrive in lower case. The empty entry covers
    // documents that declare nothing, whose encoding the parser detects by itself.
    for (const char* known :
         {"", "utf-8", "utf8", "utf-16", "utf-16le", "utf-16be", "utf-32", "utf-32le", "utf-32be",
          "ucs-2", "ucs-4", "iso-8859-1", "latin1", "iso_8859-1", "latin-1"})
        if (encoding == known) return true;
    return false;
}

}  // namespace

std::string TIEXmlImporter::Description() const {
    return "XML generico: detecta el elemento que se repite como fila";
}

void TIEXmlImporter::SetField(TIERow& row, const std::string& name, std::string_view value) {
    row.SetValue(FieldIndex(name), value);
}

// Trimming applies only to element text; attribute values go through SetField directly and keep
// their blanks.
void TIEXmlImporter::SetLeafText(TIERow& row, const std::string& name, std::string_view text) {
    SetField(row, name, trimValues_ ? TrimView(text) : text);
}

// Returns the column for a field name, creating a text column at first sight. Each call also
// advances the position in the row, so it must be called once per field, in document order.
int TIEXmlImporter::FieldIndex(const std::string& name) {
    // Rows of one document mostly list their fields in the same order: the
    // field at this position in the previous row is tried before the index.
    int index = -1;
    if (fieldPos_ < fieldOrder_.size() && fieldOrder_[fieldPos_].first == name) {
        index = fieldOrder_[fieldPos_].second;
    } else {
        // Lower-case keys make Codigo and CODIGO share one column, titled with the spelling seen
        // first. The column count is read before the column is added, so it is the index of the
        // new one.
        auto [it, fresh] = columnIndex_.try_emplace(LowerAscii(name), table_->ColumnCount());
        if (fresh) table_->AddColumn(name, fkText);
        index = it->second;
        // Remember what this position held, so that the next row with the same layout skips the
        // index lookup.
        if (fieldPos_ < fieldOrder_.size())
            fieldOrder_[fieldPos_] = {name, index};
        else
            fieldOrder_.emplace_back(name, index);
    }
    ++fieldPos_;
    return index;
}

// Rewinding the position is what lines this row's fields up with those of the previous one, so
// rows must enter here rather than through FlattenInto.
void TIEXmlImporter::FlattenRow(TIERow& row, const pugi::xml_node& element) {
    fieldPos_ = 0;
    FlattenInto(row, element, "", 0);
}

// Nested names are joined with underscores: a row with id="7" holding dir, which holds calle with
// tipo="x", fills id, dir_calle and dir_calle_tipo. Text mixed in between child elements is not
// imported.
void TIEXmlImporter::FlattenInto(TIERow& row, const pugi::xml_node& element,
                                 const std::string& prefix, int depth) {
    if (depth > kMaxFlattenDepth) return;
    auto qualified = [&](const std::string& name) {
        return prefix.empty() ? name : prefix + "_" + name;
    };
    for (pugi::xml_attribute a = element.first_attribute(); a; a = a.next_attribute())
        SetField(row, qualified(a.name()), a.value());
    for (pugi::xml_node c = FirstChildElement(element); c; c = NextSiblingElement(c)) {
        const std::string name = qualified(c.name());
        if (!IsLeaf(c)) {
            FlattenInto(row, c, name, depth + 1);
            continue;
        }
        const pugi::xml_attribute nil = NilAttribute(c);
        // A nil element still goes through FieldIndex, so its column exists even if no row ever
        // gives it a value.
        if (nil)
            row.SetNull(FieldIndex(name));
        else
            SetLeafText(row, name, ElementText(c));
        // The nil marker is left out of the columns. When there is none, the empty handle differs
        // from every real attribute and all of them are stored.
        for (pugi::xml_attribute a = c.first_attribute(); a; a = a.next_attribute())
            if (a != nil) SetField(row, name + "_" + a.name(), a.value());
    }
    // Handles rows that are plain values: <item>7</item> puts 7 in a column named item. Deeper
    // leaves were already stored by the loop of their parent.
    if (depth == 0 && IsLeaf(element)) {
        // Blanks alone between the tags of a row are layout, not a value.
        const std::string text = ElementText(element);
        if (!TrimView(text).empty()) SetLeafText(row, element.name(), text);
    }
}

void TIEXmlImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    table_ = &table;
    trimValues_ = options.TrimValues;
    columnIndex_.clear();
    fieldOrder_.clear();
    // Columns already in the table are indexed first, so matching fields fill them instead of
    // adding new ones.
    for (int i = 0; i < table.ColumnCount(); ++i)
        columnIndex_.try_emplace(LowerAscii(table.Column(i).Name), i);

    std::string bytes = ReadFileBytes(fileName);
    const TIECellBudget budget(bytes.size(), fileName);
    pugi::xml_document doc;
    // Neither the DOCTYPE nor any entity it declares is ever read or expanded:
    // only the predefined and numeric character references are decoded.
    pugi::xml_encoding encoding = pugi::encoding_auto;
    if (const std::string declared = DeclaredEncoding(bytes); !ReaderDecodes(declared)) {
        try {
            bytes = ConvertCodePage(bytes, declared.c_str(), "UTF-8");
        } catch (const EIEError&) {
            RaiseFileError(
                Format("El documento XML declara una codificación desconocida: \"%s\".", declared),
                fileName);
        }
        // The text is now UTF-8 while its declaration still names the old code page, so the
        // encoding is stated instead of left to detection.
        encoding = pugi::encoding_utf8;
    }
    // Blank text is kept only where it is the sole content of an element, so a leaf made of spaces
    // keeps them when trimming is off, while indentation between elements creates no nodes.
    const pugi::xml_parse_result result = doc.load_buffer(
        bytes.data(), bytes.size(), pugi::parse_default | pugi::parse_ws_pcdata_single, encoding);
    if (!result) RaiseParseError(result, bytes, fileName);
    // The parser works on its own copy, so the file's bytes can be released before the table
    // grows. This has to wait until after the error report, which counts lines in them.
    std::string().swap(bytes);
    const pugi::xml_node root = doc.document_element();
    if (!root) RaiseFileError("No se pudo leer el documento XML.", fileName);

    const TIERowElement rows = FindRowElement(root);
    // Reached only when the root has no child elements, since even a single child gives a count of
    // 1. The root then becomes the one row.
    if (!rows.Container || rows.Count == 0) {
        Log("No se detectaron elementos repetidos; se importa una única fila.");
        FlattenRow(table.AddRow(), root);
        table.NormalizeRows();
        return;
    }
    LogFmt("Elemento de fila detectado: <%s> dentro de <%s> (%d ocurrencias).", rows.Name,
           rows.Container.name(), rows.Count);
    table.Name = SanitizeIdentifier(rows.Container.name(), table.Name);

    int count = 0;
    for (pugi::xml_node c = FirstChildElement(rows.Container); c; c = NextSiblingElement(c)) {
        if (rows.Name != c.name()) continue;
        // Each check sees the rows added so far; the one after the loop covers the last row.
        budget.Check(table);
        FlattenRow(table.AddRow(), c);
        ++count;
        // A limit of zero or less means no limit. Stopping here or on cancellation keeps the rows
        // already read.
        if (options.MaxRows > 0 && count >= options.MaxRows) break;
        if (!Progress(count, rows.Count)) {
            Log("Importación cancelada por el usuario.");
            break;
        }
    }
    budget.Check(table);
    table.NormalizeRows();
}

std::string TIEXmlExporter::Description() const {
    return "XML <dataset><row><CAMPO>...</CAMPO></row></dataset>";
}

void TIEXmlExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                const TIEOptions& /*options*/) {
    const TIETable& header = rows.Header();
    // Tag names are worked out once, so the opening and closing tags of a column are the same in
    // every row.
    std::vector<std::string> names;
    for (int c = 0; c < header.ColumnCount(); ++c)
        names.push_back(
            SanitizeIdentifier(header.Column(c).Name, "CAMPO_" + std::to_string(c + 1)));

    const TIEMoment now = CurrentMoment();
    const std::string stamp = FourDigits(now.Year) + "-" + TwoDigits(now.Month) + "-" +
                              TwoDigits(now.Day) + "T" + TwoDigits(now.Hour) + ":" +
                              TwoDigits(now.Minute) + ":" + TwoDigits(now.Second);
    const int64_t total = rows.Count();
    TIEArchivoLineas file(fileName);
    file.Line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    file.Line(Format("<dataset nombre=\"%s\" filas=\"%d\" columnas=\"%d\" generado=\"%s\">",
                     XmlEscapeAttr(header.Name.empty() ? "dataset" : header.Name), total,
                     header.ColumnCount(), stamp));
    int64_t r = 0;
    for (const TIERow* row = rows.Next(); row; row = rows.Next(), ++r) {
        file.Line("  <row>");
        for (int c = 0; c < header.ColumnCount(); ++c) {
            // A null writes no element at all, whereas an empty text writes an empty pair of tags,
            // which keeps the two apart in the output.
            if (row->IsNull(c)) continue;
            // The line is built in place in the writer's own buffer, and the Line call without
            // arguments ends it.
            std::string& line = file.Text();
            line += "    <";
            line += names[c];
            line += '>';
            line += XmlEscape(row->ValueView(c));
            line += "</";
            line += names[c];
            line += '>';
            file.Line();
        }
        file.Line("  </row>");
        // Cancelling leaves the loop only after the row is closed, and the closing dataset tag is
        // still written, so the shortened document stays well nested.
        if (!RowProgress(r, total)) break;
    }
    file.Line("</dataset>");
    file.Close();
}

void RegisterXmlFormat() {
    RegisterImporter<TIEXmlImporter>();
    RegisterExporter<TIEXmlExporter>();
}
