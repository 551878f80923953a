// dBase and FoxPro tables (.dbf): the reader takes dBase III/IV, FoxPro and
// Visual FoxPro tables with their memo files (.dbt, .fpt); the writer produces
// dBase III+ tables without memo file, texts in Windows-1252.
#pragma once

#include <string>

#include "core/uietypes.h"
#include "engine/uieengine.h"

class TIEDbfImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifDbf; }
    std::string Description() const override { return "Tabla dBase / FoxPro (.dbf)"; }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

class TIEDbfExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifDbf; }
    std::string Description() const override { return "Tabla dBase III+ (.dbf)"; }
    void Export(const TIETable& table, const std::string& fileName,
                const TIEOptions& options) override;
};

void RegisterDbfFormat();
