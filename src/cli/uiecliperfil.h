// korvane-cli profile: one block per column of a table (or of the fields
// named) over the rows --search and --filter leave, as TSV, Markdown or JSON.
#pragma once

#include <string>
#include <vector>

#include "cli/uiecliargs.h"
#include "store/uieperfil.h"

int RunProfileCommand(const TArgumentosCli& args);

// The blocks of the profiles in the chosen form.
std::string ProfilesText(const std::vector<ColumnProfile>& profiles, ProfileOutput form);
