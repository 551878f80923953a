// The connection's reader and a step on a thread of its own: when a second
// connection may stand in for the store's, interrupting a step from the
// thread that waits for it, and interruptors one inside another.
#include "store/uiesqlite.h"

#include <gtest/gtest.h>

#include "core/uietypes.h"
#include "testsupport.h"

namespace {

const char* const kNeverEnds =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

class SqliteTest : public ::testing::Test {
protected:
    testsupport::TempDir dir;
    std::string path = dir.File("datos.db");
    TIESqlConnection conn{path};
    void SetUp() override {
        conn.Open();
        conn.Exec("CREATE TABLE t (a INTEGER); INSERT INTO t VALUES (1), (2), (3)");
        conn.Commit();
    }
};

TEST_F(SqliteTest, TheReaderSeesWhatTheConnectionSeesOrThereIsNone) {
    sqlite3* lector = conn.Lector();
    ASSERT_NE(lector, nullptr);
    EXPECT_NE(lector, conn.Handle());
    EXPECT_EQ(conn.Lector(), lector);  // opened once
    {
        TIESqlStatement count(lector, "SELECT COUNT(*) FROM t", path);
        ASSERT_TRUE(count.Step());
        EXPECT_EQ(count.ColumnInt64(0), 3);
    }
    // Rows not committed here are not there.
    conn.Begin();
    conn.Exec("INSERT INTO t VALUES (4)");
    EXPECT_EQ(conn.Lector(), nullptr);
    conn.Commit();
    EXPECT_EQ(conn.Lector(), lector);
    // A temporary table could hide a table of the file.
    conn.Exec("CREATE TEMP TABLE x (b)");
    EXPECT_EQ(conn.Lector(), nullptr);
    conn.Exec("DROP TABLE temp.x");
    EXPECT_EQ(conn.Lector(), lector);
    // So could an attached database.
    conn.Exec("ATTACH '" + dir.File("otra.db") + "' AS otra");
    EXPECT_EQ(conn.Lector(), nullptr);
    conn.Exec("DETACH otra");
    EXPECT_NE(conn.Lector(), nullptr);

    TIESqlConnection memory(":memory:");
    memory.Open();
    EXPECT_EQ(memory.Lector(), nullptr);
}

TEST_F(SqliteTest, AStepOnItsOwnThreadIsInterruptedFromTheWaitingOne) {
    sqlite3* lector = conn.Lector();
    ASSERT_NE(lector, nullptr);
    TIESqlStatement st(lector, kNeverEnds, path);
    // At once (perhaps before SQLite began the step) and once it runs.
    for (const bool atOnce : {true, false}) {
        SCOPED_TRACE(atOnce);
        TIEPasoAparte paso(st);
        if (!atOnce) {
            EXPECT_FALSE(paso.Wait(30));
        }
        EXPECT_FALSE(paso.Interrupted());
        paso.Interrupt();
        EXPECT_TRUE(paso.Interrupted());
        EXPECT_THROW(paso.Result(), EIEError);
        st.Reset();
    }
    // Nothing is left interrupted: the next statements run to their end.
    TIESqlStatement count(lector, "SELECT COUNT(*) FROM t", path);
    ASSERT_TRUE(count.Step());
    EXPECT_EQ(count.ColumnInt64(0), 3);
    {
        TIESqlStatement quick(lector, "SELECT 7", path);
        TIEPasoAparte paso(quick);
        EXPECT_TRUE(paso.Result());
        EXPECT_EQ(quick.ColumnInt64(0), 7);
        paso.Interrupt();  // after the end: no effect
        EXPECT_FALSE(paso.Interrupted());
    }
    EXPECT_EQ(conn.QueryInt("SELECT COUNT(*) FROM t"), 3);
}

TEST_F(SqliteTest, AnInnerInterruptorHandsTheConnectionBackToTheOuterOne) {
    int outerLooks = 0;
    TIEInterruptor outer(conn.Handle(), 1000, [&] { return ++outerLooks > 3; });
    {
        int innerLooks = 0;
        TIEInterruptor inner(conn.Handle(), 1000, [&] { return ++innerLooks > 3; });
        EXPECT_THROW(conn.QueryInt(kNeverEnds), EIEError);
        EXPECT_TRUE(inner.Interrupted());
        EXPECT_EQ(outerLooks, 0);
    }
    // The outer one stops what runs after the inner one has gone (a
    // statement that would end on its own after a million steps).
    EXPECT_THROW(conn.QueryInt("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c "
                               "WHERE x < 200000) SELECT count(*) FROM c"),
                 EIEError);
    EXPECT_TRUE(outer.Interrupted());
}

TEST_F(SqliteTest, AStepThatFailsRaisesItsErrorInTheWaitingThread) {
    TIESqlStatement st(conn.Lector(), "SELECT abs(-9223372036854775807 - 1)", path);
    TIEPasoAparte paso(st);
    EXPECT_THROW(paso.Result(), EIEError);
    EXPECT_FALSE(paso.Interrupted());
}

}  // namespace

namespace {

// A statement's failure says in Spanish what kind of trouble it is, then
// SQLite's own words.
TEST_F(SqliteTest, StatementErrorsBeginWithASpanishSentence) {
    conn.Exec("CREATE TABLE u (a INTEGER UNIQUE); INSERT INTO u VALUES (1)");
    conn.Commit();
    const struct {
        const char* sql;
        const char* message;
    } cases[] = {
        {"SELEC 1", "Error en la sentencia SQL: near \"SELEC\": syntax error"},
        {"SELECT * FROM falta", "Error en la sentencia SQL: no such table: falta"},
        {"INSERT INTO u VALUES (1)",
         "La sentencia incumple una restricción de la base de datos: UNIQUE constraint failed: "
         "u.a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        try {
            conn.Exec(c.sql);
            ADD_FAILURE() << "no error";
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        conn.Rollback();
    }
}

}  // namespace
