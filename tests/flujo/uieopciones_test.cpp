/*
 * Checks that import options survive a trip through an ini file and that missing or unusable
 * entries give the values of a default TIEOptions. Each test writes its own file in a temporary
 * folder, loads it over an object preset to other values, and compares field by field.
 * AppendToOpen stays outside the shared comparison and is asserted separately, because it must
 * come back false whatever was stored or set before.
 */
#include "flujo/uieopciones.h"

#include <gtest/gtest.h>

#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

void ExpectSameImportOptions(const TIEOptions& a, const TIEOptions& b) {
    EXPECT_EQ(a.HasHeader, b.HasHeader);
    EXPECT_EQ(a.InferTypes, b.InferTypes);
    EXPECT_EQ(a.Delimiter, b.Delimiter);
    EXPECT_EQ(a.SheetName, b.SheetName);
    EXPECT_EQ(a.HtmlTableIndex, b.HtmlTableIndex);
    EXPECT_EQ(a.MaxRows, b.MaxRows);
    EXPECT_EQ(a.DeriveDates, b.DeriveDates);
    EXPECT_EQ(a.DeriveLogicals, b.DeriveLogicals);
    EXPECT_EQ(a.AddSourceColumn, b.AddSourceColumn);
}

}  // namespace

TEST(ImportOptionsSettings, RoundTripKeepsEverythingButAcumular) {
    TempDir dir;
    const std::string file = dir.File("korvane.ini");
    // Seeding the key beforehand shows that saving removes an existing entry, not just that it
    // writes none.
    WriteAll(file, "[Opciones]\r\nAcumular=1\r\n");
    TIEOptions saved;
    saved.HasHeader = false;
    saved.InferTypes = false;
    saved.Delimiter = '\t';
    saved.SheetName = "Hoja de ventas";
    saved.HtmlTableIndex = 3;
    saved.MaxRows = 1000;
    saved.DeriveDates = false;
    saved.DeriveLogicals = false;
    saved.AddSourceColumn = false;
    saved.AppendToOpen = true;
    {
        TIEIniFile ini(file);
        SaveImportOptions(ini, saved);
        ini.UpdateFile();
    }
    const std::string text = ReadAll(file);
    // The delimiter is stored as its character code, so a tab becomes 9.
    EXPECT_NE(text.find("SeparadorChar=9"), std::string::npos) << text;
    EXPECT_NE(text.find("TablaHtml=3"), std::string::npos) << text;
    EXPECT_EQ(text.find("Acumular"), std::string::npos) << text;

    TIEOptions loaded;
    loaded.AppendToOpen = true;
    LoadImportOptions(TIEIniFile(file), loaded);
    ExpectSameImportOptions(loaded, saved);
    EXPECT_FALSE(loaded.AppendToOpen);
}

TEST(ImportOptionsSettings, MissingOrBadValuesGiveTheDefaults) {
    TempDir dir;
    // No entries at all, then numbers out of range (999 is no character code), then texts that are
    // not numbers and a value beyond 32 bits.
    const char* const cases[] = {
        "",
        "[Opciones]\r\nSeparadorChar=999\r\nTablaHtml=-4\r\nMaxFilas=-1\r\n",
        "[Opciones]\r\nSeparadorChar=abc\r\nTablaHtml=x\r\nMaxFilas=99999999999\r\nAcumular=1\r\n",
    };
    for (const char* ini : cases) {
        SCOPED_TRACE(ini);
        const std::string file = dir.File("bad.ini");
        WriteAll(file, ini);
        TIEOptions loaded;
        loaded.HasHeader = false;
        loaded.Delimiter = ';';
        loaded.MaxRows = 7;
        LoadImportOptions(TIEIniFile(file), loaded);
        ExpectSameImportOptions(loaded, TIEOptions());
        EXPECT_FALSE(loaded.AppendToOpen);
    }
}
