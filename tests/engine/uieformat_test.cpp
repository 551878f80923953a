/*
 * Checks how a file's format is settled and how the file dialogs are described. Byte strings built
 * here, some deliberately damaged, are written to a temporary folder and read back through
 * SniffFormat, which goes by content, and DetectFormat, which weighs content against the extension
 * given by FormatFromExtension. DBF gets the most attention because its signature is a single byte
 * that ordinary text can also begin with. The remaining tests tie the dialog filters, their
 * position numbers and the completed file names to one order of formats, so adding or moving a
 * format means changing several of these expectations together.
 */
#include "engine/uieformat.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>

#include "testsupport.h"

using namespace testsupport;

namespace {

// The letter case of the extension must not matter, and several extensions share one format. An
// extension the table does not know and a name without one both give ifUnknown, which leaves the
// decision to the content.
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

// Gives every sniffing test a folder of its own to write into, since the functions under test take
// a path and not bytes.
class Sniffing : public ::testing::Test {
protected:
    TempDir dir_;
};

// A DBF table of one character field of the given width and blank records;
// backlink bytes follow the terminator, as Visual FoxPro keeps 263 there.
struct TDbfBytes {
    // The defaults describe a valid table of 88 bytes: 65 of header, two records of 11 and an end
    // mark. A test overrides just the members it is about.
    unsigned char version = 0x03;
    uint32_t records = 2;
    unsigned width = 10;
    unsigned backlink = 0;

    std::string Build() const {
        // 32 bytes of file header, 32 for the one field descriptor and 1 for the terminator make
        // 65; with a backlink of 263 the length becomes 328.
        const unsigned headerLength = 32 + 32 + 1 + backlink;
        std::string h(32, '\0');
        h[0] = char(version);
        // The record count takes bytes 4 to 7, lowest byte first, so 2 records are written as 02
        // 00 00 00.
        for (int i = 0; i < 4; ++i)
            h[4 + i] = char((records >> (8 * i)) & 0xFF);
        SetU16(h, 8, headerLength);
        // A DBF record starts with a deletion flag, so a field of width 10 needs records of 11
        // bytes.
        SetU16(h, 10, width + 1);
        std::string field(32, '\0');
        field.replace(0, 4, "NOMB");
        field[11] = 'C';
        // The width is one byte in a DBF descriptor and the next byte holds the decimals. Writing
        // both as a pair leaves the decimals at zero as long as the width stays below 256.
        SetU16(field, 16, width);
        // The pieces must follow this order, because the header length written above counts the
        // descriptor, the terminator and the backlink. The spaces serve both as the "not deleted"
        // flag and as blank cell contents.
        return h + field + "\x0D" + std::string(backlink, '\0') +
               std::string(size_t(records) * (width + 1), ' ') + "\x1A";
    }
    // Stores the low byte first, as DBF headers do: 328 (0x0148) becomes 48 01. Both at and at + 1
    // must already exist in the string, and bits above the sixteenth are lost.
    static void SetU16(std::string& bytes, size_t at, unsigned value) {
        bytes[at] = char(value & 0xFF);
        bytes[at + 1] = char(value >> 8);
    }
};

std::string DbfBytes(TDbfBytes shape = {}) {
    return shape.Build();
}

// The table with one byte of it changed.
std::string DbfWith(size_t at, char byte, TDbfBytes shape = {}) {
    // Useful offsets in the default shape: 4 record count, 8 header length, 10 record length, 48
    // field width (32 + 16) and 64 terminator. A change to Build that moves any of them makes the
    // damaged cases test something else.
    std::string bytes = shape.Build();
    bytes[at] = byte;
    return bytes;
}

TEST_F(Sniffing, RecognisesEachFormatByItsFirstBytes) {
    // 1100 blanks, so that a statement placed after them starts beyond byte 1024.
    const std::string blank1024 = std::string(1100, ' ');
    // Each damaged DBF breaks one relation in the 88-byte table. Header length 33 leaves no room
    // for a descriptor, and 0x7F in its high byte makes it 32577, far past the end. Three records
    // would need 65 + 33 = 98 bytes. A field of width 11 plus the deletion flag needs 12 bytes in
    // a record of 11. The cuts at 60, 70 and 31 bytes end inside the descriptor, the first record
    // and the file header.
    struct Case {
        const char* name;
        std::string bytes;
        TIEFormat expected;
    } cases[] = {
        {"pdf", "%PDF-1.4\n", ifPdf},
        {"ole2", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8), ifXls},
        {"ole2 cut short", std::string("\xD0\xCF\x11\xE0\xA1\xB1\x1A", 7), ifUnknown},
        {"dbf", DbfBytes(), ifDbf},
        {"dbf without records", DbfBytes({.records = 0}), ifDbf},
        {"dbf foxpro with backlink", DbfBytes({.version = 0x30, .backlink = 263}), ifDbf},
        {"dbf unknown version", DbfBytes({.version = 0x06}), ifUnknown},
        {"dbf header length below one field", DbfWith(8, char(33)), ifUnknown},
        {"dbf header longer than the file", DbfWith(9, char(0x7F)), ifUnknown},
        {"dbf record length 0", DbfWith(10, 0), ifUnknown},
        {"dbf records beyond the end", DbfWith(4, char(3)), ifUnknown},
        {"dbf without terminator", DbfWith(64, ' '), ifUnknown},
        {"dbf field wider than the record", DbfWith(48, char(11)), ifUnknown},
        {"dbf cut inside the descriptors", DbfBytes().substr(0, 60), ifUnknown},
        {"dbf cut inside the records", DbfBytes().substr(0, 70), ifUnknown},
        {"dbf fewer than 32 bytes", DbfBytes().substr(0, 31), ifUnknown},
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
    // The label in c.name is used for messages alone; every case is written as f.bin, so the
    // verdict has to come from the bytes.
    for (const Case& c : cases)
        EXPECT_EQ(SniffFormat(dir_.Write("f.bin", c.bytes)), c.expected) << c.name;
}

// The names end in .pdf where possible, which shows that SniffFormat does not fall back on the
// extension when there is no regular file to read.
TEST_F(Sniffing, MissingFileFolderOrPipeIsUnknown) {
    EXPECT_EQ(SniffFormat(dir_.File("no-existe.pdf")), ifUnknown);
    EXPECT_EQ(SniffFormat(dir_.Path().string()), ifUnknown);
    const std::string fifo = dir_.File("tuberia.pdf");
    // Opening a pipe for reading normally blocks until someone opens it for writing. If
    // SniffFormat did that, this test would hang instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(SniffFormat(fifo), ifUnknown);  // without waiting for a writer
}

// Here the case name is the real file name, because the extension takes part in the answer.
// Recognised content usually wins, as with a zip named .csv; SQL inside a .txt is the exception.
// When the content says nothing the extension decides, and when neither helps the result is ifCsv.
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

// Text long enough that the lengths its letters spell fit inside it, with
// CR LF line ends where a DBF keeps its terminator byte.
std::string LongText(const std::string& firstLine, const std::string& line) {
    std::string text = firstLine + "\r\n";
    // Any two printable ASCII characters read as a 16-bit length give at most 0x7E7E = 32382, so
    // 80000 bytes hold both a header and a record of such lengths. A size check on those two alone
    // would therefore not reject the text.
    while (text.size() < 80000)
        text += line + "\r\n";
    return text;
}

// In "codigo;marca" bytes 8 and 9 are "ar", which read as a header length of 0x7261 = 29281, well
// inside the 80000 bytes. "0;1;2" begins with 0x30, the version byte of the backlink case above.
// The text must be turned down by the rest of the header, not by its first byte.
TEST_F(Sniffing, TextBeginningWithADbfVersionByteStaysText) {
    struct Case {
        const char* name;
        std::string bytes;
        TIEFormat expected;
    } cases[] = {
        {"marcas.csv", LongText("codigo;marca;modelo;precio", "1;Seat;Ibiza;12000"), ifCsv},
        {"marcas.txt", LongText("codigo;marca;modelo;precio", "1;Seat;Ibiza;12000"), ifCsv},
        {"marcas.dat", LongText("codigo;marca;modelo;precio", "1;Seat;Ibiza;12000"), ifCsv},
        {"Clientes.csv", LongText("Cliente,Ciudad,Importe", "Ana,Madrid,10"), ifCsv},
        {"tabla.sql", LongText("CREATE TABLE t (a INT);", "INSERT INTO t VALUES (1);"), ifSql},
        {"minus.sql", LongText("create table t (a int);", "insert into t values (1);"), ifSql},
        {"guion.dat", LongText("CREATE TABLE t (a INT);", "INSERT INTO t VALUES (1);"), ifSql},
        {"cifras.csv", LongText("0;1;2;3;4;5;6;7;8;9;10;11", "0;1;2;3;4;5;6;7;8;9;10;11"), ifCsv},
        {"unos.csv", LongText("1999;2000;2001", "10;20;30"), ifCsv},
        {"doses.txt", LongText("2024-01-01\t5", "2024-01-02\t6"), ifCsv},
        // Lines of objects are JSON Lines whatever the name: not DBF, not CSV either.
        {"llaves.txt", LongText("{\"a\": 1}", "{\"a\": 2}"), ifJson},
        {"corto.csv", "codigo;marca;modelo;precio;stock;almacen;proveedor\r\n1;2\r\n", ifCsv},
    };
    for (const Case& c : cases) {
        const std::string path = dir_.Write(c.name, c.bytes);
        // Checked apart from DetectFormat, so that a wrong DBF verdict shows up even where the
        // extension would hide it.
        EXPECT_NE(SniffFormat(path), ifDbf) << c.name;
        EXPECT_EQ(DetectFormat(path), c.expected) << c.name;
    }
}

TEST_F(Sniffing, RealDbfTablesAreRecognisedWhateverTheirName) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    int seen = 0;
    // Every table is copied under names that do not suggest DBF, so the real header has to be
    // recognised by itself.
    for (const auto& entry : std::filesystem::directory_iterator(SharedFixture("dbf"))) {
        const std::string name = entry.path().filename().string();
        if (FormatFromExtension(name) != ifDbf) continue;  // the memo files
        ++seen;
        const std::string bytes = ReadAll(entry.path().string());
        EXPECT_EQ(SniffFormat(dir_.Write("tabla.dat", bytes)), ifDbf) << name;
        EXPECT_EQ(DetectFormat(dir_.Write("tabla.csv", bytes)), ifDbf) << name;
        // Cut short, the content no longer vouches for it: the name decides.
        const std::string cut = bytes.substr(0, bytes.size() / 2);
        // Half a table no longer holds the records its header announces. The same bytes then give
        // three answers: nothing by content, DBF under .dbf and text under .csv.
        EXPECT_EQ(SniffFormat(dir_.Write("cortada.dat", cut)), ifUnknown) << name;
        EXPECT_EQ(DetectFormat(dir_.Write("cortada.dbf", cut)), ifDbf) << name;
        EXPECT_EQ(DetectFormat(dir_.Write("cortada.csv", cut)), ifCsv) << name;
    }
    // Without a minimum, an empty or renamed fixture folder would let the loop pass having checked
    // nothing.
    EXPECT_GE(seen, 10);
}

TEST(FormatFilters, ImportFilterListsTheImportFormatsThenAllFiles) {
    // The list starts with a leftover entry to show that ImportFilter replaces its contents
    // instead of appending.
    TIEStringArray names = {"basura"};
    const std::string filter = ImportFilter(&names);
    EXPECT_EQ(names, (TIEStringArray{"Desconocido", "CSV / texto", "MS Excel (xlsx)",
                                     "MS Excel 97-2003 (xls)", "dBase / FoxPro (dbf)", "XML",
                                     "HTML", "Script SQL", "PDF", "JSON"}));
    // The filter has one entry more than names: the first, for all supported files, pairs with
    // "Desconocido", and the last, for all files, has no name. Access is absent from both.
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
    // rfind with position 0 can match at the start alone, so this is a prefix test.
    EXPECT_EQ(filter.rfind("Texto delimitado (*.csv;*.txt;*.tsv)|", 0), 0u) << filter;
    EXPECT_EQ(filter.find("Todos"), std::string::npos) << filter;
    // The list of names is optional, and leaving it out must not change the filter.
    EXPECT_EQ(ImportFilter(nullptr), ImportFilter(&names));
}

TEST(FormatFilters, EntriesAndPatterns) {
    // Access still has an entry of its own when asked for directly, although the pattern for all
    // supported files, checked below, leaves it out.
    EXPECT_EQ(FilterEntry(ifAccess), "Base de datos MS Access (*.accdb;*.mdb)|*.accdb;*.mdb");
    EXPECT_EQ(FilterPattern(ifHtml), "*.html;*.htm");
    EXPECT_EQ(FilterPattern(static_cast<TIEFormat>(42)), "*.*");
    EXPECT_EQ(FilterPattern(ifUnknown).find("accdb"), std::string::npos);
}

// Positions count from 1, as in a file dialog. On import, position 1 is the entry for all
// supported files, so CSV is 2 and JSON 10; on export there is no such entry and they move down to
// 1 and 9. Zero, negative and too large positions give ifUnknown.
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

// An extension is kept, with its letter case, when it already belongs to the format, so .TSV stays
// for CSV. Otherwise it is replaced by the format's main one. The dot in "/tmp/a.b/datos" belongs
// to the folder and must survive, and ifUnknown leaves the name alone.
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
