/*
 * Decides which format a file has and builds the filters of the file dialogs, both from one table
 * indexed by TIEFormat. Detection reads the first bytes of the file, tries the binary signatures
 * and then the text forms, and DetectFormat weighs that result against the extension. The filter
 * strings and the lookup of a chosen position walk the same two ordered lists, so a position in
 * the dialog leads back to its format. Nothing here changes after start-up; the functions share
 * only constants.
 */
#include "engine/uieformat.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <initializer_list>

#include "core/uietexto.h"
#include "engine/uiedbfcabecera.h"

// Indexed by TIEFormat, like FormatExtensions and kInfo: the entries must stay in the order of the
// enum, and a new format needs one in all three.
const char* const FormatNames[kFormatCount] = {
    "Desconocido",
    "CSV / texto",
    "MS Excel (xlsx)",
    "MS Excel 97-2003 (xls)",
    "dBase / FoxPro (dbf)",
    "MS Access (accdb)",
    "XML",
    "HTML",
    "Script SQL",
    "PDF",
    "JSON",
};

const char* const FormatExtensions[kFormatCount] = {
    "", "csv", "xlsx", "xls", "dbf", "accdb", "xml", "html", "sql", "pdf", "json",
};

namespace {

struct TFormatInfo {
    // An initializer_list only points at its elements; they live as long as kInfo because they are
    // written in its own initialiser.
    std::initializer_list<const char*> extensions;  // recognised, lower case, no dot
    const char* caption;                            // dialog filter caption
    const char* patterns;                           // dialog filter patterns
};

// The extensions decide recognition and the patterns only what a dialog shows, so they may differ:
// "tab" is recognised as CSV but not offered. The patterns of ifUnknown are empty because
// FilterPattern joins them from the other entries.
const TFormatInfo kInfo[kFormatCount] = {
    {{}, "Todos los soportados", ""},
    {{"csv", "txt", "tsv", "tab"}, "Texto delimitado (*.csv;*.txt;*.tsv)", "*.csv;*.txt;*.tsv"},
    {{"xlsx", "xlsm"}, "Libro de MS Excel (*.xlsx)", "*.xlsx;*.xlsm"},
    {{"xls", "xlt"}, "Libro de MS Excel 97-2003 (*.xls)", "*.xls"},
    {{"dbf"}, "Tabla dBase / FoxPro (*.dbf)", "*.dbf"},
    {{"accdb", "mdb", "accde"}, "Base de datos MS Access (*.accdb;*.mdb)", "*.accdb;*.mdb"},
    {{"xml"}, "Documento XML (*.xml)", "*.xml"},
    {{"html", "htm", "xhtml"}, "Pagina HTML (*.html)", "*.html;*.htm"},
    {{"sql"}, "Script SQL (*.sql)", "*.sql"},
    {{"pdf"}, "Documento PDF (*.pdf)", "*.pdf"},
    {{"json", "jsonl", "ndjson"},
     "Datos JSON (*.json;*.jsonl;*.ndjson)",
     "*.json;*.jsonl;*.ndjson"},
};

// The order is that of the dialog entries. ifUnknown comes first here, as the entry for all
// supported files, so import positions are one ahead of kExportList's up to ifPdf and ifJson
// alike.
constexpr std::array<TIEFormat, 10> kImportList = {ifUnknown, ifCsv,  ifExcel, ifXls, ifDbf,
                                                   ifXml,     ifHtml, ifSql,   ifPdf, ifJson};
constexpr std::array<TIEFormat, 9> kExportList = {ifCsv,  ifExcel, ifXls, ifDbf, ifXml,
                                                  ifHtml, ifSql,   ifPdf, ifJson};

const char* const kAllFilesEntry = "Todos los archivos (*.*)|*.*";

// A TIEFormat cast from an int can hold a value outside the enum; this check comes before such a
// value indexes the tables.
bool ValidFormat(TIEFormat format) {
    return format >= ifUnknown && format < kFormatCount;
}

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return out;
}

// The extension without its dot, lower-cased; "" when the name has none.
std::string LowerExtension(std::string_view fileName) {
    std::string ext = ExtractFileExt(fileName);
    if (!ext.empty() && ext[0] == '.') ext.erase(0, 1);
    return LowerAscii(ext);
}

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}
bool Contains(std::string_view text, std::string_view sub) {
    return text.find(sub) != std::string_view::npos;
}

// Whether a start tag (lower-cased) declares a namespace other than XHTML's.
bool DeclaresForeignNamespace(std::string_view tag) {
    for (size_t at = tag.find("xmlns"); at != std::string_view::npos;
         at = tag.find("xmlns", at + 5)) {
        const size_t quote = tag.find_first_of("\"'", at);
        if (quote == std::string_view::npos) return false;
        const size_t close = tag.find(tag[quote], quote + 1);
        // When the head was cut inside the value there is no closing quote: close is npos, the
        // length becomes huge and substr takes the rest of the tag.
        const std::string_view uri = tag.substr(quote + 1, close - quote - 1);
        if (uri != "http://www.w3.org/1999/xhtml") return true;
        if (close == std::string_view::npos) return false;
        at = close;
    }
    return false;
}

// An object that opens with a key, or a list whose first element is an
// object (or that is empty): a lone bracket or brace could start a text line.
bool LooksLikeJson(std::string_view text) {
    const auto afterBlanks = [&](size_t at) {
        while (at < text.size() && static_cast<unsigned char>(text[at]) <= 32)
            ++at;
        return at < text.size() ? text[at] : '\0';
    };
    // With "{" a quote must follow, so "{ \"a\": 1}" passes and "{}" does not; at the end of the
    // text afterBlanks gives '\0', which matches nothing.
    if (StartsWith(text, "{")) return afterBlanks(1) == '"';
    if (StartsWith(text, "[")) return afterBlanks(1) == '{' || afterBlanks(1) == ']';
    return false;
}

TIEFormat SniffText(std::string_view head) {
    if (StartsWith(head, "\xEF\xBB\xBF")) head.remove_prefix(3);
    const std::string lower = LowerAscii(head);
    size_t start = 0;
    while (start < lower.size() && static_cast<unsigned char>(lower[start]) <= 32)
        ++start;
    // A view into lower, which must outlive it; being lower-cased, it is compared with lower-case
    // prefixes only.
    const std::string_view text = std::string_view(lower).substr(start);
    if (StartsWith(text, "<!doctype html") || StartsWith(text, "<html")) return ifHtml;
    // A table root with a namespace of its own is XML, as databases write a
    // query result (<table xmlns:xsi=...><row>...); an HTML fragment declares
    // none, or the XHTML one.
    if (StartsWith(text, "<table"))
        return DeclaresForeignNamespace(text.substr(0, text.find('>'))) ? ifXml : ifHtml;
    if (StartsWith(text, "<?xml"))
        return Contains(lower, "<html") || Contains(lower, "xhtml") ? ifHtml : ifXml;
    // Searched anywhere in the head, as a script may open with comments. It has to follow the
    // tests above, or a page quoting SQL would be taken for a script.
    if (Contains(lower, "create table") || Contains(lower, "insert into")) return ifSql;
    if (StartsWith(text, "<")) return ifXml;
    if (LooksLikeJson(text)) return ifJson;
    return ifUnknown;
}

// Up to the first 1024 bytes of the file; empty when it cannot be read.
std::string ReadHead(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return {};  // a pipe would block
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return {};
    std::string head(1024, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    // A file shorter than 1024 bytes sets eof and fail but not bad, so its bytes are kept and the
    // padding of zeros is cut off.
    head.resize(in.bad() ? 0 : static_cast<size_t>(in.gcount()));
    return head;
}

template <size_t N>
std::string JoinedFilter(const std::array<TIEFormat, N>& formats, TIEStringArray* list) {
    if (list) list->clear();
    std::string filter;
    for (TIEFormat f : formats) {
        if (!filter.empty()) filter += '|';
        filter += FilterEntry(f);
        // Element i of list belongs to dialog position i + 1, the numbering AtPosition expects.
        if (list) list->push_back(FormatNames[f]);
    }
    return filter;
}

template <size_t N>
TIEFormat AtPosition(const std::array<TIEFormat, N>& formats, int position) {
    if (position < 1 || position > static_cast<int>(N)) return ifUnknown;
    return formats[position - 1];
}

}  // namespace

TIEFormat FormatFromExtension(std::string_view fileName) {
    const std::string ext = LowerExtension(fileName);
    if (ext.empty()) return ifUnknown;
    for (int f = ifCsv; f < kFormatCount; ++f)
        for (const char* known : kInfo[f].extensions)
            if (ext == known) return static_cast<TIEFormat>(f);
    return ifUnknown;
}

bool ExtensionBelongsTo(std::string_view fileName, TIEFormat format) {
    // Without the test for ifUnknown, a name with an unrecognised extension would count as
    // belonging to it.
    return format != ifUnknown && ValidFormat(format) && FormatFromExtension(fileName) == format;
}

TIEFormat SniffFormat(const std::string& fileName) {
    const std::string head = ReadHead(fileName);
    if (head.empty()) return ifUnknown;
    if (StartsWith(head, "%PDF")) return ifPdf;
    if (StartsWith(head, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1")) return ifXls;
    if (HasConsistentDbfHeader(fileName)) return ifDbf;
    if (head.size() > 20) {
        // Both signatures are 15 characters long and start at byte 4; the size check keeps substr
        // within the head.
        const std::string_view signature = std::string_view(head).substr(4, 15);
        if (signature == "Standard Jet DB" || signature == "Standard ACE DB") return ifAccess;
    }
    if (StartsWith(head, "PK")) return ifExcel;
    return SniffText(head);
}

TIEFormat DetectFormat(const std::string& fileName) {
    const TIEFormat byExtension = FormatFromExtension(fileName);
    const TIEFormat byContent = SniffFormat(fileName);
    // A delimited text may well contain "insert into" in a cell, so SQL found in the content does
    // not override a CSV extension. Any other finding does: a .csv holding an HTML page is ifHtml.
    if (byExtension == ifCsv)
        return byContent != ifUnknown && byContent != ifSql ? byContent : ifCsv;
    if (byContent != ifUnknown) return byContent;
    if (byExtension != ifUnknown) return byExtension;
    return ifCsv;
}

std::string FilterPattern(TIEFormat format) {
    if (!ValidFormat(format)) return "*.*";
    if (format != ifUnknown) return kInfo[format].patterns;
    std::string all;
    for (int f = ifCsv; f < kFormatCount; ++f) {
        // ifAccess is in neither dialog list, so the joined pattern leaves it out too.
        if (f == ifAccess) continue;
        if (!all.empty()) all += ';';
        all += kInfo[f].patterns;
    }
    return all;
}

std::string FilterEntry(TIEFormat format) {
    if (!ValidFormat(format)) return kAllFilesEntry;
    return std::string(kInfo[format].caption) + "|" + FilterPattern(format);
}

std::string ImportFilter(TIEStringArray* list) {
    // The closing entry for all files is not added to list. Its position, 11, lies past the ten
    // formats, so FormatAtPosition gives ifUnknown, which has the import detect the format.
    return JoinedFilter(kImportList, list) + "|" + kAllFilesEntry;
}

std::string ExportFilter(TIEStringArray* list) {
    return JoinedFilter(kExportList, list);
}

TIEFormat FormatAtPosition(int position, bool forExport) {
    // The same position means different formats in each dialog: 2 is ifCsv when importing and
    // ifExcel when exporting.
    return forExport ? AtPosition(kExportList, position) : AtPosition(kImportList, position);
}

std::string EnsureExtension(std::string_view fileName, TIEFormat format) {
    // Any recognised extension of the format is kept, not just the default one: "datos.txt" stays
    // as it is for ifCsv, while for ifJson its extension is replaced.
    if (format == ifUnknown || !ValidFormat(format) || ExtensionBelongsTo(fileName, format))
        return std::string(fileName);
    const std::string ext = ExtractFileExt(fileName);
    std::string result(fileName.substr(0, fileName.size() - ext.size()));
    return result + "." + FormatExtensions[format];
}
