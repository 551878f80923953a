// The machine's number conventions for what korvane-cli shows as the user
// would see it (the chart's data table): taken from the locale that the
// environment names (LC_ALL, then LC_NUMERIC / LC_MONETARY, then LANG)
// through a locale object of its own, so the process's C locale, which the
// rest of the program never formats numbers with, stays as it is.
#pragma once

#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"

TIERegional RegionalDeLaMaquina();
