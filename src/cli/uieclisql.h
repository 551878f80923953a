// korvane-cli sql: one statement on the database. A query prints its rows
// (tab-separated with a header, or CSV, or a Markdown table); any other
// statement runs only with --yes and prints the number of rows it changed.
#pragma once

#include <functional>
#include <string>

#include "cli/uiecliargs.h"
#include "engine/uiedataset.h"

int RunSqlCommand(const TArgumentosCli& args);

// The result in the chosen form, line by line: the header, then one line per
// row, each handed to write as it is made.
void WriteResult(TIEDataset& result, TSalidaSql form,
                 const std::function<void(const std::string&)>& write);
