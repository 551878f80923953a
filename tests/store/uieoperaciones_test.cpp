// Dropping, deleting rows by value, source-file counts, structure scripts,
// compaction, and the window-free commands around them.
#include <gtest/gtest.h>

#include <regex>

#include "store/uiecomandos.h"
#include "storesupport.h"

// The grid is open on the very table being dropped, so the drop has to close it first or it would
// go on showing a table that is gone. A second drop of the same name does nothing and raises
// nothing.
TEST_F(StoreTest, DropTableClosesTheGridAndToleratesMissingTables) {
    store->ExecSQL("CREATE TABLE \"mis datos\" (a TEXT)");
    store->OpenTable("mis datos");
    store->DropTable("mis datos");
    EXPECT_FALSE(store->Query().Active());
    EXPECT_FALSE(store->TableExists("mis datos"));
    EXPECT_TRUE(Logged("Tabla \"mis datos\" eliminada."));
    EXPECT_NO_THROW(store->DropTable("mis datos"));
    // Read through the file's path and not through the store: the schema is empty on disk as well.
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM sqlite_master"), std::vector<TCell>({"0"}));
}

// Importe has no declared type, so the number 10 and the text '10' stay different values in rows 1
// and 2. In a typed column the affinity would turn them into the same one.
class DeleteRows : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        store->ExecSQL(
            "CREATE TABLE t (Id INTEGER, Importe, Precio DOUBLE, Nombre TEXT);"
            "INSERT INTO t VALUES (1, 10, 10.0, 'ana'), (2, '10', 2.5, 'Ana'),"
            " (3, 11, 10.0, 'O''Neil'), (4, NULL, NULL, '50%'), (5, 'x', 1, 'a\\b')");
    }
    // Gives the ids that remain, read from the file's path, so that a deletion not yet committed
    // would not pass for done.
    std::vector<TCell> Left() { return RawColumn(path, "SELECT Id FROM t ORDER BY Id"); }
};

// The cases share one table and run in order, so each list of remaining ids starts from the one
// before. " 10 " is trimmed and removes rows 1 and 2, the number and the text; Precio 10 would
// also match row 1, but that row is gone, so it removes just row 3.
TEST_F(DeleteRows, NumbersMatchNumberOrTextTextsMatchExactly) {
    struct Case {
        const char* field;
        const char* value;
        int64_t deleted;
        std::vector<TCell> left;
    } cases[] = {
        {"Importe", " 10 ", 2, {"3", "4", "5"}},
        {"precio", "10", 1, {"4", "5"}},  // field name in another case
        {"Nombre", "o'neil", 0, {"4", "5"}},
        {"Nombre", "a\\b", 1, {"4"}},
        {"Nombre", "50%", 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + "=" + c.value);
        EXPECT_EQ(store->DeleteRowsWhere("t", c.field, c.value), c.deleted);
        EXPECT_EQ(Left(), c.left);
    }
    // The log shows the value after trimming, which is the one compared.
    EXPECT_TRUE(Logged("Eliminadas 2 fila(s) de \"t\" donde Importe = 10."));
}

// A blank value must not be taken as "delete the rows with an empty cell", nor a blank table name
// reach the SQL: both return 0. A field that does not exist raises instead, so a mistyped name is
// not mistaken for "no rows matched".
TEST_F(DeleteRows, BlankArgumentsDoNothingAndAMissingFieldIsAnError) {
    EXPECT_EQ(store->DeleteRowsWhere("t", "Nombre", "  "), 0);
    EXPECT_EQ(store->DeleteRowsWhere(" ", "Nombre", "ana"), 0);
    try {
        store->DeleteRowsWhere("t", "NoHay", "1");
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "La tabla \"t\" no tiene el campo \"NoHay\".");
    }
    EXPECT_EQ(Left().size(), 5u);
}

// The command first counts, then asks, then deletes. It returns -1 when it did not get to delete,
// through missing input, an error or a refusal, and 0 when no row matches.
TEST_F(DeleteRows, TheCommandCountsAsksAndDeletes) {
    std::vector<std::string> asked, shown;
    bool answer = true;
    TIEInterfazComando ui;
    // The prefix tells the command's own log lines from those the store writes to the same list,
    // and so shows that the deletion is reported to both.
    ui.OnLog = [&](const std::string& l) { log.push_back("cmd: " + l); };
    // The answer is read by reference at each call, so the test can change it between commands
    // without building the callbacks again.
    ui.Confirmar = [&](const std::string& caption, const std::string& text, TIETipoAviso kind) {
        EXPECT_EQ(caption, "Eliminar registros");
        EXPECT_EQ(kind, taAdvertencia);
        asked.push_back(text);
        return answer;
    };
    ui.Mostrar = [&](const std::string& caption, const std::string& text, TIETipoAviso kind) {
        EXPECT_EQ(caption, "Eliminar registros");
        // The kind of notice goes in front as its number, so one comparison covers both the text
        // and the severity: 0 for the three notices, 2 for the error.
        shown.push_back(std::to_string(kind) + ":" + text);
    };
    // None of these four calls gets as far as the question. Each ends in one notice, and the SQL
    // error of the last is shown and logged instead of being thrown to the caller.
    EXPECT_EQ(DeleteRowsByValue(*store, "", "Nombre", "ana", ui), -1);
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "Nombre", " ", ui), -1);
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "Nombre", "pepe", ui), 0);
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "NoHay", "1", ui), -1);
    EXPECT_EQ(shown, TIEStringArray({
                         "0:No hay ninguna tabla abierta.",
                         "0:Elija el campo y escriba el valor por el que se eliminan las filas.",
                         "0:Ninguna fila de \"t\" tiene Nombre = pepe.",
                         "2:Error en la sentencia SQL: no such column: NoHay",
                     }));
    EXPECT_TRUE(
        Logged("cmd: ERROR al contar las filas a eliminar: Error en la sentencia SQL: no such "
               "column: NoHay"));

    answer = false;
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "Nombre", " ana ", ui), -1);
    EXPECT_EQ(Left().size(), 5u);
    // The question counts without regard to ASCII case; the deletion is exact.
    answer = true;
    // The count finds 'ana' and 'Ana', so the question says 2, while the exact deletion removes
    // row 1 alone and returns 1.
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "Nombre", "ana", ui), 1);
    // Two questions in all, the one refused and the one accepted; the four calls at the start
    // added none.
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1],
              "Se eliminarán 2 fila(s) de \"t\" donde Nombre = ana.\n\nEsto no se puede "
              "deshacer. ¿Continuar?");
    EXPECT_TRUE(Logged("Eliminadas 1 fila(s) de \"t\" donde Nombre = ana."));
    EXPECT_TRUE(Logged("cmd: Eliminadas 1 fila(s) de \"t\" donde Nombre = ana."));
    // A DOUBLE column holding 10.0: counted and deleted alike.
    EXPECT_EQ(DeleteRowsByValue(*store, "t", "Precio", "10", ui), 1);
    // The 49 is in bytes, not letters: the á takes two in UTF-8, and the cut falls just after the
    // 10.
    EXPECT_EQ(asked.back().substr(0, 49), "Se eliminarán 1 fila(s) de \"t\" donde Precio = 10");
    EXPECT_EQ(Left(), std::vector<TCell>({"2", "4", "5"}));
}

// Without a table name the user gets a notice and no question. With one, the drop hangs on the
// answer: a refusal returns false and leaves the table in place.
TEST_F(StoreTest, DeleteTableCommand) {
    store->ExecSQL("CREATE TABLE t (a TEXT)");
    std::vector<std::string> shown;
    bool answer = false;
    TIEInterfazComando ui;
    ui.Confirmar = [&](const std::string& caption, const std::string& text, TIETipoAviso) {
        EXPECT_EQ(caption, "Eliminar tabla");
        EXPECT_EQ(text, "¿Eliminar definitivamente la tabla \"t\" y todos sus datos?");
        // Held by reference, so the later change to true reaches this callback.
        return answer;
    };
    ui.Mostrar = [&](const std::string&, const std::string& text, TIETipoAviso) {
        shown.push_back(text);
    };
    EXPECT_FALSE(DeleteTableConfirmed(*store, "", ui));
    EXPECT_EQ(shown, TIEStringArray({"No hay ninguna tabla seleccionada."}));
    EXPECT_FALSE(DeleteTableConfirmed(*store, "t", ui));
    EXPECT_TRUE(store->TableExists("t"));
    answer = true;
    EXPECT_TRUE(DeleteTableConfirmed(*store, "t", ui));
    EXPECT_FALSE(store->TableExists("t"));
}

// A result of -1 means that there is nothing to count by, either no connection or no
// archivo_origen column, and it is kept apart from a count of zero. The list starts with an old
// entry to show that it is emptied even then.
TEST_F(StoreTest, SourceFilesByName) {
    TIEStringArray list = {"old"};
    EXPECT_EQ(store->CountSourceFiles("t", list), -1);  // not connected
    EXPECT_TRUE(list.empty());
    store->ExecSQL(
        "CREATE TABLE t (a INTEGER, archivo_origen TEXT); CREATE TABLE u (a INTEGER);"
        "INSERT INTO t VALUES (1, 'b.csv'), (2, 'a=1.csv'), (3, 'b.csv'), (4, NULL),"
        " (5, 'c.xls')");
    // With the row already there this makes 1235 rows, enough for the report to need its thousands
    // separator: "1.235".
    for (int i = 0; i < 1234; ++i)
        store->ExecSQL("INSERT INTO t VALUES (0, 'c.xls')");
    EXPECT_EQ(store->CountSourceFiles("u", list), -1);
    EXPECT_EQ(store->CountSourceFiles("t", list), 4);
    // Each entry is name=count, sorted by name, with the NULL origin as an empty name in first
    // place. A name may itself hold an equals sign, as in "a=1.csv=1", so a reader must split at
    // the last one.
    EXPECT_EQ(list, TIEStringArray({"=1", "a=1.csv=1", "b.csv=2", "c.xls=1235"}));

    log.clear();
    std::vector<std::string> lines;
    const TIELogEvent onLog = [&](const std::string& l) { lines.push_back(l); };
    // The report passes the -1 on and logs nothing, not even its heading.
    EXPECT_EQ(ReportSourceFiles(*store, "u", onLog), -1);
    EXPECT_TRUE(lines.empty());
    EXPECT_EQ(ReportSourceFiles(*store, "t", onLog), 4);
    EXPECT_EQ(lines, TIEStringArray({"La tabla \"t\" acumula 4 archivo(s):", "  - : 1 fila(s)",
                                     "  - a=1.csv: 1 fila(s)", "  - b.csv: 2 fila(s)",
                                     "  - c.xls: 1.235 fila(s)"}));
}

// The UNIQUE column makes SQLite create an index of its own, which has no SQL text and must not
// appear in the script. The objects of the other table stay out too, and the name is found
// whatever its case.
TEST_F(StoreTest, StructureScriptListsTableIndexesAndTriggers) {
    store->ExecSQL(
        "CREATE TABLE ventas (Id INTEGER PRIMARY KEY, Nombre TEXT UNIQUE)   \n;"
        "CREATE INDEX ix_nombre ON ventas (Nombre);"
        "CREATE TRIGGER tr AFTER INSERT ON ventas BEGIN SELECT 1; END;"
        "CREATE TABLE otra (a TEXT); CREATE INDEX ix_otra ON otra (a)");
    const std::string sql = store->StructureSQL("VENTAS");
    // Each statement gets its own semicolon, and the spaces and line break written before the
    // original one are gone. A blank line separates statements, but the last ends with a single
    // line break.
    EXPECT_EQ(sql,
              "CREATE TABLE ventas (Id INTEGER PRIMARY KEY, Nombre TEXT UNIQUE);\r\n\r\n"
              "CREATE INDEX ix_nombre ON ventas (Nombre);\r\n\r\n"
              "CREATE TRIGGER tr AFTER INSERT ON ventas BEGIN SELECT 1; END;\r\n");

    const std::string file = dir.File("estructura.sql");
    TIELogEvent onLog = [this](const std::string& l) { log.push_back(l); };
    SaveStructureFile(*store, "ventas", file, onLog);
    EXPECT_TRUE(Logged("Estructura de la tabla \"ventas\" guardada en " + file + "."));
    const std::string text = testsupport::ReadAll(file);
    // The path, the SQLite version and the time differ from run to run, so the header is matched
    // by pattern and the rest of the file exactly.
    const std::regex header(
        "-- Estructura de la tabla \"ventas\"\r\n-- Base de datos: .*datos\\.db \\(SQLite "
        "[0-9.]+\\)\r\n-- Generado por Korvane el [0-9]{4}-[0-9]{2}-[0-9]{2} "
        "[0-9]{2}:[0-9]{2}:[0-9]{2}\r\n\r\n");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, header)) << text;
    // The header must be the very first thing in the file; regex_search alone would accept it
    // further down.
    EXPECT_EQ(m.position(0), 0);
    EXPECT_EQ(text.substr(m.length(0)), sql);
}

// Both failures, without a connection and with the table missing, must come before the file is
// created. Otherwise an empty script would be left behind, or an earlier one overwritten.
TEST_F(StoreTest, StructureOfAMissingTableWritesNoFile) {
    const std::string file = dir.File("estructura.sql");
    TIELogEvent onLog;
    EXPECT_THROW(SaveStructureFile(*store, "ventas", file, onLog), EIEError);  // no connection
    store->Connect();
    try {
        SaveStructureFile(*store, "ventas", file, onLog);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "La tabla \"ventas\" no existe en la base de datos.");
    }
    EXPECT_FALSE(std::filesystem::exists(file));
}

// About 600 KB of text makes the file large enough for the space recovered to stand out from the
// pages an empty database still needs.
TEST_F(StoreTest, CompactRecoversDeletedSpace) {
    TIEResultadoCarga result;
    auto table = MakeTable({{"Texto", fkMemo}}, {});
    for (int i = 0; i < 3000; ++i)
        table->AddRow().SetValue(0, std::string(200, 'a' + i % 26));
    store->LoadTable(result, *table, "t", mcReemplazar);
    int64_t before = 0, after = 0;
    store->Compact(before, after);
    // The size is read after compacting, which is valid here because the first pass changes
    // nothing.
    EXPECT_EQ(before, FileSizeOf(path));
    EXPECT_EQ(after, before);  // nothing deleted, nothing to recover
    // Deleting rows leaves their pages free inside the file, so it does not shrink until VACUUM
    // rebuilds it.
    store->ExecSQL("DELETE FROM t");
    // The grid is opened on purpose: SQLite refuses VACUUM while a statement of the same
    // connection is still running, so compacting has to work with a grid open.
    store->OpenTable("t");
    store->Compact(before, after);
    EXPECT_LT(after, before / 4);
    // The reported size is that of the main file on disk, so the rebuilt pages must have reached
    // it by the time Compact returns.
    EXPECT_EQ(after, FileSizeOf(path));
    EXPECT_TRUE(Logged("Base de datos compactada (VACUUM): de " + std::to_string(before) + " a " +
                       std::to_string(after) + " byte(s)."));
}

TEST_F(StoreTest, CompactRefusedWhileAnotherStatementIsOpen) {
    store->ExecSQL("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2)");
    // Another connection in the middle of a write holds the file.
    sqlite3* other = nullptr;
    // The second connection has to be a real one on the same path, since locks are held per
    // connection. BEGIN IMMEDIATE takes the write lock at once, and VACUUM needs that lock.
    ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
    ASSERT_EQ(
        sqlite3_exec(other, "BEGIN IMMEDIATE; INSERT INTO t VALUES (3)", nullptr, nullptr, nullptr),
        SQLITE_OK);
    int64_t before = 0, after = 0;
    try {
        store->Compact(before, after);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        // Just the store's own prefix is compared, because what follows is SQLite's wording.
        EXPECT_EQ(std::string(e.what()).rfind("No se pudo compactar la base de datos: ", 0), 0u)
            << e.what();
    }
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The other connection's row went with its rollback, and the refused compaction left the
    // table's two rows as they were.
    EXPECT_EQ(store->CountRows("t"), 2);
}

// Without a connection the call returns 0, logs nothing and does not connect by itself, whereas
// ExecSQL in the tests above connects when needed. Once connected, it returns the rows affected
// and logs them with the statement.
TEST_F(StoreTest, ExecLoggedNeedsAConnection) {
    std::vector<std::string> lines;
    const TIELogEvent onLog = [&](const std::string& l) { lines.push_back(l); };
    EXPECT_EQ(ExecLogged(*store, "CREATE TABLE t (a INTEGER)", onLog), 0);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(store->Connected());
    store->Connect();
    ExecLogged(*store, "CREATE TABLE t (a INTEGER)", onLog);
    EXPECT_EQ(ExecLogged(*store, "INSERT INTO t VALUES (1), (2)", onLog), 2);
    EXPECT_EQ(lines.back(),
              "Sentencia ejecutada (2 fila(s) afectadas): INSERT INTO t VALUES (1), (2)");
}
