// Excel 2007+ workbooks (.xlsx): the reader of one worksheet into a table and
// the writer of a table as a one-sheet workbook, both without a spreadsheet
// engine (ZIP through libzip, XML through pugixml, all in memory).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/uiefechas.h"
#include "core/uietypes.h"
#include "engine/uiefilasexport.h"

class TIEXlsxImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifExcel; }
    std::string Description() const override;
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
};

class TIEXlsxExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifExcel; }
    std::string Description() const override;
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

void RegisterXlsxFormat();

// ---- Pieces shared by the reader and the writer ----

// The most columns a worksheet can have (A to XFD).
constexpr int kXlsxMaxColumns = 16384;

// Column letters of a zero-based index: 0 -> A, 25 -> Z, 26 -> AA, 702 -> AAA.
std::string XlsxColumnLetters(int index);
// Zero-based column of a cell reference such as "AB12" or "$C$3": letters
// count, digits and other characters are skipped; no letters gives 0. A
// reference beyond the last column gives nothing.
std::optional<int> XlsxColumnIndex(std::string_view reference);

// The text of a serial number shown with a date or time format:
// "hh:nn:ss" below 1, "yyyy-mm-dd hh:nn:ss" with a time of day, else
// "yyyy-mm-dd". In the 1900 system serial 60 is the missing 29 February 1900;
// in the 1904 system serial 0 is 1 January 1904. Nothing for a serial outside
// the years 1900 to 9999.
std::optional<std::string> XlsxSerialText(double serial, bool date1904);
// The serial number (1900 system) of a date-time value.
double XlsxSerialNumber(TIEDateTime value);

// The name of the written sheet: Title, else the table's Name, else "Datos",
// with the characters a sheet name cannot hold replaced, cut to 31 bytes.
std::string XlsxSheetName(const TIETable& table, const TIEOptions& options);
