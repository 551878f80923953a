// HTML tables: one <table> of a page read by scanning the text for tags (no
// parser or document tree), and tables written as a self-contained page with
// an embedded style sheet.
#pragma once

#include <string>
#include <string_view>

#include "engine/uiefilasexport.h"

class TIEHtmlImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifHtml; }
    std::string Description() const override;
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

class TIEHtmlExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifHtml; }
    std::string Description() const override;
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

void RegisterHtmlFormat();
