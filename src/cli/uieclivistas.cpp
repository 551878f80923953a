/*
 * Lists, saves and deletes the named filters and chart configurations kept per table in the
 * settings file, and fits a saved one to the table's present columns. RunViewsCommand checks the
 * options, connects, and then hands over to one function per action. SavedFilterOf and
 * SavedChartOf take the columns as a dataset instead and look up each stored field there by name.
 * Both sides get the file's path from DefaultSettingsFile, so what one saves the other finds.
 */
#include "cli/uieclivistas.h"

#include <cstdio>

#include "cli/uieclichart.h"
#include "cli/uieclifilas.h"
#include "cli/uieclisesion.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uierutas.h"
#include "core/uietexto.h"
#include "engine/uiedestino.h"
#include "views/uievistas.h"

namespace {

// Notes go to stderr, which keeps them out of the table that ListViews writes to standard output.
void Nota(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
}

// "...": what the table has, so the user can pick the right name.
std::string UnknownName(const std::string& what, const std::string& name, const std::string& table,
                        const TIEStringArray& saved) {
    // what is a Spanish noun phrase with its article, such as "un filtro guardado llamado",
    // because it lands between "no tiene" and the quoted name.
    std::string message = Format("La tabla \"%s\" no tiene %s \"%s\".", table, what, name);
    message += saved.empty() ? " No hay ninguno guardado."
                             : Format(" Guardados: %s.", JoinText(saved, ", "));
    return message;
}

// One line per view, the file read once whatever their number.
int ListViews(const std::string& table) {
    const TIEIniFile ini(DefaultSettingsFile());
    TIEStringArray filters, charts;
    ListSavedFilters(ini, table, filters);
    ListSavedCharts(ini, table, charts);
    // The header is written before any view is looked at, so a table without views still yields
    // this one line.
    WriteStandardOutput("Tipo\tNombre\tDetalle\n");
    for (const auto& name : filters)
        WriteStandardOutput(Format("filtro\t%s\t%d columna(s)\n", name,
                                   static_cast<int>(LoadSavedFilter(ini, table, name).size())));
    for (const auto& name : charts) {
        // Declared inside the loop so that no setting of one chart carries over to the next.
        TIEChartSpec definition;
        LoadChartConfig(ini, table, name, &definition);
        // Tipo indexes the array directly, so NombresTipoGrafica must keep the order of the chart
        // types.
        WriteStandardOutput(Format("grafica\t%s\t%s por %s\n", name,
                                   NombresTipoGrafica[definition.Tipo], definition.CampoX));
    }
    FlushStandardOutput();
    return kExitOk;
}

// The filters export would apply with the same options, under a name.
int SaveFilterView(Session& s, const TArgumentosCli& args) {
    const std::string& table = args.TablaOrigen;
    // Trimmed, so that spaces around the name given do not become part of the stored one.
    const std::string name = Trim(args.NombreVista);
    const int count =
        SaveFilter(DefaultSettingsFile(), table, name, SelectedFilters(s.store, args));
    s.log.Log(Format("Filtro «%s» guardado para %s: %d columna(s).", name, table, count));
    return kExitOk;
}

// The chart the chart command would draw with the same options, under a name.
int SaveChartView(Session& s, const TArgumentosCli& args) {
    const std::string& table = args.TablaOrigen;
    const std::string name = Trim(args.NombreVista);
    // The table has to be open first: the chart definition is worked out against the store's
    // query.
    s.store.OpenTable(table);
    const TIEChartSpec definition = ChartDefinitionOf(args, s.store.Query());
    SaveChartConfig(DefaultSettingsFile(), table, name, &definition);
    s.log.Log(Format("Configuración de gráfica «%s» guardada para %s (%s de %s por %s).", name,
                     table, NombresTipoGrafica[definition.Tipo], JoinText(definition.CamposY, ", "),
                     definition.CampoX));
    return kExitOk;
}

// Both kinds go: a filter and a chart configuration may share the name.
int DeleteView(Session& s, const TArgumentosCli& args) {
    const std::string ini = DefaultSettingsFile();
    const std::string& table = args.TablaOrigen;
    // Both names are looked up before anything is deleted; an empty result means no view of that
    // kind matches. The log then quotes the name found, not the one typed.
    const std::string filter = FindSavedFilter(ini, table, args.NombreVista);
    const std::string chart = FindSavedChart(ini, table, args.NombreVista);
    bool deleted = false;
    if (!filter.empty() && DeleteSavedFilter(ini, table, filter)) {
        s.log.Log(Format("Filtro guardado «%s» borrado de %s.", filter, table));
        deleted = true;
    }
    if (!chart.empty() && DeleteSavedChart(ini, table, chart)) {
        s.log.Log(Format("Configuración de gráfica «%s» eliminada de %s.", chart, table));
        deleted = true;
    }
    if (deleted) return kExitOk;
    // Reached when neither kind was deleted. The lists are joined, filters first, and a shared
    // name shows twice: filters {a} and charts {a, b} give "Guardados: a, a, b."
    TIEStringArray filters, charts;
    ListSavedFilters(ini, table, filters);
    ListSavedCharts(ini, table, charts);
    filters.insert(filters.end(), charts.begin(), charts.end());
    return Fail(UnknownName("una vista guardada llamada", Trim(args.NombreVista), table, filters));
}

// Some setting of the chart was given (not what it reads or where it goes).
bool AnyChartSetting(const TArgumentosGrafica& g) {
    // A new chart option has to be added here too, or CheckViewsOptions would let it pass
    // unnoticed where chart settings are refused.
    return g.CampoX || !g.CamposY.empty() || g.Agregacion || g.Orden || g.Descendente ||
           g.MaxCategorias || g.AgruparResto || g.Formato || !g.Mascara.empty() ||
           !g.Configuracion.empty() || g.Tipo || g.Apilado || g.Valores || g.SinLeyenda ||
           g.SinRejilla || g.Titulo;
}

EUsoIncorrecto ViewsUsage(const std::string& message) {
    EUsoIncorrecto e(message);
    e.Orden = TOrdenCli::Vistas;
    return e;
}

// What would be taken and then not saved is refused: a saved filter keeps
// column filters only, a chart configuration no rows.
void CheckViewsOptions(const TArgumentosCli& r) {
    const bool rowsGiven = !r.Filtros.empty() || !r.Busqueda.empty() || !r.Vista.empty();
    const bool chartGiven = AnyChartSetting(r.Grafica);
    switch (r.CambioVista) {
        case TCambioVista::GuardarFiltro:
            // rowsGiven would be too strict here, since --filter and --view supply the very
            // columns being saved; only the search has no place in a saved filter.
            if (!r.Busqueda.empty())
                throw ViewsUsage(
                    "Un filtro guardado lleva solo filtros de columna: --search no se guarda.");
            if (chartGiven) throw ViewsUsage("Las opciones de la gráfica van con --save-chart.");
            break;
        case TCambioVista::GuardarGrafica:
            if (rowsGiven)
                throw ViewsUsage(
                    "Una configuración de gráfica no guarda filas: --filter, --search y --view "
                    "van con --save-filter.");
            break;
        // Covers deleting and plain listing, which take neither rows nor chart settings; the
        // message opens with "--delete" or "views" accordingly.
        default:
            if (rowsGiven || chartGiven)
                throw ViewsUsage(Format(
                    "%s no lleva más opciones: --filter y --view van con --save-filter, las de "
                    "la gráfica con --save-chart.",
                    r.CambioVista == TCambioVista::Borrar ? "--delete" : "views"));
    }
}

}  // namespace

int RunViewsCommand(const TArgumentosCli& args) {
    // Comes before the session is built, so a wrong mix of options is refused without connecting.
    CheckViewsOptions(args);
    Session s(args);
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    switch (args.CambioVista) {
        case TCambioVista::GuardarFiltro:
            return SaveFilterView(s, args);
        case TCambioVista::GuardarGrafica:
            return SaveChartView(s, args);
        case TCambioVista::Borrar:
            return DeleteView(s, args);
        // Without a change asked for, the command lists, in step with the default case of
        // CheckViewsOptions.
        default:
            return ListViews(args.TablaOrigen);
    }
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
    // Each filter is taken by copy because its field name and type are rewritten below.
    for (TIEFiltroColumna f : LoadSavedFilter(ini, table, name)) {
        const int field = columns.FieldIndex(f.Campo);
        if (field < 0) {
            ++skipped;
            continue;
        }
        f.Campo = columns.Field(field).Name;
        // The type comes from the column as it is now, so a column whose type changed since the
        // save is filtered by its present type.
        f.Tipo = FieldKindFromDataType(columns.Field(field).DataType);
        filters.push_back(f);
    }
    // With three saved fields and one gone, the note counts 1 and the other two are returned.
    if (skipped > 0)
        Nota(Format("Filtro «%s»: %d campo(s) ya no están en la tabla %s y se han saltado.",
                    FindSavedFilter(ini, table, name), skipped, table));
    // An empty list is refused, since it would leave the caller with no condition in place of the
    // filter asked for.
    if (filters.empty())
        throw EIEError(Format(
            "El filtro «%s» no ha podido aplicarse: ninguno de sus campos está en la tabla %s.",
            FindSavedFilter(ini, table, name), table));
    return filters;
}

TIEChartSpec SavedChartOf(const std::string& table, const std::string& name,
                          const TIEDataset& columns) {
    const std::string ini = DefaultSettingsFile();
    TIEChartSpec definition;
    // Nota is passed along to receive the loader's own messages; a false result is treated as an
    // unknown name.
    if (!LoadChartConfig(ini, table, name, &definition, Nota)) {
        TIEStringArray saved;
        ListSavedCharts(ini, table, saved);
        throw EIEError(UnknownName("una configuración de gráfica llamada", name, table, saved));
    }
    const std::string stored = FindSavedChart(ini, table, name);
    const int x = columns.FieldIndex(definition.CampoX);
    // A missing category field ends the load, unlike a missing value field, which is merely
    // dropped below.
    if (x < 0)
        throw EIEError(
            Format("La configuración «%s» grafica por «%s», que ya no está en la tabla %s.", stored,
                   definition.CampoX, table));
    definition.CampoX = columns.Field(x).Name;
    int removed = 0;
    // Runs backwards so that an erase shifts only entries already checked, and tests i before
    // decrementing so that the unsigned index never wraps inside the body. With {A, B, C} and B
    // gone, C is kept, B erased, A kept: {A, C}, removed 1.
    for (size_t i = definition.CamposY.size(); i-- > 0;) {
        const int y = columns.FieldIndex(definition.CamposY[i]);
        if (y < 0) {
            definition.CamposY.erase(definition.CamposY.begin() + static_cast<std::ptrdiff_t>(i));
            ++removed;
        } else {
            definition.CamposY[i] = columns.Field(y).Name;
        }
    }
    if (removed > 0)
        Nota(
            Format("Configuración «%s»: %d campo(s) de valores ya no están en %s y se han quitado.",
                   stored, removed, table));
    // A title that is empty or only blanks gives way to the table's name.
    if (TrimView(definition.Titulo).empty()) definition.Titulo = table;
    return definition;
}
