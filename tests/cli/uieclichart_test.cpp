// korvane-cli chart as a process on an imported file: its figures against
// SQL on the same table, the selected rows, the drill-down path, the data
// table, the remembered chart of the settings file and the errors.
#include <gtest/gtest.h>

#include <locale.h>
#include <cstdlib>
#include <filesystem>
#include <map>

#include "chart/uiechartini.h"
#include "chart/uielimite.h"
#include "clirun.h"
#include "sqlnumber.h"
#include "testsupport.h"

using testsupport::CliOutcome;
using testsupport::RunCli;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// The tool is copied into a folder of its own, so that the settings file
// beside it belongs to this test alone.
class ChartCli : public ::testing::Test {
protected:
    // The ASSERT at the end makes a failed import stop the test before its body, since googletest
    // skips the body after a fatal failure in SetUp.
    void SetUp() override {
        std::filesystem::copy_file(KORVANE_CLI, Cli());
        // The rows carry the cases the tests rely on: three spellings of Norte, decimal commas, an
        // empty zone, an empty Kilos and the non-number "abc". By zone, Importe adds up to 32.5
        // for Norte, 7.25 for Sur, 1 for the empty zone and 1234.5 for Este.
        WriteAll(dir.File("ventas.csv"),
                 "Zona;Producto;Importe;Kilos\r\n"
                 "Norte;pan;10,5;1\r\n"
                 "norte;vino;20;2\r\n"
                 "Sur;pan;7,25;3\r\n"
                 ";sal;1;4\r\n"
                 "NORTE;Pan;2;\r\n"
                 "Este;vino;1234,5;6\r\n"
                 "Sur;sal;abc;7\r\n");
        const CliOutcome o =
            Run("import " + ShellQuote(dir.File("ventas.csv")) + " --no-infer --quiet");
        ASSERT_EQ(o.status, 0) << o.err;
    }
    // SetUp puts the copied tool here, in the same folder where the tests write korvane.ini.
    std::string Cli() const { return dir.File("korvane-cli"); }
    std::string Db() const { return dir.File("datos.sqlite"); }

    // LC_ALL=C keeps the decimal point in the output whatever the locale of the machine; a test of
    // localized output passes its own env.
    CliOutcome Run(const std::string& args, const std::string& env = "LC_ALL=C") {
        return RunCli(Cli(), Db(), args, dir, env);
    }

    // Category -> figures of the tab-separated output, after its header.
    static std::map<std::string, std::vector<double>> Parse(const std::string& out,
                                                            std::string* header) {
        // The map sorts by category and so loses the order of the output. Tests about order or
        // repeated labels compare the raw text instead.
        std::map<std::string, std::vector<double>> rows;
        size_t start = 0;
        bool first = true;
        while (start < out.size()) {
            const size_t end = out.find('\n', start);
            const std::string line = out.substr(start, end - start);
            // A last line without a line break is still read: substr takes the rest and start
            // moves to the end of out, which ends the loop.
            start = end == std::string::npos ? out.size() : end + 1;
            if (first) {
                if (header) *header = line;
                first = false;
                continue;
            }
            const size_t tab = line.find('\t');
            std::vector<double> values;
            // Each tab starts one figure, and strtod stops at the next tab: "pan\t19.75\t4" gives
            // {19.75, 4}. A line without tabs gives no figures, which the caller's size check
            // catches.
            for (size_t p = tab; p != std::string::npos; p = line.find('\t', p + 1))
                values.push_back(std::strtod(line.c_str() + p + 1, nullptr));
            rows[line.substr(0, tab)] = values;
        }
        return rows;
    }

    double Sql(const std::string& sql) { return testsupport::SqlNumber(Db(), sql); }

    // googletest builds a new fixture for each test, so neither the database nor the settings file
    // passes from one test to the next.
    TempDir dir;
};

// Every category's figures against SQL over the same rows: the text value
// field is summed as numbers (SQL's CAST reads "10,5" as 10, hence REPLACE).
TEST_F(ChartCli, FiguresMatchSqlOverTheSelectedRows) {
    // Both members must describe the same rows, args in the tool's options and where in SQL. A new
    // case needs both.
    struct Caso {
        std::string args;
        std::string where;  // the rows the options select
    };
    // Several --drill options narrow the rows together: Zona= with Producto=SAL leaves the single
    // row ";sal;1;4". The last case combines a filter with a drill and leaves only
    // "Sur;pan;7,25;3".
    const Caso casos[] = {
        {"", "1"},
        {"--search vino", "Producto LIKE '%vino%' OR Zona LIKE '%vino%'"},
        {"--filter Producto igual pan", "lower(Producto) = 'pan'"},
        {"--drill zona=NORTE", "lower(Zona) = 'norte'"},
        {"--drill Zona= --drill Producto=SAL",
         "trim(coalesce(Zona,'')) = '' AND lower(Producto) = 'sal'"},
        {"--filter Producto diferente sal --drill Zona=sur",
         "lower(Producto) <> 'sal' AND Zona = 'Sur'"},
    };
    for (const Caso& c : casos) {
        // The fields are given in another case than the table's, and the header check below
        // expects the table's own spelling.
        const CliOutcome o = Run("chart ventas --x producto --y Importe --y KILOS " + c.args);
        ASSERT_EQ(o.status, 0) << c.args << o.err;
        std::string header;
        const auto rows = Parse(o.out, &header);
        EXPECT_EQ(header, "Producto\tImporte\tKilos");
        for (const auto& [cat, values] : rows) {
            ASSERT_EQ(values.size(), 2u);
            // The parentheses keep the OR of the --search case from escaping the AND. lower() on
            // both sides joins "pan" and "Pan" as the chart does: with no options, pan is 10.5 +
            // 7.25 + 2 = 19.75.
            const std::string rowsOf =
                " FROM ventas WHERE (" + c.where + ") AND lower(Producto) = lower('" + cat + "')";
            EXPECT_DOUBLE_EQ(values[0],
                             Sql("SELECT TOTAL(CAST(REPLACE(Importe, ',', '.') AS REAL))" + rowsOf))
                << c.args << " " << cat;
            EXPECT_DOUBLE_EQ(values[1], Sql("SELECT TOTAL(Kilos)" + rowsOf))
                << c.args << " " << cat;
        }
        // The loop above checks only the categories that were printed; this count catches one that
        // is missing.
        EXPECT_EQ(rows.size(),
                  Sql("SELECT COUNT(DISTINCT lower(Producto)) FROM ventas WHERE " + c.where))
            << c.args;
        // The cast to int matters because to_string of a double would give "7.000000" instead of
        // "7".
        const std::string leidas =
            std::to_string(static_cast<int>(Sql("SELECT COUNT(*) FROM ventas WHERE " + c.where))) +
            " fila(s) leídas";
        EXPECT_NE(o.err.find(leidas), std::string::npos) << c.args << o.err;
    }
}

TEST_F(ChartCli, OrderLimitAndNumbersThatReadBack) {
    // In ascending order the values are 1, 7.25, 32.5 and 1234.5. The first two stay, and "Otros
    // (2)" gathers the other two categories as 32.5 + 1234.5 = 1267.
    const CliOutcome o = Run("chart ventas --x Zona --y Importe --order valor --asc --max 2");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out, "Zona\tImporte\n(sin valor)\t1\nSur\t7.25\nOtros (2)\t1267\n");
    EXPECT_NE(o.err.find("Se muestran 2 de 4 categorías."), std::string::npos);
    // Without --y the count is of rows, under the heading Filas: Norte has 3 with its three
    // spellings, shown in the first one. --no-otros drops the remaining categories without a line
    // for them.
    const CliOutcome sin = Run("chart ventas --x Zona --agg cuenta --no-otros --max 1");
    EXPECT_EQ(sin.out, "Zona\tFilas\nNorte\t3\n");
    // Norte is 32.5 / 3, written with enough digits to read back as the same double. Sur stays
    // 7.25 because "abc" does not enter the average; counted as zero it would give 3.625.
    const CliOutcome prom =
        Run("chart ventas --x Zona --y Importe --agg promedio --order categoria --asc");
    EXPECT_EQ(
        prom.out,
        "Zona\tImporte\n(sin valor)\t1\nEste\t1234.5\nNorte\t10.833333333333334\nSur\t7.25\n");
}

TEST_F(ChartCli, MaskedAndHtmlDataTable) {
    // The data table ends its lines with CRLF, unlike the plain output, and adds a totals line.
    // Its 4 counts the categories shown, not the 7 rows of the file, and 32.5 + 7.25 + 1 + 1234.5
    // = 1275.25.
    const CliOutcome c = Run("chart ventas --x Zona --y Importe --masked --format \"0.00 'kg'\"");
    ASSERT_EQ(c.status, 0) << c.err;
    EXPECT_EQ(c.out,
              "Zona\tImporte\r\nNorte\t32.50 kg\r\nSur\t7.25 kg\r\n(sin valor)\t1.00 kg\r\n"
              "Este\t1234.50 kg\r\nTotales (No Registros 4)\t1275.25 kg\r\n");
    const CliOutcome h = Run("chart ventas --x Zona --y Importe --html --format entero");
    EXPECT_NE(h.out.find("<td style=\"background:#D9E1F2;font-weight:bold;text-align:left\">"
                         "Totales (No Registros 4)</td>"),
              std::string::npos)
        << h.out;
    // The locale is opened only to learn whether the machine has it. Without it the Spanish
    // figures below could not be expected, so the test is skipped from here on, after the checks
    // above have run.
    const locale_t spanish =
        newlocale(LC_NUMERIC_MASK, "es_ES.UTF-8", static_cast<locale_t>(nullptr));
    if (!spanish) GTEST_SKIP() << "no es_ES.UTF-8 locale on this machine";
    freelocale(spanish);
    const CliOutcome es =
        Run("chart ventas --x Zona --y Importe --masked --format moneda", "LC_ALL=es_ES.UTF-8");
    EXPECT_NE(es.out.find("Este\t1.234,50 €\r\n"), std::string::npos) << es.out;
    EXPECT_NE(es.out.find("Totales (No Registros 4)\t1.275,25 €\r\n"), std::string::npos) << es.out;
}

// Every form of the output checks that it was written.
TEST_F(ChartCli, OutputThatCannotBeWrittenEndsWithStatusOne) {
    // Writes to /dev/full fail with "no space left". The redirection travels at the end of the
    // arguments and covers standard output alone, so the error can still be read from o.err. The
    // empty form is the plain tab-separated output.
    for (const char* form : {"", "--masked", "--html"}) {
        const CliOutcome o =
            Run(std::string("chart ventas --x Zona --y Importe ") + form + " >/dev/full");
        EXPECT_EQ(o.status, 1) << form;
        EXPECT_NE(o.err.find("ERROR: No se pudo escribir la salida: no queda espacio en el disco."),
                  std::string::npos)
            << form << "\n"
            << o.err;
    }
}

TEST_F(ChartCli, RememberedChartWithOverridesAndDamagedSettings) {
    // Only Tipo and MaxCategorias hold unusable values. Each falls back to its default with a
    // notice, while the other keys of the section stay in force.
    WriteAll(dir.File("korvane.ini"),
             "[Grafica.ventas]\nTipo=9\nAgregacion=4\nOrden=1\nDescendente=0\nMaxCategorias=zz\n"
             "CampoX=Producto\nCamposY=Kilos\nTitulo=Kilos\n");
    const CliOutcome o = Run("chart ventas");
    ASSERT_EQ(o.status, 0) << o.err;
    // The empty Kilos of "Pan" is left out of the minimum, which would otherwise be 0 and not 1.
    EXPECT_EQ(o.out, "Producto\tKilos\npan\t1\nsal\t4\nvino\t2\n");  // minimum, by category
    EXPECT_NE(o.err.find("Ajuste no válido en [Grafica.ventas] Tipo=9: se usa 0."),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("MaxCategorias=zz: se usa 20."), std::string::npos) << o.err;
    // Options replace single settings and the rest still comes from the file. The order is still
    // by category, now descending: by value, pan with 10.5 would come before sal with 1.
    const CliOutcome over = Run("chart ventas --agg maximo --desc --y Importe");
    EXPECT_EQ(over.out, "Producto\tImporte\nvino\t1234.5\nsal\t1\npan\t10.5\n");
    // A table never charted: the proposal of the window.
    WriteAll(dir.File("korvane.ini"), "[Grafica]\nAgregacion=3\n");
    // No x field is given, and Zona, the first column, is taken. The general section supplies the
    // aggregation, a count of filled Kilos: Norte gives 2 although it has three rows.
    const CliOutcome nuevo = Run("chart ventas --y Kilos");
    EXPECT_EQ(nuevo.out, "Zona\tKilos\nNorte\t2\nSur\t2\n(sin valor)\t1\nEste\t1\n");
}

// A chart saved as the window saves it comes back whole from the settings.
TEST_F(ChartCli, SavedChartIsReproduced) {
    // Kilos comes before Importe here, the reverse of the table, so that the header check below
    // proves the saved order of the fields.
    TIEChartSpec definition;
    definition.CampoX = "Zona";
    definition.CamposY = {"Kilos", "Importe"};
    definition.Agregacion = agPromedio;
    definition.Orden = ogValor;
    definition.MaxCategorias = 2;
    definition.FormatoValores = fvEntero;
    {
        // The inner block ends the life of ini before the tool starts and reads the same file.
        TIEIniFile ini(dir.File("korvane.ini"));
        SaveChartSettings(ini, "ventas", definition);
    }
    const CliOutcome saved = Run("chart ventas");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const CliOutcome explicit_ =
        Run("chart ventas --x Zona --y Kilos --y Importe --agg promedio --order valor --max 2");
    EXPECT_EQ(saved.out, explicit_.out);
    EXPECT_EQ(saved.out.substr(0, saved.out.find('\n')), "Zona\tKilos\tImporte");
    // The label of the totals line follows the aggregation, here the average. Its 3 stands for the
    // two categories kept by MaxCategorias plus "Otros".
    const CliOutcome masked = Run("chart ventas --masked");
    EXPECT_NE(masked.out.find("Promedio general (No Registros 3)\t"), std::string::npos)
        << masked.out;
}

// Sums, minima and maxima of whole numbers are written with every digit.
TEST_F(ChartCli, WholeNumbersBeyondTwoToThe53KeepEveryDigit) {
    // The values of a are 2^63 - 1 and 2^63 - 2, which as doubles would both become 2^63. The
    // first of b is 2^53, from where doubles no longer hold every whole number.
    WriteAll(dir.File("grandes.csv"),
             "Cat;Valor\r\na;9223372036854775807\r\na;9223372036854775806\r\n"
             "b;9007199254740992\r\nb;1\r\n");
    ASSERT_EQ(Run("import " + ShellQuote(dir.File("grandes.csv")) + " --quiet").status, 0);
    const CliOutcome maximo = Run("chart grandes --x Cat --y Valor --agg maximo");
    EXPECT_EQ(maximo.out, "Cat\tValor\na\t9223372036854775807\nb\t9007199254740992\n")
        << maximo.err;
    // 2^53 + 1 has no double of its own, so the final 3 appears only if the sum is done in
    // integers. The filter keeps out category a, whose sum does not fit in 64 bits.
    const CliOutcome suma = Run("chart grandes --x Cat --y Valor --filter Cat igual b");
    EXPECT_EQ(suma.out, "Cat\tValor\nb\t9007199254740993\n") << suma.err;
    // Past 64 bits the sum is a double, and said so.
    const CliOutcome todo = Run("chart grandes --x Cat --y Valor");
    // The overflow of a is a warning and not an error, hence status 0.
    EXPECT_EQ(todo.status, 0);
    EXPECT_NE(todo.err.find("AVISO: la suma de \"Valor\" pasa del mayor entero de 64 bits"),
              std::string::npos)
        << todo.err;
}

// A zone that holds the text "(sin valor)" beside an empty one.
TEST_F(ChartCli, DrillTellsTheRowsWithoutAValueFromTheTextSinValor) {
    // Mes is different in each row, so charting by it after a drill shows exactly which row was
    // picked: 1 for the text, 2 for the empty zone.
    WriteAll(dir.File("zonas.csv"),
             "Zona;Mes;Importe\r\n(sin valor);1;1\r\n;2;10\r\nNorte;3;100\r\n");
    ASSERT_EQ(Run("import " + ShellQuote(dir.File("zonas.csv")) + " --quiet").status, 0);
    const CliOutcome todo = Run("chart zonas --x Zona --y Importe");
    // Two categories with the same label must stay two lines. The raw text is compared because
    // Parse would keep only the last of them.
    EXPECT_EQ(todo.out, "Zona\tImporte\n(sin valor)\t1\n(sin valor)\t10\nNorte\t100\n");
    const CliOutcome vacias = Run("chart zonas --x Mes --y Importe --drill Zona=");
    EXPECT_EQ(vacias.out, "Mes\tImporte\n2\t10\n") << vacias.err;
    // The shell needs the quotes for the space and the parentheses. This path picks the row with
    // the literal text, and the notice on the error stream tells how to reach the empty ones.
    const CliOutcome texto = Run("chart zonas --x Mes --y Importe --drill 'Zona=(sin valor)'");
    EXPECT_EQ(texto.out, "Mes\tImporte\n1\t1\n") << texto.err;
    EXPECT_NE(texto.err.find("las filas sin valor son --drill Zona=."), std::string::npos);
}

// Files of charts too big to draw or to write are refused before any work
// on them, naming the count, the limit and the way on.
TEST_F(ChartCli, TooManySlicesOrDataTableRowsAreRefused) {
    std::string csv = "Codigo;Importe\r\n";
    // One code per row gives one category per row, one more than the limit of slices.
    for (int i = 0; i < kMaxPorcionesPastel + 1; ++i)
        csv += "c" + std::to_string(i) + ";1\r\n";
    WriteAll(dir.File("codigos.csv"), csv);
    ASSERT_EQ(Run("import " + ShellQuote(dir.File("codigos.csv")) + " --quiet").status, 0);
    const std::string pastel = "chart codigos --x Codigo --y Importe --kind pastel ";
    const std::string png = ShellQuote(dir.File("p.png"));
    // --max 0 sets no limit on the categories, so all 501 reach the check. The message offers at
    // most 499 because "Otros" takes up a slice itself.
    const CliOutcome todas = Run(pastel + "--max 0 --png " + png);
    EXPECT_EQ(todas.status, 1);
    EXPECT_NE(todas.err.find("ERROR: El pastel tendría 501 porciones y el máximo es 500. "
                             "Limite las categorías con --max N (N hasta 499) para seguir."),
              std::string::npos)
        << todas.err;
    // The refusal must come before the output file is created.
    EXPECT_FALSE(std::filesystem::exists(dir.File("p.png")));
    const CliOutcome tabla =
        Run("chart codigos --x Codigo --y Importe --max 0 --data-table --pdf " +
            ShellQuote(dir.File("t.pdf")));
    EXPECT_EQ(tabla.err.find("La tabla de datos del PDF"), std::string::npos) << tabla.err;
#ifdef KORVANE_CON_GRAFICOS
    // Drawing is asserted only in builds with graphics; the refusals above are expected in every
    // build.
    EXPECT_EQ(tabla.status, 0) << tabla.err;
    // One slice fewer, or "Otros" within the limit, is drawn.
    for (const char* max : {"--max 500 --no-otros", "--max 499"}) {
        // Both forms end at exactly 500 slices: 500 codes without "Otros", or 499 codes plus
        // "Otros".
        const CliOutcome o = Run(pastel + max + " --png " + png);
        EXPECT_EQ(o.status, 0) << max << o.err;
    }
    // Bars of as many categories are no pie.
    EXPECT_EQ(Run("chart codigos --x Codigo --y Importe --max 0 --png " + png).status, 0);
#endif
}

TEST_F(ChartCli, Errors) {
    struct Caso {
        std::string args;
        // 1 for a well-formed command that the table cannot satisfy, 2 for a command line that is
        // itself wrong.
        int status;
        std::string message;
    };
    // The case with --drill Region adds --agg cuenta because a count needs no value field.
    // Otherwise two errors would compete, as the case with --x Zona alone shows.
    const Caso casos[] = {
        {"chart nada --x Zona", 1, "ERROR: No existe la tabla \"nada\"."},
        {"chart ventas --x Region", 1, "ERROR: La tabla \"ventas\" no tiene el campo \"Region\"."},
        {"chart ventas --x Zona --y Peso", 1,
         "ERROR: La tabla \"ventas\" no tiene el campo \"Peso\"."},
        {"chart ventas --x Zona --drill Region=x --agg cuenta", 1,
         "ERROR: La tabla \"ventas\" no tiene el campo \"Region\"."},
        {"chart ventas --x Zona", 1,
         "ERROR: Elija al menos un campo numérico para el eje de valores."},
        {"chart ventas --x Zona --agg todo", 2, "ERROR: Valor no válido para --agg: \"todo\""},
        {"chart ventas --x Zona --max -1", 2, "ERROR: Valor no válido para --max: \"-1\"."},
        {"chart ventas --x Zona --drill Zona", 2,
         "ERROR: --drill espera CAMPO=VALOR, no \"Zona\"."},
        {"chart --x Zona", 2, "ERROR: Falta la tabla de la gráfica."},
        {"chart ventas --sql x", 2, "ERROR: Opción desconocida o fuera de lugar: \"--sql\"."},
    };
    for (const Caso& c : casos) {
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << o.err;
        // Errors leave standard output empty, so a script that reads it never takes a message for
        // data.
        EXPECT_EQ(o.out, "") << c.args;
    }
}

}  // namespace
