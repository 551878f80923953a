// Excel 97-2003 workbooks (.xls): the importer reads one worksheet of a BIFF
// record stream (from an OLE2 container or a bare BIFF file, handing files of
// any other content to that format's importer); the exporter writes a table
// as a one-sheet BIFF8 workbook.
#pragma once

#include <string>
#include <string_view>

#include "engine/uiefilasexport.h"

class TIEXlsImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifXls; }
    std::string Description() const override { return "MS Excel 97-2003 (xls, BIFF8)"; }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;

private:
    void ImportOther(const std::string& fileName, TIETable& table, const TIEOptions& options);
};

class TIEXlsExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifXls; }
    std::string Description() const override { return "MS Excel 97-2003 (xls, BIFF8)"; }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

// True when the file exists, is at least 8 bytes long and begins with the
// header of a BOF record (BIFF2 to BIFF8) whose length is 4 to 16.
bool IsBiffFile(const std::string& fileName);

// The sheet name the exporter writes: the trimmed wanted name, else the
// table's name, else "Hoja1"; at most 31 bytes of UTF-8 without splitting a
// character, with * / : ? [ \ ] replaced by blanks.
std::string XlsSheetName(const std::string& wanted, const std::string& tableName);

void RegisterXlsFormat();
