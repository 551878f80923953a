// The files of `korvane-cli chart --pdf/--png`: the computed chart drawn by
// the same chart view as the window's, on the offscreen platform, so that
// no display is needed.
#pragma once

#include <string>

#include "chart/uiechartdata.h"
#include "cli/uieclichartargs.h"

// EIEError when a file cannot be written, or when the tool was built
// without the chart view.
void DibujarArchivos(const TIEChartDatos& datos, const TIEChartSpec& definition,
                     const std::string& tabla, const TArgumentosGrafica& opciones,
                     const TIELogEvent& onLog);
