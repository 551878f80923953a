/*
 * Feeds short SQL scripts and fragments to the scanner functions and compares what comes back with
 * expectations written out by hand. The tests follow the scale of the work: cutting a script into
 * statements and guessing its dialect, then splitting a value list and reading names, and last
 * turning one literal or column definition into a value or a field kind. Two shared dialect
 * constants steer the functions whose result depends on how quotes are read. No test leaves state
 * behind for another.
 */
#include "formats/uiesqlscan.h"

#include <gtest/gtest.h>

namespace {

// With true, a backslash inside quotes escapes the next character, so a quote after it does not
// close the literal. With false the backslash is ordinary text and that quote does close it.
const TIESqlDialect kMysql{true};
const TIESqlDialect kStandard{false};

// Copies each piece into a std::string, so the returned list stays valid after the TIEStatements
// object is destroyed on return.
std::vector<std::string> Statements(std::string_view script, TIESqlDialect dialect = kMysql) {
    TIEStatements statements = SplitStatements(script, dialect);
    std::vector<std::string> list;
    for (int i = 0; i < statements.Count(); ++i)
        list.emplace_back(statements[i]);
    return list;
}

TEST(SqlScan, StatementsSplitOutsideQuotesAndWithoutComments) {
    // The first script puts a semicolon inside three kinds of quotes and three kinds of comments,
    // and none of them splits. The blank statement between two semicolons gives no entry, while
    // the last one counts without a closing semicolon and comes back trimmed.
    EXPECT_EQ(
        Statements("-- cabecera; con punto y coma\nINSERT INTO t VALUES ('a;b', \"c;d\", `e;f`);\n"
                   "/* bloque ; */ # otra; linea\nSELECT 1;  ;\n  ultima  "),
        (std::vector<std::string>{"INSERT INTO t VALUES ('a;b', \"c;d\", `e;f`)", "SELECT 1",
                                  "ultima"}));
    // A block comment between two words keeps them apart.
    EXPECT_EQ(Statements("INSERT/**/INTO t VALUES (1)"),
              (std::vector<std::string>{"INSERT INTO t VALUES (1)"}));
    // Quote characters inside comments open nothing.
    EXPECT_EQ(Statements("-- it's\nA; /* don't */ B;"), (std::vector<std::string>{"A", "B"}));
}

TEST(SqlScan, BackslashEscapesDependOnTheDialect) {
    const std::string script = "INSERT INTO t VALUES ('a\\';b');C";
    EXPECT_EQ(Statements(script, kMysql),
              (std::vector<std::string>{"INSERT INTO t VALUES ('a\\';b')", "C"}));
    // The backslash is plain text here, so the literal closes right after it and the next
    // semicolon splits. The quote after b then opens a literal that is never closed, which hides
    // the last semicolon and keeps C in the same statement.
    EXPECT_EQ(Statements(script, kStandard),
              (std::vector<std::string>{"INSERT INTO t VALUES ('a\\'", "b');C"}));
    // The dialect is guessed from marks in the text: this PostgreSQL setting selects plain
    // backslashes.
    EXPECT_FALSE(DetectDialect("SET standard_conforming_strings = on;").BackslashEscapes);
    // The header comment is still recognised with an empty line before it.
    EXPECT_FALSE(
        DetectDialect("\n-- Generado por Korvane el 01/02/2024 10:00:00\n").BackslashEscapes);
    EXPECT_TRUE(DetectDialect("-- MySQL dump\nINSERT INTO t VALUES ('a\\'b');").BackslashEscapes);
    // Dumps of the sqlite3 shell.
    EXPECT_FALSE(DetectDialect("PRAGMA foreign_keys=OFF;\nBEGIN TRANSACTION;\n").BackslashEscapes);
}

TEST(SqlScan, GoLinesSeparateBatches) {
    // GO separates when it stands alone on its line, in either case and with blanks or a carriage
    // return around it. GOTO merely starts with the same letters, and the last GO belongs to a
    // quoted text, so both stay in the third statement.
    EXPECT_EQ(Statements("CREATE TABLE a (x INT)\nGO\nINSERT INTO a VALUES (1)\n  go  \r\nGOTO x\n"
                         "SELECT 'GO\nGO'"),
              (std::vector<std::string>{"CREATE TABLE a (x INT)", "INSERT INTO a VALUES (1)",
                                        "GOTO x\nSELECT 'GO\nGO'"}));
}

TEST(SqlScan, TopLevelSplitAndMatchingParen) {
    // Commas inside quotes, parentheses or brackets do not split. A blank between two commas gives
    // an empty piece, but the comma at the end adds none, so the result has six pieces.
    const std::string text = " 1, 'a,b', f(2, 3), [x, y], , \"q\"\"r,\" ,";
    const std::vector<std::string_view> pieces = SplitTopLevel(text, kMysql);
    EXPECT_EQ(pieces, (std::vector<std::string_view>{"1", "'a,b'", "f(2, 3)", "[x, y]", "",
                                                     "\"q\"\"r,\""}));
    // The parenthesis at index 5 is quoted and the one at 11 closes the inner pair, which leaves
    // 12 as the match.
    EXPECT_EQ(MatchingParen("(a, ')', (b)) x", 0, kMysql), 12u);
    EXPECT_EQ(MatchingParen("(a, (b)", 0, kMysql), std::string_view::npos);
}

TEST(SqlScan, ReadWordTakesQualifiedNamesWhole) {
    const struct {
        const char* text;
        const char* word;
        const char* rest;
    } cases[] = {
        {"  clientes (id INT)", "clientes", " (id INT)"},
        {"\n`mi tabla`(id)", "`mi tabla`", "(id)"},
        {"[dbo].[Album]\n(", "[dbo].[Album]", "\n("},
        {"public.customer VALUES", "public.customer", " VALUES"},
        {"\"s\".\"t x\",y", "\"s\".\"t x\"", ",y"},
        {"(a)", "", "(a)"},
    };
    for (const auto& c : cases) {
        // ReadWord moves this view forward: it skips leading blanks, takes the word and leaves the
        // rest with its own leading blank. Where no word starts, as in "(a)", it returns an empty
        // word and the view stays as it was.
        std::string_view rest = c.text;
        EXPECT_EQ(ReadWord(rest), c.word) << c.text;
        EXPECT_EQ(rest, c.rest) << c.text;
    }
}

TEST(SqlScan, CleanIdentifier) {
    // The last part of a dotted name is kept and loses its quotes. A dot inside quotes does not
    // divide, so "a.b" stays whole, and a lone backtick has no partner and is returned unchanged.
    const std::pair<const char*, const char*> cases[] = {
        {"`clientes`", "clientes"},
        {"[Order Details]", "Order Details"},
        {"\"references\"", "references"},
        {"db.clientes", "clientes"},
        {"[dbo].[Album]", "Album"},
        {"`db`.`clientes`", "clientes"},
        {"\"a.b\"", "a.b"},
        {" 'x' ", "x"},
        {"public.\"Tabla Uno\"", "Tabla Uno"},
        {"`", "`"},
    };
    for (const auto& [word, name] : cases)
        EXPECT_EQ(CleanIdentifier(word), name) << word;
}

TEST(SqlScan, LiteralValues) {
    const struct {
        const char* literal;
        bool isNull;
        // A std::string, because one expected text ends in a NUL byte that a C string comparison
        // would drop.
        std::string text;
        TIESqlDialect dialect;
    } cases[] = {
        {"", true, "", kMysql},
        {" null ", true, "", kMysql},
        {"''", false, "", kMysql},
        {"'O''Brien'", false, "O'Brien", kMysql},
        {"'a\\nb\\tc\\rd\\\\e\\'f\\zg'", false, "a\nb\tc\rd\\e'fzg", kMysql},
        {"'nul\\0'", false, std::string("nul\0", 4), kMysql},
        {"'fin\\'", false, "fin'", kMysql},
        {"\"doble \"\"x\"\"\"", false, "doble \"x\"", kMysql},
        {"N'Acción'", false, "Acción", kMysql},
        {"'C:\\nueva'", false, "C:\\nueva", kStandard},
        {" 12.5 ", false, "12.5", kMysql},
        {"TRUE", false, "TRUE", kMysql},
        {"now()", false, "now()", kMysql},
        {"'", false, "'", kMysql},
        {"Nombre", false, "Nombre", kMysql},
    };
    for (const auto& c : cases) {
        // An empty or unquoted null literal is a null, while '' is an empty text. With backslash
        // escapes, an unknown one such as \z loses its backslash, and 'fin\' gives fin' because
        // the last quote is escaped.
        const TIESqlValue value = LiteralValue(c.literal, c.dialect);
        EXPECT_EQ(value.IsNull, c.isNull) << c.literal;
        EXPECT_EQ(value.Text, c.text) << c.literal;
    }
}

// Text expressions of literals are evaluated; anything else stays as written.
TEST(SqlScan, TextExpressionsInValues) {
    // In the nested case the inner replace turns the two characters \r into a carriage return,
    // then the outer one turns \n into a line feed. char() takes code points, so 241 becomes ñ in
    // UTF-8, and replacing an empty search text changes nothing.
    const struct {
        const char* literal;
        std::string text;
        TIESqlDialect dialect;
    } cases[] = {
        {"replace('a\\nb','\\n',char(10))", "a\nb", kStandard},
        {"replace(replace('a\\r\\nb','\\r',char(13)),'\\n',char(10))", "a\r\nb", kStandard},
        {"'uno'||char(10)||'dos'", "uno\ndos", kStandard},
        {"'x' || N'y' || ''", "xy", kStandard},
        {"CHAR(65, 241)", "Añ", kStandard},
        {"REPLACE( 'aaa' , 'a' , 'bb' )", "bbbbbb", kStandard},
        {"replace('abc','','x')", "abc", kStandard},
        {"'it''s'||'!'", "it's!", kStandard},
        {"'a\\'b'||'c'", "a'bc", kMysql},
        // Not text expressions: left alone.
        {"upper('a')", "upper('a')", kStandard},
        {"replace('a','b')", "replace('a','b')", kStandard},
        {"char(x)", "char(x)", kStandard},
        {"'a'||", "a", kStandard},
        {"1||2", "1||2", kStandard},
    };
    for (const auto& c : cases) {
        const TIESqlValue value = LiteralValue(c.literal, c.dialect);
        EXPECT_FALSE(value.IsNull) << c.literal;
        EXPECT_EQ(value.Text, c.text) << c.literal;
    }
}

TEST(SqlScan, KindFromDefinition) {
    // Case does not matter. The width decides for tinyint: 1 gives a boolean and 4 an integer, and
    // the unclosed "TINYINT(" is also an integer. An empty definition falls back to text.
    const std::pair<const char*, TIEFieldKind> cases[] = {
        {"BIGINT(20) UNSIGNED", fkLargeInt},
        {"tinyint(1) NOT NULL", fkBool},
        {"TINYINT(4)", fkInteger},
        {"boolean", fkBool},
        {"int(11) DEFAULT NULL", fkInteger},
        {"serial", fkInteger},
        {"DECIMAL(10,2)", fkFloat},
        {"double precision", fkFloat},
        {"numeric(10, 2) NOT NULL", fkFloat},
        {"smallmoney", fkFloat},
        {"datetime NOT NULL", fkDateTime},
        {"timestamp without time zone", fkDateTime},
        {"DATE", fkDate},
        {"time(3)", fkTime},
        {"LONGTEXT", fkMemo},
        {"clob", fkMemo},
        {"VARCHAR(80)", fkText},
        {"NVARCHAR(160) NOT NULL", fkText},
        {"character varying(40)", fkText},
        {"", fkText},
        {"TINYINT(", fkInteger},
    };
    for (const auto& [definition, kind] : cases)
        EXPECT_EQ(KindFromDefinition(definition), kind) << definition;
}

}  // namespace
