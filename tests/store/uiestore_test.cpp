// The store's connection, catalogue, result sets and statements, against real
// database files.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "formats/uieregistro.h"
#include "store/uiesqltexto.h"
#include "storesupport.h"

// Checks the store by running SQL through it on a real database file and reading the outcome back,
// either through the store itself or through a separate connection with RawQuery and RawColumn. A
// typical test builds tables with ExecSQL, opens a result into the store's one grid query, then
// compares its fields and cells. The order matters: ExecSQL closes the grid query, so a result has
// to be opened after the last write. The export tests carry an open result on into ExportDataset,
// with RegisterAllFormats called beforehand.
TEST_F(StoreTest, FirstConnectCreatesTheFileAndLogsTheVersion) {
    ASSERT_FALSE(std::filesystem::exists(path));
    EXPECT_FALSE(store->Connected());
    EXPECT_EQ(store->SQLiteVersion(), "?");  // no connection yet
    store->Connect();
    EXPECT_TRUE(store->Connected());
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(store->SQLiteVersion(), sqlite3_libversion());
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0], "Conectado a SQLite " + std::string(sqlite3_libversion()) + " -> " + path);
    store->Connect();  // already open: nothing more
    EXPECT_EQ(log.size(), 1u);
    store->Disconnect();
    EXPECT_FALSE(store->Connected());
    // SQLite answers for sqlite_master even in a file without tables, so the 0 is a real count
    // taken over the new connection.
    EXPECT_EQ(store->CountRows("sqlite_master"), 0);  // reconnects on demand
    EXPECT_TRUE(store->Connected());
}

TEST_F(StoreTest, AFileThatIsNotADatabaseFailsWithItsNameAndIsLeftAlone) {
    // 223 bytes, longer than the 100-byte header of a SQLite file. An empty file would not do
    // here: SQLite accepts one as a new database.
    const std::string bytes = "Nombre;Importe\r\nana;5\r\n" + std::string(200, 'x');
    testsupport::WriteAll(path, bytes);
    try {
        store->Connect();
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("no es una base de datos SQLite"), std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(store->Connected());
    EXPECT_EQ(testsupport::ReadAll(path), bytes);
}

TEST_F(StoreTest, AFolderThatDoesNotExistCannotBeOpened) {
    // SQLite creates a missing file but not the folders above it, so this needs a store of its
    // own, with a path the fixture's store does not have.
    TIEStore bad(dir.File("no/hay/datos.db"));
    try {
        bad.Connect();
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("No se pudo abrir la base de datos"),
                  std::string::npos);
    }
    EXPECT_FALSE(bad.Connected());
}

TEST_F(StoreTest, CatalogueIgnoresAsciiCaseAndHidesSqliteTables) {
    // AUTOINCREMENT makes SQLite add its own table sqlite_sequence, which the list of names must
    // leave out. Notas is declared without a type on purpose: its entry below ends at the equals
    // sign.
    store->ExecSQL(
        "CREATE TABLE ventas (Id INTEGER PRIMARY KEY AUTOINCREMENT, Importe DOUBLE, Notas);"
        "CREATE TABLE \"mis datos\" (x TEXT); CREATE TABLE Árbol (y INTEGER);"
        "INSERT INTO ventas (Importe) VALUES (1)");
    EXPECT_TRUE(store->TableExists("VENTAS"));
    EXPECT_TRUE(store->TableExists("Mis Datos"));
    EXPECT_FALSE(store->TableExists("árbol"));  // only ASCII letters fold
    EXPECT_FALSE(store->TableExists("compras"));
    TIEStringArray names;
    store->GetTableNames(names);
    // Árbol comes last because Á starts with byte 0xC3 in UTF-8, above every ASCII letter.
    EXPECT_EQ(names, TIEStringArray({"mis datos", "ventas", "Árbol"}));  // no sqlite_sequence
    store->GetFieldNames("ventas", names);
    EXPECT_EQ(names, TIEStringArray({"Id", "Importe", "Notas"}));
    store->GetFieldTypes("ventas", names);
    EXPECT_EQ(names, TIEStringArray({"Id=INTEGER", "Importe=DOUBLE", "Notas="}));
    // names still holds the three entries of the previous call, so an empty result shows that an
    // unknown table clears the list instead of leaving it as it was.
    store->GetFieldNames("compras", names);
    EXPECT_TRUE(names.empty());
    store->GetFieldTypes("mis datos", names);
    EXPECT_EQ(names, TIEStringArray({"x=TEXT"}));
}

TEST_F(StoreTest, FieldTypesNeedAConnection) {
    // The list starts filled to show that it is emptied even with no connection. Unlike CountRows,
    // GetFieldTypes does not connect on demand.
    TIEStringArray names = {"old"};
    store->GetFieldTypes("ventas", names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(store->Connected());
}

TEST_F(StoreTest, GridQueryHoldsFieldsTypesMasksAndValues) {
    // SQLite folds only ASCII letters in column names, so FECHA_AÑO and fecha_año can live in one
    // table as two columns. The second INSERT names one column and gives it NULL, which leaves the
    // whole row null.
    store->ExecSQL(
        "CREATE TABLE t (Nombre VARCHAR(12), Notas TEXT, Cantidad INTEGER, Total BIGINT, "
        "Importe DOUBLE, Activo BOOLEAN, Fecha DATE, Momento DATETIME, Hora TIME, Fecha_Ano "
        "INTEGER, \"FECHA_AÑO\" INTEGER, \"fecha_año\" INTEGER);"
        "INSERT INTO t VALUES ('ana', 'larga', 3, 9000000000, 1234.5, 1, '2024-01-31', "
        "'2024-01-31 10:00:00', '10:00:00', 2024, 2024, 2024);"
        "INSERT INTO t (Nombre) VALUES (NULL)");
    store->OpenTable("t");
    const TIEDataset& q = store->Query();
    ASSERT_TRUE(q.Active());
    EXPECT_EQ(q.Name, "IEQuery");
    EXPECT_EQ(q.SQL, "SELECT * FROM t");
    ASSERT_EQ(q.FieldCount(), 12);
    EXPECT_EQ(q.RecordCount(), 2);
    // One entry per column, in the order of CREATE TABLE. The values are the stored text, not the
    // masked one: 9000000000, too big for 32 bits, comes back without separators although its mask
    // groups thousands.
    struct Expect {
        TIEDataType type;
        int size;
        const char* mask;
        const char* value;
    } expected[] = {
        {dtString, 12, "", "ana"},
        {dtMemo, 0, "", "larga"},
        {dtInteger, 0, "#,##0", "3"},
        {dtLargeInt, 0, "#,##0", "9000000000"},
        {dtFloat, 0, "#,##0.####", "1234.5"},
        {dtBoolean, 0, "", "1"},
        {dtDate, 0, "", "2024-01-31"},
        {dtDateTime, 0, "", "2024-01-31 10:00:00"},
        {dtTime, 0, "hh:nn:ss", "10:00:00"},
        {dtInteger, 0, "", "2024"},       // Fecha_Ano: a year
        {dtInteger, 0, "", "2024"},       // FECHA_AÑO: a year
        {dtInteger, 0, "#,##0", "2024"},  // small ñ is not turned to capital
    };
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(q.Field(i).Name);
        EXPECT_EQ(q.Field(i).DataType, expected[i].type);
        EXPECT_EQ(q.Field(i).Size, expected[i].size);
        EXPECT_EQ(q.Field(i).DisplayFormat, expected[i].mask);
        EXPECT_EQ(q.Cell(0, i), expected[i].value);
        EXPECT_FALSE(q.CellIsNull(0, i));
        EXPECT_TRUE(q.CellIsNull(1, i));
    }
}

TEST_F(StoreTest, ExpressionsTakeTheirTypeFromTheirValues) {
    store->ExecSQL("CREATE TABLE t (a INTEGER, b TEXT); INSERT INTO t VALUES (1, 'x'), (2, NULL)");
    // With no declared type to go by, the values decide. Over the rows (1, 'x') and (2, NULL),
    // COUNT is 2, SUM(a) * 1.5 is 3 * 1.5 = 4.5, and the longest text is 'xyz', hence size 3. A
    // column holding nothing but NULL falls back to dtString.
    store->OpenSQL("SELECT COUNT(*), SUM(a) * 1.5, b || 'yz', NULL, x'00ff' FROM t");
    const TIEDataset& q = store->Query();
    ASSERT_EQ(q.FieldCount(), 5);
    EXPECT_EQ(q.Field(0).DataType, dtLargeInt);
    EXPECT_EQ(q.Cell(0, 0), "2");
    EXPECT_EQ(q.Field(1).DataType, dtFloat);
    EXPECT_EQ(q.Cell(0, 1), "4.5");
    EXPECT_EQ(q.Field(2).DataType, dtString);
    EXPECT_EQ(q.Field(2).Size, 3);
    EXPECT_EQ(q.Field(3).DataType, dtString);
    EXPECT_EQ(q.Field(4).DataType, dtBlob);
    // The length is given because the blob starts with a zero byte, which would end a plain C
    // string at once.
    EXPECT_EQ(q.Cell(0, 4), std::string("\0\xff", 2));
}

TEST_F(StoreTest, AFailedStatementLeavesTheGridQueryClosed) {
    store->ExecSQL("CREATE TABLE t (a INTEGER)");
    store->OpenTable("t");
    ASSERT_TRUE(store->Query().Active());
    EXPECT_THROW(store->OpenSQL("SELECT * FROM nohay"), EIEError);
    EXPECT_FALSE(store->Query().Active());
    EXPECT_EQ(store->Query().FieldCount(), 0);
    // A text with only a comment holds no statement to open. The next line is refused as a whole
    // although its first statement merely reads.
    EXPECT_THROW(store->OpenSQL("  -- nada\n"), EIEError);
    EXPECT_THROW(store->OpenSQL("SELECT 1; DELETE FROM t"), EIEError);
    EXPECT_THROW(store->OpenQuery("SELEC 1"), EIEError);
    // Opening never changes data.
    EXPECT_THROW(store->OpenQuery("INSERT INTO t VALUES (1)"), EIEError);
    EXPECT_EQ(store->CountRows("t"), 0);
}

// Statements that return rows and write as well are refused by both ways of
// opening a result, and nothing of theirs happens.
TEST_F(StoreTest, OpeningRefusesStatementsThatWrite) {
    store->ExecSQL("CREATE TABLE t (id INTEGER, n TEXT); INSERT INTO t VALUES (1, 'a'), (2, 'b')");
    // Each of these returns rows, so having result columns does not prove that a statement only
    // reads.
    const char* writing[] = {
        "DELETE FROM t RETURNING id",
        "UPDATE t SET n = 'x' RETURNING *",
        "INSERT INTO t VALUES (3, 'c') RETURNING id",
        "REPLACE INTO t VALUES (4, 'd') RETURNING id",
        "PRAGMA journal_mode=DELETE",
    };
    for (const char* sql : writing) {
        SCOPED_TRACE(sql);
        for (const bool own : {false, true}) {
            try {
                if (own)
                    store->OpenQuery(sql);
                else
                    store->OpenSQL(sql);
                // ADD_FAILURE lets the loop go on to the remaining statements, where FAIL would
                // leave the test.
                ADD_FAILURE() << "opened";
            } catch (const EIEError& e) {
                EXPECT_STREQ(e.what(),
                             "La sentencia modifica la base de datos; aquí solo se abren "
                             "consultas que leen datos.");
            }
        }
    }
    store->Disconnect();
    // Any write that got through would change this text: a deleted row would be gone, an updated
    // one would read 1x, an inserted one would add 3c or 4d.
    EXPECT_EQ(RawQuery(path, "SELECT group_concat(id || n) FROM t"), TRows({{"1a,2b"}}));
    EXPECT_EQ(RawColumn(path, "PRAGMA journal_mode"), std::vector<TCell>({"wal"}));
    // Reading statements, pragmas that only read included, still open.
    for (const char* sql :
         {"SELECT * FROM t", "PRAGMA table_info(t)", "WITH x AS (SELECT 1) SELECT * FROM x"}) {
        EXPECT_NO_THROW(store->OpenSQL(sql)) << sql;
    }
}

TEST_F(StoreTest, CountingALargeResultCanBeCancelledAndKeepsThePreviousView) {
    store->ExecSQL(
        "CREATE TABLE t AS WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < 10000) SELECT i FROM n");
    store->OpenTable("t");
    int calls = 0;
    // Cancels on the first call, which arrives while the rows of the new result are being counted.
    store->OnFetchProgress = [&](int64_t, int64_t total, bool& cancel) {
        EXPECT_EQ(total, 0);  // a count has no total
        ++calls;
        cancel = true;
    };
    std::string sql;
    // A range with an empty lower bound is open on that side: i up to 100, which gives the 100
    // rows expected at the end.
    EXPECT_THROW(store->OpenFiltered(sql, "t", "", {{"i", ofRango, "", "100", fkInteger}}),
                 EIECancelado);
    EXPECT_GE(calls, 1);
    ASSERT_TRUE(store->Query().Active());
    EXPECT_EQ(store->Query().SQL, "SELECT * FROM t");
    EXPECT_EQ(store->Query().RecordCount(), 10000);
    // The last row is read as well, to show that the old result can still fetch its data and has
    // not just kept its count.
    EXPECT_EQ(store->Query().Cell(9999, 0), "10000");
    // Must go before the second attempt, which it would cancel again; it also refers to the local
    // variable calls.
    store->OnFetchProgress = nullptr;
    store->OpenFiltered(sql, "t", "", {{"i", ofRango, "", "100", fkInteger}});
    EXPECT_EQ(store->Query().RecordCount(), 100);
}

TEST_F(StoreTest, OwnQueriesAreIndependentOfTheGridQuery) {
    store->ExecSQL("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)");
    store->OpenSQL("SELECT a FROM t WHERE a > 1");
    // The caller owns this dataset. Both results are open at once over the same table, and the
    // grid keeps its 2 filtered rows beside these 3.
    const std::unique_ptr<TIEDataset> own = store->OpenQuery("SELECT * FROM \"t\"");
    ASSERT_TRUE(own->Active());
    EXPECT_EQ(own->RecordCount(), 3);
    EXPECT_EQ(own->Field(0).DisplayFormat, "#,##0");
    EXPECT_EQ(store->Query().RecordCount(), 2);
}

TEST_F(StoreTest, ExecSQLCountsChangedRowsCommitsAndClosesTheGrid) {
    store->ExecSQL("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3), (4)");
    store->OpenTable("t");
    // Rows 1, 2 and 3 become 11, 12 and 13, while 4 stays.
    EXPECT_EQ(store->ExecSQL("UPDATE t SET a = a + 10 WHERE a < 4"), 3);
    EXPECT_FALSE(store->Query().Active());
    EXPECT_FALSE(store->InTransaction());
    EXPECT_EQ(store->Changes(), 3);
    // A statement that changes no row does not report the previous count.
    EXPECT_EQ(store->ExecSQL("CREATE TABLE u (b TEXT)"), 0);
    // The count adds up over the statements: 1 row inserted plus 12 and 13 deleted. That leaves 11
    // and 4, the 2 rows counted from outside.
    EXPECT_EQ(store->ExecSQL("INSERT INTO u VALUES ('x'); DELETE FROM t WHERE a > 11"), 3);
    // Seen from another connection: committed.
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM t"), std::vector<TCell>({"2"}));
}

TEST_F(StoreTest, SeveralStatementsRunAllOrNone) {
    store->ExecSQL("CREATE TABLE t (a INTEGER UNIQUE); INSERT INTO t VALUES (1)");
    // The second INSERT breaks the UNIQUE rule, and the 2 already inserted has to be undone with
    // it, so the table still has its single row.
    EXPECT_THROW(store->ExecSQL("INSERT INTO t VALUES (2); INSERT INTO t VALUES (1)"), EIEError);
    EXPECT_FALSE(store->InTransaction());
    EXPECT_EQ(store->CountRows("t"), 1);
    // Alone, statements that cannot run inside a transaction still work.
    EXPECT_EQ(store->ExecSQL("VACUUM"), 0);
    EXPECT_EQ(store->ExecSQL("BEGIN"), 0);
    EXPECT_FALSE(store->InTransaction());  // committed right away
}

TEST_F(StoreTest, QuotedNamesWorkEverywhere) {
    // Holds a space, double quotes, brackets and a non-ASCII letter, each of which breaks an
    // unquoted name. SQL text needs QuoteIdent from the caller, whereas the store's methods take
    // the name bare.
    const std::string table = "ventas \"2024\" [ñ]";
    store->ExecSQL("CREATE TABLE " + QuoteIdent(table) + " (" + QuoteIdent("Importe total") +
                   " DOUBLE)");
    store->ExecSQL("INSERT INTO " + QuoteIdent(table) + " VALUES (1.5), (2)");
    EXPECT_TRUE(store->TableExists(table));
    EXPECT_EQ(store->CountRows(table), 2);
    store->OpenTable(table);
    EXPECT_EQ(store->Query().Field(0).Name, "Importe total");
    TIEStringArray names;
    store->GetFieldTypes(table, names);
    EXPECT_EQ(names, TIEStringArray({"Importe total=DOUBLE"}));
    store->DropTable(table);
    EXPECT_FALSE(store->TableExists(table));
}

TEST(FileSizeOf, SizeOrMinusOne) {
    testsupport::TempDir dir;
    testsupport::WriteAll(dir.File("a.bin"), std::string(1234, 'a'));
    EXPECT_EQ(FileSizeOf(dir.File("a.bin")), 1234);
    EXPECT_EQ(FileSizeOf(dir.File("no.bin")), -1);
    // A folder exists but has no file size, so it gives the same -1 as a missing file.
    EXPECT_EQ(FileSizeOf(dir.Path().string()), -1);
}

TEST(IsYearColumn, OnlyTheCapitalEnyeCounts) {
    EXPECT_TRUE(IsYearColumn("Fecha_Ano"));
    EXPECT_TRUE(IsYearColumn("fecha_ano"));
    EXPECT_TRUE(IsYearColumn("FECHA_AÑO"));
    // ASCII letters match in either case, but ñ is compared as it stands. The two names after it
    // show that the ending must be complete and that the underscore is required.
    EXPECT_FALSE(IsYearColumn("Fecha_año"));
    EXPECT_FALSE(IsYearColumn("Fecha_Anos"));
    EXPECT_FALSE(IsYearColumn("FechaAno"));
}

TEST_F(StoreTest, ExportDatasetReportsOneBarFromStartToEnd) {
    RegisterAllFormats();
    store->ExecSQL("CREATE TABLE t (n INTEGER)");
    store->ExecSQL(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c WHERE i < 500)"
        " INSERT INTO t SELECT i FROM c");
    store->OpenTable("t");
    std::vector<double> fractions;
    ExportDataset(&store->Query(), "", dir.File("t.csv"), ifCsv, nullptr, nullptr,
                  [&](int64_t current, int64_t total, bool&) {
                      // The guard avoids dividing by zero when a call brings no total; such a call
                      // counts as the start of the bar.
                      fractions.push_back(total > 0 ? double(current) / double(total) : 0);
                  });
    ASSERT_GE(fractions.size(), 2u);
    // If reading and writing each ran a bar of their own, the fraction would drop back between
    // them and the list would not be sorted.
    EXPECT_TRUE(std::is_sorted(fractions.begin(), fractions.end()));
    EXPECT_LE(fractions.front(), 0.5);
    EXPECT_GE(fractions.back(), 0.99);
}

TEST_F(StoreTest, ExportDatasetWritesWhatTheFiltersLeave) {
    RegisterAllFormats();
    store->ExecSQL(
        "CREATE TABLE t (Nombre VARCHAR(5), Importe DOUBLE, Fecha DATE);"
        "INSERT INTO t VALUES ('ana', 1234.5, '2024-01-31'), ('luis', 0.125, NULL),"
        " ('Ana', 7, '2024-02-01')");
    std::string sql;
    // Equality on text ignores case here: ana and Ana pass and luis is left out, which gives the 2
    // rows read back below.
    store->OpenFiltered(sql, "t", "", {{"Nombre", ofIgual, "ana", "", fkText}});
    // Leaves the cursor on the second row. The export must still write from the first one and put
    // the cursor back afterwards.
    store->Query().MoveTo(1);
    const std::string file = dir.File("salida.csv");
    // With ifUnknown the format is not given by the caller; the .csv name leads to a file that
    // reads back as CSV.
    ExportDataset(&store->Query(), "", file, ifUnknown, nullptr, nullptr, nullptr);
    EXPECT_EQ(store->Query().RecNo(), 1);

    TIEOptions options;
    // With these three options off, the import must return just the three exported columns, their
    // cells as plain text to compare.
    options.InferTypes = false;
    options.AddSourceColumn = false;
    options.DeriveDates = false;
    const auto back = ImportFile(file, ifCsv, &options, nullptr, nullptr);
    ASSERT_EQ(back->RowCount(), 2);
    ASSERT_EQ(back->ColumnCount(), 3) << testsupport::ReadAll(file);
    EXPECT_EQ(back->Column(1).Name, "Importe");
    EXPECT_EQ(back->Row(0).GetValue(0), "ana");
    // The number is written as stored, without the thousands separator of its display mask.
    EXPECT_EQ(back->Row(0).GetValue(1), "1234.5");
    EXPECT_EQ(back->Row(0).GetValue(2), "2024-01-31");
    EXPECT_EQ(back->Row(1).GetValue(0), "Ana");

    store->CloseQuery();
    // A closed query has no result to write, and the export reports that as an error.
    EXPECT_THROW(ExportDataset(&store->Query(), "", file, ifCsv, nullptr, nullptr, nullptr),
                 EIEError);
}
