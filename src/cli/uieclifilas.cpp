#include "cli/uieclifilas.h"

#include "cli/uieclivistas.h"
#include "core/uieformato.h"
#include "engine/uiedataset.h"

namespace {

// The kind of each filtered field, as the grid takes it from the column.
TIEFiltrosColumna FiltersFor(const TArgumentosCli& args, const TIEDataset& table) {
    TIEFiltrosColumna filters;
    for (const auto& f : args.Filtros) {
        const int field = table.FieldIndex(f.Campo);
        if (field < 0)
            throw EUsoIncorrecto(Format("--filter: la tabla \"%s\" no tiene el campo \"%s\".",
                                        args.TablaOrigen, f.Campo));
        TIEFiltroColumna fc;
        fc.Campo = table.Field(field).Name;
        fc.Operador = f.Operador;
        fc.Valor = f.Valor;
        fc.Hasta = f.Hasta;
        fc.Tipo = FieldKindFromDataType(table.Field(field).DataType);
        filters.push_back(fc);
    }
    return filters;
}

}  // namespace

bool OpenSelectedRows(TIEStore& store, const TArgumentosCli& args) {
    store.OpenTable(args.TablaOrigen);
    if (args.Busqueda.empty() && args.Filtros.empty() && args.Vista.empty()) return false;
    // A saved filter first, the --filter options added to it.
    TIEFiltrosColumna filters;
    if (!args.Vista.empty()) filters = SavedFilterOf(args.TablaOrigen, args.Vista, store.Query());
    for (const auto& f : FiltersFor(args, store.Query()))
        filters.push_back(f);
    std::string sql;
    store.OpenFiltered(sql, args.TablaOrigen, args.Busqueda, filters);
    return true;
}
