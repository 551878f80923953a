// The rows a command works on: the table opened as the grid opens it, with
// the --search text and the --filter column filters applied.
#pragma once

#include "cli/uiecliargs.h"
#include "store/uiestore.h"

// The table's fields as the grid types them: from the catalogue into
// catalogue, or else from the table opened in the store's query.
const TIEDataset& TableFields(TIEStore& store, const std::string& table, TIEDataset& catalogue);

// Opens args.TablaOrigen in the store's query; true when the search or the
// filters restrict its rows. EUsoIncorrecto for a filter on a missing field.
bool OpenSelectedRows(TIEStore& store, const TArgumentosCli& args);

// The column filters OpenSelectedRows applies: the saved --view first, the
// --filter options after it, fields spelled and typed as the table's columns.
TIEFiltrosColumna SelectedFilters(TIEStore& store, const TArgumentosCli& args);
