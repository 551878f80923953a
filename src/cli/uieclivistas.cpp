/*
 * Lists the saved filters and charts of a table and loads one by name, fitted to the columns the
 * table has now. Each saved field is looked up with FieldIndex and takes the column's own
 * spelling. A field that is gone is dropped with a note, but a filter left with no field, or a
 * chart without its category field, is an error. Notes go to standard error, so standard output
 * holds only the listing.
 */
#include "cli/uieclivistas.h"

#include <cstdio>

#include "cli/uieclisesion.h"
#include "core/uieformato.h"
#include "core/uierutas.h"
#include "core/uietexto.h"
#include "views/uievistas.h"

namespace {

void Nota(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// "...": what the table has, so the user can pick the right name.
std::string UnknownName(const std::string& what, const std::string& name, const std::string& table,
                        const TIEStringArray& saved) {
    std::string message = Format("La tabla \"%s\" no tiene %s \"%s\".", table, what, name);
    message += saved.empty() ? " No hay ninguno guardado."
                             : Format(" Guardados: %s.", JoinText(saved, ", "));
    return message;
}

}  // namespace

int RunViewsCommand(const TArgumentosCli& args) {
    Session s(args);
    // ConnectWithTable has already printed the message when the table is missing, so only the
    // status is left to return.
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    const std::string ini = DefaultSettingsFile();
    TIEStringArray filters, charts;
    ListSavedFilters(ini, args.TablaOrigen, filters);
    ListSavedCharts(ini, args.TablaOrigen, charts);
    // The heading is printed even when nothing is saved, so a reader of the output can always skip
    // one line.
    std::printf("Tipo\tNombre\tDetalle\n");
    for (const auto& name : filters)
        std::printf("filtro\t%s\t%d columna(s)\n", name.c_str(),
                    static_cast<int>(LoadSavedFilter(ini, args.TablaOrigen, name).size()));
    for (const auto& name : charts) {
        TIEChartSpec ajustes;
        LoadChartConfig(ini, args.TablaOrigen, name, &ajustes);
        std::printf("grafica\t%s\t%s por %s\n", name.c_str(), NombresTipoGrafica[ajustes.Tipo],
                    ajustes.CampoX.c_str());
    }
    return kExitOk;
}

TIEFiltrosColumna SavedFilterOf(const std::string& table, const std::string& name,
                                const TIEDataset& columns) {
    const std::string ini = DefaultSettingsFile();
    if (!SavedFilterExists(ini, table, name)) {
        TIEStringArray saved;
        ListSavedFilters(ini, table, saved);
        throw EIEError(UnknownName("un filtro guardado llamado", name, table, saved));
    }
    TIEFiltrosColumna filters;
    int skipped = 0;
    // Taken by value, because the field name and the kind are rewritten before the condition joins
    // the result.
    for (TIEFiltroColumna f : LoadSavedFilter(ini, table, name)) {
        const int field = columns.FieldIndex(f.Campo);
        if (field < 0) {
            ++skipped;
            continue;
        }
        f.Campo = columns.Field(field).Name;
        // The kind comes from the column as it is now, not from the saved filter, since the column
        // may have changed type since it was saved.
        f.Tipo = FieldKindFromDataType(columns.Field(field).DataType);
        filters.push_back(f);
    }
    // The note comes before the check for an empty result, so a filter that loses all its fields
    // gives both the note and the error. One that was saved without fields gives only the error.
    if (skipped > 0)
        Nota(Format("Filtro «%s»: %d campo(s) ya no están en la tabla %s y se han saltado.",
                    FindSavedFilter(ini, table, name), skipped, table));
    if (filters.empty())
        throw EIEError(Format(
            "El filtro «%s» no ha podido aplicarse: ninguno de sus campos está en la tabla %s.",
            FindSavedFilter(ini, table, name), table));
    return filters;
}

TIEChartSpec SavedChartOf(const std::string& table, const std::string& name,
                          const TIEDataset& columns) {
    const std::string ini = DefaultSettingsFile();
    TIEChartSpec ajustes;
    if (!LoadChartConfig(ini, table, name, &ajustes, Nota)) {
        TIEStringArray saved;
        ListSavedCharts(ini, table, saved);
        throw EIEError(UnknownName("una configuración de gráfica llamada", name, table, saved));
    }
    // The name as FindSavedChart gives it, used in the messages below in place of the one typed.
    const std::string stored = FindSavedChart(ini, table, name);
    const int x = columns.FieldIndex(ajustes.CampoX);
    // The chart cannot do without its category field, so this ends the load, while value fields
    // are dropped one by one.
    if (x < 0)
        throw EIEError(
            Format("La configuración «%s» grafica por «%s», que ya no está en la tabla %s.", stored,
                   ajustes.CampoX, table));
    ajustes.CampoX = columns.Field(x).Name;
    int removed = 0;
    // Goes from the back, so that an erase only moves entries already handled. The test comes
    // before the decrement: with three fields the body sees 2, 1 and 0, and an empty list is not
    // entered. The order of the remaining fields is kept, and none may be left; that is not an
    // error here.
    for (size_t i = ajustes.CamposY.size(); i-- > 0;) {
        const int y = columns.FieldIndex(ajustes.CamposY[i]);
        if (y < 0) {
            ajustes.CamposY.erase(ajustes.CamposY.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            ajustes.CamposY[i] = columns.Field(y).Name;
        }
    }
    if (removed > 0)
        Nota(
            Format("Configuración «%s»: %d campo(s) de valores ya no están en %s y se han quitado.",
                   stored, removed, table));
    // A title that is blank after trimming counts as missing, so the chart is headed by the table
    // name.
    if (TrimView(ajustes.Titulo).empty()) ajustes.Titulo = table;
    return ajustes;
}
