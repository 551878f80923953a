// The pages of a PDF an import reads: "2-5", "3", "4-" (to the end), "-3"
// (from the first), or nothing for all of them.
#pragma once

#include <string>
#include <string_view>

struct PdfPageRange {
    int Desde = 1;  // 1-based, both included
    int Hasta = 0;
};

// False when text is not one of the forms above.
bool IsPageRange(std::string_view text);

// The range text names within a file of the given pages; the end is cut to
// the last page. EIEError naming fileName when text is no range or starts
// after the last page.
PdfPageRange ParsePageRange(std::string_view text, int pages, const std::string& fileName);
