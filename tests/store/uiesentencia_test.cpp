// Typed statements: what SQLite says they are, and stopping one half-way.
#include "store/uiesentencia.h"

#include <gtest/gtest.h>

#include "storesupport.h"

// Checks how the store tells statements that read from those that write, and how a progress
// display can cut a running one short. The fixture gives its tests a three-row table t made
// through the store. Statements then go through ClassifyStatement and OpenQuery, or run as a
// callback inside RunInterruptible, whose display may ask to cancel or throw. Afterwards the tests
// read the file by its path and use the store again, to see that nothing half-done stayed behind.
// StructureFileName is tested at the end without a store.
class Sentencias : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        store->ExecSQL(
            "CREATE TABLE t (a INTEGER, b TEXT);"
            "INSERT INTO t VALUES (1, 'x'), (2, 'y'), (3, 'z')");
    }
    // Reads by path and not through the store, so it shows what is committed in the file. The
    // rowid order keeps the comparison with a fixed list stable.
    std::vector<TCell> ColumnA() { return RawColumn(path, "SELECT a FROM t ORDER BY rowid"); }
    // A progress display that asks to cancel at its n-th look.
    static TIEProgressEvent CancelAt(int n, int& calls) {
        // Holds calls by reference, so the caller's counter must outlive the run. With n = 3 the
        // first two looks write false and the third writes true.
        return [n, &calls](int64_t, int64_t, bool& cancel) { cancel = ++calls >= n; };
    }
};

TEST_F(Sentencias, ClassifiedBySqliteNotByTheirFirstWord) {
    const struct {
        const char* sql;
        TIEClaseSentencia kind;
    } cases[] = {
        {"select 1", csConsulta},
        {"SELECT\n* FROM t", csConsulta},  // a line break after the first word
        {"  -- comentario\nSELECT a FROM t;  ", csConsulta},
        {"WITH x AS (SELECT 1) SELECT * FROM x", csConsulta},
        {"VALUES (1, 2)", csConsulta},
        {"PRAGMA table_info(t)", csConsulta},
        {"EXPLAIN QUERY PLAN SELECT * FROM t", csConsulta},
        {"EXPLAIN DELETE FROM t", csConsulta},  // describes the program, runs nothing
        {"DELETE FROM t", csCambio},
        {"DELETE FROM t RETURNING a", csCambio},  // rows, but it writes
        {"UPDATE t SET a = a RETURNING *", csCambio},
        {"WITH x AS (SELECT 1) DELETE FROM t", csCambio},
        {"PRAGMA journal_mode=DELETE", csCambio},
        {"PRAGMA user_version = 3", csCambio},
        {"CREATE TABLE u (c)", csCambio},
        {"BEGIN", csCambio},
        {"SELECT 1; SELECT 2", csCambio},  // several statements are run, not opened
        {"", csVacia},
        {" ;; -- nada\n", csVacia},
    };
    // csVacia takes the refusing branch together with csCambio: a text without a statement has
    // nothing to open.
    for (const auto& c : cases) {
        EXPECT_EQ(store->ClassifyStatement(c.sql), c.kind) << c.sql;
        // What counts as a query is exactly what may be opened for reading.
        if (c.kind == csConsulta)
            EXPECT_NO_THROW(store->OpenQuery(c.sql)) << c.sql;
        else
            EXPECT_THROW(store->OpenQuery(c.sql), EIEError) << c.sql;
    }
    // Neither classifying nor refusing to open ran anything.
    EXPECT_EQ(ColumnA(), std::vector<TCell>({"1", "2", "3"}));
    EXPECT_FALSE(store->TableExists("u"));
}

TEST_F(Sentencias, AStatementThatCannotBePreparedRaisesSqlitesError) {
    try {
        store->ClassifyStatement("SELEC * FROM t");
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("syntax error"), std::string::npos) << e.what();
    }
    // The syntax is right here, but SQLite looks up table names while preparing, so a missing
    // table is an error and not a kind.
    EXPECT_THROW(store->ClassifyStatement("SELECT * FROM falta"), EIEError);
}

TEST_F(Sentencias, CancellingALongUpdateLeavesTheTableAsItWas) {
    // Enough rows that the update takes many looks at the display.
    store->ExecSQL(
        "WITH RECURSIVE n(i) AS (SELECT 4 UNION ALL SELECT i + 1 FROM n WHERE i < 60000) "
        "INSERT INTO t SELECT i, 'w' FROM n");
    // The sum tells whether either statement left a trace: adding 1 to each of the 60000 rows
    // would raise it by 60000.
    const std::vector<TCell> before = RawColumn(path, "SELECT SUM(a) FROM t");
    for (const char* sql : {"UPDATE t SET a = a + 1", "UPDATE t SET a = 0; DELETE FROM t"}) {
        int calls = 0;
        EXPECT_THROW(store->RunInterruptible(CancelAt(3, calls), [&] { store->ExecSQL(sql); }),
                     EIECancelado)
            << sql;
        // Exactly 3: the display is not asked again once it has said cancel.
        EXPECT_EQ(calls, 3) << sql;
        EXPECT_FALSE(store->InTransaction());
        EXPECT_EQ(RawColumn(path, "SELECT SUM(a) FROM t"), before) << sql;
    }
    // The store goes on working, and without the display once the run ended.
    EXPECT_EQ(store->ExecSQL("DELETE FROM t WHERE a > 3"), 59997);
    EXPECT_EQ(ColumnA(), std::vector<TCell>({"1", "2", "3"}));
}

TEST_F(Sentencias, CancellingAQueryThatNeverEndsLeavesNoResult) {
    auto result = store->OpenQuery("SELECT * FROM t");
    int calls = 0;
    EXPECT_THROW(store->RunInterruptible(CancelAt(5, calls),
                                         [&] {
                                             // The recursion has no limit and count(*) needs its
                                             // last row, so only the cancel ends it. OpenQuery
                                             // throws before the assignment, which is why result
                                             // keeps its old dataset.
                                             result = store->OpenQuery(
                                                 "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                                                 "SELECT x + 1 FROM c) SELECT count(*) FROM c");
                                         }),
                 EIECancelado);
    EXPECT_EQ(calls, 5);
    ASSERT_TRUE(result);  // the previous one stays with its owner
    EXPECT_EQ(result->RecordCount(), 3);
    EXPECT_EQ(store->OpenQuery("SELECT COUNT(*) FROM t")->Cell(0, 0), "3");
}

TEST_F(Sentencias, AStatementThatEndsOnItsOwnIsNotDisturbed) {
    int calls = 0;
    int64_t changed = -1;
    // The row count comes out through the captured variable. The number of looks is not checked,
    // as so short an update may end before the first.
    store->RunInterruptible([&](int64_t, int64_t, bool&) { ++calls; },
                            [&] { changed = store->ExecSQL("UPDATE t SET b = 'v' WHERE a = 2"); });
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(RawColumn(path, "SELECT b FROM t WHERE a = 2"), std::vector<TCell>({"v"}));
}

TEST_F(Sentencias, TheStoreRefusesToBeUsedFromInsideTheDisplay) {
    // What a repaint reading the database while a statement runs would do.
    std::string refused;
    int calls = 0;
    auto display = [&](int64_t, int64_t, bool& cancel) {
        // Only the first look tries the store; later ones just count, and their presence shows
        // that the refusal did not stop the statement.
        if (++calls > 1) return;
        try {
            store->CountRows("t");
        } catch (const EIEError& e) {
            refused = e.what();
        }
        cancel = false;
    };
    store->RunInterruptible(display, [&] {
        store->OpenQuery(
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 200000) "
            "SELECT count(*) FROM c");
    });
    EXPECT_GT(calls, 1);
    EXPECT_NE(refused.find("ocupada con una sentencia en marcha"), std::string::npos) << refused;
    EXPECT_EQ(store->CountRows("t"), 3);
}

TEST_F(Sentencias, AnErrorOfTheDisplayStopsTheStatementAndReachesTheCaller) {
    auto display = [](int64_t, int64_t, bool&) { throw EIEError("pantalla rota"); };
    try {
        store->RunInterruptible(display, [&] {
            // The 100000 values of the subquery make an update of three rows last long enough for
            // the display to be called.
            store->ExecSQL(
                "UPDATE t SET a = a * 10 WHERE a IN (WITH RECURSIVE c(x) AS (SELECT 1 UNION "
                "ALL SELECT x + 1 FROM c WHERE x < 100000) SELECT x FROM c)");
        });
        FAIL() << "no error";
    } catch (const EIECancelado&) {
        // Caught ahead of EIEError, so that a cancel cannot pass for the display's own error.
        FAIL() << "reported as a cancel";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "pantalla rota");
    }
    EXPECT_EQ(ColumnA(), std::vector<TCell>({"1", "2", "3"}));
}

TEST(StructureFileName, ReplacesWhatAFileNameCannotHold) {
    EXPECT_EQ(StructureFileName("a/b"), "a_b_estructura.sql");
    // One underscore for each character: the nine between x and y, the tab included, give nine.
    EXPECT_EQ(StructureFileName("x\"*:<>?\\|\ty"), "x_________y_estructura.sql");
    EXPECT_EQ(StructureFileName("Año 2024"), "Año 2024_estructura.sql");
}
