// Workbooks written by other programs: numbers in exponent form, elements
// with a namespace prefix, and workbooks saved with a password. The files
// under tests/fixtures/ come from tests/fixtures/generate_real_files.py.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/uietexto.h"
#include "core/uievalor.h"
#include "engine/uieengine.h"
#include "formats/uieregistro.h"
#include "formats/uieformatonum.h"
#include "formats/uiexls.h"
#include "formats/uiexlsx.h"
#include "tablecells.h"
#include "testsupport.h"
#include "xlsxpaquete.h"

using testing::HasSubstr;
using testsupport::Cells;
using testsupport::ColumnNames;
using testsupport::Fixture;
using testsupport::TableCells;

namespace {

std::unique_ptr<TIETable> ImportWithDriver(const std::string& path) {
    RegisterAllFormats();
    TIEOptions options;
    options.AddSourceColumn = false;
    return ImportFile(path, ifUnknown, &options, nullptr, nullptr);
}

}  // namespace

TEST(NumberCellText, WritesEveryNumberInThePlainFormTheParsersRead) {
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1e-5, "0.00001"},
        {-1.5e-10, "-0.00000000015"},
        {6.02e23, "602000000000000000000000.0"},  // beyond the 64-bit integers
        {1e18, "1000000000000000000"},
        {-42, "-42"},
        {0.1 + 0.2, "0.3"},  // 15 significant digits
        {3.5, "3.5"},
    };
    for (const Case& c : cases) {
        const std::string text = NumberCellText(c.value);
        EXPECT_EQ(text, c.text) << c.value;
        double back = 0;
        int64_t whole = 0;
        EXPECT_TRUE(TryParseNumber(text, back) || TryParseInteger(text, whole)) << text;
    }
}

// A cell typed as a number stays a number whatever notation its writer used:
// openpyxl writes 1e-05, LibreOffice 1E-005 in .xlsx; in .xls the value is a
// double that no integer column can hold.
TEST(WorkbooksOfOtherPrograms, NumbersInExponentFormStayNumbers) {
    const Cells expected = {{"muy pequeno", "0.00001"},
                            {"diminuto", "0.00000000015"},
                            {"avogadro", "602000000000000000000000.0"},
                            {"uno", "1"}};
    for (const char* file : {"xlsx/exponentes_openpyxl.xlsx", "xlsx/exponentes_libreoffice.xlsx",
                             "xls/exponentes_xlwt.xls", "xls/exponentes_libreoffice.xls"}) {
        SCOPED_TRACE(file);
        auto table = ImportWithDriver(Fixture(file));
        EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"nombre", "valor"}));
        EXPECT_EQ(TableCells(*table), expected);
        ASSERT_EQ(table->ColumnCount(), 2);
        EXPECT_EQ(table->Column(1).Kind, fkFloat);
        EXPECT_EQ(NormalizeValue(fkFloat, table->Row(2).GetValue(1)), "6.02e+23");
    }
}

// Every element written as x:sst, x:si, x:t, x:row, x:c with x bound to the
// spreadsheet namespace: the texts are read as those of any other workbook.
TEST(WorkbooksOfOtherPrograms, ElementsWithANamespacePrefixKeepTheirTexts) {
    auto table = ImportWithDriver(Fixture("xlsx/prefijos_x.xlsx"));
    EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"nombre", "ciudad", "saldo"}));
    EXPECT_EQ(TableCells(*table), (Cells{{"Ana", "Sevilla", "10.5"}, {"Luis", "Bilbao", "3"}}));
}

// Only a t of the spreadsheet namespace is the text of a string item.
TEST(WorkbooksOfOtherPrograms, TextElementsAreMatchedWithinTheSpreadsheetNamespace) {
    struct Case {
        const char* item;
        const char* text;
    } cases[] = {
        {"<t>plano</t>", "plano"},
        {"<x:t xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">a</x:t>", "a"},
        {"<s:r xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><s:t>es</s:t></s:r>"
         "<s:r xmlns:s=\"http://purl.oclc.org/ooxml/spreadsheetml/main\"><s:t>tricto</s:t></s:r>",
         "estricto"},
        {"<t>visto</t><o:t xmlns:o=\"urn:otra-cosa\">oculto</o:t>", "visto"},
    };
    for (const Case& c : cases) {
        testsupport::TempDir dir;
        const std::string path = dir.File("libro.xlsx");
        xlsxtest::WriteZip(
            path,
            xlsxtest::OneSheet("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>",
                               {{"xl/sharedStrings.xml", xlsxtest::SharedStringsXml({c.item})}}));
        TIETable table;
        TIEOptions options;
        options.HasHeader = false;
        TIEXlsxImporter importer;
        importer.Import(path, table, options);
        EXPECT_EQ(TableCells(table), (Cells{{c.text}})) << c.item;
    }
}

// Saved with a password (LibreOffice's .xls with a FILEPASS record; an .xlsx
// that is an encrypted package): refused as such, naming the file, whichever
// importer is asked.
TEST(WorkbooksOfOtherPrograms, WorkbooksSavedWithAPasswordAreRefusedAsSuch) {
    RegisterAllFormats();
    for (const char* file : {"xls/cifrado.xls", "xlsx/cifrado.xlsx"}) {
        const std::string path = Fixture(file);
        std::vector<std::function<void()>> ways = {
            [&] { ImportWithDriver(path); },
            [&] {
                TIETable table;
                TIEXlsImporter().Import(path, table, TIEOptions());
            },
        };
        if (ExtractFileExt(path) == ".xlsx")
            ways.push_back([&] {
                TIETable table;
                TIEXlsxImporter().Import(path, table, TIEOptions());
            });
        for (const auto& import : ways) {
            try {
                import();
                ADD_FAILURE() << file << " was read";
            } catch (const EIEError& e) {
                EXPECT_THAT(e.what(), HasSubstr("protegido con contraseña")) << file;
                EXPECT_THAT(e.what(), HasSubstr(path));
            }
        }
    }
}
