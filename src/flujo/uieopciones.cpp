/*
 * Copies import options between a TIEOptions and the "Opciones" section, one function for each
 * direction. The two must agree on key names and encoding: a key renamed in one alone would
 * quietly load as its default. Nothing is kept here between calls.
 */
#include "flujo/uieopciones.h"

#include <cstdint>
#include <limits>

namespace {

constexpr const char* kSection = "Opciones";

// Zero stands in for a negative or too large number, so 5000000000 gives 0 rather than the
// 705032704 that a plain cast would leave.
int32_t NonNegative(int64_t value) {
    if (value < 0 || value > std::numeric_limits<int32_t>::max()) return 0;
    return static_cast<int32_t>(value);
}

}  // namespace

void LoadImportOptions(const TIEIniFile& ini, TIEOptions& options) {
    const TIEOptions defaults;
    options.HasHeader = ini.ReadBool(kSection, "Encabezado", defaults.HasHeader);
    options.InferTypes = ini.ReadBool(kSection, "DeducirTipos", defaults.InferTypes);
    // A character code; anything that is not one byte means "detect".
    const int64_t code = ini.ReadInteger(kSection, "SeparadorChar", 0);
    options.Delimiter = code > 0 && code < 256 ? static_cast<char>(code) : 0;
    options.SheetName = ini.ReadString(kSection, "Hoja", "");
    options.HtmlTableIndex = NonNegative(ini.ReadInteger(kSection, "TablaHtml", 0));
    options.MaxRows = NonNegative(ini.ReadInteger(kSection, "MaxFilas", 0));
    options.DeriveDates = ini.ReadBool(kSection, "DesglosarFechas", defaults.DeriveDates);
    options.DeriveLogicals = ini.ReadBool(kSection, "AlternoLogicos", defaults.DeriveLogicals);
    options.AddSourceColumn = ini.ReadBool(kSection, "GuardarOrigen", defaults.AddSourceColumn);
    options.AppendToOpen = false;
}

void SaveImportOptions(TIEIniFile& ini, const TIEOptions& options) {
    ini.WriteBool(kSection, "Encabezado", options.HasHeader);
    ini.WriteBool(kSection, "DeducirTipos", options.InferTypes);
    // The cast through unsigned char keeps codes above 127 positive. Where char is signed,
    // character 200 would otherwise be written as -56, which loading takes for "detect".
    ini.WriteInteger(kSection, "SeparadorChar", static_cast<unsigned char>(options.Delimiter));
    ini.WriteString(kSection, "Hoja", options.SheetName);
    ini.WriteInteger(kSection, "TablaHtml", options.HtmlTableIndex);
    ini.WriteInteger(kSection, "MaxFilas", options.MaxRows);
    ini.WriteBool(kSection, "DesglosarFechas", options.DeriveDates);
    ini.WriteBool(kSection, "AlternoLogicos", options.DeriveLogicals);
    ini.WriteBool(kSection, "GuardarOrigen", options.AddSourceColumn);
    ini.DeleteKey(kSection, "Acumular");
}
