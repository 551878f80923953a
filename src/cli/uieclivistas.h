// The saved views of a table as the command-line tool uses them: listed by
// `views`, a saved filter chosen by --view, a chart configuration by --config.
#pragma once

#include <string>

#include "chart/uiechartdata.h"
#include "cli/uiecliargs.h"
#include "engine/uiedataset.h"

int RunViewsCommand(const TArgumentosCli& args);

// The saved filter of the table, its fields spelled and typed as the table's
// columns; fields that the table no longer has are skipped with a note. An
// unknown name is an EIEError that lists the table's saved filters.
TIEFiltrosColumna SavedFilterOf(const std::string& table, const std::string& name,
                                const TIEDataset& columns);
// The saved chart configuration of the table, value fields that vanished
// dropped with a note; EIEError for an unknown name (listing the saved ones)
// or a category field the table no longer has.
TIEChartSpec SavedChartOf(const std::string& table, const std::string& name,
                          const TIEDataset& columns);
