// A page's positioned words cut into lines and each line into cells.
#pragma once

#include <string>
#include <vector>

#include "formats/uiepdflee.h"

// Where two words of a cell meet: the space between them in Texto and the
// edges on either side.
struct PdfSeam {
    size_t Espacio = 0;
    double Fin = 0, Inicio = 0;  // right edge of the word before, left edge of the next
};

// Words of one line close enough together to read as one text.
struct PdfCell {
    double X0 = 0, X1 = 0;
    std::string Texto;
    std::vector<PdfSeam> Juntas;
};

struct PdfLine {
    int Pagina = 0;               // 1-based
    double Y = 0;                 // middle of the line, downward from the top
    double Tamano = 0;            // largest font size of its words
    std::vector<PdfCell> Celdas;  // left to right
};

// The words of one page as lines, top to bottom. Words on one baseline
// (within a fraction of their font size) form a line; within it, words
// closer than a fraction of the font size (two spaces for a fixed-width
// font) form one cell.
std::vector<PdfLine> CutIntoLines(std::vector<PdfWord> words, int page);
