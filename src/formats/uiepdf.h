// PDF: a table exported as paginated pages of text in a ruled grid, written
// by our own writer with the two standard Helvetica fonts; and a table read
// out of a PDF's text by the positions of its words.
#pragma once

#include <string>
#include <vector>

#include "engine/uiefilasexport.h"

class TIEPdfExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifPdf; }
    std::string Description() const override;
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

class TIEPdfImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifPdf; }
    std::string Description() const override;
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

void RegisterPdfFormat();
