// The layout side of the PDF import: from the lines of all pages to one
// table whose columns are found by the alignment of the cells down the page.
#pragma once

#include <string>
#include <vector>

#include "core/uietypes.h"
#include "formats/uiepdflineas.h"

// Why the lines of one page did or did not become rows.
struct PdfPageSummary {
    int Pagina = 0;
    int Filas = 0;
    int Titulos = 0;      // title lines above the table, notes outside its columns
    int Encabezados = 0;  // the header, and its repetitions on later pages
    int Pies = 0;         // "Página N" footers
    int Reglas = 0;       // rule lines of "-" or "="
};

// Makes the table of the lines of all pages, in page order: the header is
// the line with most cells on the first page that has a line of two cells;
// title lines above it, its repetitions (and what stands above them) on
// later pages, footers and rule lines are not rows. Columns are where the
// cells of the lines below the header line up; two tables side by side with
// one header become one run of rows, left then right. A cell whose words
// stand either side of a caption's left edge, further apart than a word
// space, is two cells run together (a right-aligned number against the next
// column's text). Stops after maxRows
// rows when maxRows is 1 or more. EIEError naming fileName when there is no
// line at all or the table would be too large to be one.
struct PdfReadTable {
    std::vector<PdfPageSummary> Paginas;
    size_t LineaEncabezado = 0;  // 0-based, counted over all lines
};
PdfReadTable BuildPdfTable(std::vector<PdfLine> lines, int maxRows, TIETable& table,
                           const std::string& fileName);
