// PDF: a table exported as paginated pages of text in a ruled grid, written
// by our own writer with the two standard Helvetica fonts; and a table read
// back out of a PDF's text by the positions of its fragments.
#pragma once

#include <string>
#include <vector>

#include "engine/uiefilasexport.h"
#include "formats/uiepdflee.h"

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

private:
    void BuildTable(std::vector<TFragmento>& fragments, TIETable& table, const TIEOptions& options,
                    const std::string& fileName);
};

void RegisterPdfFormat();
