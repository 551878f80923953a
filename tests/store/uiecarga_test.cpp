// Loading imported tables into a real database file: the three modes,
// binding by kind, cancellation and failure, and the structure check.
#include <gtest/gtest.h>

#include "store/uiesqltexto.h"
#include "storesupport.h"

namespace {

// A table of n rows: Id (integer 1..n) and Nombre (text).
std::unique_ptr<TIETable> Numbered(int n, int nullAt = -1) {
    auto table = MakeTable({{"Id", fkInteger}, {"Nombre", fkText}}, {});
    for (int i = 1; i <= n; ++i) {
        TIERow& row = table->AddRow();
        // Leaves the Id of row nullAt (1-based) null, which makes the insert fail where the column
        // is NOT NULL. The default of -1 matches no row.
        if (i != nullAt) row.SetValue(0, std::to_string(i));
        row.SetValue(1, "fila " + std::to_string(i));
    }
    return table;
}

// Cancels when asked for row cancelAt.
TIEProgressEvent CancelAt(int cancelAt) {
    // The flag is set at each call, and is true only when the count equals cancelAt exactly. The
    // count is of rows already done, so 3000 cancels before row 3001 is inserted.
    return [cancelAt](int64_t current, int64_t, bool& cancel) { cancel = current == cancelAt; };
}

}  // namespace

// Needs no database: the statement is built from the table's columns alone. Names are quoted only
// where they need it, so "Importe" stays bare in both statements while a name with a space or a
// quote is wrapped and its inner quotes doubled.
TEST(CreateTableSQL, OneLinePerColumnWithCrLf) {
    auto table = MakeTable({{"Fecha", fkDate}, {"Importe", fkFloat}}, {});
    EXPECT_EQ(CreateTableSQL(*table, "ventas"),
              "CREATE TABLE ventas (\r\n  Fecha DATE,\r\n  Importe DOUBLE\r\n)");
    // FieldName is the name that goes into the SQL. The column's Name, which is what log lines
    // show, is a separate field.
    table->Column(0).FieldName = "mi \"fecha\"";
    EXPECT_EQ(CreateTableSQL(*table, "mis ventas"),
              "CREATE TABLE \"mis ventas\" (\r\n  \"mi \"\"fecha\"\"\" DATE,\r\n  Importe "
              "DOUBLE\r\n)");
}

// The rows of the tests that use this list give their cells by position, so a kind added or moved
// here needs the same change in each row and in each SELECT.
const std::vector<testsupport::ColumnSpec> kEveryKind = {
    {"Entero", fkInteger}, {"Grande", fkLargeInt}, {"Importe", fkFloat},
    {"Activo", fkBool},    {"Fecha", fkDate},      {"Momento", fkDateTime},
    {"Hora", fkTime},      {"Nombre", fkText},     {"Notas", fkMemo}};

TEST_F(StoreTest, ReplaceCreatesAgainAndBindsEveryKind) {
    // The former table shares no column with the new one, so a load that kept the old structure
    // could not pass.
    store->ExecSQL("CREATE TABLE datos (viejo TEXT); INSERT INTO datos VALUES ('x')");
    // The four rows hold plain values, the same kinds written in local forms, texts that mostly do
    // not read as their kind, and nulls.
    auto table = MakeTable(
        kEveryKind,
        {
            {"42", "9000000000", "1234.5", "1", "2024-01-31", "2024-01-31 10:20:30", "10:20:30",
             "O'Neil", "línea\r\notra"},
            {"1.000", "-7", "1,5", "Sí", "31/01/2024", "31/01/2024 10:20", "9:05", "", "x"},
            {"abc", "007", "abc", "no", "mañana", "nunca", "tarde", " a ", "y"},
            {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull},
        });
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "datos", mcReemplazar);
    EXPECT_EQ(result.Tabla, "datos");
    EXPECT_EQ(result.Filas, 4);
    EXPECT_EQ(result.Omitidas, 0);
    // The statement reported carries the final table name, exactly as CreateTableSQL would write
    // it for the user.
    EXPECT_EQ(result.SqlTabla, CreateTableSQL(*table, "datos"));
    EXPECT_TRUE(Logged("Tabla \"datos\" creada de nuevo con 9 campo(s)."));
    EXPECT_TRUE(Logged("4 fila(s) insertadas en \"datos\"."));
    EXPECT_FALSE(store->Query().Active());

    // typeof tells a number from a text that looks like one: "42" must arrive as integer:42.
    // Joining a NULL with || gives NULL, so a missing value appears as kNull and not as "null:".
    const TRows rows = RawQuery(path,
                                "SELECT typeof(Entero) || ':' || Entero, typeof(Grande) || ':' || "
                                "Grande, typeof(Importe) || ':' || Importe, Activo, Fecha, "
                                "Momento, Hora, Nombre, Notas FROM datos ORDER BY rowid");
    // In the integer column "1.000" becomes NULL, since it is not taken as a thousand, while "007"
    // in the large integer column reads as 7. A date and time without seconds gets ":00", and
    // "9:05" is padded to "09:05:00".
    const TRows expected = {
        {"integer:42", "integer:9000000000", "real:1234.5", "1", "2024-01-31",
         "2024-01-31 10:20:30", "10:20:30", "O'Neil", "línea\r\notra"},
        // Texts are read as their kind, the decimal comma included.
        {kNull, "integer:-7", "real:1.5", "1", "2024-01-31", "2024-01-31 10:20:00", "09:05:00", "",
         "x"},
        // Values that do not read are NULL, never a 0 or a false; a time keeps its text.
        {kNull, "integer:7", kNull, "0", kNull, kNull, "tarde", " a ", "y"},
        {kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull, kNull},
    };
    EXPECT_EQ(rows, expected);
    // Exactly one object is called "datos": the new table has taken the name of the former one.
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'datos'"),
              std::vector<TCell>({"1"}));
}

// A blank text is no value of a typed column: it is stored as missing, never
// as 0 or false; text columns keep it as it is.
TEST_F(StoreTest, BlankTextsOfTypedColumnsAreStoredAsNull) {
    // The first row is empty texts, the second spaces, tabs and line ends, and the third valid
    // values, which shows that the NULLs come from the blanks and not from the columns.
    auto table = MakeTable(kEveryKind, {
                                           {"", "", "", "", "", "", "", "", ""},
                                           {" ", "\t", " \r\n", "  ", " ", " ", " ", " ", "\n"},
                                           {"7", "8", "0.5", "1", "2024-01-31",
                                            "2024-01-31 10:20:30", "10:20:30", "x", "y"},
                                       });
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "blancos", mcReemplazar);
    const TRows rows =
        RawQuery(path,
                 "SELECT Entero, Grande, Importe, Activo, Fecha, Momento, Hora, Nombre, "
                 "Notas FROM blancos ORDER BY rowid");
    // A blank time is NULL, although a time text that does not read, such as "tarde" in the test
    // above, is kept.
    const TRows expected = {
        {kNull, kNull, kNull, kNull, kNull, kNull, kNull, "", ""},
        {kNull, kNull, kNull, kNull, kNull, kNull, kNull, " ", "\n"},
        {"7", "8", "0.5", "1", "2024-01-31", "2024-01-31 10:20:30", "10:20:30", "x", "y"},
    };
    EXPECT_EQ(rows, expected);
}

// A text that is no value of its column's kind is stored as NULL, never as 0
// or false, and the log names the column, the count and the first rows.
TEST_F(StoreTest, ValuesNotOfTheKindAreNullAndNamedInTheLog) {
    // Each column fails on different rows, so the counts must be kept per column. "1.000" is no
    // integer and "quizá" no logical value, while "s", "f" and "t" are accepted as short forms.
    auto table = MakeTable({{"Cantidad", fkInteger}, {"Importe", fkFloat}, {"Activo", fkBool}},
                           {
                               {"3", "N/D", "sí"},
                               {"abc", "2,5", "quizá"},
                               {"1.000", "x", "no"},
                               {"4", "y", "1"},
                               {"5", "z", "0"},
                               {"6", "w", "s"},
                               {"7", "v", "f"},
                               {"8", "u", "t"},
                           });
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "mezcla", mcReemplazar);
    const TRows expected = {
        {"3", kNull, "1"}, {kNull, "2.5", kNull}, {kNull, kNull, "0"}, {"4", kNull, "1"},
        {"5", kNull, "0"}, {"6", kNull, "1"},     {"7", kNull, "0"},   {"8", kNull, "1"},
    };
    EXPECT_EQ(RawQuery(path, "SELECT Cantidad, Importe, Activo FROM mezcla ORDER BY rowid"),
              expected);
    EXPECT_TRUE(
        Logged("AVISO: la columna \"Cantidad\" (Entero) tiene 2 valor(es) que no se leen como "
               "tal; se guardan como NULL (fila(s) 2, 3)."));
    // Rows 1 and 3 to 8 fail, seven in all. The list names the first five and ends in "...", while
    // the count stays complete.
    EXPECT_TRUE(
        Logged("AVISO: la columna \"Importe\" (Decimal) tiene 7 valor(es) que no se leen como "
               "tal; se guardan como NULL (fila(s) 1, 3, 4, 5, 6...)."));
    EXPECT_TRUE(
        Logged("AVISO: la columna \"Activo\" (Logico) tiene 1 valor(es) que no se leen como "
               "tal; se guardan como NULL (fila(s) 2)."));
}

TEST_F(StoreTest, AppendSkipsColumnsTheTableLacks) {
    store->ExecSQL(
        "CREATE TABLE ventas (Fecha DATE, importe DOUBLE, Notas TEXT);"
        "INSERT INTO ventas VALUES ('2023-01-01', 1, 'vieja')");
    auto table = MakeTable({{"Fecha", fkDate}, {"Importe", fkFloat}, {"Extra", fkText}},
                           {{"2024-01-31", "2.5", "e1"}, {"2024-02-01", "3", "e2"}});
    // The display name is made to differ from the field name "Extra", to show that the log speaks
    // of the column as the user knows it.
    table->Column(2).Name = "Columna extra";
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "VENTAS", mcAnadir);
    EXPECT_EQ(result.Filas, 2);
    EXPECT_EQ(result.Omitidas, 1);
    // The statement is filled in only when the load creates the table. Here it already existed, so
    // the text is empty.
    EXPECT_EQ(result.SqlTabla, "");
    EXPECT_TRUE(Logged("La columna \"Columna extra\" no existe en \"VENTAS\": se omite."));
    // "Importe" finds the column "importe" regardless of case. "Notas", which the file does not
    // bring, is NULL in the new rows, and "3" reads back as 3.0 because the column is DOUBLE.
    EXPECT_EQ(RawQuery(path, "SELECT Fecha, importe, Notas FROM ventas ORDER BY rowid"),
              TRows({{"2023-01-01", "1.0", "vieja"},
                     {"2024-01-31", "2.5", kNull},
                     {"2024-02-01", "3.0", kNull}}));
}

TEST_F(StoreTest, AppendCreatesAMissingTable) {
    TIEResultadoCarga result;
    store->LoadTable(result, *Numbered(3), "nueva", mcAnadir);
    EXPECT_EQ(result.Filas, 3);
    // Unlike an append to an existing table, this one has run a CREATE TABLE, and the result
    // reports it.
    EXPECT_FALSE(result.SqlTabla.empty());
    EXPECT_TRUE(Logged("La tabla \"nueva\" no existía: se ha creado."));
    EXPECT_EQ(store->CountRows("nueva"), 3);
}

TEST_F(StoreTest, NewTakesTheFirstFreeName) {
    // SQLite ignores case in table names, so "VENTAS_2" occupies "ventas_2" as well. The search
    // tries "ventas", then "ventas_2", and stops at "ventas_3"; a free name such as "compras" is
    // returned without a suffix.
    store->ExecSQL("CREATE TABLE ventas (a TEXT); CREATE TABLE VENTAS_2 (a TEXT)");
    EXPECT_EQ(store->UniqueTableName("ventas"), "ventas_3");
    EXPECT_EQ(store->UniqueTableName("compras"), "compras");
    TIEResultadoCarga result;
    store->LoadTable(result, *Numbered(2), "ventas", mcNueva);
    EXPECT_EQ(result.Tabla, "ventas_3");
    EXPECT_TRUE(Logged("Tabla \"ventas_3\" creada con 2 campo(s)."));
    EXPECT_EQ(store->CountRows("ventas_3"), 2);
    // The table that already had the name asked for receives none of the rows.
    EXPECT_EQ(store->CountRows("ventas"), 0);
}

TEST_F(StoreTest, LoadsUnderAwkwardNames) {
    auto table = Numbered(2);
    table->Column(1).FieldName = "Nombre \"completo\" [ñ]";
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "mis ventas", mcReemplazar);
    // The append has to match the awkward column name against the one read back from the table. If
    // quoting changed the name on the way, the column would be counted as omitted and its values
    // lost.
    store->LoadTable(result, *table, "mis ventas", mcAnadir);
    EXPECT_EQ(result.Omitidas, 0);
    EXPECT_EQ(RawColumn(path, "SELECT \"Nombre \"\"completo\"\" [ñ]\" FROM \"mis ventas\""),
              std::vector<TCell>({"fila 1", "fila 2", "fila 1", "fila 2"}));
}

// Both refusals must come before the first change to the database. A replace that dropped the
// table and only then noticed the missing columns would lose the row checked at the end.
TEST_F(StoreTest, RefusedLoadsTouchNothing) {
    store->ExecSQL("CREATE TABLE ventas (Fecha DATE); INSERT INTO ventas VALUES ('2024-01-01')");
    TIETable empty;
    TIEResultadoCarga result;
    try {
        store->LoadTable(result, empty, "ventas", mcReemplazar);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "La tabla importada no tiene columnas.");
    }
    // An append skips columns the table lacks, but when none is left there is nothing to insert,
    // so the load is refused instead of adding empty rows.
    auto other = MakeTable({{"Otra", fkText}}, {{"x"}});
    try {
        store->LoadTable(result, *other, "ventas", mcAnadir);
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "Ninguna columna del archivo coincide con la tabla \"ventas\".");
    }
    EXPECT_EQ(RawColumn(path, "SELECT Fecha FROM ventas"), std::vector<TCell>({"2024-01-01"}));
}

// Cancelling at row 3000 of 4500: what stays, what the log says, what a fresh
// connection sees.
TEST_F(StoreTest, CancelledLoads) {
    // The outcome depends on the mode and on whether "ventas" existed. Rows are committed in
    // blocks of 2000, so an append cancelled at 3000 keeps 2000 and discards 1000: 5 + 2000 =
    // 2005. Cancelled at 1500, it keeps none. A table that the load itself created goes away
    // whole, committed blocks included.
    struct Case {
        const char* name;
        TIEModoCarga mode;
        bool existing;
        int cancelAt;
        // Rows the result must report as loaded. It is 0 where the table is removed or kept as it
        // was, even though a block had been committed on the way.
        int32_t filas;
        const char* logLine;
        std::vector<TCell> countAfter;  // rows in ventas after; empty: no table
    } cases[] = {
        {"append",
         mcAnadir,
         true,
         3000,
         2000,
         "Carga cancelada: se descartaron las filas sin confirmar, pero 2000 fila(s) ya "
         "confirmadas siguen en \"ventas\".",
         {"2005"}},
        {"append before the first commit",
         mcAnadir,
         true,
         1500,
         0,
         "Carga cancelada: no se ha añadido ninguna fila a \"ventas\".",
         {"5"}},
        {"append creating",
         mcAnadir,
         false,
         3000,
         0,
         "Carga cancelada: se ha eliminado la tabla \"ventas\".",
         {}},
        {"new",
         mcNueva,
         false,
         3000,
         0,
         "Carga cancelada: se ha eliminado la tabla \"ventas\".",
         {}},
        // The former table is only dropped when the new one is complete.
        {"replace",
         mcReemplazar,
         true,
         3000,
         0,
         "Carga cancelada: la tabla \"ventas\" se conserva como estaba.",
         {"5"}},
        {"replace of a missing table",
         mcReemplazar,
         false,
         3000,
         0,
         "Carga cancelada: se ha eliminado la tabla \"ventas\".",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Three cases expect the very same log line, so a line left over from an earlier case
        // would hide one that is missing.
        log.clear();
        // The cases share one table name, and a table left by the previous case would turn a
        // "missing table" case into an existing one.
        store->ExecSQL("DROP TABLE IF EXISTS ventas");
        if (c.existing) {
            TIEResultadoCarga first;
            store->LoadTable(first, *Numbered(5), "ventas", mcReemplazar);
        }
        store->OnProgress = CancelAt(c.cancelAt);
        TIEResultadoCarga result;
        try {
            store->LoadTable(result, *Numbered(4500), "ventas", c.mode);
            FAIL() << "not cancelled";
        } catch (const EIECancelado& e) {
            EXPECT_STREQ(e.what(), "Carga en la base de datos cancelada por el usuario.");
        }
        store->OnProgress = nullptr;
        // The result is passed by reference and filled in before the exception leaves, so the
        // caller can still tell how many rows stayed.
        EXPECT_EQ(result.Filas, c.filas);
        EXPECT_TRUE(Logged(c.logLine)) << c.logLine;
        EXPECT_FALSE(store->InTransaction());
        // Another operation commits: nothing rolled back may come back.
        store->ExecSQL("CREATE TABLE IF NOT EXISTS otra (a TEXT)");
        // The number of tables named "ventas" is checked first, because counting the rows of a
        // table that is gone would be an SQL error.
        EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'ventas'"),
                  std::vector<TCell>({c.countAfter.empty() ? "0" : "1"}));
        if (!c.countAfter.empty()) {
            EXPECT_EQ(RawColumn(path, "SELECT COUNT(*) FROM ventas"), c.countAfter);
        }
    }
}

TEST_F(StoreTest, AFailedInsertKeepsOnlyWhatWasCommitted) {
    store->ExecSQL("CREATE TABLE ventas (Id INTEGER NOT NULL, Nombre TEXT)");
    TIEResultadoCarga result;
    // Row 3001 has a null Id. The first block of 2000 is already committed by then; rows 2001 to
    // 3000 share the failed row's transaction and go with it.
    EXPECT_THROW(store->LoadTable(result, *Numbered(4500, 3001), "ventas", mcAnadir), EIEError);
    EXPECT_EQ(result.Filas, 2000);
    EXPECT_FALSE(store->InTransaction());
    store->ExecSQL("CREATE TABLE otra (a TEXT)");
    store.reset();  // closes the file
    EXPECT_EQ(RawColumn(path, "SELECT COUNT(*), MAX(Id) FROM ventas"),
              std::vector<TCell>({"2000"}));
}

TEST_F(StoreTest, AReplaceWhoseCreateFailsKeepsTheFormerTable) {
    store->ExecSQL("CREATE TABLE ventas (a TEXT); INSERT INTO ventas VALUES ('vieja')");
    // The two names differ only in case, which SQLite takes as a duplicate column, so the CREATE
    // TABLE itself fails. The old table must not have been dropped by that point.
    auto table = MakeTable({{"Nombre", fkText}, {"NOMBRE", fkText}}, {{"x", "y"}});
    TIEResultadoCarga result;
    EXPECT_THROW(store->LoadTable(result, *table, "ventas", mcReemplazar), EIEError);
    EXPECT_EQ(RawColumn(path, "SELECT a FROM ventas"), std::vector<TCell>({"vieja"}));
}

TEST_F(StoreTest, ProgressIsReportedBeforeEveryRowAndAtTheEnd) {
    std::vector<std::pair<int64_t, int64_t>> calls;
    store->OnProgress = [&](int64_t current, int64_t total, bool&) {
        calls.emplace_back(current, total);
    };
    TIEResultadoCarga result;
    store->LoadTable(result, *Numbered(3), "t", mcReemplazar);
    // Three rows give four calls: the count runs from 0 to 2 before the rows and reaches 3 once
    // the last is in, so a progress bar can reach its end.
    EXPECT_EQ(calls, (std::vector<std::pair<int64_t, int64_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
}

TEST_F(StoreTest, DataSurvivesReopeningTheFile) {
    TIEResultadoCarga result;
    // 2500 rows are one full block and a partial one of 500. Row 2500, read below, is there only
    // if that last partial block was committed too.
    store->LoadTable(result, *Numbered(2500), "ventas", mcReemplazar);
    // The first store is closed before the second opens, so the rows can only come from the file.
    store.reset();
    store = NewStore();
    EXPECT_EQ(store->CountRows("ventas"), 2500);
    store->OpenSQL("SELECT Nombre FROM ventas WHERE Id = 2500");
    EXPECT_EQ(store->Query().Cell(0, 0), "fila 2500");
}

TEST_F(StoreTest, CheckStructureListsEveryDifference) {
    store->ExecSQL(
        "CREATE TABLE ventas (Fecha DATE, Importe DOUBLE, Nombre VARCHAR(20), Notas TEXT)");
    // Kinds are compared by group: an integer column fits a DOUBLE one, and a memo fits VARCHAR or
    // TEXT, but a date and a date with time differ. When the counts match, a different order is
    // reported by position; in the cases where they differ, the lines name the fields that one
    // side lacks.
    struct Case {
        const char* name;
        std::vector<testsupport::ColumnSpec> columns;
        bool same;
        TIEStringArray lines;
    } cases[] = {
        {"same, other case and kind groups",
         {{"FECHA", fkDate}, {"importe", fkInteger}, {"Nombre", fkMemo}, {"Notas", fkText}},
         true,
         {}},
        {"other order",
         {{"Importe", fkFloat}, {"Fecha", fkDate}, {"Nombre", fkText}, {"Notas", fkText}},
         false,
         {"Campo 1: la tabla tiene \"Fecha\" y el archivo trae \"Importe\".",
          "Campo 2: la tabla tiene \"Importe\" y el archivo trae \"Fecha\"."}},
        {"kinds and counts",
         {{"Fecha", fkDateTime}, {"Importe", fkText}},
         false,
         {"La tabla tiene 4 campo(s) y el archivo trae 2.",
          "Campo \"Fecha\": la tabla lo tiene como fecha y el archivo trae fecha y hora.",
          "Campo \"Importe\": la tabla lo tiene como numero y el archivo trae texto.",
          "La tabla tiene el campo \"Nombre\" y el archivo no lo trae.",
          "La tabla tiene el campo \"Notas\" y el archivo no lo trae."}},
        {"extra file column",
         {{"Fecha", fkDate},
          {"Importe", fkFloat},
          {"Nombre", fkText},
          {"Notas", fkMemo},
          {"Extra", fkBool}},
         false,
         {"La tabla tiene 4 campo(s) y el archivo trae 5.",
          "El archivo trae el campo \"Extra\" y la tabla no lo tiene."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto table = MakeTable(c.columns, {});
        // The list starts with a stale line, so the comparison with c.lines also proves that the
        // call empties it first, even when there is nothing to report.
        TIEStringArray lines = {"old"};
        EXPECT_EQ(store->CheckStructure(table.get(), "ventas", &lines), c.same);
        EXPECT_EQ(lines, c.lines);
        // The list is optional: with a null pointer the verdict must be the same.
        EXPECT_EQ(store->CheckStructure(table.get(), "ventas", nullptr), c.same);
    }
    TIEStringArray lines = {"old"};
    // A table that does not exist is a difference without details: the answer is false and the
    // list ends up empty, so callers cannot take an empty list to mean the same structure.
    EXPECT_FALSE(store->CheckStructure(MakeTable({{"a", fkText}}, {}).get(), "nohay", &lines));
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(store->CheckStructure(nullptr, "ventas", &lines));
}

// A load lets its write-ahead log grow instead of folding it back every 1000
// pages, folds it once at the end, and gives the connection its setting back.
TEST_F(StoreTest, ALoadCheckpointsOnceAtItsEnd) {
    // 12000 rows of 1000 characters make about 12 MB, comfortably more than the 8,192,000 bytes (2
    // x 1000 x 4096) that the log must exceed below. With much less data the check could not tell
    // the two behaviours apart.
    auto table = MakeTable({{"Texto", fkText}}, {});
    const std::string wide(1000, 'x');
    for (int i = 0; i < 12000; ++i)
        table->AddRow().SetValue(0, wide);
    const std::string wal = path + "-wal";
    std::uintmax_t largest = 0;
    store->OnProgress = [&](int64_t, int64_t, bool&) {
        std::error_code ec;
        // The log may not exist yet at the first calls. The overload with an error code does not
        // throw then but returns the largest possible value, which must not be taken as a size.
        const std::uintmax_t size = std::filesystem::file_size(wal, ec);
        if (!ec && size > largest) largest = size;
    };
    TIEResultadoCarga result;
    store->LoadTable(result, *table, "anchas", mcReemplazar);
    // Automatic checkpoints would keep the log near 1000 pages of 4 KiB.
    EXPECT_GT(largest, 2u * 1000u * 4096u);

    // The store stays connected while this second connection looks at the log: SQLite removes the
    // log file when the last connection to a database closes.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The log is found when the file is first read.
    ASSERT_EQ(sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr),
              SQLITE_OK);
    // SQLite reports -1 for both counts when the database has no write-ahead log, so a positive
    // count also confirms the journal mode.
    int logFrames = -1, folded = -1;
    EXPECT_EQ(
        sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, &logFrames, &folded),
        SQLITE_OK);
    sqlite3_close(db);
    EXPECT_GT(logFrames, 0);
    EXPECT_EQ(folded, logFrames);  // nothing was left for a later checkpoint

    // The setting belongs to a connection and is not stored in the file, so it has to be asked
    // through the store and not through the second connection.
    store->OpenSQL("PRAGMA wal_autocheckpoint");
    EXPECT_EQ(store->Query().Cell(0, 0), "1000");
}
