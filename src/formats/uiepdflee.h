// The reading side of the PDF import: the file opened through poppler, and
// each page's text as positioned words, turned upright so that the page
// reads left to right and top to bottom whatever its rotation.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace poppler {
class document;
}

// One word as the page shows it, in points from the top left corner of the
// upright page (y grows downward).
struct PdfWord {
    double X0 = 0, Y0 = 0, X1 = 0, Y1 = 0;
    double Tamano = 0;           // font size in points
    bool Monoespaciada = false;  // a fixed-width font: spaces are as wide as letters
    std::string Texto;           // UTF-8
};

class PdfDocument {
public:
    // Opens fileName. EIEError naming the file when it is not a PDF, is
    // damaged (with the library's reason) or needs a password.
    explicit PdfDocument(const std::string& fileName);
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    int Paginas() const;
    // The words of page index (0-based); empty for a page without text.
    std::vector<PdfWord> Palabras(int index) const;

private:
    std::unique_ptr<poppler::document> doc_;
};
