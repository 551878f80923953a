// The chart as a PDF file: the chart's pixels as one zlib-compressed RGB
// image, optionally with the chart's data table at its left drawn as real
// text in the two standard fonts, paginated when it is long. The pixels come
// from the chart view above; nothing here draws a chart.
//
// Texts handed to the layout and writing functions are already in code page
// 1252 (TextosPdfGrafica converts the UTF-8 ones).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"

// The layout of the data table.
struct TDisenoTabla {
    double TamLetra = 9;     // 6 to 9 points
    double AltoFila = 14.4;  // TamLetra x 1.6
    std::vector<double> Anchos;
    double AnchoTotal = 0;
    int32_t FilasPorPagina = 1;  // rows after the header that fit on a page
    int32_t Paginas = 1;
};

// An A4 page, landscape or portrait, with its content box.
struct TPaginaPdf {
    double Ancho = 595, Alto = 842;
    double Arriba = 806;  // top of the content
    double Abajo = 36;    // bottom of the content
    double AnchoUtil() const { return Ancho - 72; }
    double AltoUtil() const { return Arriba - Abajo; }
};
TPaginaPdf PaginaPdf(bool apaisado, bool conTitulo, bool conPie);

// Width in points of a code page 1252 text in Helvetica or Helvetica-Bold.
double AnchoTexto(std::string_view cp1252, double tamano, bool negrita);
// The text cut with "..." so that it is no wider than ancho.
std::string AjustarTexto(std::string_view cp1252, double ancho, double tamano, bool negrita);
// Row 0 is the header; with conTotales the last row is the totals row.
TDisenoTabla DisenarTabla(const TIETablaTexto& tabla, double anchoMax, double altoMax,
                          bool conTotales);

// The title, footer and table of a chart PDF in code page 1252; an empty
// footer becomes "Generado por Korvane el dd/mm/yyyy hh:nn".
struct TTextosPdfGrafica {
    std::string Titulo;
    std::string Pie;
    TIETablaTexto Tabla;
};
TTextosPdfGrafica TextosPdfGrafica(const std::string& titulo, const std::string& pie,
                                   const TIETablaTexto& tabla);
// The footer of a chart's PDF: "title  ·  tabla name  ·  dd/mm/yyyy hh:nn"
// with the current date and time.
std::string PieGraficaPdf(const std::string& titulo, const std::string& tabla);
// Height / width wanted for the image so that it fills the room the table
// leaves on a landscape page; 0 without a table (any proportion will do).
double ProporcionImagen(const TTextosPdfGrafica& textos, bool conTotales);

// Writes the file from ancho x alto pixels, three bytes each (red, green,
// blue), rows from the top. The file appears only when it is complete; a
// failure leaves an older file of that name as it was.
void EscribirPdfGrafica(const std::string& archivo, const std::vector<uint8_t>& rgb, int ancho,
                        int alto, const std::string& titulo, const std::string& pie, bool apaisado,
                        const TIETablaTexto& tabla, bool conTotales);
