#include "cli/uieclifilas.h"

#include "cli/uieclivistas.h"
#include "core/uieformato.h"
#include "engine/uiedataset.h"
#include "store/uieorden.h"

namespace {

// The table's fields as the grid types them, from the catalogue: opening the
// whole table (and counting it) only to learn them would cost a pass over
// it. A column without declared type takes its type from its values, which
// only an open result knows: then the table is opened after all.
bool FieldsOf(TIEStore& store, const std::string& table, TIEDataset& fields) {
    TIEStringArray types;
    store.GetFieldTypes(table, types);
    if (types.empty()) return false;
    for (const std::string& line : types) {
        const size_t eq = line.rfind('=');
        if (eq == std::string::npos || eq + 1 == line.size()) return false;
        fields.AddField(FieldFromDeclared(line.substr(0, eq), line.substr(eq + 1)));
    }
    return true;
}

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

TIEFiltrosColumna FiltersOf(const TArgumentosCli& args, const TIEDataset& fields) {
    TIEFiltrosColumna filters;
    if (!args.Vista.empty()) filters = SavedFilterOf(args.TablaOrigen, args.Vista, fields);
    for (const auto& f : FiltersFor(args, fields))
        filters.push_back(f);
    return filters;
}

// " ORDER BY ..." of --order-by, by the kind the grid gives its field; ""
// without one.
std::string OrderOf(const TArgumentosCli& args, const TIEDataset& fields) {
    if (args.OrdenarPor.empty()) return {};
    const int field = fields.FieldIndex(args.OrdenarPor);
    if (field < 0)
        throw EUsoIncorrecto(Format("--order-by: la tabla \"%s\" no tiene el campo \"%s\".",
                                    args.TablaOrigen, args.OrdenarPor));
    return OrderByToSQL(fields.Field(field).Name,
                        FieldKindFromDataType(fields.Field(field).DataType), args.OrdenDescendente);
}

}  // namespace

const TIEDataset& TableFields(TIEStore& store, const std::string& table, TIEDataset& catalogue) {
    if (FieldsOf(store, table, catalogue)) return catalogue;
    catalogue.Clear();
    store.OpenTable(table);
    return store.Query();
}

bool OpenSelectedRows(TIEStore& store, const TArgumentosCli& args) {
    const bool filtered = !args.Busqueda.empty() || !args.Filtros.empty() || !args.Vista.empty();
    if (!filtered && args.OrdenarPor.empty()) {
        store.OpenTable(args.TablaOrigen);
        return false;
    }
    // Only the query that is exported is opened.
    TIEDataset catalogue;
    const TIEDataset& fields = TableFields(store, args.TablaOrigen, catalogue);
    const TIEFiltrosColumna filters = FiltersOf(args, fields);
    const std::string order = OrderOf(args, fields);
    std::string sql;
    if (order.empty())
        store.OpenFiltered(sql, args.TablaOrigen, args.Busqueda, filters, args.BusquedaRegex);
    else
        store.OpenFilteredInOrder(sql, args.TablaOrigen, args.Busqueda, filters, args.BusquedaRegex,
                                  order);
    return filtered;
}

TIEFiltrosColumna SelectedFilters(TIEStore& store, const TArgumentosCli& args) {
    TIEDataset catalogue;
    return FiltersOf(args, TableFields(store, args.TablaOrigen, catalogue));
}
