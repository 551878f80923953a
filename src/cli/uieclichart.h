// korvane-cli chart: the chart of a table's rows (those of --search and
// --filter, then of the --drill path) as tab-separated text, or its data
// table as the window shows it.
#pragma once

#include "chart/uiechartdata.h"
#include "cli/uiecliargs.h"
#include "engine/uiedataset.h"

int RunChartCommand(const TArgumentosCli& args);

// The chart the command draws for args on the table whose fields ds has:
// a saved configuration, the table's remembered chart or the defaults, with
// the options given over it. EIEError for a field the table does not have.
TIEChartSpec ChartDefinitionOf(const TArgumentosCli& args, TIEDataset& ds);
