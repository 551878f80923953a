// The walk read by several threads: the rows of one statement over the
// table, in rowid order, cell by cell as the store's own walk gives them
// (texts, numbers as their texts read), for rowids dense, with gaps, huge
// and negative, with a condition; it stops when the data changes through
// the store's connection, and it is refused where it could give other rows.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <charconv>
#include <functional>

#include "core/uietypes.h"
#include "store/uieparalelo.h"
#include "store/uiesqlite.h"
#include "testsupport.h"

namespace {

constexpr int kRows = 30000;  // several blocks

// The rows of sql as ReadCell gives them; null is std::nullopt.
using TRow = std::vector<std::optional<std::string>>;
std::vector<TRow> Expected(TIESqlConnection& conn, const std::string& sql) {
    std::vector<TRow> rows;
    TIESqlStatement st(conn.Handle(), sql, conn.FileName());
    std::string scratch;
    while (st.Step()) {
        TRow& row = rows.emplace_back();
        for (int i = 0; i < st.ColumnCount(); ++i) {
            std::string_view text;
            if (ReadCell(st.Handle(), i, scratch, text))
                row.emplace_back(std::string(text));
            else
                row.emplace_back();
        }
    }
    return rows;
}

class ParaleloTest : public ::testing::Test {
protected:
    void SetUp() override {
        conn.Open();
        conn.Exec(
            "CREATE TABLE t (txt TEXT, n INTEGER, r DOUBLE, b BLOB);"
            "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(kRows - 1) +
            ") INSERT INTO t SELECT CASE WHEN i % 7 = 0 THEN NULL ELSE 'fila ' || i END, "
            "CASE WHEN i % 11 = 0 THEN 'texto' ELSE i % 1000 - 500 END, "
            "CASE WHEN i % 13 = 0 THEN NULL ELSE i / 7.0 END, "
            "CASE WHEN i % 5 = 0 THEN x'00ff41' END FROM s");
        conn.Commit();
    }

    static TIELecturaParalela Lectura(const std::string& condicion = "",
                                      bool numerosEscritos = false) {
        TIELecturaParalela l;
        l.NumerosEscritos = numerosEscritos;
        l.Tabla = "t";
        l.Rowid = "rowid";
        l.Campos = 4;
        l.Sql =
            "SELECT txt, n, r, b FROM t NOT INDEXED WHERE (rowid BETWEEN :kv_desde AND :kv_hasta)" +
            (condicion.empty() ? "" : " AND (" + condicion + ")");
        return l;
    }

    void ExpectRowsOf(const std::string& condicion) {
        const std::vector<TRow> expected = Expected(
            conn, "SELECT txt, n, r, b FROM t" + (condicion.empty() ? "" : " WHERE " + condicion) +
                      " ORDER BY rowid");
        ASSERT_GT(expected.size(), size_t(1000));
        // Numbers written out by the readers, or when asked for.
        for (const bool numerosEscritos : {false, true})
            ExpectWalk(Lectura(condicion, numerosEscritos), expected);
    }

    void ExpectWalk(const TIELecturaParalela& lectura, const std::vector<TRow>& expected) {
        SCOPED_TRACE(lectura.NumerosEscritos ? "numbers written by the readers" : "numbers later");
        const std::unique_ptr<RowCursor> walk = AbrirCursorParalelo(conn.Estado(), lectura);
        ASSERT_NE(walk, nullptr);
        size_t r = 0;
        for (; walk->Next(); ++r) {
            ASSERT_LT(r, expected.size());
            for (int f = 0; f < 4; ++f) {
                const auto& want = expected[r][static_cast<size_t>(f)];
                ASSERT_EQ(walk->IsNull(f), !want) << "row " << r << " field " << f;
                if (!want) continue;
                ASSERT_EQ(walk->Text(f), *want) << "row " << r << " field " << f;
                double number = 0, read = 0;
                if (!walk->Number(f, number)) continue;
                std::from_chars(want->data(), want->data() + want->size(), read);
                ASSERT_EQ(number, read) << *want;
            }
        }
        EXPECT_EQ(r, expected.size());
        EXPECT_FALSE(walk->Next());
    }

    testsupport::TempDir dir;
    TIESqlConnection conn{dir.File("paralelo.db")};
};

TEST_F(ParaleloTest, GivesTheRowsInRowidOrderAsTheStoreReadsThem) {
    struct Case {
        const char* name;
        std::function<void()> change;
        const char* condicion;
    } cases[] = {
        {"dense rowids", [] {}, ""},
        {"a condition", [] {}, "n % 3 = 0 OR txt LIKE '%9'"},
        {"rowids with gaps", [&] { conn.Exec("DELETE FROM t WHERE rowid % 4000 < 2500"); }, ""},
        {"huge and negative rowids",
         [&] {
             conn.Exec(
                 "INSERT INTO t (rowid, txt, n) VALUES (4611686018427387904, 'lejos', 1), "
                 "(-9223372036854775807, 'antes', 2), (9223372036854775807, 'fin', 3)");
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change();
        conn.Commit();
        ExpectRowsOf(c.condicion);
    }
}

TEST_F(ParaleloTest, AChangeThroughTheStoresConnectionStopsTheWalk) {
    const std::unique_ptr<RowCursor> walk = AbrirCursorParalelo(conn.Estado(), Lectura());
    ASSERT_NE(walk, nullptr);
    ASSERT_TRUE(walk->Next());
    conn.Exec("UPDATE t SET n = n + 1 WHERE rowid = 1");
    EXPECT_THROW(walk->Next(), EIEError);
}

TEST_F(ParaleloTest, LeftBeforeTheEndItStopsItsThreads) {
    const int before = LectoresSinTerminar();
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i * 100);
        {
            const std::unique_ptr<RowCursor> walk = AbrirCursorParalelo(conn.Estado(), Lectura());
            ASSERT_NE(walk, nullptr);
            EXPECT_GT(LectoresSinTerminar(), before);  // it reads on threads
            for (int r = 0; r < i * 100 && walk->Next(); ++r) {
            }
        }
        EXPECT_EQ(LectoresSinTerminar(), before);
    }
}

// Where other connections could see another state of the file, or where
// threads are not worth it, there is no such walk: the store reads alone.
TEST_F(ParaleloTest, RefusedWhereItCouldGiveOtherRows) {
    // The store's own transaction: its rows are not the file's yet.
    conn.Begin();
    conn.Exec("INSERT INTO t (txt) VALUES ('nueva')");
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);
    conn.Rollback();

    // Another connection holds the write lock: readers starting one after
    // the other might see its commit in between.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(conn.FileName().c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_NE(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);

    // A temporary table of the same name hides the file's from the store's
    // connection only.
    conn.Exec("CREATE TEMP TABLE t (txt TEXT, n INTEGER, r DOUBLE, b BLOB)");
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);
    conn.Exec("DROP TABLE temp.t");

    // An attached database can give a name another meaning on the store's
    // connection only.
    conn.Exec("ATTACH DATABASE '" + dir.File("otra.db") + "' AS otra");
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);
    conn.Exec("DETACH DATABASE otra");
    EXPECT_NE(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);

    // A statement that would not read a range of rowids.
    TIELecturaParalela porIndice = Lectura();
    conn.Exec("CREATE INDEX t_n ON t (n)");
    porIndice.Sql =
        "SELECT txt, n, r, b FROM t WHERE n = 3 AND rowid BETWEEN :kv_desde AND :kv_hasta";
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), porIndice), nullptr);

    // A small table.
    conn.Exec("DELETE FROM t WHERE rowid > 100");
    EXPECT_EQ(AbrirCursorParalelo(conn.Estado(), Lectura()), nullptr);

    // A database in memory.
    TIESqlConnection memoria(":memory:");
    memoria.Open();
    memoria.Exec("CREATE TABLE t (txt TEXT, n INTEGER, r DOUBLE, b BLOB)");
    EXPECT_EQ(AbrirCursorParalelo(memoria.Estado(), Lectura()), nullptr);
}

}  // namespace
