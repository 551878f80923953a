// korvane-cli sql as a process, checked against the sqlite3 shell on the
// same database file.
#include <gtest/gtest.h>

#include <chrono>

#include "clirun.h"
#include "testsupport.h"

using testsupport::CliOutcome;
using testsupport::InterruptCli;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// The sqlite3 shell both builds the data and gives the expected output, so the tool is measured
// against a separate program on the same file.
class CliSql : public ::testing::Test {
protected:
    // The names put the formats to the test: a comma and an apostrophe, double quotes that CSV
    // must double, and an empty text beside a NULL amount.
    void SetUp() override {
        Sqlite3(
            "CREATE TABLE ventas (id INTEGER, nombre TEXT, importe DOUBLE);"
            "INSERT INTO ventas VALUES (1, 'Ana', 10.5), (2, 'O''Neil, Luis', NULL),"
            " (3, 'dice \"hola\"', 300.75), (4, '', -2.25);");
    }
    std::string Db() const { return dir.File("datos.sqlite"); }

    CliOutcome Run(const std::string& args) { return RunCli(KORVANE_CLI, Db(), args, dir); }
    // What the sqlite3 shell prints for sql with the given options.
    std::string Sqlite3(const std::string& sql, const std::string& options = "") {
        std::string out;
        // options goes to the shell unquoted on purpose, so that a $(printf ...) inside it is
        // expanded; the path and the SQL are quoted. EXPECT is used because googletest's ASSERT
        // macros need a function that returns void.
        EXPECT_EQ(
            RunCommand("sqlite3 " + options + " " + ShellQuote(Db()) + " " + ShellQuote(sql), &out),
            0)
            << sql;
        return out;
    }

    TempDir dir;
};

}  // namespace

TEST_F(CliSql, AQueryPrintsWhatSqlite3PrintsTabSeparatedOrCsv) {
    // The shell turns $(printf '\t') into a real tab for sqlite3. The first two rows expect the
    // same text, as tsv is the format used when none is given.
    const struct {
        const char* format;
        const char* sqlite3Options;
    } cases[] = {
        {"", "-header -separator \"$(printf '\\t')\""},
        {"--format tsv", "-header -separator \"$(printf '\\t')\""},
        {"--format csv", "-header -csv"},
    };
    // All four count as queries and run without --yes, also those that do not begin with SELECT.
    for (const char* sql : {"SELECT * FROM ventas ORDER BY id",
                            "WITH x AS (SELECT nombre FROM ventas) SELECT * FROM x",
                            "PRAGMA table_info(ventas)", "VALUES (1, 'a'), (2, NULL)"}) {
        for (const auto& c : cases) {
            const CliOutcome o = Run("sql " + ShellQuote(sql) + " " + c.format);
            EXPECT_EQ(o.status, 0) << sql << "\n" << o.err;
            EXPECT_EQ(o.out, Sqlite3(sql, c.sqlite3Options)) << sql << " " << c.format;
        }
    }
}

TEST_F(CliSql, TabsLineBreaksAndBarsKeepOneRowPerLine) {
    // char(9) is a tab and char(10) a line feed, placed inside values, and the bar is in a column
    // name, so that headers are checked as well.
    const std::string sql =
        "SELECT 'a' || char(9) || 'b' AS \"x|y\", 'l1' || char(10) || 'l2' AS z";
    // Each format protects what would break it. Tab-separated output writes the tab and the line
    // break as the two characters \t and \n, CSV quotes the field with the line break and leaves
    // the tab alone, and Markdown escapes the bar and writes <br>.
    const struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"", "x|y\tz\na\\tb\tl1\\nl2\n"},
        {"--format csv", "x|y,z\na\tb,\"l1\nl2\"\n"},
        {"--format markdown", "| x\\|y | z |\n| --- | --- |\n| a\tb | l1<br>l2 |\n"},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run("sql " + ShellQuote(sql) + " " + c.format);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.expected) << c.format;
    }
    const CliOutcome o = Run("sql 'SELECT id, nombre FROM ventas WHERE id < 3' --format markdown");
    EXPECT_EQ(o.out, "| id | nombre |\n| --- | --- |\n| 1 | Ana |\n| 2 | O'Neil, Luis |\n");
}

TEST_F(CliSql, AStatementThatIsNotAQueryRunsOnlyWithYes) {
    const std::string before = Sqlite3("SELECT * FROM ventas ORDER BY id");
    for (const char* sql : {"DELETE FROM ventas WHERE id > 2", "DELETE FROM ventas RETURNING id",
                            "PRAGMA user_version = 7"}) {
        const CliOutcome o = Run("sql " + ShellQuote(sql));
        EXPECT_EQ(o.status, 1) << sql;
        EXPECT_NE(o.err.find("no es una consulta"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("--yes"), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(Sqlite3("SELECT * FROM ventas ORDER BY id"), before);
    EXPECT_EQ(Sqlite3("PRAGMA user_version"), "0\n");

    // Ids 3 and 4 go, so standard output holds only the count 2, and the sentence about it goes to
    // the error stream.
    CliOutcome o = Run("sql --yes 'DELETE FROM ventas WHERE id > 2'");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "2\n");
    EXPECT_NE(
        o.err.find("Sentencia ejecutada (2 fila(s) afectadas): DELETE FROM ventas WHERE id > 2"),
        std::string::npos)
        << o.err;
    EXPECT_EQ(Sqlite3("SELECT id FROM ventas ORDER BY id"), "1\n2\n");
    // Several statements may come in one argument, and --yes may follow it. The 3 is the number of
    // rows of the INSERT.
    o = Run("sql 'CREATE TABLE nueva (a); INSERT INTO nueva VALUES (1), (2), (3)' --yes");
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "3\n");
    EXPECT_EQ(Sqlite3("SELECT COUNT(*) FROM nueva"), "3\n");
}

TEST_F(CliSql, ErrorsAreTheStoresMessagesWithStatusOne) {
    // A text with nothing but a comment is an argument without a statement and ends with 1, like
    // the errors of SQLite. A missing or extra argument and an unknown format are errors of usage
    // and end with 2.
    const struct {
        const char* args;
        int status;
        const char* message;
    } cases[] = {
        {"sql 'SELEC * FROM ventas'", 1,
         "ERROR: Error en la sentencia SQL: near \"SELEC\": syntax error"},
        {"sql 'SELECT * FROM falta'", 1, "ERROR: Error en la sentencia SQL: no such table: falta"},
        {"sql --yes 'INSERT INTO falta VALUES (1)'", 1,
         "ERROR: Error en la sentencia SQL: no such table: falta"},
        {"sql '  -- nada'", 1, "ERROR: Escriba una sentencia SQL."},
        {"sql", 2, "Falta la sentencia SQL."},
        {"sql 'SELECT 1' 'SELECT 2'", 2, "Argumento de más"},
        {"sql 'SELECT 1' --format xlsx", 2, "tsv, csv o markdown"},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
        EXPECT_EQ(o.out, "") << c.args;
    }
}

TEST_F(CliSql, InterruptStopsALongStatementAndLeavesTheDatabaseAsItWas) {
    // The series runs from 5 to 300000 and adds 299996 rows to the first four, enough for the
    // update below to be caught while it works.
    Sqlite3(
        "WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 300000) "
        "INSERT INTO ventas SELECT i, 'x', i FROM n");
    const std::string before = Sqlite3("SELECT SUM(importe), COUNT(*) FROM ventas");
    // An update that crosses the table many times over takes seconds.
    const std::string update =
        "UPDATE ventas SET importe = importe + (SELECT COUNT(*) FROM ventas v WHERE v.id < "
        "ventas.id % 50)";
    // The recursion has no condition that stops it, so only the interrupt can end this statement.
    const std::string endless =
        "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";
    for (const std::string& sql : {update, endless}) {
        const CliOutcome o =
            InterruptCli(KORVANE_CLI, Db(), {"sql", "--yes", sql}, "Ejecutando la sentencia", dir,
                         std::chrono::milliseconds(50));
        ASSERT_NE(o.status, -1) << o.err;
        // On a fast machine the update may win the race. The table has then changed rightly and
        // the checks below would not apply, so the test is skipped.
        if (o.err.find("Sentencia ejecutada") != std::string::npos)
            GTEST_SKIP() << "the statement finished before the interrupt arrived";
        // 130 is 128 plus 2, the number of SIGINT, as shells report a program ended by Ctrl+C.
        EXPECT_EQ(o.status, 130) << o.err;
        EXPECT_NE(o.err.find("Sentencia cancelada por el usuario."), std::string::npos) << o.err;
        // An update cut half-way would have raised the sum, so an equal sum and count show that
        // its changes were undone.
        EXPECT_EQ(Sqlite3("SELECT SUM(importe), COUNT(*) FROM ventas"), before);
    }
}

// Output that cannot be written is an error, never a success cut short: a
// small result is refused at the last flush, a large one half-way.
TEST_F(CliSql, OutputThatCannotBeWrittenEndsWithStatusOne) {
    // 200000 rows come to more than two megabytes, too much to wait in an ordinary output buffer
    // until the end. The single quotes are part of the string because it goes into a shell
    // command.
    const std::string large =
        "'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
        "SELECT i, i * 2 FROM n'";
    // The DELETE writes just its count, and even that must be reported when it cannot be written.
    // It comes last, so the queries before it see the whole table.
    for (const std::string& args : std::vector<std::string>{
             "sql 'SELECT * FROM ventas'", "sql 'SELECT * FROM ventas' --format csv",
             "sql 'SELECT * FROM ventas' --format markdown", "sql " + large,
             "sql 'DELETE FROM ventas WHERE id = 4' --yes"}) {
        const CliOutcome o = Run(args + " >/dev/full");
        EXPECT_EQ(o.status, 1) << args;
        EXPECT_NE(o.err.find("ERROR: No se pudo escribir la salida: no queda espacio en el disco."),
                  std::string::npos)
            << args << "\n"
            << o.err;
    }
}
