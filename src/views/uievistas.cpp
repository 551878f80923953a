/*
 * Keeps named sets of column filters and chart settings for each table in an INI file, and reads
 * them back. A saved view has an entry in its table's index section and a section of its own with
 * the content; the index decides whether it exists, so loading, deleting and the check for
 * duplicates before saving all go through Find. Filters are stored as escaped text lines that
 * ParseFilterLine splits again, while chart content is left to WriteChartSpec and ReadChartSpec.
 * No state is kept between calls: each one opens the INI file afresh, and those that change it end
 * with UpdateFile.
 */
#include "views/uievistas.h"

#include <charconv>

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
std::string ViewSection(const TKind& kind, const std::string& table, const std::string& name) {
    // For the table ventas and a filter called Norte this gives "FiltroGuardado.ventas.Norte", and
    // its index is "FiltrosGuardados.ventas".
    return kind.View + table + "." + name;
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

void List(const TKind& kind, const std::string& iniFile, const std::string& table,
          TIEStringArray& list) {
    // Cleared first, so that a missing file or an empty table name yields an empty list and not
    // the caller's old content.
    list.clear();
    if (table.empty() || !FileExists(iniFile)) return;
    list = TIEIniFile(iniFile).ReadSection(IndexSection(kind, table));
}

std::string Find(const TKind& kind, const std::string& iniFile, const std::string& table,
                 const std::string& name) {
    TIEStringArray names;
    List(kind, iniFile, table, names);
    const std::string wanted = Trim(name);
    for (const auto& stored : names)
        if (SameTextAscii(Trim(stored), wanted)) return stored;
    return std::string();
}

bool Delete(const TKind& kind, const std::string& iniFile, const std::string& table,
            const std::string& name) {
    const std::string stored = Find(kind, iniFile, table, name);
    // An unknown name ends here, before the file is opened for changes.
    if (stored.empty()) return false;
    TIEIniFile ini(iniFile);
    const std::string index = IndexSection(kind, table);
    ini.DeleteKey(index, stored);
    ini.EraseSection(ViewSection(kind, table, stored));
    // Checked after the key is gone: when that was the table's last view, the empty index section
    // is removed too.
    if (ini.ReadSection(index).empty()) ini.EraseSection(index);
    ini.UpdateFile();
    return true;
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
    // All the refusals come before the INI file is opened for writing, so a rejected save leaves
    // it as it was.
    if (table.empty()) throw EIEError("No hay ninguna tabla abierta.");
    RequireValidName(trimmed, "del filtro");
    if (CountActiveFilters(filters) == 0)
        throw EIEError(
            "No hay ningún filtro de columna puesto: ponga al menos uno antes de guardarlo.");
    if (SavedFilterExists(iniFile, table, trimmed))
        throw EIEError(Format("Ya hay un filtro llamado «%s» en la tabla %s.", trimmed, table));
    TIEIniFile ini(iniFile);
    const std::string section = ViewSection(kFilters, table, trimmed);
    // Clears whatever a section of that name may still hold without an index entry; old fields
    // would otherwise be loaded along with the new ones.
    ini.EraseSection(section);
    int count = 0;
    for (const auto& f : filters) {
        // A list of one lets the common rule decide for a single filter, so those that do not
        // filter are neither written nor counted.
        if (CountActiveFilters({f}) == 0) continue;
        ini.WriteString(section, f.Campo,
                        Format("%d|%s|%s", static_cast<int>(f.Operador),
                               EscapeViewValue(Trim(f.Valor)), EscapeViewValue(Trim(f.Hasta))));
        ++count;
    }
    // The index entry makes the filter visible to Find, and its value is the number of filters
    // written.
    ini.WriteInteger(IndexSection(kFilters, table), trimmed, count);
    ini.UpdateFile();
    return count;
}

TIEFiltrosColumna LoadSavedFilter(const std::string& iniFile, const std::string& table,
                                  const std::string& name) {
    TIEFiltrosColumna filters;
    // A view that cannot be found gives an empty list, not an error.
    if (table.empty() || !FileExists(iniFile) || !SavedFilterExists(iniFile, table, name))
        return filters;
    const TIEIniFile ini(iniFile);
    const std::string section = ViewSection(kFilters, table, Trim(name));
    for (const auto& field : ini.ReadSection(section)) {
        TIEFiltroColumna f;
        // A line that cannot be parsed is skipped and the others still load, so the result may
        // hold fewer filters than were saved.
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

bool SavedChartExists(const std::string& iniFile, const std::string& table,
                      const std::string& name) {
    return !Find(kCharts, iniFile, table, name).empty();
}

std::string FindSavedChart(const std::string& iniFile, const std::string& table,
                           const std::string& name) {
    return Find(kCharts, iniFile, table, name);
}

void SaveChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     const TIEChartSpec* ajustes) {
    const std::string trimmed = Trim(name);
    if (table.empty()) throw EIEError("No hay ninguna tabla abierta.");
    // The pointer is tested first, so a null is refused with the same message as a chart without a
    // category.
    if (!ajustes || Trim(ajustes->CampoX).empty())
        throw EIEError(
            "La gráfica no está configurada todavía: elija al menos la categoría en "
            "«Configurar gráfica...» antes de guardarla.");
    RequireValidName(trimmed, "de la configuración");
    if (SavedChartExists(iniFile, table, trimmed))
        throw EIEError(Format("Ya hay una configuración de gráfica llamada «%s» en la tabla %s.",
                              trimmed, table));
    TIEIniFile ini(iniFile);
    const std::string section = ViewSection(kCharts, table, trimmed);
    ini.EraseSection(section);
    WriteChartSpec(ini, section, *ajustes, true);
    // The index value is the name of the chart type; Tipo serves as the position in that table and
    // must lie within it.
    ini.WriteString(IndexSection(kCharts, table), trimmed, NombresTipoGrafica[ajustes->Tipo]);
    ini.UpdateFile();
}

bool LoadChartConfig(const std::string& iniFile, const std::string& table, const std::string& name,
                     TIEChartSpec* ajustes, const TIELogEvent& onAviso) {
    const std::string stored = Find(kCharts, iniFile, table, name);
    // On false, *ajustes has not been touched, so the caller keeps the settings it had.
    if (stored.empty() || !ajustes) return false;
    ReadChartSpec(TIEIniFile(iniFile), ViewSection(kCharts, table, stored), *ajustes, onAviso);
    return true;
}

bool DeleteSavedChart(const std::string& iniFile, const std::string& table,
                      const std::string& name) {
    return Delete(kCharts, iniFile, table, name);
}
