// The maintenance commands of korvane-cli: backup, restore, compact, reset.
#pragma once

#include "cli/uiecliargs.h"

// Runs one of the four; the exit status (0, 1, or 2 when a destructive
// command lacks --yes).
int RunMantenimiento(const TArgumentosCli& args);
