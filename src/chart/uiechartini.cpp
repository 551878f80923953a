/*
 * Moves chart definitions, and smaller choices kept per field, between TIEChartSpec and the
 * sections of an ini file. The look is saved both in the general section and in one named after
 * the table; loading starts from the built-in defaults, lays the general section over them and
 * then the table's own. Two narrower stores keep one line per field, parts separated by bars, and
 * replace only some members of a definition, so they must be loaded after the look or it would
 * overwrite them. The Save functions end with UpdateFile, while WriteChartSpec leaves that to its
 * caller. Axis titles are neither written nor read.
 */
#include "chart/uiechartini.h"

#include <charconv>

#include "core/uieformato.h"
#include "core/uienombres.h"

namespace {

const std::string kGrafica = "Grafica";

// An integer setting: def when missing; def and a report when it does not
// read as an integer or lies outside [lo, hi].
int64_t LeerEntero(const TIEIniFile& ini, const std::string& section, const std::string& key,
                   int64_t def, int64_t lo, int64_t hi, int64_t fallback,
                   const TIELogEvent& onAviso) {
    // A missing or blank setting silently gives def, while an invalid one gives fallback. With 2
    // as the general Tipo, a table's Tipo=9 becomes 0, the built-in kind, and not 2.
    if (!ini.ValueExists(section, key)) return def;
    const std::string text = Trim(ini.ReadString(section, key, ""));
    if (text.empty()) return def;
    int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    // The end pointer must reach the end of the text, or "12abc" would pass as 12. Numbers too
    // large for 64 bits fail through r.ec.
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && v >= lo && v <= hi) return v;
    if (onAviso)
        onAviso(Format("Ajuste no válido en [%s] %s=%s: se usa %d.", section, key, text, fallback));
    return fallback;
}

// On false, value may already be changed: "9" against 0 to 5 leaves 9 in it. Callers must use it
// only after true.
bool EnteroEn(std::string_view text, int lo, int hi, int& value) {
    text = TrimView(text);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() &&
           value >= lo && value <= hi;
}

// The thirteen look keys of section, each defaulting to the same field of
// defaults; an ordinal out of range gives the key's own default.
void LeerApariencia(const TIEIniFile& ini, const std::string& s, TIEChartSpec& definition,
                    const TIEChartSpec& defaults, const TIELogEvent& onAviso) {
    // A fresh definition supplies the fallback for invalid integers, separate from defaults, which
    // may come from the general section.
    const TIEChartSpec base;
    definition.Tipo = static_cast<TIEChartKind>(
        LeerEntero(ini, s, "Tipo", defaults.Tipo, 0, kChartKindCount - 1, base.Tipo, onAviso));
    definition.Agregacion =
        static_cast<TIEAgregacion>(LeerEntero(ini, s, "Agregacion", defaults.Agregacion, 0,
                                              kAgregacionCount - 1, base.Agregacion, onAviso));
    definition.Orden = static_cast<TIEOrdenGrafica>(LeerEntero(
        ini, s, "Orden", defaults.Orden, 0, kOrdenGraficaCount - 1, base.Orden, onAviso));
    definition.Descendente = ini.ReadBool(s, "Descendente", defaults.Descendente);
    // The accepted range is all of int32_t, so the cast loses nothing, and zero and negative
    // limits pass because they mean no limit.
    definition.MaxCategorias =
        static_cast<int32_t>(LeerEntero(ini, s, "MaxCategorias", defaults.MaxCategorias, INT32_MIN,
                                        INT32_MAX, base.MaxCategorias, onAviso));
    definition.AgruparResto = ini.ReadBool(s, "AgruparResto", defaults.AgruparResto);
    definition.Leyenda = ini.ReadBool(s, "Leyenda", defaults.Leyenda);
    definition.Valores = ini.ReadBool(s, "Valores", defaults.Valores);
    definition.Rejilla = ini.ReadBool(s, "Rejilla", defaults.Rejilla);
    definition.Apilado = ini.ReadBool(s, "Apilado", defaults.Apilado);
    definition.TablaDatos = ini.ReadBool(s, "TablaDatos", defaults.TablaDatos);
    definition.FormatoValores = static_cast<TIEFormatoValor>(
        LeerEntero(ini, s, "FormatoValores", defaults.FormatoValores, 0, kFormatoValorCount - 1,
                   base.FormatoValores, onAviso));
    definition.FormatoPersonal = ini.ReadString(s, "FormatoPersonal", defaults.FormatoPersonal);
}

void LeerCampos(const TIEIniFile& ini, const std::string& s, TIEChartSpec& definition) {
    definition.CampoX = ini.ReadString(s, "CampoX", "");
    definition.CamposY = SplitCamposY(ini.ReadString(s, "CamposY", ""));
    definition.Titulo = ini.ReadString(s, "Titulo", "");
}

// Quotes keep a comma inside a name from splitting it, and outer blanks from being trimmed when
// the line is read back.
bool NecesitaComillas(std::string_view name) {
    return name.empty() || name.find_first_of(" ,\"") != std::string_view::npos ||
           TrimView(name).size() != name.size();
}

}  // namespace

// The names Ventas and Precio, neto become Ventas,"Precio, neto", which SplitCamposY turns back
// into the same two names.
std::string JoinCamposY(const TIEStringArray& names) {
    std::string line;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) line += ',';
        if (!NecesitaComillas(names[i])) {
            line += names[i];
            continue;
        }
        line += '"';
        // A quote inside a name is doubled so that the reader can tell it from the closing one.
        for (char c : names[i])
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

// Each turn of the outer loop reads one name and leaves i on its comma or at the end. The line
// "a""b",c gives a"b and then c.
TIEStringArray SplitCamposY(std::string_view line) {
    TIEStringArray names;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        std::string name;
        if (i < line.size() && line[i] == '"') {
            for (++i; i < line.size(); ++i) {
                if (line[i] != '"') {
                    // Commas and blanks inside quotes are kept as they are; only quotes are
                    // special here. A line that ends before the closing quote still yields the
                    // text read so far.
                    name += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    name += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            // Whatever stands between the closing quote and the next comma is dropped.
            while (i < line.size() && line[i] != ',')
                ++i;  // blanks after the quote
        } else {
            // Without another comma, find returns npos, and the minimum turns that into the end of
            // the line.
            const size_t comma = std::min(line.find(',', i), line.size());
            name = Trim(line.substr(i, comma - i));
            i = comma;
        }
        // Empty names are dropped, so an empty line or ",," gives an empty list.
        if (!name.empty()) names.push_back(std::move(name));
        // At the end of the line this steps one past the size, which the loop condition still
        // handles.
        ++i;  // the comma
    }
    return names;
}

void WriteChartSpec(TIEIniFile& ini, const std::string& s, const TIEChartSpec& definition,
                    bool withFields) {
    ini.WriteInteger(s, "Tipo", definition.Tipo);
    ini.WriteInteger(s, "Agregacion", definition.Agregacion);
    ini.WriteInteger(s, "Orden", definition.Orden);
    ini.WriteBool(s, "Descendente", definition.Descendente);
    ini.WriteInteger(s, "MaxCategorias", definition.MaxCategorias);
    ini.WriteBool(s, "AgruparResto", definition.AgruparResto);
    ini.WriteBool(s, "Leyenda", definition.Leyenda);
    ini.WriteBool(s, "Valores", definition.Valores);
    ini.WriteBool(s, "Rejilla", definition.Rejilla);
    ini.WriteBool(s, "Apilado", definition.Apilado);
    ini.WriteBool(s, "TablaDatos", definition.TablaDatos);
    ini.WriteInteger(s, "FormatoValores", definition.FormatoValores);
    ini.WriteString(s, "FormatoPersonal", definition.FormatoPersonal);
    // Without the fields, any CampoX, CamposY or Titulo already in the section is left as it was.
    if (!withFields) return;
    ini.WriteString(s, "CampoX", definition.CampoX);
    ini.WriteString(s, "CamposY", JoinCamposY(definition.CamposY));
    ini.WriteString(s, "Titulo", definition.Titulo);
}

// Missing look keys take the built-in defaults and missing fields become empty; neither keeps what
// definition held before the call.
void ReadChartSpec(const TIEIniFile& ini, const std::string& section, TIEChartSpec& definition,
                   const TIELogEvent& onAviso) {
    LeerApariencia(ini, section, definition, TIEChartSpec(), onAviso);
    LeerCampos(ini, section, definition);
}

// The general section takes the look of the latest save, whichever the table, and so becomes the
// starting look of tables that have no section yet. With a blank table name only that section is
// written.
void SaveChartSettings(TIEIniFile& ini, const std::string& table, const TIEChartSpec& definition) {
    if (!TrimView(table).empty()) WriteChartSpec(ini, kGrafica + "." + table, definition, true);
    WriteChartSpec(ini, kGrafica, definition, false);
    ini.UpdateFile();
}

void LoadChartSettings(const TIEIniFile& ini, const std::string& table, TIEChartSpec& definition,
                       const TIELogEvent& onAviso) {
    TIEChartSpec general;
    LeerApariencia(ini, kGrafica, general, TIEChartSpec(), onAviso);
    const std::string section = kGrafica + "." + table;
    const bool propia = !table.empty() && ini.SectionExists(section);
    // Without a section of its own, the table reads the general one again. Reports are silenced
    // then, because the first pass has already given them for the same keys.
    LeerApariencia(ini, propia ? section : kGrafica, definition, general,
                   propia ? onAviso : nullptr);
    if (propia) {
        LeerCampos(ini, section, definition);
    } else {
        // The general section holds no fields, so they are emptied instead of keeping those of an
        // earlier table, and the table's name serves as title.
        definition.CampoX.clear();
        definition.CamposY.clear();
        definition.Titulo = table;
    }
}

void SaveFieldFormat(TIEIniFile& ini, const std::string& table, const std::string& field,
                     const TIEChartSpec& definition) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return;
    // The ordinal comes first: fvMiles with the default mask is stored as 2|#,##0.00.
    ini.WriteString(
        "Formato." + table, key,
        Format("%d|%s", static_cast<int>(definition.FormatoValores), definition.FormatoPersonal));
    ini.UpdateFile();
}

bool LoadFieldFormat(const TIEIniFile& ini, const std::string& table, const std::string& field,
                     TIEChartSpec& definition) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return false;
    const std::string value = ini.ReadString("Formato." + table, key, "");
    // Only the first bar separates, so a mask may contain bars itself.
    const size_t bar = value.find('|');
    int ordinal = 0;
    // Both parts are checked before anything is assigned, so a false result leaves definition
    // untouched.
    if (bar == std::string::npos ||
        !EnteroEn(std::string_view(value).substr(0, bar), 0, kFormatoValorCount - 1, ordinal))
        return false;
    definition.FormatoValores = static_cast<TIEFormatoValor>(ordinal);
    definition.FormatoPersonal = value.substr(bar + 1);
    return true;
}

void SaveCategoryChoice(TIEIniFile& ini, const std::string& table, const std::string& field,
                        const TIEChartSpec& definition) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return;
    std::string campos;
    for (size_t i = 0; i < definition.CamposY.size(); ++i)
        campos += (i > 0 ? ";" : "") + definition.CamposY[i];
    // Agregacion, Orden, direction and value fields, in that order: a descending sum by value over
    // A and B is stored as 1|2|1|A;B.
    ini.WriteString(
        "Categoria." + table, key,
        Format("%d|%d|%d|%s", static_cast<int>(definition.Agregacion),
               static_cast<int>(definition.Orden), definition.Descendente ? 1 : 0, campos));
    ini.UpdateFile();
}

bool LoadCategoryChoice(const TIEIniFile& ini, const std::string& table, const std::string& field,
                        TIEChartSpec& definition, const TIEStringArray& tableFields) {
    const std::string key = Trim(field);
    const std::string section = "Categoria." + table;
    if (TrimView(table).empty() || key.empty() || !ini.ValueExists(section, key)) return false;
    const TIEStringArray parts = SplitText(ini.ReadString(section, key, ""), '|');
    // Too few parts reject the whole line before definition is changed.
    if (parts.size() < 4) return false;
    int n = 0;
    // An invalid ordinal keeps the current Agregacion and does not stop the remaining parts from
    // loading; Orden is treated likewise.
    if (EnteroEn(parts[0], 0, kAgregacionCount - 1, n))
        definition.Agregacion = static_cast<TIEAgregacion>(n);
    if (EnteroEn(parts[1], 0, kOrdenGraficaCount - 1, n))
        definition.Orden = static_cast<TIEOrdenGrafica>(n);
    definition.Descendente = parts[2] == "1";
    // The previous fields go even when none of the saved names match, so the result can be true
    // with CamposY empty.
    definition.CamposY.clear();
    for (const auto& name : SplitText(parts[3], ';')) {
        const std::string trimmed = Trim(name);
        if (trimmed.empty()) continue;
        // Saved names that the table lacks are skipped. The others keep their saved order but take
        // the table's own spelling, and the break adds each saved name at most once.
        for (const auto& f : tableFields)
            if (SameTextAscii(f, trimmed)) {
                definition.CamposY.push_back(f);
                break;
            }
    }
    return true;
}
