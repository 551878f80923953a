// Column filters and the search box as SQL: the conditions as text, and the
// rows a real table returns for them.
#include <gtest/gtest.h>

#include "store/uiesqltexto.h"
#include "storesupport.h"

namespace {

// The upper bound comes last, unlike in the struct, so that it can default to empty. An ofRango
// filter built without it has no upper end: "abc" alone gives a plain >= condition.
TIEFiltroColumna F(const char* campo, TIEOperadorFiltro op, const char* valor, TIEFieldKind tipo,
                   const char* hasta = "") {
    return TIEFiltroColumna{campo, op, valor, hasta, tipo};
}

}  // namespace

// QuoteSQL returns a finished literal with its quotes, while EscapeLike returns just the inside of
// one: it doubles the apostrophe but leaves the caller to add the % wildcards and the surrounding
// quotes.
TEST(Literals, QuoteEscapeAndNumbers) {
    EXPECT_EQ(QuoteSQL("O'Neil"), "'O''Neil'");
    EXPECT_EQ(QuoteSQL(""), "''");
    // Three characters get a backslash: the escape character itself, % and _. The apostrophe is
    // doubled instead, because it belongs to the SQL literal and not to the LIKE pattern.
    EXPECT_EQ(EscapeLike("a\\b%c_d'e"), "a\\\\b\\%c\\_d''e");
    // SQL text cannot carry NUL bytes; they are left out.
    EXPECT_EQ(QuoteSQL(std::string("a\0b", 3)), "'ab'");
    // The length is given by hand; built from the bare literal, the string would end at the NUL
    // and the underscore after it would not be tested.
    EXPECT_EQ(EscapeLike(std::string("%\0_", 3)), "\\%\\_");
    // Numbers are written with a point and without trailing zeros, so a whole value such as 5
    // reads as an integer in the SQL.
    EXPECT_EQ(FloatToSQL(5), "5");
    EXPECT_EQ(FloatToSQL(2.50), "2.5");
    EXPECT_EQ(FloatToSQL(-0.125), "-0.125");
}

// QuoteIdent adds quotes just where the name needs them, QuotedIdent in each case here. A leading
// digit, a space, a non-ASCII letter, a keyword or an empty name forces the quotes, and an inner
// double quote is doubled.
TEST(Literals, QuoteIdentWritesPlainNamesBare) {
    struct Case {
        const char* name;
        const char* bare;
        const char* quoted;
    } cases[] = {
        {"ventas", "ventas", "\"ventas\""},
        {"Fecha_Ano2", "Fecha_Ano2", "\"Fecha_Ano2\""},
        {"mis ventas", "\"mis ventas\"", "\"mis ventas\""},
        {"a\"b", "\"a\"\"b\"", "\"a\"\"b\""},
        {"2024", "\"2024\"", "\"2024\""},
        {"año", "\"año\"", "\"año\""},
        {"[x]", "\"[x]\"", "\"[x]\""},
        {"order", "\"order\"", "\"order\""},  // a keyword would not parse bare
        {"", "\"\"", "\"\""},
    };
    for (const Case& c : cases) {
        // c.name appears in the failure message because the cases run in one loop and the line
        // number alone would not tell them apart.
        EXPECT_EQ(QuoteIdent(c.name), c.bare) << c.name;
        EXPECT_EQ(QuotedIdent(c.name), c.quoted) << c.name;
    }
}

// Parcial says that the text is less precise than the column: a day for a date and time, or hours
// and minutes for a time. A date column drops the time of day and is not partial. Text that cannot
// be read as a date passes through unchanged, as does any value of a text column.
TEST(FilterValues, DatesAndTimesBecomeCanonical) {
    struct Case {
        TIEFieldKind kind;
        const char* text;
        const char* expected;
        bool partial;
    } cases[] = {
        {fkDate, "31/01/2024 10:30", "2024-01-31", false},
        {fkDateTime, "31/01/2024 10:30:05", "2024-01-31 10:30:05", false},
        {fkDateTime, "31/01/2024", "2024-01-31", true},
        {fkTime, "10:30", "10:30", true},
        {fkTime, "10:30:15", "10:30:15", false},
        {fkDate, "mañana", "mañana", false},
        {fkText, "31/01/2024", "31/01/2024", false},
    };
    for (const Case& c : cases) {
        const TIEValorFiltro v = NormalizeFilterValue(c.kind, c.text);
        EXPECT_EQ(v.Texto, c.expected) << c.text;
        EXPECT_EQ(v.Parcial, c.partial) << c.text;
    }
    // The bounds are compared as text, where '2024-01-31 10:00:00' sorts after '2024-01-31'.
    // Without the added 23:59:59 a range up to that day would lose nearly all its rows. The last
    // argument is the Parcial flag: when it is false the bound stays as it is.
    EXPECT_EQ(ExtendUpperBound(fkDateTime, "2024-01-31", true), "2024-01-31 23:59:59");
    EXPECT_EQ(ExtendUpperBound(fkTime, "10:30", true), "10:30:59");
    EXPECT_EQ(ExtendUpperBound(fkDateTime, "2024-01-31", false), "2024-01-31");
}

// One table of filters: the condition each one gives, and which rows of the
// table below it keeps (by Id).
class FilterTable : public StoreTest {
protected:
    // The rows sit on the edges the filters have to get right: the last second of a day and
    // midnight of the next, names differing in case, a name holding a LIKE wildcard and one
    // holding a backslash, a blank name beside a NULL one. The '5' of row 5 becomes the integer 5
    // on insertion, as the column has integer affinity.
    void SetUp() override {
        StoreTest::SetUp();
        store->ExecSQL(
            "CREATE TABLE t (Id INTEGER, Nombre VARCHAR(20), Estado INTEGER, Importe DOUBLE, "
            "Fecha DATETIME, Hora TIME);"
            "INSERT INTO t VALUES (1, 'ana', 1, 5, '2024-01-31 10:00:00', '10:30:00');"
            "INSERT INTO t VALUES (2, 'Ana', 2, 25, '2024-02-01 00:00:00', '10:31:00');"
            "INSERT INTO t VALUES (3, 'O''Neil', 5, 10.5, '2024-01-01 00:00:00', '11:00:00');"
            "INSERT INTO t VALUES (4, 'ab%c', NULL, NULL, NULL, NULL);"
            "INSERT INTO t VALUES (5, 'abxc', '5', 100, '2023-12-31 23:59:59', '09:00:00');"
            "INSERT INTO t VALUES (6, '  ', 10, 10.0, '2024-01-31 23:59:59', NULL);"
            "INSERT INTO t VALUES (7, NULL, 3, -1, '2024-01-15 12:00:00', NULL);"
            "INSERT INTO t VALUES (8, 'ñandú', 4, 0.5, NULL, NULL);"
            "INSERT INTO t VALUES (9, 'a\\b', 4, 0.5, NULL, NULL);");
    }
    // Runs the filters through the grid query and returns the first column of each row, in the
    // order the query gives them. It also checks that CountFiltered agrees with the rows read, so
    // each expectation built on it tests both paths. Column 0 must hold a number, or stoi throws.
    std::vector<int> Ids(const TIEFiltrosColumna& filters, const char* search = "",
                         bool regex = false) {
        std::string sql;
        // The statement text is handed back in sql; this helper ignores it, and other tests
        // compare it.
        store->OpenFiltered(sql, "t", search, filters, regex);
        std::vector<int> ids;
        TIEDataset& q = store->Query();
        for (q.First(); !q.Eof(); q.Next())
            ids.push_back(std::stoi(std::string(q.AsText(0))));
        EXPECT_EQ(store->CountFiltered("t", search, filters, regex),
                  static_cast<int64_t>(ids.size()));
        return ids;
    }
};

// Each case pins the exact SQL and then the rows, since a condition may look right and still
// select wrongly. For the range 01/01/2024 to 31/01/2024 the upper bound becomes '2024-01-31
// 23:59:59': row 6, at that very second, is kept, and row 2, at midnight of February 1, is not.
TEST_F(FilterTable, EachFilterAsSqlAndAsRows) {
    // The value decides the comparison as much as the column kind does. Importe from 1 to 10
    // compares numbers and keeps 5 and 10.0 but not 10.5; "abc" is no number, so the cell is
    // compared as text, and digits and the minus sign sort before letters, which leaves no row.
    struct Case {
        TIEFiltroColumna filter;
        const char* sql;
        // The ids are listed in table order, as the query has no ORDER BY. An empty list means
        // that the condition is valid SQL but no row meets it.
        std::vector<int> ids;
    } cases[] = {
        {F("Nombre", ofContiene, "ab%c", fkText),
         "CAST(\"Nombre\" AS TEXT) LIKE '%ab\\%c%' ESCAPE '\\'",
         {4}},
        {F("Nombre", ofIgual, "O'Neil", fkText), "\"Nombre\" = 'O''Neil' COLLATE NOCASE", {3}},
        {F("Nombre", ofIgual, "ANA", fkText), "\"Nombre\" = 'ANA' COLLATE NOCASE", {1, 2}},
        // Non-ASCII letters only match in the same case.
        {F("Nombre", ofIgual, "ÑANDÚ", fkText), "\"Nombre\" = 'ÑANDÚ' COLLATE NOCASE", {}},
        {F("Nombre", ofContiene, "a\\b", fkText),
         "CAST(\"Nombre\" AS TEXT) LIKE '%a\\\\b%' ESCAPE '\\'",
         {9}},
        {F("Nombre", ofEmpiezaCon, "a_", fkText),
         "CAST(\"Nombre\" AS TEXT) LIKE 'a\\_%' ESCAPE '\\'",
         {}},
        {F("Estado", ofIgual, "5", fkInteger),
         "(\"Estado\" = 5 OR CAST(\"Estado\" AS TEXT) = '5')",
         {3, 5}},
        {F("Fecha", ofIgual, "31/01/2024", fkDateTime),
         "CAST(\"Fecha\" AS TEXT) LIKE '2024-01-31%' ESCAPE '\\'",
         {1, 6}},
        {F("Fecha", ofRango, "01/01/2024", fkDateTime, "31/01/2024"),
         "CAST(\"Fecha\" AS TEXT) BETWEEN '2024-01-01' AND '2024-01-31 23:59:59'",
         {1, 3, 6, 7}},
        {F("Importe", ofRango, "1", fkInteger, "10"), "\"Importe\" BETWEEN 1 AND 10", {1, 6}},
        {F("Importe", ofRango, "", fkFloat, "100"), "\"Importe\" <= 100", {1, 2, 3, 5, 6, 7, 8, 9}},
        {F("Importe", ofRango, "abc", fkFloat), "CAST(\"Importe\" AS TEXT) >= 'abc'", {}},
        {F("Hora", ofIgual, "10:30", fkTime),
         "CAST(\"Hora\" AS TEXT) LIKE '10:30%' ESCAPE '\\'",
         {1}},
        {F("Hora", ofRango, "10:00", fkTime, "10:31"),
         "CAST(\"Hora\" AS TEXT) BETWEEN '10:00' AND '10:31:59'",
         {1, 2}},
        {F("Estado", ofNoLista, "1, 2", fkInteger),
         "(NOT (((\"Estado\" = 1 OR CAST(\"Estado\" AS TEXT) = '1') OR (\"Estado\" = 2 OR "
         "CAST(\"Estado\" AS TEXT) = '2'))) OR \"Estado\" IS NULL)",
         {3, 4, 5, 6, 7, 8, 9}},
        {F("Estado", ofLista, "3", fkInteger),
         "(\"Estado\" = 3 OR CAST(\"Estado\" AS TEXT) = '3')",
         {7}},
        {F("Nombre", ofLista, "ana, \"b, c\", O'Neil", fkText),
         "(\"Nombre\" = 'ana' COLLATE NOCASE OR \"Nombre\" = 'b, c' COLLATE NOCASE OR "
         "\"Nombre\" = 'O''Neil' COLLATE NOCASE)",
         {1, 2, 3}},
        {F("Nombre", ofVacio, "", fkText),
         "(\"Nombre\" IS NULL OR TRIM(CAST(\"Nombre\" AS TEXT)) = '')",
         {6, 7}},
        {F("Nombre", ofNoVacio, "ignored", fkText),
         "(\"Nombre\" IS NOT NULL AND TRIM(CAST(\"Nombre\" AS TEXT)) <> '')",
         {1, 2, 3, 4, 5, 8, 9}},
        // A negated filter keeps the NULL cells.
        {F("Nombre", ofNoContiene, "a", fkText),
         "(NOT (CAST(\"Nombre\" AS TEXT) LIKE '%a%' ESCAPE '\\') OR \"Nombre\" IS NULL)",
         {3, 6, 7}},
        {F("Fecha", ofIgual, "2024", fkDate), "UPPER(CAST(\"Fecha\" AS TEXT)) = UPPER('2024')", {}},
        {F("Fecha", ofDiferente, "x", fkDate),
         "(NOT (UPPER(CAST(\"Fecha\" AS TEXT)) = UPPER('x')) OR \"Fecha\" IS NULL)",
         {1, 2, 3, 4, 5, 6, 7, 8, 9}},
        // A regular expression, case-blind also beyond ASCII, on any kind.
        {F("Nombre", ofCoincide, "^a", fkText),
         "coincide(CAST(\"Nombre\" AS TEXT), '^a')",
         {1, 2, 4, 5, 9}},
        {F("Nombre", ofCoincide, "^ÑAND[UÚ]$", fkText),
         "coincide(CAST(\"Nombre\" AS TEXT), '^ÑAND[UÚ]$')",
         {8}},
        {F("Nombre", ofCoincide, "o'n", fkText), "coincide(CAST(\"Nombre\" AS TEXT), 'o''n')", {3}},
        {F("Estado", ofCoincide, "^[0-3]$", fkInteger),
         "coincide(CAST(\"Estado\" AS TEXT), '^[0-3]$')",
         {1, 2, 7}},
        {F("Nombre", ofNoCoincide, "^a", fkText),
         "(NOT (coincide(CAST(\"Nombre\" AS TEXT), '^a')) OR \"Nombre\" IS NULL)",
         {3, 6, 7, 8}},
    };
    for (const Case& c : cases) {
        // The condition names the failing case, also for a failure raised inside Ids.
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(FilterToSQL(c.filter), c.sql);
        EXPECT_EQ(Ids({c.filter}), c.ids);
    }
}

// Five ways of having nothing to filter by: a blank value, no field, no operator, a range open at
// both ends and a list made of separators alone. Each must give an empty condition, because a
// half-built one would break the WHERE or hide rows.
TEST_F(FilterTable, FiltersWithoutValueDoNotFilter) {
    const TIEFiltrosColumna none = {
        F("Nombre", ofContiene, "  ", fkText), F("", ofIgual, "x", fkText),
        F("Nombre", ofNinguno, "x", fkText), F("Importe", ofRango, "", fkFloat, ""),
        F("Nombre", ofLista, " , ,", fkText)};
    for (const auto& f : none)
        EXPECT_EQ(FilterToSQL(f), "") << f.Campo << f.Valor;
    // The count of active filters follows the same rule as the SQL, so a filter that gives no
    // condition is not counted as active.
    EXPECT_EQ(CountActiveFilters(none), 0);
    EXPECT_EQ(FiltersToWhere(none), "");
    // All nine rows come back: with each condition empty, the query has to leave out its WHERE as
    // well.
    EXPECT_EQ(Ids(none).size(), 9u);
    EXPECT_EQ(store->CountFiltered("t", "", {}), store->CountRows("t"));
}

// The search's condition is the one a user would write, LIKE per column,
// with an ESCAPE clause only when the text has a character to escape.
TEST_F(FilterTable, SearchEscapesOnlyWhatNeedsIt) {
    // An apostrophe is doubled for the literal and needs no ESCAPE clause; a backslash, % or _
    // does. Unescaped, "a_" would match an "a" followed by any character, such as the start of
    // 'ana', whereas here it finds nothing.
    struct Case {
        const char* text;
        const char* sql;
        std::vector<int> ids;
    } cases[] = {
        {"ab", "CAST(\"Nombre\" AS TEXT) LIKE '%ab%'", {4, 5}},
        {"O'N", "CAST(\"Nombre\" AS TEXT) LIKE '%O''N%'", {3}},
        {"a\\b", "CAST(\"Nombre\" AS TEXT) LIKE '%a\\\\b%' ESCAPE '\\'", {9}},
        {"a_", "CAST(\"Nombre\" AS TEXT) LIKE '%a\\_%' ESCAPE '\\'", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The SQL is checked for one column to keep it short, while Ids searches the columns of
        // the whole table. The texts are chosen so that no other column adds rows.
        EXPECT_EQ(SearchToSQL({"Nombre"}, c.text), c.sql);
        EXPECT_EQ(Ids({}, c.text), c.ids);
    }
}

TEST_F(FilterTable, SearchIsOneLikePerFieldAndTakesWildcardsLiterally) {
    EXPECT_EQ(SearchToSQL({"a", "b c"}, "50%"),
              "CAST(\"a\" AS TEXT) LIKE '%50\\%%' ESCAPE '\\' OR CAST(\"b c\" AS TEXT) LIKE "
              "'%50\\%%' ESCAPE '\\'");
    // With no fields or a blank text there is no condition at all, not one that is false for each
    // row.
    EXPECT_EQ(SearchToSQL({}, "x"), "");
    EXPECT_EQ(SearchToSQL({"a"}, "  "), "");
    // The second row is the control: as a wildcard, the pattern "50%" would also find '500'.
    store->ExecSQL("INSERT INTO t (Id, Nombre) VALUES (10, '50%'), (11, '500')");
    EXPECT_EQ(Ids({}, "50%"), std::vector<int>({10}));
    EXPECT_EQ(Ids({}, "O'N"), std::vector<int>({3}));
    EXPECT_EQ(Ids({}, "ANA"), std::vector<int>({1, 2}));
    // SQLite's LIKE folds the case of ASCII letters alone, so the capital Ñ does not find 'ñandú',
    // though ANA finds both spellings of ana.
    EXPECT_EQ(Ids({}, "ÑAN"), std::vector<int>({}));  // ASCII case only
    EXPECT_EQ(Ids({}, "ñan"), std::vector<int>({8}));
}

// As a regular expression the search text is one match per column, joined
// with OR, over every kind of column.
TEST_F(FilterTable, SearchAsRegularExpression) {
    // The last argument switches from LIKE to the coincide function. The pattern is then passed as
    // written, with no wildcard escaping and no ESCAPE clause.
    EXPECT_EQ(SearchToSQL({"a", "b c"}, "^x.$", true),
              "coincide(CAST(\"a\" AS TEXT), '^x.$') OR coincide(CAST(\"b c\" AS TEXT), '^x.$')");
    EXPECT_EQ(SearchToSQL({"a"}, "  ", true), "");
    // Here case is ignored beyond ASCII too, so ÑAN finds row 8, which LIKE does not. The cell's
    // text is what is matched: an Importe of 10.0 reads '10.0' and fails ^10(\.5)?$, and row 6 is
    // found by its Estado of 10.
    struct Case {
        const char* pattern;
        std::vector<int> ids;
    } cases[] = {
        {"^ab.c$", {4, 5}},
        {"ÑAN", {8}},
        {"^10(\\.5)?$", {3, 6}},  // Estado 10 and Importe 10.5
        {"a\\\\b", {9}},
        {"2023-12", {5}},
        {"zzz", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(Ids({}, c.pattern, true), c.ids);
    }
    // The same text without the switch is looked for literally.
    EXPECT_EQ(Ids({}, "^ab.c$"), std::vector<int>({}));
}

// A pattern that does not compile is refused before any query, whatever the
// table holds, and the grid keeps what it showed.
TEST_F(FilterTable, BadPatternIsRefusedBeforeTheQuery) {
    // An empty table gives coincide no row to run on, so a bad pattern would go unnoticed if it
    // were left to the query. The table also lacks the column Nombre, so an error that speaks of
    // the pattern shows that the pattern is checked before SQLite sees the statement.
    store->ExecSQL("CREATE TABLE vacia (x TEXT)");
    std::string sql;
    // Opens the grid on the nine rows that must still be there after the refusals below.
    store->OpenFiltered(sql, "t", "", {});
    for (const char* table : {"t", "vacia"}) {
        SCOPED_TRACE(table);
        try {
            store->OpenFiltered(sql, table, "", {F("Nombre", ofCoincide, "(ab", fkText)});
            // A non-fatal failure, so that the loop still goes on to the other table.
            ADD_FAILURE() << "no error";
        } catch (const EIEError& e) {
            EXPECT_NE(std::string(e.what()).find("\"(ab\" no es válida"), std::string::npos)
                << e.what();
        }
        // The same check covers the search box and the count, not just column filters and the
        // grid.
        EXPECT_THROW(store->CountFiltered(table, "[a-", {}, true), EIEError);
    }
    EXPECT_EQ(store->Query().RecordCount(), 9);
}

// The search needs its parentheses: its columns are joined with OR, and AND binds tighter, so
// without them the filters would apply to the last column alone.
TEST_F(FilterTable, SearchAndFiltersCombine) {
    const TIEFiltrosColumna filters = {F("Estado", ofRango, "1", fkInteger, "5"),
                                       F("Nombre", ofNoVacio, "", fkText)};
    std::string sql;
    store->OpenFiltered(sql, "t", "a", filters);
    TIEStringArray names;
    // The search covers each column of the table, so the expected text is built from the names the
    // store itself reports.
    store->GetFieldNames("t", names);
    EXPECT_EQ(sql, "SELECT * FROM t WHERE (" + SearchToSQL(names, "a") + ") AND " +
                       FilterToSQL(filters[0]) + " AND " + FilterToSQL(filters[1]));
    // Row 3 meets both filters but has no "a" in any column; row 4 fails on its NULL Estado and
    // row 7 on its NULL name.
    EXPECT_EQ(Ids(filters, "a"), std::vector<int>({1, 2, 5, 8, 9}));
    EXPECT_EQ(CountActiveFilters(filters), 2);

    store->OpenFiltered(sql, "t", "", {});
    EXPECT_EQ(sql, "SELECT * FROM t");
}

// A query of the caller's own selects the same rows as the grid, and leaves
// the grid query as it was.
TEST_F(FilterTable, OwnFilteredQuerySelectsWhatTheGridWould) {
    // One filter and a search, so that the two queries would differ if either part were left out.
    const TIEFiltrosColumna filters = {F("Estado", ofRango, "1", fkInteger, "5")};
    std::string sql;
    store->OpenFiltered(sql, "t", "", {});
    const int64_t whole = store->Query().RecordCount();
    std::unique_ptr<TIEDataset> own = store->OpenFilteredQuery("t", "a", filters);
    // Checked before the grid is opened again: opening the separate query must not have replaced
    // or narrowed the grid's rows.
    EXPECT_EQ(store->Query().RecordCount(), whole);
    // A result of 0 from rfind with position 0 means that the text starts with this prefix.
    EXPECT_EQ(store->FilteredSQL("t", "a", filters).rfind("SELECT * FROM t WHERE ", 0), 0u);
    store->OpenFiltered(sql, "t", "a", filters);
    // Fatal on a mismatch, since the loop below reads both queries by the same row number.
    ASSERT_EQ(own->RecordCount(), store->Query().RecordCount());
    for (int64_t r = 0; r < own->RecordCount(); ++r)
        EXPECT_EQ(own->Cell(r, 0), store->Query().Cell(r, 0));
}

// Names go to the store raw, as a user would see them, and it does the quoting. The table name
// holds spaces, double quotes and brackets, and the columns a non-ASCII letter and double quotes,
// so a place that pasted a name unquoted would fail to parse.
TEST_F(StoreTest, FiltersOnAwkwardNames) {
    store->ExecSQL(
        "CREATE TABLE \"mis \"\"datos\"\" [1]\" (\"año fiscal\" INTEGER, \"col \"\"x\"\"\" TEXT);"
        "INSERT INTO \"mis \"\"datos\"\" [1]\" VALUES (2024, 'uno'), (2023, 'd''os');");
    const std::string table = "mis \"datos\" [1]";
    std::string sql;
    store->OpenFiltered(sql, table, "os", {F("año fiscal", ofIgual, "2023", fkInteger)});
    ASSERT_EQ(store->Query().RecordCount(), 1);
    EXPECT_EQ(store->Query().Cell(0, 1), "d'os");
    // The value is a lone apostrophe, which must be doubled inside the LIKE pattern to find d'os.
    EXPECT_EQ(store->CountFiltered(table, "", {F("col \"x\"", ofContiene, "'", fkText)}), 1);
    EXPECT_EQ(store->CountFiltered(table, "", {}), 2);
}

// SQLite can be set to read an unknown name in double quotes as a text literal. The filter would
// then compare two constants and quietly return no rows, so an error is demanded here.
TEST_F(FilterTable, MissingColumnIsAnErrorFromSQLite) {
    std::string sql;
    EXPECT_THROW(store->OpenFiltered(sql, "t", "", {F("NoHay", ofIgual, "1", fkText)}), EIEError);
    // The fixture opens no grid query beforehand, so this shows that the failed opening leaves
    // none half open.
    EXPECT_FALSE(store->Query().Active());
}
