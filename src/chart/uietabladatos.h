// The data table of a chart as texts: header, one row per category, totals;
// as tab-separated text and as HTML.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"

// Header, one row per category, totals row; empty without datos.
TIETablaTexto TablaDeDatos(const TIEChartDatos* datos, const TIEChartSpec* definition,
                           const TIERegional& regional);
// "Totales (No Registros 1.234)" and its kin.
std::string TextoTotales(TIEAgregacion agregacion, int64_t n, const TIERegional& regional);
// Tab-separated, rows ended by CR LF.
std::string TablaComoTexto(const TIETablaTexto& tabla);
std::string TablaComoHtml(const TIETablaTexto& tabla, bool conTotales);
std::string EscaparHtml(std::string_view texto);
