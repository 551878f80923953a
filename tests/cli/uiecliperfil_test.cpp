// korvane-cli profile as a process: each form of its blocks, the rows of
// --filter and --search, every field without CAMPO, and its errors.
#include <gtest/gtest.h>

#include "clirun.h"
#include "testsupport.h"

using testsupport::CliOutcome;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;

namespace {

// The tool is run from where it was built, without a copy, and the table is made with the sqlite3
// shell, so these tests do not depend on the tool's own import.
class CliProfile : public ::testing::Test {
protected:
    void SetUp() override {
        // The rows hold "Ana" and "ana" differing only in case, a NULL in each of cantidad and
        // fecha, an empty name and a name with a bar, which Markdown would take for a cell border.
        ASSERT_EQ(RunCommand("sqlite3 " + ShellQuote(Db()) + " " +
                             ShellQuote("CREATE TABLE ventas (nombre TEXT, cantidad INTEGER, "
                                        "fecha DATE);"
                                        "INSERT INTO ventas VALUES ('Ana', 4, '2024-01-05'),"
                                        "('Luis', 2, '2024-02-10'), ('ana', 4, NULL),"
                                        "('Eva|Sol', NULL, '2024-02-11'), ('', 9, '2024-01-01')")),
                  0);
    }
    std::string Db() const { return dir.File("datos.sqlite"); }
    CliOutcome Run(const std::string& args) { return RunCli(KORVANE_CLI, Db(), args, dir); }

    TempDir dir;
};

}  // namespace

TEST_F(CliProfile, EachFormWritesTheSameFigures) {
    // The first case drops the empty name and keeps 4, 2, 4 and NULL: four rows, one of them
    // empty, sum 10, average 10 / 3 and median 4. The interval 3 is listed with 0 rows. In the
    // second, "Ana" and "ana" count as distinct, yet the maximum is "Eva|Sol": byte order would
    // have put "ana" last. The third names fecha before nombre and gets them in that order, with
    // dates grouped by month and no histogram for text.
    const struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {"profile ventas cantidad --filter nombre novacio",
         "Campo\tcantidad\nTipo\tEntero\nFilas\t4\nVacíos\t1\nDistintos\t2\nMínimo\t2\n"
         "Máximo\t4\nMedia\t3.33333333333333\nMediana\t4\nSuma\t10\nFrecuente\t4\t2\n"
         "Frecuente\t2\t1\nIntervalo\t2\t1\nIntervalo\t3\t0\nIntervalo\t4\t2\n"},
        // A bar of a value is escaped in its Markdown cell.
        {"profile ventas nombre --search a --format markdown",
         "## nombre\n\n| Medida | Valor |\n|---|---|\n| Tipo | Memo |\n| Filas | 3 |\n"
         "| Vacíos | 0 |\n| Distintos | 3 |\n| Mínimo | Ana |\n| Máximo | Eva\\|Sol |\n\n"
         "| Valor más frecuente | Filas |\n|---|---|\n| Ana | 1 |\n| ana | 1 |\n"
         "| Eva\\|Sol | 1 |\n"},
        {"profile ventas fecha nombre --format json --filter cantidad igual 4",
         "[\n{\"campo\":\"fecha\",\"tipo\":\"Fecha\",\"filas\":2,\"vacios\":1,\"distintos\":1,"
         "\"minimo\":\"2024-01-05\",\"maximo\":\"2024-01-05\",\"frecuentes\":[{\"valor\":"
         "\"2024-01-05\",\"filas\":1}],\"histograma\":[{\"desde\":\"2024-01\",\"hasta\":"
         "\"2024-01\",\"filas\":1}]},\n{\"campo\":\"nombre\",\"tipo\":\"Memo\",\"filas\":2,"
         "\"vacios\":0,\"distintos\":2,\"minimo\":\"Ana\",\"maximo\":\"Ana\",\"frecuentes\":["
         "{\"valor\":\"Ana\",\"filas\":1},{\"valor\":\"ana\",\"filas\":1}],\"histograma\":[]}\n]"
         "\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out, c.expected);
    }
}

TEST_F(CliProfile, TheJsonIsValidAndWithoutFieldsHasEveryColumn) {
    const CliOutcome o = Run("profile ventas --format json");
    ASSERT_EQ(o.status, 0) << o.err;
    std::string fields;
    // Python's parser is the judge of the JSON: it exits with an error on malformed input, so the
    // status check covers validity. printf %s passes the text on without interpreting its
    // backslashes.
    EXPECT_EQ(RunCommand("printf %s " + ShellQuote(o.out) +
                             " | /usr/bin/python3 -c 'import json,sys; "
                             "print(\" \".join(c[\"campo\"] for c in json.load(sys.stdin)))'",
                         &fields),
              0);
    // Without field names the columns come in the order of CREATE TABLE.
    EXPECT_EQ(fields, "nombre cantidad fecha\n");
}

TEST_F(CliProfile, AMissingFieldOrTableIsSaid) {
    // A missing field ends with 2 here, while a missing table ends with 1. The messages are
    // matched in part, so they may say more.
    const struct {
        const char* args;
        int status;
        const char* error;
    } cases[] = {
        {"profile ventas precio", 2, "La tabla \"ventas\" no tiene el campo \"precio\"."},
        {"profile ventas --filter precio igual 1", 2, "no tiene el campo \"precio\""},
        {"profile compras", 1, "compras"},
        {"profile ventas --format csv", 2, "--format de profile"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args);
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status);
        EXPECT_NE(o.err.find(c.error), std::string::npos) << o.err;
        EXPECT_TRUE(o.out.empty());
    }
}
