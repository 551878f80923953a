/*
 * Checks the SQL importer and exporter from both ends: script text goes in and the resulting table
 * and log are compared, or a table goes in and the script text is compared. The import tests use
 * short inline scripts first, then dumps kept as fixture files. The export tests compare exact
 * text, including CRLF line ends and quoting, and several also load the script with the sqlite3
 * shell or read it back through the importer. Tests work in their own TempDir, so they share no
 * state and can run in any order. Log and error texts are matched word for word in many places, so
 * rewording a message in the importer means changing it here too.
 */
#include "formats/uiesql.h"

#include <gtest/gtest.h>

#include <charconv>
#include <regex>

#include "formattest.h"

using namespace formattest;
using testsupport::TempDir;

namespace {

// The file name is fixed because the error tests look for dir.File("script.sql") inside the
// exception text; renaming it here breaks them.
Imported ImportSql(const TempDir& dir, const std::string& sql, const TIEOptions& options = {}) {
    return ImportText<TIESqlImporter>(dir, "script.sql", sql, options);
}

// Keeps column order, so the result can be compared position by position with the names from
// ColumnNames.
std::vector<TIEFieldKind> Kinds(const TIETable& table) {
    std::vector<TIEFieldKind> kinds;
    for (const auto& c : table.Columns)
        kinds.push_back(c->Kind);
    return kinds;
}

TEST(SqlImport, FirstCreateTableAndItsInsertsOthersAreNamed) {
    TempDir dir;
    // The script mixes the four ways of writing an identifier: bare, backquoted, bracketed and
    // double-quoted. It also puts a database prefix on the table name, and the INSERTs must still
    // be matched to the table whether or not they carry it.
    Imported r = ImportSql(dir, R"(-- volcado
CREATE TABLE IF NOT EXISTS db.clientes (
  `id` INT(11) NOT NULL,
  [nombre] VARCHAR(80),
  "activo" TINYINT(1),
  saldo DECIMAL(10,2),
  notas LONGTEXT,
  PRIMARY KEY (id),
  KEY idx (nombre),
  CONSTRAINT fk FOREIGN KEY (id) REFERENCES otra (id)
) ENGINE=InnoDB;
CREATE TABLE `pedidos` (id INT);
INSERT INTO `clientes` VALUES (1,'Ana',1,10.5,NULL),(2,'O''Brien; S.A.',0,-3,'a\nb');
INSERT INTO pedidos VALUES (99);
/* bloque */ INSERT INTO `db`.`clientes` VALUES (3,'Luis',1,0,'');
)");
    EXPECT_EQ(r.Table->Name, "clientes");
    EXPECT_TRUE(r.Table->TypesDeclared);
    EXPECT_EQ(ColumnNames(*r.Table),
              (std::vector<std::string>{"id", "nombre", "activo", "saldo", "notas"}));
    // The declared type decides the kind: TINYINT(1) becomes a boolean rather than an integer, and
    // LONGTEXT becomes a memo while VARCHAR stays plain text.
    EXPECT_EQ(Kinds(*r.Table),
              (std::vector<TIEFieldKind>{fkInteger, fkText, fkBool, fkFloat, fkMemo}));
    // The script is a raw literal, so its a\nb holds a backslash and an n; the expected cell holds
    // a real line break, which shows that the escape is decoded in this script. The doubled quote
    // becomes one, and the semicolon inside the string does not end the statement.
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "Ana", "1", "10.5", Null},
                                           {"2", "O'Brien; S.A.", "0", "-3", "a\nb"},
                                           {"3", "Luis", "1", "0", ""}}));
    // Two CREATE TABLE and three INSERT make five. The line comment, the block comment and the
    // semicolon in 'O''Brien; S.A.' must not add to the count.
    EXPECT_TRUE(r.HasLog("El script contiene 5 sentencia(s)."));
    // PRIMARY KEY, KEY and CONSTRAINT entries stand in the same list as the columns but are not
    // columns, so eight entries give five.
    EXPECT_TRUE(r.HasLog("CREATE TABLE \"clientes\" con 5 columna(s)."));
    EXPECT_TRUE(r.HasLog("Otras tablas presentes en el script (no importadas): pedidos."));
}

TEST(SqlImport, SourceTableChoosesAnotherTable) {
    TempDir dir;
    const std::string sql =
        "INSERT INTO a VALUES (1);\nINSERT INTO b VALUES (2, 'dos');\nINSERT INTO A VALUES (3);\n";
    TIEOptions options;
    // The spaces around the name are deliberate: the choice must still find table b.
    options.SourceTable = " b ";
    Imported r = ImportSql(dir, sql, options);
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"2", "dos"}}));
    // With neither a CREATE TABLE nor a column list, names are made from the position, counting
    // from 1.
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"Columna_1", "Columna_2"}));
    // The script writes both a and A, yet the table is named once, in the spelling that came
    // first.
    EXPECT_TRUE(r.HasLog("Otras tablas presentes en el script (no importadas): a."));
    // Without a choice the first INSERT's table is read, whatever its case.
    EXPECT_EQ(TableCells(*ImportSql(dir, sql).Table), (Cells{{"1"}, {"3"}}));
}

// Nothing in a script is ever executed: statements that would destroy data
// are read past, and only the chosen table's rows come out.
TEST(SqlImport, DestructiveStatementsAreIgnored) {
    TempDir dir;
    Imported r = ImportSql(dir, R"(CREATE TABLE clientes (id INT, nombre TEXT);
INSERT INTO clientes VALUES (1, 'a');
DELETE FROM clientes;
DROP TABLE clientes;
DROP TABLE sqlite_master; DELETE FROM victima WHERE 1=1;
INSERT INTO clientes VALUES (2, 'b'); UPDATE clientes SET nombre = 'x';
INSERT INTO victima VALUES (666, 'no');
)");
    // Row 1 survives the DELETE and DROP that follow it, and row 2 keeps 'b' although an UPDATE
    // comes after. The table reflects what the INSERTs say, not the state a database would end in.
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1", "a"}, {"2", "b"}}));
    // sqlite_master appears only in a DROP, so it is not listed; victima also has an INSERT.
    EXPECT_TRUE(r.HasLog("Otras tablas presentes en el script (no importadas): victima."));
}

TEST(SqlImport, ColumnListsPlaceValuesByName) {
    TempDir dir;
    Imported r = ImportSql(dir,
                           "CREATE TABLE t (a INT, b INT);\n"
                           "INSERT INTO t (b, a) VALUES (1, 2);\n"
                           "INSERT INTO t (a, extra) VALUES (5, 'x'), (6, 'y', 'sobra');\n");
    // A name that appears only in an INSERT's list is added as a new column after the declared
    // ones.
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"a", "b", "extra"}));
    // The script declares no type for extra, so it falls back to text.
    EXPECT_EQ(Kinds(*r.Table)[2], fkText);
    // (b, a) VALUES (1, 2) must land as a=2, b=1. Columns a tuple does not supply are Null,
    // including extra in the row read before that column existed. The third value of the last
    // tuple, 'sobra', has no name to go under and is dropped with a warning.
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"2", "1", Null}, {"5", Null, "x"}, {"6", Null, "y"}}));
    EXPECT_TRUE(
        r.HasLog("Aviso: hay tuplas con más valores que columnas en la lista del INSERT; "
                 "los valores sobrantes se descartan."));
}

TEST(SqlImport, StructureFromInsertsAlone) {
    TempDir dir;
    Imported plain = ImportSql(dir, "INSERT INTO t VALUES (1, 'a'), (2, 'b', 'c');");
    // The widest tuple sets the number of columns, even when it is not the first: the two-value
    // tuple is padded with Null to three.
    EXPECT_EQ(ColumnNames(*plain.Table),
              (std::vector<std::string>{"Columna_1", "Columna_2", "Columna_3"}));
    EXPECT_FALSE(plain.Table->TypesDeclared);
    EXPECT_EQ(TableCells(*plain.Table), (Cells{{"1", "a", Null}, {"2", "b", "c"}}));

    Imported listed =
        ImportSql(dir, "REPLACE INTO t (x, y) VALUES (1, 2);INSERT IGNORE INTO t (y) VALUES (3);");
    EXPECT_EQ(ColumnNames(*listed.Table), (std::vector<std::string>{"x", "y"}));
    // The second statement names only y, so its 3 goes under y and x stays Null. REPLACE and
    // INSERT IGNORE are read like a plain INSERT.
    EXPECT_EQ(TableCells(*listed.Table), (Cells{{"1", "2"}, {Null, "3"}}));
    EXPECT_TRUE(listed.HasLog("Estructura tomada de la lista de columnas del INSERT."));
}

TEST(SqlImport, InsertWithoutValuesIsSkipped) {
    TempDir dir;
    Imported r = ImportSql(
        dir, "INSERT INTO t SET a = 1;\nINSERT INTO t SELECT * FROM u;\nINSERT INTO t VALUES (7);");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"7"}}));
    // One line is logged for each skipped statement, here the SET form and the SELECT form, and
    // the VALUES statement after them is still read.
    EXPECT_EQ(std::count(r.Log.begin(), r.Log.end(),
                         "INSERT sin VALUES (no soportado: SET / SELECT); se omite."),
              2);
}

TEST(SqlImport, NothingRecognisableIsAnErrorNamingTheFile) {
    TempDir dir;
    // Three ways to have nothing to import: an empty script, statements of other kinds, and a
    // CREATE TABLE whose only entry is a key, which leaves it with no columns.
    for (const std::string sql :
         {"", "SELECT 1; UPDATE t SET a = 2;", "CREATE TABLE t (PRIMARY KEY (id));"}) {
        try {
            ImportSql(dir, sql);
            // Reached only when the import did not throw. Unlike FAIL, ADD_FAILURE does not leave
            // the test, so the remaining scripts are still tried.
            ADD_FAILURE() << sql;
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()),
                      "El script no contiene ningun CREATE TABLE ni INSERT INTO reconocible. "
                      "Archivo: \"" +
                          dir.File("script.sql") + "\".");
        }
    }
}

// Data that did not arrive is an error, never an empty table; statements
// lost on the way are counted.
TEST(SqlImport, InsertsOfTheTableThatCannotBeReadAreReported) {
    TempDir dir;
    // Each script declares table t and has at least one INSERT for it, but none yields a row. The
    // second takes its data from a SELECT, and the third never closes its column list.
    const std::string noneRead[] = {
        // In a MySQL dump a final backslash escapes the quote: the rest of
        // the script becomes one unterminated string.
        "CREATE TABLE t (a TEXT);\nINSERT INTO t VALUES ('fin\\');\nINSERT INTO t VALUES "
        "('x');\n",
        "CREATE TABLE t (a INT);\nINSERT INTO t SELECT a FROM u;\n",
        "CREATE TABLE t (a INT);\nINSERT INTO t (a VALUES (1);\n",
    };
    for (const std::string& sql : noneRead) {
        try {
            Imported r = ImportSql(dir, sql);
            ADD_FAILURE() << sql << " gave " << r.Table->RowCount() << " rows";
        } catch (const EIEError& e) {
            // Only part of the message is compared, together with the file path, so the rest of
            // the wording is free to change.
            EXPECT_NE(std::string(e.what()).find("no se pudo leer ninguna"), std::string::npos)
                << e.what();
            EXPECT_NE(std::string(e.what()).find(dir.File("script.sql")), std::string::npos);
        }
    }

    Imported some = ImportSql(dir,
                              "CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1);\nINSERT INTO u "
                              "VALUES (9);\nINSERT INTO t SELECT 2;\nINSERT INTO t VALUES (3);\n");
    // The failed statement in the middle costs only itself: the rows before and after it are kept.
    EXPECT_EQ(TableCells(*some.Table), (Cells{{"1"}, {"3"}}));
    // The total counts only INSERTs into t, which are 1, SELECT 2 and 3; the one into u is left
    // out. So one unreadable statement gives "1 de 3".
    EXPECT_TRUE(
        some.HasLog("AVISO: 1 de 3 sentencia(s) INSERT de la tabla \"t\" no se pudieron leer y "
                    "se omitieron."));

    // A table with a CREATE TABLE and no INSERT at all is empty, not an error.
    EXPECT_EQ(ImportSql(dir, "CREATE TABLE t (a INT);").Table->RowCount(), 0);
}

TEST(SqlImport, UnterminatedTupleEndsTheStatement) {
    TempDir dir;
    // The string opened in the third tuple runs to the end of the script. The two complete tuples
    // before it are kept and the unfinished one is dropped whole, not stored with a partial value.
    Imported r = ImportSql(dir, "INSERT INTO t VALUES (1), (2), (3, 'sin cierre");
    EXPECT_EQ(TableCells(*r.Table), (Cells{{"1"}, {"2"}}));
}

TEST(SqlImport, MaxRowsStopsInsideOneInsert) {
    TempDir dir;
    std::string sql = "INSERT INTO t VALUES ";
    for (int i = 0; i < 5000; ++i)
        sql += (i ? ",(" : "(") + std::to_string(i) + ")";
    // A second INSERT follows, so the limit has to stop the reading of later statements as well as
    // the tuple list it falls in.
    sql += ";\nINSERT INTO t VALUES (-1);";
    TIEOptions options;
    options.MaxRows = 1000;
    Imported r = ImportSql(dir, sql, options);
    ASSERT_EQ(r.Table->RowCount(), 1000);
    // Values start at 0, so row index 999 holds "999": the first 1000 tuples were kept, in order.
    EXPECT_EQ(r.Table->Row(999).GetValue(0), "999");
}

TEST(SqlImport, CancelAfterAStatement) {
    TempDir dir;
    testsupport::WriteAll(
        dir.File("c.sql"),
        "INSERT INTO t VALUES (1);INSERT INTO t VALUES (2);INSERT INTO t VALUES (3);");
    // The importer is used directly rather than through ImportSql because its callbacks must be
    // set before Import runs.
    TIESqlImporter importer;
    std::vector<std::string> log;
    importer.OnLog = [&](const std::string& line) { log.push_back(line); };
    std::vector<int64_t> seen;
    importer.OnProgress = [&](int64_t current, int64_t total, bool& cancel) {
        seen.push_back(current);
        EXPECT_EQ(total, 3);
        // Progress is reported once a statement has been read, so cancelling at 2 keeps that
        // statement's row and the third is never reported.
        cancel = current == 2;
    };
    TIETable table;
    // Cancelling does not throw: Import returns normally, the table keeps the two rows read so
    // far, and the last log line tells of the cancellation.
    importer.Import(dir.File("c.sql"), table, TIEOptions{});
    EXPECT_EQ(seen, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(table.RowCount(), 2);
    EXPECT_EQ(log.back(), "Importación cancelada por el usuario.");
}

TEST(SqlImport, OneInsertOfManyTuplesIsReadInLinearTime) {
    TempDir dir;
    // No time is measured; the size does the work. With 300000 tuples in one statement, a reader
    // that rescans the text for each tuple would make the test run far too long.
    const int tuples = 300000;
    std::string sql = "CREATE TABLE t (id INT, nombre VARCHAR(20));\nINSERT INTO t VALUES\n";
    sql.reserve(tuples * 24);
    // Names such as 'fila (7)' contain parentheses, so a closing one inside a string must not end
    // the tuple.
    for (int i = 0; i < tuples; ++i)
        sql += "(" + std::to_string(i) + ",'fila (" + std::to_string(i) + ")')" +
               (i + 1 < tuples ? ",\n" : ";\n");
    Imported r = ImportSql(dir, sql);
    ASSERT_EQ(r.Table->RowCount(), tuples);
    EXPECT_EQ(TableCells(*r.Table).back(),
              (std::vector<Cell>{std::to_string(tuples - 1),
                                 "fila (" + std::to_string(tuples - 1) + ")"}));
}

// A short script must not be able to ask for a huge padded table.
TEST(SqlImport, WideTableOfShortTuplesIsRefused) {
    // 5000 declared columns and 200001 one-value tuples would come to about a thousand million
    // cells, nearly all Null padding, from a script of less than 1 MB. The importer must refuse it
    // with an error instead of building the table.
    TempDir dir;
    std::string sql = "CREATE TABLE t (";
    for (int c = 0; c < 5000; ++c)
        sql += (c ? ",c" : "c") + std::to_string(c) + " INT";
    sql += ");\nINSERT INTO t VALUES (1)";
    for (int r = 0; r < 200000; ++r)
        sql += ",(1)";
    sql += ";";
    try {
        ImportSql(dir, sql);
        FAIL() << "sin error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("más celdas de las que su tamaño justifica"),
                  std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find(dir.File("script.sql")), std::string::npos);
    }
}

// The sqlite3 shell writes strings as standard SQL: backslashes are
// characters, and texts with line breaks come as replace(...,char(10)).
TEST(SqlImportFixtures, DumpOfTheSqlite3ShellKeepsBackslashesAndLineBreaks) {
    Imported r = ImportFileWith<TIESqlImporter>(testsupport::Fixture("sql/rutas_sqlite3.sql"));
    EXPECT_EQ(ColumnNames(*r.Table), (std::vector<std::string>{"id", "ruta", "nota"}));
    // The expected texts are C++ literals: "barra \\n escrita" means a backslash and an n, kept as
    // two characters, while "a\nb" is a real line break. In the first test the same two characters
    // are decoded, so the importer has to tell the two styles of script apart.
    EXPECT_EQ(TableCells(*r.Table), (Cells{
                                        {"1", "C:\\temp\\new", "barras normales"},
                                        {"2", "termina en barra\\", "x"},
                                        {"3", "línea 1\nlínea 2", "dos líneas"},
                                        {"4", "con ' comilla", "y; punto y coma"},
                                        {"5", "cr\r\nlf", Null},
                                        {"6", "barra \\n escrita", "a\nb"},
                                        {"7", "literal \\n y salto\nreal", "z"},
                                    }));
}

TEST(SqlImportFixtures, DumpsOfRealTools) {
    SKIP_WITHOUT_SHARED_FIXTURES();
    const struct {
        const char* file;
        const char* name;
        int columns;
        int rows;
        // May list fewer cells than the table has columns; only the leading ones given here are
        // compared.
        std::vector<Cell> firstRow;
    } cases[] = {
        {"sql/Chinook_MySql.sql",
         "Album",
         3,
         347,
         {"1", "For Those About To Rock We Salute You", "1"}},
        {"sql/Chinook_SqlServer.sql",
         "Album",
         3,
         347,
         {"1", "For Those About To Rock We Salute You", "1"}},
        {"sql/sqlite3_dump_Customer.sql", "Customer", 13, 59, {"1", "Luís", "Gonçalves"}},
        {"sql/sqlite3_dump_pgloader_sqlite_db.sql", "long", 2, 2, {"foo", "12.0"}},
        {"sql/mysqldump_Customer.sql", "Customer", 13, 59, {"1", "Luís", "Gonçalves"}},
        {"sql/mysqldump_Album.sql",
         "Album",
         3,
         347,
         {"1", "For Those About To Rock We Salute You", "1"}},
        {"sql/mysqldump_Invoice_complete_insert.sql",
         "Invoice",
         9,
         412,
         {"1", "2", "2021-01-01 00:00:00", "Theodor-Heuss-Straße 34", "Stuttgart", Null, "Germany",
          "70174", "1.98"}},
        {"sql/pg_dump_inserts_customer.sql", "customer", 13, 59, {"1", "Luís", "Gonçalves"}},
        {"sql/pg_dump_column_inserts_invoice.sql",
         "invoice",
         9,
         412,
         {"1", "2", "2021-01-01 00:00:00", "Theodor-Heuss-Straße 34", "Stuttgart", Null, "Germany",
          "70174", "1.98"}},
        {"sql/pg_dump_inserts_multirow_album.sql",
         "album",
         3,
         347,
         {"1", "For Those About To Rock We Salute You", "1"}},
    };
    for (const auto& c : cases) {
        Imported r = ImportFileWith<TIESqlImporter>(testsupport::SharedFixture(c.file));
        EXPECT_EQ(r.Table->Name, c.name) << c.file;
        EXPECT_EQ(r.Table->ColumnCount(), c.columns) << c.file;
        // ASSERT rather than EXPECT, because the first row is taken by index just below and an
        // empty table has none.
        ASSERT_EQ(r.Table->RowCount(), c.rows) << c.file;
        std::vector<Cell> first = TableCells(*r.Table)[0];
        // Cuts the copied row to the length of the expected one, for example from 13 cells to 3
        // for Customer.
        first.resize(c.firstRow.size());
        EXPECT_EQ(first, c.firstRow) << c.file;
    }
    Imported album =
        ImportFileWith<TIESqlImporter>(testsupport::SharedFixture("sql/mysqldump_Album.sql"));
    // Row 50 is the 51st; its title has an apostrophe, so it shows that a quote inside a string
    // was read properly.
    EXPECT_EQ(album.Table->Row(50).GetValue(1), "Up An' Atom");
    Imported server =
        ImportFileWith<TIESqlImporter>(testsupport::SharedFixture("sql/Chinook_SqlServer.sql"));
    // The ten other tables are expected in one fixed order, which is alphabetical.
    EXPECT_TRUE(server.HasLog(
        "Otras tablas presentes en el script (no importadas): Artist, Customer, "
        "Employee, Genre, Invoice, InvoiceLine, MediaType, Playlist, PlaylistTrack, Track."));
}

// Rows hold (1, n1, 1.5), (2, n2, 1.5) and so on. The Size of 12 on nombre is what makes the
// exporter declare it VARCHAR(12).
std::unique_ptr<TIETable> ThreeKinds(int rows) {
    auto owner = std::make_unique<TIETable>();
    TIETable& table = *owner;
    table.Name = "ventas";
    table.AddColumn("id", fkInteger);
    table.AddColumn("nombre", fkText).Size = 12;
    table.AddColumn("importe", fkFloat);
    for (int r = 0; r < rows; ++r) {
        TIERow& row = table.AddRow();
        row.SetValue(0, std::to_string(r + 1));
        row.SetValue(1, "n" + std::to_string(r + 1));
        row.SetValue(2, "1.5");
    }
    return owner;
}

TEST(SqlExport, ScriptLayout) {
    TempDir dir;
    auto owner = ThreeKinds(2);
    TIETable& table = *owner;
    table.SourceFile = "/datos/ventas.csv";
    TIEOptions options;
    options.RowsPerInsert = 0;  // counts as 1
    const std::string text = ExportText<TIESqlExporter>(dir, "v.sql", table, options);
    // The header carries the time of export, which differs on each run. Replacing it with a fixed
    // word lets the whole script be compared as one string.
    const std::string fixed =
        std::regex_replace(text, std::regex(R"(el \d\d/\d\d/\d{4} \d\d:\d\d:\d\d)"), "el FECHA");
    EXPECT_EQ(fixed,
              "-- Generado por Korvane el FECHA\r\n-- Origen: /datos/ventas.csv\r\n"
              "-- 2 fila(s), 3 columna(s)\r\n\r\n"
              "DROP TABLE IF EXISTS ventas;\r\nCREATE TABLE ventas (\r\n  id INTEGER,\r\n"
              "  nombre VARCHAR(12),\r\n  importe DOUBLE\r\n);\r\n\r\n"
              "INSERT INTO ventas (id, nombre, importe) VALUES\r\n  (1, 'n1', 1.5);\r\n"
              "INSERT INTO ventas (id, nombre, importe) VALUES\r\n  (2, 'n2', 1.5);\r\n");
    // The same options object is used again, so RowsPerInsert is still 0 for the second export.
    options.CreateTable = false;
    options.TableName = "Año 2024";
    const std::string bare = ExportText<TIESqlExporter>(dir, "v.sql", table, options);
    EXPECT_EQ(bare.find("CREATE"), std::string::npos);
    // TableName takes the place of the table's own name and is turned into a plain identifier: ñ
    // becomes n and the space an underscore.
    EXPECT_NE(bare.find("INSERT INTO Ano_2024 (id, nombre, importe) VALUES"), std::string::npos);
}

TEST(SqlExport, BatchesOfRowsPerInsert) {
    TempDir dir;
    // No options are passed, so this pins the default batch size at 100 rows: 250 rows give 100,
    // 100 and 50.
    const std::string text = ExportText<TIESqlExporter>(dir, "v.sql", *ThreeKinds(250));
    std::vector<int> batchSizes;
    size_t at = 0;
    while ((at = text.find("VALUES\r\n", at)) != std::string::npos) {
        const size_t end = text.find(");\r\n", at);
        // Counts line breaks from the word VALUES up to the closing parenthesis. There is one
        // after VALUES and one after each tuple except the last, so n rows give 1 + (n - 1) = n.
        batchSizes.push_back(int(std::count(text.begin() + at, text.begin() + end, '\n')));
        at = end;
    }
    EXPECT_EQ(batchSizes, (std::vector<int>{100, 100, 50}));
}

TEST(SqlExport, ValuesByKind) {
    TempDir dir;
    TIETable table;
    table.AddColumn("n", fkInteger);
    table.AddColumn("f", fkFloat);
    table.AddColumn("b", fkBool);
    table.AddColumn("t", fkText);
    table.AddColumn("d", fkDate);
    // Each column mixes values that fit its kind with ones that do not. What fits is written as a
    // bare number, and the rest must come out as a quoted string so that no data is lost.
    const Cells rows = {
        {"12", "3.25", "1", "O'Brien", "2024-01-31"},
        {"12abc", "1,5", "quizás", "", ""},
        {"007", "n/d", "Sí", "\\", "x"},
        {"-5", "12", "no", "a\nb", "y"},
        {"", "", "", Null, Null},
    };
    for (const auto& values : rows) {
        TIERow& row = table.AddRow();
        for (size_t c = 0; c < values.size(); ++c)
            values[c] ? row.SetValue(int(c), *values[c]) : row.SetNull(int(c));
    }
    const std::string text = ExportText<TIESqlExporter>(dir, "v.sql", table);
    EXPECT_NE(text.find("  (12, 3.25, 1, 'O''Brien', '2024-01-31'),\r\n"), std::string::npos)
        << text;
    // A decimal comma is accepted and written as a point, so 1,5 becomes 1.5. Empty text and an
    // empty date stay as empty strings.
    EXPECT_NE(text.find("  ('12abc', 1.5, 'quizás', '', ''),\r\n"), std::string::npos) << text;
    // 007 is quoted because as a number it would lose its zeros. Sí counts as true and is written
    // as 1. The backslash is written once, as standard SQL has it.
    EXPECT_NE(text.find("  ('007', 'n/d', 1, '\\', 'x'),\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("  (-5, 12, 0, 'a\nb', 'y'),\r\n"), std::string::npos) << text;
    // In the number and boolean columns an empty string becomes NULL, unlike in the text column
    // above. The last tuple ends in a semicolon instead of a comma.
    EXPECT_NE(text.find("  (NULL, NULL, NULL, NULL, NULL);\r\n"), std::string::npos) << text;
}

// Field names from a database can be anything; the script must not let one
// close the statement it stands in, nor a file name leave its comment line.
TEST(SqlExport, UnusualNamesCannotChangeTheScript) {
    TempDir dir;
    TIETable table;
    table.Name = "t";
    table.SourceFile = "/tmp/x\nDROP TABLE y;--.csv";
    TIEColumn& odd = table.AddColumn("raro");
    // The script uses FieldName, not the name given to AddColumn, so the hostile text has to be
    // put here.
    odd.FieldName = "a\"); DROP TABLE y; --";
    table.AddColumn("Fecha alta");
    table.AddRow().SetValue(0, "v");
    const std::string text = ExportText<TIESqlExporter>(dir, "v.sql", table);
    // The line break in the file name has become a space, which keeps the DROP behind the comment
    // mark.
    EXPECT_NE(text.find("-- Origen: /tmp/x DROP TABLE y;--.csv\r\n"), std::string::npos) << text;
    // The quote inside the name is doubled, so the text after it stays part of the identifier. The
    // name with a space is quoted as well.
    EXPECT_NE(text.find("INSERT INTO t (\"a\"\"); DROP TABLE y; --\", \"Fecha alta\") VALUES"),
              std::string::npos)
        << text;
    REQUIRE_TOOL("sqlite3");
    std::string out;
    // The first sqlite3 run loads the script into a new database file and the second queries it;
    // && makes a failed load fail the whole command.
    ASSERT_EQ(
        testsupport::RunCommand("sqlite3 " + testsupport::ShellQuote(dir.File("x.db")) + " < " +
                                    testsupport::ShellQuote(dir.File("v.sql")) + " && sqlite3 " +
                                    testsupport::ShellQuote(dir.File("x.db")) +
                                    " \"SELECT count(*) FROM t; SELECT name FROM sqlite_master;\"",
                                &out),
        0);
    // One row, and t as the only object in the database: nothing in the odd name ran as a
    // statement.
    EXPECT_EQ(out, "1\nt\n");
}

// Headers such as select, order or group make columns of those names; the
// script must still load.
TEST(SqlExport, KeywordNamesAreQuotedAndTheScriptLoads) {
    REQUIRE_TOOL("sqlite3");
    struct Case {
        const char* table;  // the export's TableName
        std::vector<std::string> columns;
        const char* create;  // the CREATE TABLE line expected
    } cases[] = {
        {"order", {"select", "group", "Importe"}, "CREATE TABLE \"order\" ("},
        {"ventas", {"order", "WHERE", "from"}, "CREATE TABLE ventas ("},
        {"group", {"Id"}, "CREATE TABLE \"group\" ("},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        // Declared inside the loop so that each case loads into a new k.db.
        TempDir dir;
        TIETable table;
        for (const auto& name : c.columns)
            table.AddColumn(name, fkInteger);
        for (int r = 0; r < 3; ++r) {
            TIERow& row = table.AddRow();
            // Cells are r * 10 + i, so each column has its own sum and the query below can tell
            // which one it read.
            for (size_t i = 0; i < c.columns.size(); ++i)
                row.SetValue(static_cast<int>(i), std::to_string(r * 10 + static_cast<int>(i)));
        }
        TIEOptions options;
        options.TableName = c.table;
        const std::string text = ExportText<TIESqlExporter>(dir, "k.sql", table, options);
        EXPECT_NE(text.find(std::string(c.create) + "\r\n"), std::string::npos) << text;
        const std::string db = testsupport::ShellQuote(dir.File("k.db"));
        std::string out;
        // With -bail the shell stops at the first error, and 2>&1 puts its message in out, where
        // the failure text shows it.
        ASSERT_EQ(testsupport::RunCommand("sqlite3 -bail " + db + " < " +
                                              testsupport::ShellQuote(dir.File("k.sql")) + " 2>&1",
                                          &out),
                  0)
            << out << text;
        ASSERT_EQ(
            testsupport::RunCommand("sqlite3 " + db + " 'SELECT COUNT(*), SUM(\"" +
                                        c.columns.back() + "\") FROM \"" + c.table + "\"' 2>&1",
                                    &out),
            0)
            << out;
        const int last = static_cast<int>(c.columns.size()) - 1;
        // The last column holds last, 10 + last and 20 + last, which add up to 30 + 3 * last: 36
        // for three columns, 30 for one. SQLite may take a quoted name it does not know as a
        // string, whose SUM would be 0, so the figure also proves that the column exists.
        EXPECT_EQ(out, "3|" + std::to_string(30 + 3 * last) + "\n");
    }
}

TEST(SqlExport, RoundTripThroughOurOwnImporter) {
    TempDir dir;
    auto table = AllKindsTable();
    ExportText<TIESqlExporter>(dir, "t.sql", *table);
    Imported back = ImportFileWith<TIESqlImporter>(dir.File("t.sql"));
    EXPECT_EQ(ColumnNames(*back.Table), ColumnNames(*table));
    // The type names the exporter writes must map back to the same kinds in the importer; a change
    // to either mapping alone shows up here.
    EXPECT_EQ(Kinds(*back.Table), Kinds(*table));
    EXPECT_EQ(TableCells(*back.Table), TableCells(*table));
}

// The script loads into a fresh database with the sqlite3 shell and gives
// the same rows back.
TEST(SqlExport, ScriptLoadsIntoSqlite) {
    REQUIRE_TOOL("sqlite3");
    TempDir dir;
    auto table = AllKindsTable();
    ExportText<TIESqlExporter>(dir, "t.sql", *table);
    const std::string db = testsupport::ShellQuote(dir.File("t.db"));
    std::string out;
    ASSERT_EQ(testsupport::RunCommand("sqlite3 -bail " + db + " < " +
                                          testsupport::ShellQuote(dir.File("t.sql")) + " 2>&1",
                                      &out),
              0)
        << out;
    // Cells may contain line breaks and the shell's usual separators, so the output uses control
    // characters 0x1F between fields and 0x1E after rows. The <null> marker keeps NULL apart from
    // an empty string.
    ASSERT_EQ(testsupport::RunCommand("sqlite3 -separator \"$(printf '\\037')\" -newline "
                                      "\"$(printf '\\036')\" -nullvalue '<null>' " +
                                          db + " 'SELECT * FROM muestra' 2>&1",
                                      &out),
              0)
        << out;
    Cells rows;
    for (size_t from = 0; from < out.size();) {
        // If no row end is left, the row runs to the end of the output, and from then passes
        // out.size(), which ends the loop.
        const size_t end = std::min(out.find('\x1e', from), out.size());
        std::vector<Cell> row;
        std::string_view line(out.data() + from, end - from);
        // Ends only after a field with no separator behind it, so an empty last field still gives
        // a cell: "a" followed by 0x1F makes two fields.
        for (size_t f = 0;;) {
            const size_t sep = line.find('\x1f', f);
            const std::string_view field =
                line.substr(f, sep == std::string_view::npos ? sep : sep - f);
            row.push_back(field == "<null>" ? Null : Cell(std::string(field)));
            if (sep == std::string_view::npos) break;
            f = sep + 1;
        }
        rows.push_back(row);
        from = end + 1;
    }
    Cells expected = TableCells(*table);
    ASSERT_EQ(rows.size(), expected.size()) << out;
    // Column 4 is compared as a number and then overwritten with the expected text, so that the
    // comparison of whole rows at the end covers the other columns exactly.
    for (size_t r = 0; r < rows.size(); ++r) {
        // sqlite3 prints a DOUBLE column its own way (0.0, 1.0e-05): compare numbers.
        const std::string gotText = rows[r][4].value_or(""), wantText = expected[r][4].value_or("");
        // from_chars leaves its target unchanged when there is nothing to parse, so these zeros
        // are what an empty or NULL cell compares as.
        double got = 0, want = 0;
        std::from_chars(gotText.data(), gotText.data() + gotText.size(), got);
        std::from_chars(wantText.data(), wantText.data() + wantText.size(), want);
        EXPECT_DOUBLE_EQ(got, want) << r;
        rows[r][4] = expected[r][4];
    }
    EXPECT_EQ(rows, expected);
}

}  // namespace
