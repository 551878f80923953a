// dBase and FoxPro tables (.dbf): the reader takes dBase III/IV, FoxPro and
// Visual FoxPro tables with their memo files (.dbt, .fpt); the writer produces
// dBase III+ tables without memo file, texts in Windows-1252.
#pragma once

#include <string>

#include "core/uietypes.h"
#include "engine/uiefilasexport.h"

class TIEDbfImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifDbf; }
    std::string Description() const override { return "Tabla dBase / FoxPro (.dbf)"; }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

class TIEDbfExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifDbf; }
    std::string Description() const override { return "Tabla dBase III+ (.dbf)"; }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

void RegisterDbfFormat();
