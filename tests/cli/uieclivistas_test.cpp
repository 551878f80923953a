// Saved views through korvane-cli: `views` lists them, `export --view` and
// `chart --config` use them, exactly as the typed options would.
#include <gtest/gtest.h>

#include <filesystem>

#include "clirun.h"
#include "filterbuilder.h"
#include "testsupport.h"
#include "views/uievistas.h"

using testsupport::CliOutcome;
using testsupport::MakeFilter;
using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// The tool runs from a folder of its own: the settings file beside it is the
// one the views are saved in.
class ViewsCli : public ::testing::Test {
protected:
    void SetUp() override {
        // The copy has to exist before the first Run, which imports the CSV below.
        std::filesystem::copy_file(KORVANE_CLI, dir.File("korvane-cli"));
        // One zone contains a bar, and Sur and Este also exist as zones of their own. A list
        // filter that split the value at the bar would therefore let in rows that do not belong.
        WriteAll(dir.File("ventas.csv"),
                 "Zona;Producto;Importe;Kilos\r\n"
                 "Norte;pan;10,5;1\r\n"
                 "Norte;vino;20;2\r\n"
                 "Sur;pan;7,25;3\r\n"
                 "Sur|Este;sal;1;4\r\n"
                 "Este;vino;1234,5;6\r\n");
        ASSERT_EQ(Run("import " + ShellQuote(dir.File("ventas.csv")) + " --quiet").status, 0);
    }
    CliOutcome Run(const std::string& args) {
        return RunCli(dir.File("korvane-cli"), dir.File("datos.sqlite"), args, dir, "LC_ALL=C");
    }
    std::string Export(const std::string& options) {
        const std::string out = dir.File("salida.csv");
        // Without this, an export that failed to write would go unnoticed here, as the text of the
        // previous call would be read again.
        std::filesystem::remove(out);
        const CliOutcome o = Run("export ventas " + ShellQuote(out) + " --quiet " + options);
        EXPECT_EQ(o.status, 0) << options << "\n" << o.err;
        return ReadAll(out);
    }
    TempDir dir;
    // Declared after dir because members are initialised in the order of declaration and this path
    // is built from it.
    const std::string ini = dir.File("korvane.ini");
};

}  // namespace

TEST_F(ViewsCli, ListsBothKinds) {
    // The range leaves its second value empty and still counts as a filtered column, which gives
    // the 2 in the listing.
    SaveFilter(ini, "ventas", "Norte caro",
               {MakeFilter("Zona", ofIgual, "Norte"), MakeFilter("Importe", ofRango, "15", "")});
    TIEChartSpec ajustes;
    ajustes.Tipo = ckPastel;
    ajustes.CampoX = "Producto";
    SaveChartConfig(ini, "ventas", "Por producto", &ajustes);
    const CliOutcome o = Run("views ventas");
    ASSERT_EQ(o.status, 0) << o.err;
    // The chart's line takes its kind from the program's own table of names, so a changed label
    // does not break the test. A filter shows how many columns it has, a chart its kind and its x
    // field.
    EXPECT_EQ(o.out,
              "Tipo\tNombre\tDetalle\n"
              "filtro\tNorte caro\t2 columna(s)\n"
              "grafica\tPor producto\t" +
                  std::string(NombresTipoGrafica[ckPastel]) + " por Producto\n");
    // A table that does not exist is an error and not an empty list.
    EXPECT_EQ(Run("views ventas_no").status, 1);
}

TEST_F(ViewsCli, ExportOfASavedFilterEqualsTheTypedFilters) {
    // The quotes inside the value keep Sur|Este together as one item of the list, next to Norte.
    SaveFilter(ini, "ventas", "con barra", {MakeFilter("Zona", ofLista, "Norte, \"Sur|Este\"")});
    const std::string typed = Export("--filter Zona lista 'Norte, \"Sur|Este\"'");
    // Saved in small letters and asked for in capitals: names are found whatever their case.
    const std::string saved = Export("--view 'CON BARRA'");
    EXPECT_EQ(saved, typed);
    // Equal exports could both be wrong in the same way, so the contents are checked too: the zone
    // with the bar is in, and the row of plain Este, which a split at the bar would let through,
    // is out.
    EXPECT_NE(saved.find("Sur|Este"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Este;vino"), std::string::npos) << saved;
    // --filter adds to the saved one; --search narrows both.
    EXPECT_EQ(Export("--view 'con barra' --filter Producto igual pan"),
              Export("--filter Zona lista 'Norte, \"Sur|Este\"' --filter Producto igual pan"));
    // The word vino is in a Norte row and in an Este row; the saved filter leaves only the first.
    EXPECT_EQ(Export("--view 'con barra' --search vino"),
              Export("--filter Zona lista 'Norte, \"Sur|Este\"' --search vino"));
}

TEST_F(ViewsCli, ChartOfASavedConfigurationEqualsTheTypedOptions) {
    TIEChartSpec ajustes;
    ajustes.CampoX = "Zona";
    // The second field is not in the table. It must be dropped with a notice while the chart is
    // still made from Kilos.
    ajustes.CamposY = {"Kilos", "YaNoEsta"};
    // Norte has 1 and 2 kilos, so the maximum is 2 and the sum 3. The two results differ, which
    // lets the --agg suma at the end show that it really overrides this.
    ajustes.Agregacion = agMaximo;
    ajustes.Orden = ogCategoria;
    ajustes.Descendente = false;
    SaveChartConfig(ini, "ventas", "Kilos por zona", &ajustes);
    const CliOutcome saved = Run("chart ventas --config 'kilos por zona'");
    ASSERT_EQ(saved.status, 0) << saved.err;
    // The same settings as typed options, without the vanished field, since it must leave no trace
    // in the output.
    const CliOutcome typed =
        Run("chart ventas --x Zona --y Kilos --agg maximo --order categoria --asc");
    EXPECT_EQ(saved.out, typed.out);
    // The notice uses the name as it was saved, although the command wrote it in small letters.
    EXPECT_NE(saved.err.find("Configuración «Kilos por zona»: 1 campo(s) de valores ya no están en "
                             "ventas y se han quitado."),
              std::string::npos)
        << saved.err;
    // Options given override single fields of the configuration.
    EXPECT_EQ(Run("chart ventas --config 'Kilos por zona' --agg suma").out,
              Run("chart ventas --x Zona --y Kilos --agg suma --order categoria --asc").out);
}

TEST_F(ViewsCli, UnknownNamesAndVanishedFieldsAreClearErrors) {
    SaveFilter(ini, "ventas", "Uno", {MakeFilter("Zona", ofIgual, "Norte")});
    // Saving does not check the fields against the table, so a view on a missing field can be
    // prepared directly.
    SaveFilter(ini, "ventas", "Viejo", {MakeFilter("Borrado", ofIgual, "x")});
    TIEChartSpec ajustes;
    ajustes.CampoX = "Desaparecido";
    SaveChartConfig(ini, "ventas", "Vieja", &ajustes);
    // An unknown name is answered with the names that do exist. A view that is found but cannot be
    // used says why: none of the filter's fields is left, or the chart's x field is gone. Unlike a
    // lost value field, a lost x field is fatal.
    const struct {
        std::string args, message;
    } cases[] = {
        {"export ventas " + ShellQuote(dir.File("x.csv")) + " --view Otro",
         "La tabla \"ventas\" no tiene un filtro guardado llamado \"Otro\". Guardados: Uno, "
         "Viejo."},
        {"export ventas " + ShellQuote(dir.File("x.csv")) + " --view Viejo",
         "El filtro «Viejo» no ha podido aplicarse: ninguno de sus campos está en la tabla "
         "ventas."},
        {"chart ventas --config Otra",
         "La tabla \"ventas\" no tiene una configuración de gráfica llamada \"Otra\". Guardados: "
         "Vieja."},
        {"chart ventas --config vieja",
         "La configuración «Vieja» grafica por «Desaparecido», que ya no está en la tabla ventas."},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, 1) << c.args;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    }
    // A typed filter on a missing field stays a usage error, saved view or not.
    const CliOutcome typed =
        Run("export ventas " + ShellQuote(dir.File("x.csv")) + " --view Uno --filter Nada igual 1");
    // Status 2 marks the mistake as one in the command line, where the saved views above give 1.
    EXPECT_EQ(typed.status, 2);
    EXPECT_NE(typed.err.find("--filter: la tabla \"ventas\" no tiene el campo \"Nada\"."),
              std::string::npos)
        << typed.err;
    // All the failed exports name this file, so one check covers them.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.csv")));
}
