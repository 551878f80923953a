#include "views/uievistas.h"

#include <charconv>
#include <optional>

#include "chart/uiechartini.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

// Measured in characters by CharacterCount, not in bytes.
constexpr size_t kMaxNameLength = 60;

// One kind of saved view: where its index and its own sections live.
struct TKind {
    const char* Index;  // "FiltrosGuardados." + table: name = summary
    const char* View;   // "FiltroGuardado." + table + "." + name
};
// List, Find and Delete take one of these two constants, which is how the same code serves filters
// and charts.
constexpr TKind kFilters{"FiltrosGuardados.", "FiltroGuardado."};
constexpr TKind kCharts{"GraficasGuardadas.", "GraficaGuardada."};

std::string IndexSection(const TKind& kind, const std::string& table) {
    return kind.Index + table;
}

// A view's own section joins the table and the view name with a dot, and a
// view name may hold dots; so a table name with a dot ("a.b") goes escaped
// there, as "\~" followed by the name with every backslash doubled and every
// dot written "\x2E". No escaped name holds a dot and every one begins with
// "\~", so no two pairs of table and view share a section, while a table
// name without a dot (nor that beginning) keeps the section it always had.
std::string TablePart(const std::string& table) {
    if (table.find('.') == std::string::npos && table.rfind("\\~", 0) != 0) return table;
    std::string out = "\\~";
    for (char c : table) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '.')
            out += "\\x2E";
        else
            out += c;
    }
    return out;
}

std::string ViewSection(const TKind& kind, const std::string& table, const std::string& name) {
    return kind.View + TablePart(table) + "." + name;
}

size_t CharacterCount(const std::string& text) {
    size_t count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80) ++count;
    return count;
}

bool FileExists(const std::string& path) {
    // FileSizeOf gives -1 on failure, so a file of zero bytes still counts as existing.
    return !path.empty() && FileSizeOf(path) >= 0;
}

// Only a table and a settings file that exists can have views.
bool HasViews(const std::string& iniFile, const std::string& table) {
    return !table.empty() && FileExists(iniFile);
}

// The settings file read once, or nothing when it cannot hold the table's.
std::optional<TIEIniFile> OpenFor(const std::string& iniFile, const std::string& table) {
    if (!HasViews(iniFile, table)) return std::nullopt;
    return std::optional<TIEIniFile>(std::in_place, iniFile);
}

TIEStringArray List(const TKind& kind, const TIEIniFile& ini, const std::string& table) {
    return table.empty() ? TIEStringArray() : ini.ReadSection(IndexSection(kind, table));
}

// The index looks the name up itself, ASCII case ignored as the names are
// compared: a lookup, not a walk over every saved name.
std::string Find(const TKind& kind, const TIEIniFile& ini, const std::string& table,
                 const std::string& name) {
    return table.empty() ? std::string() : ini.StoredKey(IndexSection(kind, table), Trim(name));
}

// Earlier versions joined table and view name with a bare dot, so a view of
// a dotted table may still be kept in that section. It is taken for the
// view's only when no other saved view could own it.
std::string LegacySection(const TKind& kind, const TIEIniFile& ini, const std::string& table,
                          const std::string& name) {
    if (TablePart(table) == table) return std::string();  // its section never moved
    const std::string joined = table + "." + name;
    for (size_t dot = joined.find('.'); dot != std::string::npos; dot = joined.find('.', dot + 1))
        if (dot != table.size() &&
            !Find(kind, ini, joined.substr(0, dot), joined.substr(dot + 1)).empty())
            return std::string();
    return kind.View + joined;
}

// Where the view's keys are: its own section, or the one it had before.
std::string StoredSection(const TKind& kind, const TIEIniFile& ini, const std::string& table,
                          const std::string& name) {
    const std::string own = ViewSection(kind, table, name);
    if (ini.SectionExists(own)) return own;
    const std::string legacy = LegacySection(kind, ini, table, name);
    return !legacy.empty() && ini.SectionExists(legacy) ? legacy : own;
}

// A save is about to erase section: a view of a dotted table still kept
// there from before is moved to its own section first.
void MoveLegacyViewOut(const TKind& kind, TIEIniFile& ini, const std::string& section) {
    if (!ini.SectionExists(section)) return;
    const std::string joined = section.substr(std::char_traits<char>::length(kind.View));
    for (size_t dot = joined.find('.'); dot != std::string::npos; dot = joined.find('.', dot + 1)) {
        const std::string table = joined.substr(0, dot), name = joined.substr(dot + 1);
        if (TablePart(table) == table || Find(kind, ini, table, name).empty() ||
            !SameTextAscii(StoredSection(kind, ini, table, name), section))
            continue;
        const std::string own = ViewSection(kind, table, name);
        for (const std::string& key : ini.ReadSection(section))
            ini.WriteString(own, key, ini.ReadString(section, key, ""));
        return;
    }
}

std::string Find(const TKind& kind, const std::string& iniFile, const std::string& table,
                 const std::string& name) {
    const auto ini = OpenFor(iniFile, table);
    return ini ? Find(kind, *ini, table, name) : std::string();
}

void List(const TKind& kind, const std::string& iniFile, const std::string& table,
          TIEStringArray& list) {
    const auto ini = OpenFor(iniFile, table);
    list = ini ? List(kind, *ini, table) : TIEStringArray();
}

// Under the file's lock from the lookup to the write, so that a view saved
// or deleted by another process meanwhile is neither lost nor taken twice.
bool Delete(const TKind& kind, const std::string& iniFile, const std::string& table,
            const std::string& name) {
    if (!HasViews(iniFile, table)) return false;
    bool found = false;
    TIEIniFile::Modify(iniFile, [&](TIEIniFile& ini) {
        const std::string stored = Find(kind, ini, table, name);
        if (stored.empty()) return;
        const std::string index = IndexSection(kind, table);
        const std::string legacy = LegacySection(kind, ini, table, stored);
        ini.DeleteKey(index, stored);
        ini.EraseSection(ViewSection(kind, table, stored));
        if (!legacy.empty()) ini.EraseSection(legacy);
        if (ini.ReadSection(index).empty()) ini.EraseSection(index);
        found = true;
    });
    return found;
}

void RequireValidName(const std::string& name, const std::string& what) {
    // ValidateViewName reports by returning a message; here that message becomes an exception, so
    // the save stops before writing.
    const std::string message = ValidateViewName(name, what);
    if (!message.empty()) throw EIEError(message);
}

// "op|valor|hasta" back into a filter; false for a line to skip.
bool ParseFilterLine(const std::string& field, const std::string& line, TIEFiltroColumna& out) {
    const size_t bar = line.find('|');
    if (bar == std::string::npos) return false;
    int op = 0;
    const char* begin = line.data();
    const auto [end, error] = std::from_chars(begin, begin + bar, op);
    // The whole text before the first bar must be the number, so "3x|..." is refused, as are
    // overflow, zero, negatives and anything from kOperadorCount up. That keeps the cast below
    // within the known operators.
    if (error != std::errc() || end != begin + bar || op < 1 || op >= kOperadorCount) return false;
    const std::string rest = line.substr(bar + 1);
    // Bars inside values are stored as \p, so a real bar can only be a separator. If 10\p5|20
    // follows the operator, second is 5, Valor becomes "10|5" and Hasta "20". Without a second
    // bar, all the rest is Valor and Hasta stays empty.
    const size_t second = rest.find('|');
    out.Campo = field;
    out.Operador = static_cast<TIEOperadorFiltro>(op);
    out.Valor = UnescapeViewValue(rest.substr(0, second));
    out.Hasta =
        second == std::string::npos ? std::string() : UnescapeViewValue(rest.substr(second + 1));
    // The line does not carry the kind of field, so a loaded filter comes out as fkText whatever
    // the column holds.
    out.Tipo = fkText;
    return true;
}

}  // namespace

std::string EscapeViewValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // The bar would be taken for a separator and a line break would split the INI entry. The
    // backslash is doubled as well, since otherwise a value that really contains \p would come
    // back as a bar.
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '|')
            out += "\\p";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else
            out += c;
    }
    return out;
}

std::string UnescapeViewValue(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        // Moving i forward consumes the escaped character, so it is not read again as plain text.
        switch (const char next = text[++i]) {
            case 'p':
                out += '|';
                break;
            case 'r':
                out += '\r';
                break;
            case 'n':
                out += '\n';
                break;
            default:
                out += next;
                break;
        }
    }
    return out;
}

std::string ValidateViewName(const std::string& name, const std::string& what) {
    // All checks work on the trimmed name, so callers must store it trimmed too. An empty result
    // means valid; a name of exactly 60 characters passes and one of 61 does not.
    const std::string trimmed = Trim(name);
    if (trimmed.empty()) return Format("El nombre %s no puede quedar vacío.", what);
    if (CharacterCount(trimmed) > kMaxNameLength)
        return Format("El nombre es demasiado largo (máximo %d caracteres).",
                      static_cast<int>(kMaxNameLength));
    // The name is a key in the index and part of a section name: an equals sign would end the key
    // early, brackets would confuse the section header and a line break would split the line.
    if (trimmed.find_first_of("=[]\r\n") != std::string::npos)
        return "El nombre no puede llevar los caracteres = [ ] ni saltos de línea.";
    // INI files commonly use these as the start of a comment line, which would hide the entry.
    if (trimmed.front() == ';' || trimmed.front() == '#')
        return "El nombre no puede empezar por ; ni por #.";
    return std::string();
}

// ---- Saved filters ----

void ListSavedFilters(const std::string& iniFile, const std::string& table, TIEStringArray& list) {
    List(kFilters, iniFile, table, list);
}

void ListSavedFilters(const TIEIniFile& ini, const std::string& table, TIEStringArray& list) {
    list = List(kFilters, ini, table);
}

bool SavedFilterExists(const std::string& iniFile, const std::string& table,
                       const std::string& name) {
    return !Find(kFilters, iniFile, table, name).empty();
}

std::string FindSavedFilter(const std::string& iniFile, const std::string& table,
                            const std::string& name) {
    return Find(kFilters, iniFile, table, name);
}

int SaveFilter(const std::string& iniFile, const std::string& table, const std::string& name,
               const TIEFiltrosColumna& filters) {
    const std::string trimmed = Trim(name);
    if (table.empty()) throw EIEError("No hay ninguna tabla abierta.");
    RequireValidName(trimmed, "del filtro");
    if (CountActiveFilters(filters) == 0)
        throw EIEError(
            "No hay ningún filtro de columna puesto: ponga al menos uno antes de guardarlo.");
    int count = 0;
    TIEIniFile::Modify(iniFile, [&](TIEIniFile& ini) {
        if (!Find(kFilters, ini, table, trimmed).empty())
            throw EIEError(Format("Ya hay un filtro llamado «%s» en la tabla %s.", trimmed, table));
        const std::string section = ViewSection(kFilters, table, trimmed);
        MoveLegacyViewOut(kFilters, ini, section);
        ini.EraseSection(section);
        for (const auto& f : filters) {
            if (CountActiveFilters({f}) == 0) continue;
            ini.WriteString(section, f.Campo,
                            Format("%d|%s|%s", static_cast<int>(f.Operador),
                                   EscapeViewValue(Trim(f.Valor)), EscapeViewValue(Trim(f.Hasta))));
            ++count;
        }
        ini.WriteInteger(IndexSection(kFilters, table), trimmed, count);
    });
    return count;
}

TIEFiltrosColumna LoadSavedFilter(const std::string& iniFile, const std::string& table,
                                  const std::string& name) {
    const auto ini = OpenFor(iniFile, table);
    return ini ? LoadSavedFilter(*ini, table, name) : TIEFiltrosColumna();
}

TIEFiltrosColumna LoadSavedFilter(const TIEIniFile& ini, const std::string& table,
                                  const std::string& name) {
    TIEFiltrosColumna filters;
    if (Find(kFilters, ini, table, name).empty()) return filters;
    const std::string section = StoredSection(kFilters, ini, table, Trim(name));
    for (const auto& field : ini.ReadSection(section)) {
        TIEFiltroColumna f;
        if (ParseFilterLine(field, ini.ReadString(section, field, ""), f)) filters.push_back(f);
    }
    return filters;
}

bool DeleteSavedFilter(const std::string& iniFile, const std::string& table,
                       const std::string& name) {
    return Delete(kFilters, iniFile, table, name);
}

// ---- Saved chart configurations ----

void ListSavedCharts(const std::string& iniFile, const std::string& table, TIEStringArray& list) {
    List(kCharts, iniFile, table, list);
}

void ListSavedCharts(const TIEIniFile& ini, const std::string& table, TIEStringArray& list) {
    list = List(kCharts, ini, table);
}

bool SavedChartExists(const std::string& iniFile, const std::string& table,
                      const std::string& name) {
    return !Find(kCharts, iniFile, table, name).empty();
}

std::string FindSavedChart(const std::string& iniFile, const std::string& table,
                           const std::string& name) {
    return Find(kCharts, iniFile, table, name);
}

void SaveChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     const TIEChartSpec* definition) {
    const std::string trimmed = Trim(name);
    if (table.empty()) throw EIEError("No hay ninguna tabla abierta.");
    if (!definition || Trim(definition->CampoX).empty())
        throw EIEError(
            "La gráfica no está configurada todavía: elija al menos la categoría en "
            "«Configurar gráfica...» antes de guardarla.");
    RequireValidName(trimmed, "de la configuración");
    TIEIniFile::Modify(iniFile, [&](TIEIniFile& ini) {
        if (!Find(kCharts, ini, table, trimmed).empty())
            throw EIEError(
                Format("Ya hay una configuración de gráfica llamada «%s» en la tabla %s.", trimmed,
                       table));
        const std::string section = ViewSection(kCharts, table, trimmed);
        MoveLegacyViewOut(kCharts, ini, section);
        ini.EraseSection(section);
        WriteChartSpec(ini, section, *definition, true);
        ini.WriteString(IndexSection(kCharts, table), trimmed,
                        NombresTipoGrafica[definition->Tipo]);
    });
}

bool LoadChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     TIEChartSpec* definition, const TIELogEvent& onAviso) {
    const auto ini = OpenFor(iniFile, table);
    return ini && LoadChartConfig(*ini, table, name, definition, onAviso);
}

bool LoadChartConfig(const TIEIniFile& ini, const std::string& table, const std::string& name,
                     TIEChartSpec* definition, const TIELogEvent& onAviso) {
    const std::string stored = Find(kCharts, ini, table, name);
    if (stored.empty() || !definition) return false;
    ReadChartSpec(ini, StoredSection(kCharts, ini, table, stored), *definition, onAviso);
    return true;
}

bool DeleteSavedChart(const std::string& iniFile, const std::string& table,
                      const std::string& name) {
    return Delete(kCharts, iniFile, table, name);
}
