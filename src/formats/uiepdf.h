// PDF: a table exported as paginated pages of text in a ruled grid, written
// by our own writer with the two standard Helvetica fonts; and a table read
// back out of a PDF's text by the positions of its fragments.
#pragma once

#include <string>
#include <vector>

#include "engine/uieengine.h"
#include "formats/uiepdflee.h"

class TIEPdfExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifPdf; }
    std::string Description() const override;
    void Export(const TIETable& table, const std::string& fileName,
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
