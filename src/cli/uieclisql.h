// korvane-cli sql: one statement on the database. A query prints its rows
// (tab-separated with a header, or CSV, or a Markdown table); any other
// statement runs only with --yes and prints the number of rows it changed.
#pragma once

#include <string>

#include "cli/uiecliargs.h"
#include "engine/uiedataset.h"

int RunSqlCommand(const TArgumentosCli& args);

// The whole result as text in the chosen form, one line per row after the
// header.
std::string ResultText(TIEDataset& result, TSalidaSql form);
