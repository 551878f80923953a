// The order of the rows by one field: texts in Spanish order blind to case
// and accents, numbers and dates by value, NULLs last both ways, ties in the
// table's order; the same order on the readers' connections.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "store/uieorden.h"
#include "store/uiesqlite.h"
#include "storesupport.h"

TEST(SpanishCollator, SpanishOrderBlindToCaseAndAccents) {
    struct Case {
        const char* a;
        const char* b;
        int sign;  // of Compare(a, b)
    } cases[] = {
        {"Ávila", "avila", 0},
        {"avila", "AVILA", 0},
        {"nube", "ñu", -1},
        {"ñu", "oso", -1},
        {"Ñandú", "nz", 1},
        {"canción", "cancion", 0},
        {"zeta", "Ábaco", 1},
        {"", "a", -1},
        {"ch", "ci", -1},
        {"árbol", "arce", -1},
        {"pingüino", "pinguino", 0},
    };
    const SpanishCollator collator;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int r = collator.Compare(c.a, c.b);
        EXPECT_EQ((r > 0) - (r < 0), c.sign);
        EXPECT_EQ(-((r > 0) - (r < 0)),
                  (collator.Compare(c.b, c.a) > 0) - (collator.Compare(c.b, c.a) < 0));
    }
}

class OrderTable : public StoreTest {
protected:
    void SetUp() override {
        StoreTest::SetUp();
        store->ExecSQL(
            "CREATE TABLE t (id INTEGER, nombre TEXT, importe DOUBLE, fecha DATE);"
            "INSERT INTO t VALUES (1, 'Zamora', 10, '2024-03-01'), (2, 'ávila', 9.5, NULL),"
            "(3, NULL, -2, '2023-12-31'), (4, 'Ñu', NULL, '2024-01-15'), (5, 'nube', 100, "
            "'2024-03-01'), (6, 'Avila', 10, '2022-06-30'), (7, 'oso', 2, '2024-01-02')");
    }
    // The ids in the order of field, read through the store's grid query.
    std::vector<std::string> Ids(const char* field, TIEFieldKind kind, bool descending) {
        store->OpenSQL("SELECT id FROM t" + OrderByToSQL(field, kind, descending));
        std::vector<std::string> out;
        TIEDataset& q = store->Query();
        for (q.First(); !q.Eof(); q.Next())
            out.emplace_back(q.AsText(0));
        return out;
    }
};

TEST_F(OrderTable, EachKindInItsOrderNullsLastTiesInTableOrder) {
    using V = std::vector<std::string>;
    struct Case {
        const char* field;
        TIEFieldKind kind;
        bool descending;
        V ids;
    } cases[] = {
        // "ávila" and "Avila" tie: the table's order between them.
        {"nombre", fkText, false, V{"2", "6", "5", "4", "7", "1", "3"}},
        {"nombre", fkText, true, V{"1", "7", "4", "5", "2", "6", "3"}},
        {"importe", fkFloat, false, V{"3", "7", "2", "1", "6", "5", "4"}},
        {"importe", fkFloat, true, V{"5", "1", "6", "2", "7", "3", "4"}},
        {"fecha", fkDate, false, V{"6", "3", "7", "4", "1", "5", "2"}},
        {"fecha", fkDate, true, V{"1", "5", "4", "7", "3", "6", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.descending ? " desc" : ""));
        EXPECT_EQ(Ids(c.field, c.kind, c.descending), c.ids);
    }
    EXPECT_EQ(OrderByToSQL("nombre", fkText, true),
              " ORDER BY \"nombre\" COLLATE espanol DESC NULLS LAST, rowid");
    EXPECT_EQ(OrderByToSQL("importe", fkFloat, false), " ORDER BY \"importe\" NULLS LAST, rowid");
}

// A connection of its own for reading has the collation too.
TEST_F(OrderTable, ReadOnlyConnectionsHaveTheCollation) {
    TIESqlConnection reader(path);
    reader.OpenReadOnly();
    EXPECT_EQ(reader.QueryInt("SELECT id FROM t ORDER BY nombre COLLATE espanol NULLS LAST, "
                              "rowid LIMIT 1 OFFSET 3"),
              4);
}

// The grid's sorted query read page by page, forwards and jumping back, gives
// the rows of one plain ORDER BY on a connection of the test's own: ties
// many pages long stay in the table's order, NULLs last both ways.
TEST_F(StoreTest, SortedPagesMatchOneOrderBy) {
    store->ExecSQL(
        "CREATE TABLE g (id INTEGER, grupo INTEGER, palabra TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 9000) "
        "INSERT INTO g SELECT i, CASE WHEN i % 7 = 0 THEN NULL ELSE i % 3 END, "
        "CASE WHEN i % 11 = 0 THEN NULL ELSE char(97 + i % 5, 97 + i % 13) END FROM n");
    const struct {
        const char* field;
        TIEFieldKind kind;
        bool descending;
    } cases[] = {
        {"grupo", fkInteger, false},
        {"grupo", fkInteger, true},
        {"palabra", fkText, false},
        {"palabra", fkText, true},
    };
    const int64_t pages = 9000 / TIEDataset::kPageRows + 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.descending ? " desc" : ""));
        std::string sql;
        store->OpenFilteredInOrder(sql, "g", "", {}, false,
                                   OrderByToSQL(c.field, c.kind, c.descending));
        // Lower-case ASCII words: the Spanish order is the bytes' order.
        const std::vector<TCell> expected =
            RawColumn(path, std::string("SELECT id FROM g ORDER BY ") + c.field +
                                (c.descending ? " DESC" : "") + " NULLS LAST, rowid");
        TIEDataset& q = store->Query();
        ASSERT_EQ(q.RecordCount(), static_cast<int64_t>(expected.size()));
        // The last page first, then from the first on.
        for (int64_t row = (pages - 1) * TIEDataset::kPageRows; row < q.RecordCount(); ++row)
            ASSERT_EQ(std::string(q.Cell(row, 0)), *expected[row]) << row;
        for (int64_t row = 0; row < q.RecordCount(); ++row)
            ASSERT_EQ(std::string(q.Cell(row, 0)), *expected[row]) << row;
    }
}
