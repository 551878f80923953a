// The rows a command works on: the table opened as the grid opens it, with
// the --search text and the --filter column filters applied.
#pragma once

#include "cli/uiecliargs.h"
#include "store/uiestore.h"

// Opens args.TablaOrigen in the store's query; true when the search or the
// filters restrict its rows. EUsoIncorrecto for a filter on a missing field.
bool OpenSelectedRows(TIEStore& store, const TArgumentosCli& args);

// The column filters OpenSelectedRows applies: the saved --view first, the
// --filter options after it, fields spelled and typed as the table's columns.
TIEFiltrosColumna SelectedFilters(TIEStore& store, const TArgumentosCli& args);
