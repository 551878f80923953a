// korvane-cli sql: one statement on the database. A query prints its rows
// (tab-separated with a header, or CSV, or a Markdown table); any other
// statement runs only with --yes and prints the number of rows it changed.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "cli/uiecliargs.h"
#include "engine/uiedataset.h"

int RunSqlCommand(const TArgumentosCli& args);

// The result in the chosen form, line by line: the header, then one line per
// row, each handed to write as it is made.
void WriteResult(TIEDataset& result, TSalidaSql form,
                 const std::function<void(const std::string&)>& write);

// One value as each form writes it: TSV keeps it on one line (backslash, tab
// and line breaks written as escapes), CSV quotes it when it must and an
// empty text as "", Markdown escapes the cell's bars and breaks lines by <br>.
std::string TsvValue(std::string_view text);
std::string CsvValue(std::string_view text);
std::string MarkdownValue(std::string_view text);
