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
    if (!ini.ValueExists(section, key)) return def;
    const std::string text = Trim(ini.ReadString(section, key, ""));
    if (text.empty()) return def;
    int64_t v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && v >= lo && v <= hi) return v;
    if (onAviso)
        onAviso(Format("Ajuste no válido en [%s] %s=%s: se usa %d.", section, key, text, fallback));
    return fallback;
}

bool EnteroEn(std::string_view text, int lo, int hi, int& value) {
    text = TrimView(text);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    return r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty() &&
           value >= lo && value <= hi;
}

// The thirteen look keys of section, each defaulting to the same field of
// defaults; an ordinal out of range gives the key's own default.
void LeerApariencia(const TIEIniFile& ini, const std::string& s, TIEChartSpec& spec,
                    const TIEChartSpec& defaults, const TIELogEvent& onAviso) {
    const TIEChartSpec base;
    spec.Tipo = static_cast<TIEChartKind>(
        LeerEntero(ini, s, "Tipo", defaults.Tipo, 0, kChartKindCount - 1, base.Tipo, onAviso));
    spec.Agregacion =
        static_cast<TIEAgregacion>(LeerEntero(ini, s, "Agregacion", defaults.Agregacion, 0,
                                              kAgregacionCount - 1, base.Agregacion, onAviso));
    spec.Orden = static_cast<TIEOrdenGrafica>(LeerEntero(
        ini, s, "Orden", defaults.Orden, 0, kOrdenGraficaCount - 1, base.Orden, onAviso));
    spec.Descendente = ini.ReadBool(s, "Descendente", defaults.Descendente);
    spec.MaxCategorias =
        static_cast<int32_t>(LeerEntero(ini, s, "MaxCategorias", defaults.MaxCategorias, INT32_MIN,
                                        INT32_MAX, base.MaxCategorias, onAviso));
    spec.AgruparResto = ini.ReadBool(s, "AgruparResto", defaults.AgruparResto);
    spec.Leyenda = ini.ReadBool(s, "Leyenda", defaults.Leyenda);
    spec.Valores = ini.ReadBool(s, "Valores", defaults.Valores);
    spec.Rejilla = ini.ReadBool(s, "Rejilla", defaults.Rejilla);
    spec.Apilado = ini.ReadBool(s, "Apilado", defaults.Apilado);
    spec.TablaDatos = ini.ReadBool(s, "TablaDatos", defaults.TablaDatos);
    spec.FormatoValores = static_cast<TIEFormatoValor>(
        LeerEntero(ini, s, "FormatoValores", defaults.FormatoValores, 0, kFormatoValorCount - 1,
                   base.FormatoValores, onAviso));
    spec.FormatoPersonal = ini.ReadString(s, "FormatoPersonal", defaults.FormatoPersonal);
}

void LeerCampos(const TIEIniFile& ini, const std::string& s, TIEChartSpec& spec) {
    spec.CampoX = ini.ReadString(s, "CampoX", "");
    spec.CamposY = SplitCamposY(ini.ReadString(s, "CamposY", ""));
    spec.Titulo = ini.ReadString(s, "Titulo", "");
}

bool NecesitaComillas(std::string_view name) {
    return name.empty() || name.find_first_of(" ,\"") != std::string_view::npos ||
           TrimView(name).size() != name.size();
}

}  // namespace

std::string JoinCamposY(const TIEStringArray& names) {
    std::string line;
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) line += ',';
        if (!NecesitaComillas(names[i])) {
            line += names[i];
            continue;
        }
        line += '"';
        for (char c : names[i])
            line += c == '"' ? std::string("\"\"") : std::string(1, c);
        line += '"';
    }
    return line;
}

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
                    name += line[i];
                } else if (i + 1 < line.size() && line[i + 1] == '"') {
                    name += '"';
                    ++i;
                } else {
                    ++i;
                    break;
                }
            }
            while (i < line.size() && line[i] != ',')
                ++i;  // blanks after the quote
        } else {
            const size_t comma = std::min(line.find(',', i), line.size());
            name = Trim(line.substr(i, comma - i));
            i = comma;
        }
        if (!name.empty()) names.push_back(std::move(name));
        ++i;  // the comma
    }
    return names;
}

void WriteChartSpec(TIEIniFile& ini, const std::string& s, const TIEChartSpec& spec,
                    bool withFields) {
    ini.WriteInteger(s, "Tipo", spec.Tipo);
    ini.WriteInteger(s, "Agregacion", spec.Agregacion);
    ini.WriteInteger(s, "Orden", spec.Orden);
    ini.WriteBool(s, "Descendente", spec.Descendente);
    ini.WriteInteger(s, "MaxCategorias", spec.MaxCategorias);
    ini.WriteBool(s, "AgruparResto", spec.AgruparResto);
    ini.WriteBool(s, "Leyenda", spec.Leyenda);
    ini.WriteBool(s, "Valores", spec.Valores);
    ini.WriteBool(s, "Rejilla", spec.Rejilla);
    ini.WriteBool(s, "Apilado", spec.Apilado);
    ini.WriteBool(s, "TablaDatos", spec.TablaDatos);
    ini.WriteInteger(s, "FormatoValores", spec.FormatoValores);
    ini.WriteString(s, "FormatoPersonal", spec.FormatoPersonal);
    if (!withFields) return;
    ini.WriteString(s, "CampoX", spec.CampoX);
    ini.WriteString(s, "CamposY", JoinCamposY(spec.CamposY));
    ini.WriteString(s, "Titulo", spec.Titulo);
}

void ReadChartSpec(const TIEIniFile& ini, const std::string& section, TIEChartSpec& spec,
                   const TIELogEvent& onAviso) {
    LeerApariencia(ini, section, spec, TIEChartSpec(), onAviso);
    LeerCampos(ini, section, spec);
}

void SaveChartSettings(TIEIniFile& ini, const std::string& table, const TIEChartSpec& spec) {
    if (!TrimView(table).empty()) WriteChartSpec(ini, kGrafica + "." + table, spec, true);
    WriteChartSpec(ini, kGrafica, spec, false);
    ini.UpdateFile();
}

void LoadChartSettings(const TIEIniFile& ini, const std::string& table, TIEChartSpec& spec,
                       const TIELogEvent& onAviso) {
    TIEChartSpec general;
    LeerApariencia(ini, kGrafica, general, TIEChartSpec(), onAviso);
    const std::string section = kGrafica + "." + table;
    const bool propia = !table.empty() && ini.SectionExists(section);
    LeerApariencia(ini, propia ? section : kGrafica, spec, general, propia ? onAviso : nullptr);
    if (propia) {
        LeerCampos(ini, section, spec);
    } else {
        spec.CampoX.clear();
        spec.CamposY.clear();
        spec.Titulo = table;
    }
}

void SaveFieldFormat(TIEIniFile& ini, const std::string& table, const std::string& field,
                     const TIEChartSpec& spec) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return;
    ini.WriteString("Formato." + table, key,
                    Format("%d|%s", static_cast<int>(spec.FormatoValores), spec.FormatoPersonal));
    ini.UpdateFile();
}

bool LoadFieldFormat(const TIEIniFile& ini, const std::string& table, const std::string& field,
                     TIEChartSpec& spec) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return false;
    const std::string value = ini.ReadString("Formato." + table, key, "");
    const size_t bar = value.find('|');
    int ordinal = 0;
    if (bar == std::string::npos ||
        !EnteroEn(std::string_view(value).substr(0, bar), 0, kFormatoValorCount - 1, ordinal))
        return false;
    spec.FormatoValores = static_cast<TIEFormatoValor>(ordinal);
    spec.FormatoPersonal = value.substr(bar + 1);
    return true;
}

void SaveCategoryChoice(TIEIniFile& ini, const std::string& table, const std::string& field,
                        const TIEChartSpec& spec) {
    const std::string key = Trim(field);
    if (TrimView(table).empty() || key.empty()) return;
    std::string campos;
    for (size_t i = 0; i < spec.CamposY.size(); ++i)
        campos += (i > 0 ? ";" : "") + spec.CamposY[i];
    ini.WriteString("Categoria." + table, key,
                    Format("%d|%d|%d|%s", static_cast<int>(spec.Agregacion),
                           static_cast<int>(spec.Orden), spec.Descendente ? 1 : 0, campos));
    ini.UpdateFile();
}

bool LoadCategoryChoice(const TIEIniFile& ini, const std::string& table, const std::string& field,
                        TIEChartSpec& spec, const TIEStringArray& tableFields) {
    const std::string key = Trim(field);
    const std::string section = "Categoria." + table;
    if (TrimView(table).empty() || key.empty() || !ini.ValueExists(section, key)) return false;
    const TIEStringArray parts = SplitText(ini.ReadString(section, key, ""), '|');
    if (parts.size() < 4) return false;
    int n = 0;
    if (EnteroEn(parts[0], 0, kAgregacionCount - 1, n))
        spec.Agregacion = static_cast<TIEAgregacion>(n);
    if (EnteroEn(parts[1], 0, kOrdenGraficaCount - 1, n))
        spec.Orden = static_cast<TIEOrdenGrafica>(n);
    spec.Descendente = parts[2] == "1";
    spec.CamposY.clear();
    for (const auto& name : SplitText(parts[3], ';')) {
        const std::string trimmed = Trim(name);
        if (trimmed.empty()) continue;
        for (const auto& f : tableFields)
            if (SameTextAscii(f, trimmed)) {
                spec.CamposY.push_back(f);
                break;
            }
    }
    return true;
}
