// The count made by blocks on several threads: the same row as one statement
// over the whole table (a count summed, max aggregates by their largest
// value), for rowids dense, with gaps, huge and negative, with a condition;
// an interrupt stops it, an error in one block is the count's error, and it
// is refused where the readers could see another state of the file.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include "core/uietypes.h"
#include "store/uiecuentaparalela.h"
#include "store/uiesqlite.h"
#include "testsupport.h"

namespace {

constexpr int kRows = 30000;  // several blocks

// The aggregates of the count, as the grid's count of untyped columns has
// them.
constexpr const char* kAggregates =
    "COUNT(*), max(typeof(v)='integer'), max(typeof(v)='real'), max(typeof(v)='text'), "
    "max(CASE WHEN typeof(v)='text' THEN length(CAST(v AS BLOB)) END)";

class CuentaParalelaTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.Open();
        // v is an integer, but for one real and one long text far apart.
        conn.Exec(
            "CREATE TABLE t (n INTEGER, v);"
            "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(kRows - 1) +
            ") INSERT INTO t SELECT i % 1000, CASE i WHEN 7000 THEN 2.5 "
            "WHEN 26000 THEN printf('%.300c', 'x') ELSE i END FROM s");
        conn.Commit();
    }

    static TIELecturaPorBloques Lectura(const std::string& condicion = "") {
        TIELecturaPorBloques l;
        l.Tabla = "t";
        l.Rowid = "rowid";
        l.Lectores = 4;
        l.Sql = std::string("SELECT ") + kAggregates +
                " FROM t NOT INDEXED WHERE (rowid BETWEEN :kv_desde AND :kv_hasta)" +
                (condicion.empty() ? "" : " AND (" + condicion + ")");
        return l;
    }

    std::vector<int64_t> Whole(const std::string& condicion) {
        TIESqlStatement st(conn.Handle(),
                           std::string("SELECT ") + kAggregates + " FROM t" +
                               (condicion.empty() ? "" : " WHERE " + condicion),
                           conn.FileName());
        std::vector<int64_t> row;
        if (st.Step())
            for (int i = 0; i < st.ColumnCount(); ++i)
                row.push_back(st.ColumnInt64(i));
        return row;
    }

    testsupport::TempDir dir;
    TIESqlConnection conn{dir.File("cuenta.db")};
};

TEST_F(CuentaParalelaTest, GivesTheRowOfOneStatementOverTheWholeTable) {
    struct Case {
        const char* name;
        const char* change;
        const char* condicion;
    } cases[] = {
        {"dense rowids", "", ""},
        {"a condition", "", "n % 3 = 0 OR v > 20000"},
        {"a condition no row meets", "", "n > 5000"},
        // The readers' connections have the regular expression function.
        {"a regular expression", "", "coincide(CAST(v AS TEXT), '^1[0-9]{3}$|x{300}')"},
        {"rowids with gaps", "DELETE FROM t WHERE rowid % 4000 < 2500", ""},
        {"huge and negative rowids",
         "INSERT INTO t (rowid, n, v) VALUES (4611686018427387904, 1, 'lejos'), "
         "(-9223372036854775807, 2, 3.5), (9223372036854775807, 3, 'fin')",
         ""},
    };
    // The long text and the real are each in one block only.
    ASSERT_EQ(Whole("").at(2), 1);
    ASSERT_EQ(Whole("").at(4), 300);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (*c.change) conn.Exec(c.change);
        conn.Commit();
        const std::vector<int64_t> expected = Whole(c.condicion);
        const std::unique_ptr<TIECuentaParalela> count =
            TIECuentaParalela::Empezar(*conn.Estado(), Lectura(c.condicion));
        ASSERT_NE(count, nullptr);
        EXPECT_EQ(count->Result(), expected);
    }
}

TEST_F(CuentaParalelaTest, AnInterruptStopsItAndItsResultRaises) {
    // Each row costs a text of 200000 characters, about a millisecond: a
    // block takes seconds, and only an interrupt in the middle of its step
    // stops the count soon.
    const std::string slow = "length(printf('%.*c', 200000 + n, 'x')) > 0";
    std::unique_ptr<TIECuentaParalela> count =
        TIECuentaParalela::Empezar(*conn.Estado(), Lectura(slow));
    ASSERT_NE(count, nullptr);
    EXPECT_FALSE(count->Wait(20));
    count->Interrupt();
    EXPECT_TRUE(count->Wait(2000));
    EXPECT_THROW(count->Result(), EIEError);

    // Let go while it runs, it stops its threads.
    count = TIECuentaParalela::Empezar(*conn.Estado(), Lectura(slow));
    ASSERT_NE(count, nullptr);
    count.reset();

    // Nothing lingers on the file: a new count runs to its end.
    count = TIECuentaParalela::Empezar(*conn.Estado(), Lectura());
    ASSERT_NE(count, nullptr);
    EXPECT_EQ(count->Result().at(0), kRows);
}

TEST_F(CuentaParalelaTest, AnErrorInOneBlockIsTheCountsError) {
    // Only the rows of one block overflow.
    const std::unique_ptr<TIECuentaParalela> count = TIECuentaParalela::Empezar(
        *conn.Estado(), Lectura("CASE WHEN rowid = 20001 THEN abs(-9223372036854775807 - 1) "
                                "ELSE 1 END"));
    ASSERT_NE(count, nullptr);
    try {
        count->Result();
        FAIL() << "no error";
    } catch (const EIEError& e) {
        EXPECT_NE(std::string(e.what()).find("integer overflow"), std::string::npos) << e.what();
    }
}

// The same checks as any reading by blocks: where another state of the file
// could be read, or the statement does not read a range of rowids, there is
// no such count and the caller counts alone.
TEST_F(CuentaParalelaTest, RefusedWhereItCouldCountOtherRows) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(conn.FileName().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(TIECuentaParalela::Empezar(*conn.Estado(), Lectura()), nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    TIELecturaPorBloques whole = Lectura();
    whole.Sql = "SELECT COUNT(*) FROM t WHERE :kv_desde <= :kv_hasta";
    EXPECT_EQ(TIECuentaParalela::Empezar(*conn.Estado(), whole), nullptr);

    TIELecturaPorBloques none = Lectura();
    none.Lectores = 0;
    EXPECT_EQ(TIECuentaParalela::Empezar(*conn.Estado(), none), nullptr);

    EXPECT_NE(TIECuentaParalela::Empezar(*conn.Estado(), Lectura()), nullptr);
}

}  // namespace
