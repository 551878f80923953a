/*
 * Checks the XML importer and exporter by what they leave behind: a table's name, columns, cells
 * and field kinds on the way in, the exact text of the file on the way out, and the log lines of
 * both. Most import tests pass a literal document through ImportXml, while the fixture tests read
 * documents from disk. Cells compare as optional texts, so Null and "" are different results
 * throughout. The export tests build a table in memory, and the round trip feeds an exported file
 * back to the importer.
 */
#include "formats/uiexml.h"

#include <gtest/gtest.h>

#include <regex>

#include "engine/uieformat.h"
#include "formats/uieregistro.h"
#include "formattest.h"

using namespace formattest;
using testsupport::TempDir;

namespace {

// The document is written as datos.xml in dir, so a second call with the same dir replaces the
// first one's document, and tests can rebuild the path with dir.File to compare messages or import
// it again.
Imported ImportXml(const TempDir& dir, const std::string& xml, const TIEOptions& options = {}) {
    return ImportText<TIEXmlImporter>(dir, "datos.xml", xml, options);
}

TEST(XmlImport, RepeatedElementBecomesRowsAndContainerNamesTable) {
    TempDir dir;
    std::string xml = "<?xml version=\"1.0\"?>\n<clientes>\n";
    for (int i = 0; i < 500; ++i)
        xml += "  <cliente><nombre>N" + std::to_string(i) + "</nombre><ciudad>C" +
               std::to_string(i % 7) + "</ciudad></cliente>\n";
    xml += "</clientes>\n";
    Imported r = ImportXml(dir, xml);
    EXPECT_EQ(r.Table->RowCount(), 500);
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"nombre", "ciudad"}));
    EXPECT_EQ(r.Table->Name, "clientes");
    // The last record checks that order is kept to the end: 499 = 71 * 7 + 2, hence C2.
    EXPECT_EQ(TableCells(*r.Table)[499], (std::vector<Cell>{"N499", "C2"}));
    EXPECT_TRUE(
        r.HasLog("Elemento de fila detectado: <cliente> dentro de <clientes> (500 ocurrencias)."));
}

TEST(XmlImport, AttributesAndNestedElementsAreFlattened) {
    TempDir dir;
    // Column names are the path below the row element joined by underscores. An attribute of the
    // row stands under its own name (id), one of a nested element under that element's path plus
    // its name (telefono_tipo).
    Imported r = ImportXml(dir, R"(<clientes>
  <cliente id="7"><direccion><calle>Mayor 1</calle><cp>28001</cp></direccion>
    <telefono tipo="movil">600</telefono></cliente>
  <cliente id="8"><telefono>700</telefono></cliente>
</clientes>)");
    EXPECT_EQ(ColumnNames(*r.Table),
              (std::vector<std::string>{"id", "direccion_calle", "direccion_cp", "telefono",
                                        "telefono_tipo"}));
    // The second record has no direccion and no tipo. Those cells are Null, so a row always has a
    // cell for each column that another row introduced.
    EXPECT_EQ(TableCells(*r.Table),
              (Cells{{"7", "Mayor 1", "28001", "600", "movil"}, {"8", Null, Null, "700", Null}}));
}

TEST(XmlImport, MissingElementIsNullAndEmptyElementIsEmptyText) {
    TempDir dir;
    // The four records are the four ways a field can come: with text, absent, as an empty tag and
    // with blanks only. With the default options the blanks are trimmed to "", which must not turn
    // into Null.
    Imported r = ImportXml(dir,
                           "<l><c><n>a</n><ciudad>X</ciudad></c><c><n>b</n></c>"
                           "<c><n>c</n><ciudad/></c><c><n>d</n><ciudad>  </ciudad></c></l>");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"a", "X"}, {"b", Null}, {"c", ""}, {"d", ""}}));
}

// An element marked xsi:nil is a missing value; the mark is no column. A nil
// attribute of another namespace is an ordinary attribute.
TEST(XmlImport, NilElementsAreNull) {
    TempDir dir;
    // The records differ in the mark: "true" and "1" both make the value missing. In the third,
    // nil belongs to urn:otro, so 3 stays and the attribute gets a column. In the fourth,
    // xsi:nil="false" leaves the text d in place and is itself kept as a value.
    Imported r = ImportXml(dir,
                           "<l xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                           "xmlns:o=\"urn:otro\">"
                           "<c><n>a</n><v xsi:nil=\"true\"/></c>"
                           "<c><n>b</n><v>2</v></c>"
                           "<c><n>c</n><v o:nil=\"true\">3</v></c>"
                           "<c><n xsi:nil=\"false\">d</n><v xsi:nil=\"1\"/></c></l>");
    // Columns stand in the order they are first met in the document: v_o:nil appears in the third
    // record and n_xsi:nil only in the fourth.
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"n", "v", "v_o:nil", "n_xsi:nil"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"a", Null, Null, Null},
                                           {"b", "2", Null, Null},
                                           {"c", "3", "true", Null},
                                           {"d", Null, Null, "false"}}));
}

// What PostgreSQL's query_to_xml writes: a table root with the XML Schema
// instance namespace, NULL as xsi:nil (or left out), '' as an empty element.
// It is XML, with or without a declaration, and its typed columns keep their
// kinds with missing values, not zeros.
TEST(XmlImportFixtures, QueryResultOfPostgresql) {
    // This test goes through detection and ImportFile with ifUnknown instead of naming the
    // importer class, so the formats have to be registered first.
    RegisterAllFormats();
    for (const char* file :
         {"xml/query_to_xml_postgresql.xml", "xml/query_to_xml_declaracion_postgresql.xml"}) {
        SCOPED_TRACE(file);
        const std::string path = testsupport::Fixture(file);
        EXPECT_EQ(DetectFormat(path), ifXml);
        TIEOptions options;
        // With no source column added, the table has just the five columns of the document, which
        // the comparisons below count on.
        options.AddSourceColumn = false;
        options.DeriveLogicals = false;
        auto table = ImportFile(path, ifUnknown, &options, nullptr, nullptr);
        EXPECT_EQ(table->Name, "table");
        EXPECT_EQ(ColumnNames(*table),
                  (std::vector<std::string>{"id", "nombre", "saldo", "activo", "extra"}));
        EXPECT_EQ(TableCells(*table), (Cells{{"1", "Ana", "10.5", "true", Null},
                                             {"2", "Luis", Null, "false", "7"},
                                             {"3", "", "3", Null, Null}}));
        // In column order. The kinds come from the values present: 10.5 and 3 make saldo a float,
        // and extra is an integer on the strength of its single 7, its two Nulls having no say.
        const TIEFieldKind kinds[] = {fkInteger, fkText, fkFloat, fkBool, fkInteger};
        for (int c = 0; c < table->ColumnCount(); ++c)
            EXPECT_EQ(table->Column(c).Kind, kinds[c]) << table->Column(c).Name;
    }
}

TEST(XmlImport, TrimValuesOffKeepsBlanks) {
    TempDir dir;
    TIEOptions options;
    options.TrimValues = false;
    // The second value is blanks only. With trimming off it stays two blanks, where the default
    // would give "".
    Imported r = ImportXml(dir, "<l><c><n> a </n></c><c><n>  </n></c></l>", options);
    EXPECT_EQ(TableCells(*r.Table), (Cells{{" a "}, {"  "}}));
}

// Trimming is for the texts of leaves, the element itself's too; attribute
// values keep their blanks either way.
TEST(XmlImport, TrimmingTakesLeafTextsButNeverAttributeValues) {
    TempDir dir;
    const std::string rows =
        "<l><cliente n=\"  a  \"><ciudad tipo=\" x \"> Soria </ciudad></cliente>"
        "<cliente n=\" b\"><ciudad>Lugo</ciudad></cliente></l>";
    // A document whose root has no child elements takes another route: the root itself is the one
    // row, its attribute and its own text being the columns. The trimming rule has to hold there
    // as well.
    const std::string single = "<nota autor=\" yo \">  hola  </nota>";
    for (const bool trim : {true, false}) {
        SCOPED_TRACE(trim ? "trimmed" : "as written");
        TIEOptions options;
        options.TrimValues = trim;
        Imported r = ImportXml(dir, rows, options);
        EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"n", "ciudad", "ciudad_tipo"}));
        // Only the Soria cell changes with the option. The blanks in n and ciudad_tipo are the
        // same in both passes, because they come from attributes.
        EXPECT_EQ(TableCells(*r.Table),
                  (Cells{{"  a  ", trim ? "Soria" : " Soria ", " x "}, {" b", "Lugo", Null}}));
        Imported one = ImportXml(dir, single, options);
        EXPECT_EQ(TableCells(*one.Table), (Cells{{" yo ", trim ? "hola" : "  hola  "}}));
    }
}

TEST(XmlImport, RowElementFoundBelowTheTop) {
    TempDir dir;
    // The three libro elements outnumber the single autor, so they are the rows although they sit
    // one level further down. The table is named after their parent, not the root, and autor gives
    // no column.
    Imported r = ImportXml(dir,
                           "<catalogo><autor>Ana</autor><libros><libro><t>1</t></libro>"
                           "<libro><t>2</t></libro><libro><t>3</t></libro></libros></catalogo>");
    EXPECT_EQ(r.Table->Name, "libros");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1"}, {"2"}, {"3"}}));
}

TEST(XmlImport, SingleRecordIsOneOccurrence) {
    TempDir dir;
    // Nothing repeats here, yet registro is still taken as the row element and its children as
    // fields, instead of the whole document being folded into one row.
    Imported r = ImportXml(dir, "<datos><registro><a>1</a><b>2</b></registro></datos>");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "2"}}));
    EXPECT_TRUE(
        r.HasLog("Elemento de fila detectado: <registro> dentro de <datos> (1 ocurrencias)."));
}

TEST(XmlImport, DocumentWithOnlyTextIsOneRow) {
    TempDir dir;
    // With no elements below the root there is no row element to find. The root's name becomes the
    // only column and its trimmed text the only cell.
    Imported r = ImportXml(dir, "<saludo> hola </saludo>");
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"saludo"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"hola"}}));
    EXPECT_TRUE(r.HasLog("No se detectaron elementos repetidos; se importa una única fila."));
}

TEST(XmlImport, NamesDifferingInCaseCountTogetherButOnlyFirstSpellingIsRow) {
    TempDir dir;
    // Two Cliente and two cliente beat three item; rows are the Cliente ones.
    Imported r = ImportXml(dir,
                           "<r><Cliente><n>1</n></Cliente><cliente><n>2</n></cliente>"
                           "<Cliente><n>3</n></Cliente><cliente><n>4</n></cliente>"
                           "<x><item/><item/><item/></x></r>");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1"}, {"3"}}));
    // The count in the log covers both spellings, 2 + 2 = 4, while the table holds just the two
    // rows written as Cliente.
    EXPECT_TRUE(r.HasLog("Elemento de fila detectado: <Cliente> dentro de <r> (4 ocurrencias)."));
}

TEST(XmlImport, FieldNamesDifferingInCaseShareAColumn) {
    TempDir dir;
    Imported r = ImportXml(dir, "<l><c><Nombre>a</Nombre></c><c><NOMBRE>b</NOMBRE></c></l>");
    // The spelling met first names the column; NOMBRE adds its value to it and no second column.
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"Nombre"}));
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"a"}, {"b"}}));
}

TEST(XmlImport, LeavesDeeperThanFourLevelsAreIgnored) {
    TempDir dir;
    // Counted from the row element, d is at level four (a, b, c, d) and f at level five, so f
    // leaves neither a value nor a column. The empty second r makes r the repeated element;
    // without it nothing in the document would occur twice.
    Imported r =
        ImportXml(dir, "<l><r><a><b><c><d>cuatro</d><e><f>cinco</f></e></c></b></a></r><r/></l>");
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"a_b_c_d"}));
    EXPECT_EQ(TableCells(*r.Table)[0], (std::vector<Cell>{"cuatro"}));
}

TEST(XmlImport, MaxRowsStopsEarlyAndCancelStops) {
    TempDir dir;
    const std::string xml = "<l><r><v>1</v></r><r><v>2</v></r><r><v>3</v></r><r><v>4</v></r></l>";
    TIEOptions options;
    options.MaxRows = 2;
    // This call also leaves datos.xml on disk, which the importer below reads again.
    EXPECT_EQ(ImportXml(dir, xml, options).Table->RowCount(), 2);

    // Built by hand because the test needs its callbacks and Cancelled(), which ImportXml doesn't
    // offer.
    TIEXmlImporter importer;
    std::vector<std::string> log;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    // Asks to stop once the count reaches 3 of the 4 records. The rows read so far stay in the
    // table, so a cancelled import ends with three rows and no exception.
    importer.OnProgress = [](int64_t current, int64_t, bool& cancel) { cancel = current >= 3; };
    TIETable table;
    importer.Import(dir.File("datos.xml"), table, TIEOptions{});
    EXPECT_EQ(table.RowCount(), 3);
    EXPECT_TRUE(importer.Cancelled());
    EXPECT_EQ(log.back(), "Importación cancelada por el usuario.");
}

// No entity that a DOCTYPE declares is ever resolved or expanded.
TEST(XmlImport, DoctypeEntitiesAreNeverExpanded) {
    TempDir dir;
    // The file the entity points to really exists. If the entity were resolved, its text would
    // show up in the cell in place of the literal &xxe;.
    testsupport::WriteAll(dir.File("secreto.txt"), "CONTENIDO SECRETO");
    const std::string external =
        "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n  <!ENTITY xxe SYSTEM \"file://" +
        dir.File("secreto.txt") + "\">\n]>\n<l><r><v>&xxe;</v></r><r><v>b</v></r></l>";
    Imported r = ImportXml(dir, external);
    ASSERT_EQ(r.Table->RowCount(), 2);
    EXPECT_EQ(r.Table->Row(0).GetValue(0), "&xxe;");

    std::string laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE l [\n <!ENTITY lol \"lol\">\n";
    // Nine levels, each made of ten references to the one before: expanding &lol9; would give 10^9
    // copies of "lol".
    for (int i = 1; i <= 9; ++i)
        laughs += " <!ENTITY lol" + std::to_string(i) + " \"" + [&] {
            std::string s;
            // Level 1 refers to the plain &lol;, which has no number; level i refers to lol(i-1).
            for (int k = 0; k < 10; ++k)
                s += "&lol" + (i == 1 ? std::string() : std::to_string(i - 1)) + ";";
            return s;
        }() + "\">\n";
    laughs += "]>\n<l><r><v>&lol9;</v></r><r><v>&amp;&#241;</v></r></l>";
    r = ImportXml(dir, laughs);
    // Entities that XML itself defines and character references are still decoded: &amp; gives &
    // and &#241; gives ñ. Only the declared one stays as written.
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"&lol9;"}, {"&ñ"}}));
}

TEST(XmlImport, DeclaredCodePagesAreDecoded) {
    TempDir dir;
    // Both bytes lie outside ASCII. F1 is ñ in either code page, but 80 is the euro sign in
    // windows-1252 and the control character U+0080 in ISO-8859-1, which in UTF-8 is C2 80. The
    // same body therefore tells the two decoders apart.
    const std::string body = "<a><b>a\xF1o \x80</b><b>x</b></a>";
    EXPECT_EQ(
        TableCells(
            *ImportXml(dir, "<?xml version=\"1.0\" encoding=\"windows-1252\"?>" + body).Table),
        (Cells{{"año €"}, {"x"}}));
    EXPECT_EQ(
        TableCells(*ImportXml(dir, "<?xml version='1.0' encoding='ISO-8859-1'?>" + body).Table)
            .front(),
        (std::vector<Cell>{"año \xC2\x80"}));
    try {
        // An encoding name that isn't known is an error that quotes the name; the text isn't read
        // under some other encoding instead.
        ImportXml(dir, "<?xml version=\"1.0\" encoding=\"x-nada\"?><a/>");
        ADD_FAILURE() << "sin error";
    } catch (const EIEError& e) {
        EXPECT_EQ(std::string(e.what()),
                  "El documento XML declara una codificación desconocida: \"x-nada\". Archivo: \"" +
                      dir.File("datos.xml") + "\".");
    }
}

TEST(XmlImport, DeeplyNestedDocumentDoesNotExhaustTheStack) {
    TempDir dir;
    // Deep enough that code calling itself once per level would run out of stack, in parsing, in
    // the search for the row element or in freeing the tree.
    const int depth = 100000;
    std::string xml;
    // A level takes 3 bytes to open and 4 to close, so 8 per level also leaves room for the x.
    xml.reserve(depth * 8);
    for (int i = 0; i < depth; ++i)
        xml += "<e>";
    xml += "x";
    for (int i = 0; i < depth; ++i)
        xml += "</e>";
    Imported r = ImportXml(dir, xml);
    EXPECT_EQ(r.Table->RowCount(), 1);
    EXPECT_TRUE(r.HasLog("Elemento de fila detectado: <e> dentro de <e> (1 ocurrencias)."));
}

TEST(XmlImport, BadDocumentsRaiseSpanishErrorsNamingTheFile) {
    TempDir dir;
    const struct {
        const char* xml;
        const char* expected;
    } cases[] = {
        {"", "No se pudo leer el documento XML."},
        {"solo texto", "No se pudo leer el documento XML."},
        {"<a>\n<b>\n</a>",
         "No se pudo leer el documento XML: las etiquetas de apertura y de cierre "
         "no se corresponden (línea 3)."},
        {"<a x=1/>", "No se pudo leer el documento XML: atributo mal formado (línea 1)."},
    };
    for (const auto& c : cases) {
        try {
            ImportXml(dir, c.xml);
            // Reached only if the import raised nothing. ADD_FAILURE doesn't throw, so the loop
            // goes on to the next case.
            ADD_FAILURE() << "sin error para: " << c.xml;
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()),
                      std::string(c.expected) + " Archivo: \"" + dir.File("datos.xml") + "\".")
                << c.xml;
        }
    }
    // A file that can't be opened raises the same exception type as one that can't be parsed.
    EXPECT_THROW(ImportFileWith<TIEXmlImporter>(dir.File("no-existe.xml")), EIEError);
}

TEST(XmlImportFixtures, RealDocuments) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const struct {
        const char* file;
        const char* table;
        int rows;
        // Only the leading columns are compared; an empty list means that just the table name and
        // the row count are checked.
        std::vector<std::string> firstColumns;
    } cases[] = {
        {"xml/Mojstrovka.gpx", "trkseg", 184, {"lat", "lon", "ele", "time"}},
        {"xml/around-visnjan-with-car.gpx", "trkseg", 104, {"lat", "lon", "ele", "time"}},
        {"xml/mysql_xml_MediaType.xml", "resultset", 5, {"field", "field_name"}},
        {"xml/SampleSS.xml", "Table", 5, {}},
        {"xml/text_and_numbers.xml", "Styles", 7, {}},
        {"xml/mysqldump_xml_Employee.xml", "table_structure", 15, {"Field", "Type"}},
    };
    for (const auto& c : cases) {
        Imported r = ImportFileWith<TIEXmlImporter>(testsupport::SharedFixture(c.file));
        EXPECT_EQ(r.Table->Name, c.table) << c.file;
        EXPECT_EQ(r.Table->RowCount(), c.rows) << c.file;
        std::vector<std::string> names = ColumnNames(*r.Table);
        // Cut to the expected length. The min keeps resize from padding a shorter list with empty
        // names.
        names.resize(std::min(names.size(), c.firstColumns.size()));
        EXPECT_EQ(names, c.firstColumns) << c.file;
    }
    Imported gpx = ImportFileWith<TIEXmlImporter>(testsupport::SharedFixture("xml/Mojstrovka.gpx"));
    // Values arrive as the text in the file: trailing zeros and the seven decimals of the seconds
    // are not normalised.
    EXPECT_EQ(TableCells(*gpx.Table)[0],
              (std::vector<Cell>{"46.434981000", "13.748273000", "1614.678000",
                                 "1901-12-13T20:45:52.2073437Z"}));
}

TEST(XmlExport, DocumentLayout) {
    TempDir dir;
    TIETable table;
    table.Name = "ventas \"2024\"";
    table.AddColumn("Fecha alta");
    table.AddColumn("Importe");
    // No character of this name can be used in an element name, so the exporter falls back on the
    // position: third column, CAMPO_3. In "Fecha alta" only the blank is replaced.
    table.AddColumn("%%%");
    TIERow& row = table.AddRow();
    row.SetValue(0, "a<b & c");
    // Null and "" must stay apart in the file: the Null cell writes no element at all, the empty
    // text writes an empty one. The importer reads them back the same way.
    row.SetNull(1);
    row.SetValue(2, "");
    const std::string text = ExportText<TIEXmlExporter>(dir, "s.xml", table);
    // A regex because generado carries the time of the export. Everything else is fixed, including
    // the CRLF line ends, and regex_match has to cover the whole text, so nothing may follow the
    // closing tag.
    const std::regex layout(
        "<\\?xml version=\"1.0\" encoding=\"UTF-8\"\\?>\r\n"
        "<dataset nombre=\"ventas &quot;2024&quot;\" filas=\"1\" columnas=\"3\" "
        "generado=\"\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\">\r\n"
        "  <row>\r\n"
        "    <Fecha_alta>a&lt;b &amp; c</Fecha_alta>\r\n"
        "    <CAMPO_3></CAMPO_3>\r\n"
        "  </row>\r\n"
        "</dataset>\r\n");
    EXPECT_TRUE(std::regex_match(text, layout)) << text;
}

TEST(XmlExport, RoundTripKeepsEveryKindNullsAndEmptyTexts) {
    TempDir dir;
    auto table = AllKindsTable();
    ExportText<TIEXmlExporter>(dir, "t.xml", *table);
    TIEOptions options;
    // Trimming would strip blanks at the ends of a text, which the exporter writes out as they
    // are, and the cells would no longer be equal.
    options.TrimValues = false;
    Imported back = ImportFileWith<TIEXmlImporter>(dir.File("t.xml"), options);
    EXPECT_EQ(ColumnNames(*back.Table), ColumnNames(*table));
    EXPECT_EQ(TableCells(*back.Table), TableCells(*table));
}

TEST(XmlExport, CancelStopsAddingRows) {
    TempDir dir;
    auto table = AllKindsTable();
    TIEXmlExporter exporter;
    std::vector<std::string> log;
    exporter.OnLog = [&](const std::string& line) { log.push_back(line); };
    // cancel is set on each call, so it is true for current == 1 alone. Two rows are expected in
    // the file, and the export ends without an exception.
    exporter.OnProgress = [](int64_t current, int64_t, bool& cancel) { cancel = current == 1; };
    exporter.Export(*table, dir.File("c.xml"), TIEOptions{});
    const std::string text = testsupport::ReadAll(dir.File("c.xml"));
    size_t rows = 0;
    // Searching on from at + 1 keeps the same tag from being found again.
    for (size_t at = text.find("<row>"); at != std::string::npos; at = text.find("<row>", at + 1))
        ++rows;
    EXPECT_EQ(rows, 2u);
    EXPECT_EQ(log, (std::vector<std::string>{"Exportación cancelada por el usuario."}));
}

}  // namespace
