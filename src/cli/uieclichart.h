// korvane-cli chart: the chart of a table's rows (those of --search and
// --filter, then of the --drill path) as tab-separated text, or its data
// table as the window shows it.
#pragma once

#include "cli/uiecliargs.h"

int RunChartCommand(const TArgumentosCli& args);
