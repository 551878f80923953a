// A drawn chart to a file: the PDF with its optional data table, and a PNG
// picture of a given size.
#pragma once

#include <string>

#include "core/uietypes.h"

class QChart;

// Renders chart at escala times its size (see GraficaARgb) and writes the
// PDF; an empty titulo takes the chart's own title, an empty pie the
// "Generado por Korvane el ..." line. tabla (row 0 the header) may be empty.
void GraficaAPdf(QChart* chart, const std::string& archivo, const std::string& titulo,
                 const std::string& pie, const TIETablaTexto& tabla, int escala, bool conTotales);

// The chart laid out at ancho x alto and saved as a PNG file; the file
// appears only when it is complete.
void GraficaAPng(QChart* chart, const std::string& archivo, int ancho, int alto);
