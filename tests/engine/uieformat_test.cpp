#include "engine/uieformat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testsupport.h"

using namespace testsupport;

namespace {

TEST(FormatFromExtension, MapsEveryRecognisedExtension) {
    struct Case {
        const char* name;
        TIEFormat expected;
    } cases[] = {
        {"a.csv", ifCsv},
        {"a.TXT", ifCsv},
        {"a.tsv", ifCsv},
        {"a.tab", ifCsv},
        {"a.xlsx", ifExcel},
        {"a.XLSM", ifExcel},
        {"a.xls", ifXls},
        {"a.xlt", ifXls},
        {"a.dbf", ifDbf},
        {"a.accdb", ifAccess},
        {"a.mdb", ifAccess},
        {"a.accde", ifAccess},
        {"a.xml", ifXml},
        {"a.html", ifHtml},
        {"a.htm", ifHtml},
        {"a.xhtml", ifHtml},
        {"a.sql", ifSql},
        {"a.pdf", ifPdf},
        {"a.json", ifJson},
        {"a.JSONL", ifJson},
        {"a.ndjson", ifJson},
        {"a.dat", ifUnknown},
        {"sin_extension", ifUnknown},
        {"/tmp/x.csv/leeme", ifUnknown},  // a dot in a folder is no extension
        {"/datos/informe.tar.csv", ifCsv},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatFromExtension(c.name), c.expected) << c.name;
}

class Sniffing : public ::testing::Test {
protected:
    TempDir dir_;
};

std::string DbfHeader(unsigned char version, unsigned headerLength, unsigned recordLength) {
    std::string h(32, '\0');
    h[0] = char(version);
    h[8] = char(headerLength & 0xFF);
    h[9] = char(headerLength >> 8);
    h[10] = char(recordLength & 0xFF);
    h[11] = char(recordLength >> 8);
    return h;
}

TEST_F(Sniffing, RecognisesEachFormatByItsFirstBytes) {
    const std::string blank1024 = std::string(1100, ' ');
    struct Case {
        const char* name;
        std::string bytes;
        TIEFormat expected;
    } cases[] = {
        {"pdf", "%PDF-1.4\n", ifPdf},
        {"ole2", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), ifXls},
        {"ole2 cut short", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), ifUnknown},
        {"dbf", DbfHeader(0x03, 65, 10), ifDbf},
        {"dbf foxpro", DbfHeader(0x30, 32 * 10 + 1, 1), ifDbf},
        {"dbf header too short", DbfHeader(0x03, 33, 10), ifUnknown},
        {"dbf header length not 32n+1", DbfHeader(0x03, 66, 10), ifUnknown},
        {"dbf record length 0", DbfHeader(0x03, 65, 0), ifUnknown},
        {"dbf unknown version", DbfHeader(0x06, 65, 10), ifUnknown},
        {"dbf fewer than 32 bytes", DbfHeader(0x03, 65, 10).substr(0, 31), ifUnknown},
        {"jet", std::string(4, '\0') + "Standard Jet DB" + std::string(8, '\0'), ifAccess},
        {"ace", std::string(4, '\0') + "Standard ACE DB" + std::string(8, '\0'), ifAccess},
        {"zip", "PK\x03\x04rest", ifExcel},
        {"html doctype", "<!DOCTYPE HTML><html>", ifHtml},
        {"html", "<HTML><body>", ifHtml},
        {"table after BOM and blank lines", "\xEF\xBB\xBF\r\n\r\n  <table><tr>", ifHtml},
        {"xhtml behind xml declaration", "<?xml version=\"1.0\"?>\n<html xmlns=\"x\">", ifHtml},
        {"xhtml doctype", "<?xml version=\"1.0\"?><!DOCTYPE x PUBLIC \"-//W3C//DTD XHTML", ifHtml},
        {"xml", "<?xml version=\"1.0\"?><raiz/>", ifXml},
        // A table root with a namespace of its own is a database's XML.
        {"query result as xml",
         "<table xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n<row>", ifXml},
        {"default namespace on a table root", "<TABLE xmlns='urn:datos'><row>", ifXml},
        {"xhtml table fragment", "<table xmlns=\"http://www.w3.org/1999/xhtml\"><tr>", ifHtml},
        {"xml declaration before a table root", "<?xml version=\"1.0\"?><table><row>", ifXml},
        {"xml without declaration", "<raiz><fila/></raiz>", ifXml},
        {"sql create", "-- script\nCREATE TABLE t (a INT);", ifSql},
        {"sql insert", "Insert Into t VALUES (1);", ifSql},
        {"sql beyond the first 1024 bytes", blank1024 + "create table t", ifUnknown},
        {"plain text", "a;b;c\n1;2;3\n", ifUnknown},
        {"empty", "", ifUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SniffFormat(dir_.Write("f.bin", c.bytes)), c.expected) << c.name;
}

TEST_F(Sniffing, MissingFileFolderOrPipeIsUnknown) {
    EXPECT_EQ(SniffFormat(dir_.File("no-existe.pdf")), ifUnknown);
    EXPECT_EQ(SniffFormat(dir_.Path().string()), ifUnknown);
    const std::string fifo = dir_.File("tuberia.pdf");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SniffFormat(fifo), ifUnknown);  // without waiting for a writer
}

TEST_F(Sniffing, DetectionWeighsContentAgainstExtension) {
    struct Case {
        const char* name;
        std::string bytes;
        TIEFormat expected;
    } cases[] = {
        {"libro.csv", "PK\x03\x04", ifExcel},              // a workbook named .csv
        {"informe.xls", "<html><table>", ifHtml},          // a web page named .xls
        {"datos.dat", "1;2;3\n", ifCsv},                   // nothing recognisable
        {"vacio.sql", "", ifSql},                          // the extension is the fallback
        {"script.txt", "CREATE TABLE t (a INT);", ifCsv},  // SQL text in a .txt stays text
        {"tabla.txt", "<table><tr><td>1", ifHtml},         // other content wins over .txt
        {"pagina.xml", "<?xml version=\"1.0\"?><html>", ifHtml},
        {"datos", "%PDF-1.7", ifPdf},
        {"sin_nada", "", ifCsv},
        {"libro.xlsx", "no es un zip", ifExcel},
        {"datos.txt", "\xEF\xBB\xBF [ {\"a\": 1} ]", ifJson},  // a list of objects
        {"lineas.dat", "{\"a\": 1}\n{\"a\": 2}\n", ifJson},    // JSON Lines
        {"vacia.json", "[]", ifJson},
        {"corchete.csv", "[nota];importe\n", ifCsv},  // a bracket that opens no JSON
        {"llave.txt", "{sin comillas}\n", ifCsv},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DetectFormat(dir_.Write(c.name, c.bytes)), c.expected) << c.name;
}

TEST(FormatFilters, ImportFilterListsTheImportFormatsThenAllFiles) {
    TIEStringArray names = {"basura"};
    const std::string filter = ImportFilter(&names);
    EXPECT_EQ(names, (TIEStringArray{"Desconocido", "CSV / texto", "MS Excel (xlsx)",
                                     "MS Excel 97-2003 (xls)", "dBase / FoxPro (dbf)", "XML",
                                     "HTML", "Script SQL", "PDF", "JSON"}));
    EXPECT_EQ(filter,
              "Todos los soportados|*.csv;*.txt;*.tsv;*.xlsx;*.xlsm;*.xls;*.dbf;*.xml;*.html;"
              "*.htm;*.sql;*.pdf;*.json;*.jsonl;*.ndjson|"
              "Texto delimitado (*.csv;*.txt;*.tsv)|*.csv;*.txt;*.tsv|"
              "Libro de MS Excel (*.xlsx)|*.xlsx;*.xlsm|"
              "Libro de MS Excel 97-2003 (*.xls)|*.xls|"
              "Tabla dBase / FoxPro (*.dbf)|*.dbf|"
              "Documento XML (*.xml)|*.xml|"
              "Pagina HTML (*.html)|*.html;*.htm|"
              "Script SQL (*.sql)|*.sql|"
              "Documento PDF (*.pdf)|*.pdf|"
              "Datos JSON (*.json;*.jsonl;*.ndjson)|*.json;*.jsonl;*.ndjson|"
              "Todos los archivos (*.*)|*.*");
}

TEST(FormatFilters, ExportFilterHasNoCatchAllEntries) {
    TIEStringArray names;
    const std::string filter = ExportFilter(&names);
    EXPECT_EQ(names.size(), 9u);
    EXPECT_EQ(names.front(), "CSV / texto");
    EXPECT_EQ(filter.rfind("Texto delimitado (*.csv;*.txt;*.tsv)|", 0), 0u) << filter;
    EXPECT_EQ(filter.find("Todos"), std::string::npos) << filter;
    EXPECT_EQ(ImportFilter(nullptr), ImportFilter(&names));
}

TEST(FormatFilters, EntriesAndPatterns) {
    EXPECT_EQ(FilterEntry(ifAccess), "Base de datos MS Access (*.accdb;*.mdb)|*.accdb;*.mdb");
    EXPECT_EQ(FilterPattern(ifHtml), "*.html;*.htm");
    EXPECT_EQ(FilterPattern(static_cast<TIEFormat>(42)), "*.*");
    EXPECT_EQ(FilterPattern(ifUnknown).find("accdb"), std::string::npos);
}

TEST(FormatAtPosition, FollowsTheDialogLists) {
    struct Case {
        int position;
        bool forExport;
        TIEFormat expected;
    } cases[] = {
        {1, false, ifUnknown}, {2, false, ifCsv},      {6, false, ifXml},
        {9, false, ifPdf},     {10, false, ifJson},    {11, false, ifUnknown},
        {0, false, ifUnknown}, {-1, false, ifUnknown}, {1, true, ifCsv},
        {5, true, ifXml},      {8, true, ifPdf},       {9, true, ifJson},
        {10, true, ifUnknown}, {0, true, ifUnknown},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatAtPosition(c.position, c.forExport), c.expected)
            << c.position << (c.forExport ? " export" : " import");
}

TEST(EnsureExtension, CompletesOrReplacesForeignExtensions) {
    struct Case {
        const char* name;
        TIEFormat format;
        const char* expected;
    } cases[] = {
        {"datos.txt", ifCsv, "datos.txt"},      {"datos.TSV", ifCsv, "datos.TSV"},
        {"datos", ifExcel, "datos.xlsx"},       {"datos.csv", ifExcel, "datos.xlsx"},
        {"datos.xlsm", ifExcel, "datos.xlsm"},  {"/tmp/a.b/datos", ifPdf, "/tmp/a.b/datos.pdf"},
        {"informe.htm", ifHtml, "informe.htm"}, {"informe.html", ifXml, "informe.xml"},
        {"datos.csv", ifUnknown, "datos.csv"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EnsureExtension(c.name, c.format), c.expected) << c.name;
}

}  // namespace
