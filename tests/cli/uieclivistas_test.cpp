// Saved views through korvane-cli: `views` lists them, `export --view` and
// `chart --config` use them, exactly as the typed options would.
#include <gtest/gtest.h>

#include <algorithm>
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
    // Every test starts from the same state: a private copy of the tool and a table ventas built
    // by importing this CSV. The rows are chosen to overlap: Norte comes twice, and Sur, Este and
    // Sur|Este are three different zones that share text. A failed import ends the test here
    // through the ASSERT.
    void SetUp() override {
        std::filesystem::copy_file(KORVANE_CLI, dir.File("korvane-cli"));
        WriteAll(dir.File("ventas.csv"),
                 "Zona;Producto;Importe;Kilos\r\n"
                 "Norte;pan;10,5;1\r\n"
                 "Norte;vino;20;2\r\n"
                 "Sur;pan;7,25;3\r\n"
                 "Sur|Este;sal;1;4\r\n"
                 "Este;vino;1234,5;6\r\n");
        ASSERT_EQ(Run("import " + ShellQuote(dir.File("ventas.csv")) + " --quiet").status, 0);
    }
    // The args string is shell text, so callers quote names that hold spaces, bars or quotes
    // themselves. The database and the tool stay the same between calls, so what one Run saves the
    // next one finds.
    CliOutcome Run(const std::string& args) {
        return RunCli(dir.File("korvane-cli"), dir.File("datos.sqlite"), args, dir, "LC_ALL=C");
    }
    // Returns the exported bytes so that two ways of asking for the same rows can be compared
    // whole. The status is checked with EXPECT because ASSERT needs a function that returns void.
    std::string Export(const std::string& options) {
        const std::string out = dir.File("salida.csv");
        // The output name is reused by each call. Without the removal, an export that wrote
        // nothing would hand back the previous call's rows, and a comparison of the two would
        // pass.
        std::filesystem::remove(out);
        const CliOutcome o = Run("export ventas " + ShellQuote(out) + " --quiet " + options);
        EXPECT_EQ(o.status, 0) << options << "\n" << o.err;
        return ReadAll(out);
    }
    // Keep dir above ini: members are initialised in the order they are declared, and ini takes
    // its path from dir.
    TempDir dir;
    const std::string ini = dir.File("korvane.ini");
};

}  // namespace

// The views are written through the library and read back by the tool, which shows that both use
// the same settings file. The whole output is compared, so the tabs, the header and filters coming
// before charts are all part of what is fixed here.
TEST_F(ViewsCli, ListsBothKinds) {
    SaveFilter(ini, "ventas", "Norte caro",
               {MakeFilter("Zona", ofIgual, "Norte"), MakeFilter("Importe", ofRango, "15", "")});
    TIEChartSpec definition;
    definition.Tipo = ckPastel;
    definition.CampoX = "Producto";
    SaveChartConfig(ini, "ventas", "Por producto", &definition);
    const CliOutcome o = Run("views ventas");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(o.out,
              "Tipo\tNombre\tDetalle\n"
              "filtro\tNorte caro\t2 columna(s)\n"
              "grafica\tPor producto\t" +
                  std::string(NombresTipoGrafica[ckPastel]) + " por Producto\n");
    // The fixture imports ventas alone, so this table does not exist, and the command must fail
    // instead of printing an empty list.
    EXPECT_EQ(Run("views ventas_no").status, 1);
}

TEST_F(ViewsCli, ExportOfASavedFilterEqualsTheTypedFilters) {
    // The quotes inside the list value keep Sur|Este as one item. The list then holds two zones,
    // Norte and Sur|Este, and the plain Sur and Este rows must stay out.
    SaveFilter(ini, "ventas", "con barra", {MakeFilter("Zona", ofLista, "Norte, \"Sur|Este\"")});
    const std::string typed = Export("--filter Zona lista 'Norte, \"Sur|Este\"'");
    // The capitals are on purpose: a saved name is found whatever its case.
    const std::string saved = Export("--view 'CON BARRA'");
    EXPECT_EQ(saved, typed);
    // Equality alone would also hold if both exports ignored the filter, so the contents are
    // checked too: the Sur|Este row is in and the Este;vino row is out.
    EXPECT_NE(saved.find("Sur|Este"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("Este;vino"), std::string::npos) << saved;
    // --filter adds to the saved one; --search narrows both.
    EXPECT_EQ(Export("--view 'con barra' --filter Producto igual pan"),
              Export("--filter Zona lista 'Norte, \"Sur|Este\"' --filter Producto igual pan"));
    // Two rows hold vino, one in Norte and one in Este. The saved filter drops Este, so
    // Norte;vino;20;2 is the row that remains.
    EXPECT_EQ(Export("--view 'con barra' --search vino"),
              Export("--filter Zona lista 'Norte, \"Sur|Este\"' --search vino"));
}

TEST_F(ViewsCli, ChartOfASavedConfigurationEqualsTheTypedOptions) {
    TIEChartSpec definition;
    definition.CampoX = "Zona";
    // One value field exists and one does not. The chart is still drawn with Kilos, and the lost
    // field is reported as a warning, not as a failure.
    definition.CamposY = {"Kilos", "YaNoEsta"};
    // Norte is the zone where the aggregate shows: its kilos are 1 and 2, so the maximum gives 2,
    // while the sum asked for at the end of the test gives 3.
    definition.Agregacion = agMaximo;
    definition.Orden = ogCategoria;
    definition.Descendente = false;
    SaveChartConfig(ini, "ventas", "Kilos por zona", &definition);
    const CliOutcome saved = Run("chart ventas --config 'kilos por zona'");
    ASSERT_EQ(saved.status, 0) << saved.err;
    const CliOutcome typed =
        Run("chart ventas --x Zona --y Kilos --agg maximo --order categoria --asc");
    // The notice about the removed field goes to stderr, which is why stdout can still equal that
    // of the typed command, where no field was missing.
    EXPECT_EQ(saved.out, typed.out);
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
    // The single field of this filter is not in the table. Applying what is left of it would mean
    // no filter at all and an export of every row, so the command has to refuse.
    SaveFilter(ini, "ventas", "Viejo", {MakeFilter("Borrado", ofIgual, "x")});
    TIEChartSpec definition;
    definition.CampoX = "Desaparecido";
    SaveChartConfig(ini, "ventas", "Vieja", &definition);
    // These command lines are well formed but name something that is missing, so they end with
    // status 1. The messages quote the name as typed when nothing is found, and as saved once a
    // view is found: vieja is answered with «Vieja».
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
    // Status 2 marks a command line that is wrong in itself, against the 1 of the cases above.
    // Having a valid --view beside it does not soften the error.
    EXPECT_EQ(typed.status, 2);
    EXPECT_NE(typed.err.find("--filter: la tabla \"ventas\" no tiene el campo \"Nada\"."),
              std::string::npos)
        << typed.err;
    // The failed exports all share this path, so one check at the end shows that none of them left
    // an output file behind.
    EXPECT_FALSE(std::filesystem::exists(dir.File("x.csv")));
}

// The window's save and delete buttons have their command: what is saved is
// what export --view and chart --config then apply, spelled as the table's
// columns.
TEST_F(ViewsCli, SaveAndDeleteFromTheCommandLine) {
    // Three things are tidied or accepted on saving: the spaces around the name go, zona becomes
    // the column's own Zona, and the empty upper bound leaves the range open, so it means 15 or
    // more.
    CliOutcome o =
        Run("views ventas --save-filter ' Norte caro ' --filter zona igual Norte "
            "--filter Importe rango 15 ''");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Filtro «Norte caro» guardado para ventas: 2 columna(s)."),
              std::string::npos)
        << o.err;
    const TIEFiltrosColumna saved = LoadSavedFilter(ini, "ventas", "norte caro");
    // This has to be an ASSERT, because the next line reads the first element.
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[0].Campo, "Zona");
    EXPECT_EQ(Export("--view 'Norte caro'"),
              Export("--filter Zona igual Norte --filter Importe rango 15 ''"));
    // A saved filter may start from another one.
    ASSERT_EQ(Run("views ventas --save-filter Pan --view 'norte caro' --filter Producto igual pan")
                  .status,
              0);
    // Two conditions come from Norte caro and one is typed, so the new filter holds its own copy
    // of three and does not need the old one.
    EXPECT_EQ(LoadSavedFilter(ini, "ventas", "Pan").size(), 3u);

    o =
        Run("views ventas --save-chart 'Kilos por zona' --x zona --y kilos --agg maximo --order "
            "categoria --asc --kind pastel --title Kilos");
    ASSERT_EQ(o.status, 0) << o.err;
    TIEChartSpec definition;
    ASSERT_TRUE(LoadChartConfig(ini, "ventas", "kilos por zona", &definition));
    EXPECT_EQ(definition.Tipo, ckPastel);
    EXPECT_EQ(definition.CampoX, "Zona");
    EXPECT_EQ(definition.CamposY, TIEStringArray{"Kilos"});
    EXPECT_EQ(definition.Titulo, "Kilos");
    // The typed command leaves out --kind and --title, and the outputs still match: neither
    // changes what the chart command prints to stdout.
    EXPECT_EQ(Run("chart ventas --config 'Kilos por zona'").out,
              Run("chart ventas --x Zona --y Kilos --agg maximo --order categoria --asc").out);

    // --delete takes the name from both kinds.
    SaveFilter(ini, "ventas", "Doble", {MakeFilter("Zona", ofIgual, "Sur")});
    // The same name in another case, and in the other kind of view. Deleting DOBLE must match both
    // spellings and report each under the one it was saved with.
    SaveChartConfig(ini, "ventas", "doble", &definition);
    o = Run("views ventas --delete DOBLE");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Filtro guardado «Doble» borrado de ventas."), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Configuración de gráfica «doble» eliminada de ventas."),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(SavedFilterExists(ini, "ventas", "doble"));
    EXPECT_FALSE(SavedChartExists(ini, "ventas", "doble"));
    // The full list shows that the deletion took the two views named doble and nothing else.
    EXPECT_EQ(Run("views ventas").out,
              "Tipo\tNombre\tDetalle\nfiltro\tNorte caro\t2 columna(s)\nfiltro\tPan\t3 "
              "columna(s)\ngrafica\tKilos por zona\t" +
                  std::string(NombresTipoGrafica[ckPastel]) + " por Zona\n");
}

TEST_F(ViewsCli, RefusedChangesSayWhyAndLeaveTheFileAlone) {
    SaveFilter(ini, "ventas", "Uno", {MakeFilter("Zona", ofIgual, "Norte")});
    // A byte copy of the settings file. It is compared once after the loop, so a single case that
    // writes anything makes the test fail.
    const std::string before = ReadAll(ini);
    // Status 1 is a request that the stored data refuses, and 2 is a wrong combination of options.
    // A missing field gives either, depending on where it is typed: 2 after --filter and 1 after
    // --x.
    const struct {
        std::string args;
        int status;
        std::string message;
    } cases[] = {
        {"views ventas --save-filter Uno --filter Zona igual Sur", 1,
         "Ya hay un filtro llamado «Uno» en la tabla ventas."},
        {"views ventas --save-filter Otro", 1, "No hay ningún filtro de columna puesto"},
        {"views ventas --save-filter '#x' --filter Zona igual Sur", 1,
         "El nombre no puede empezar por ; ni por #."},
        {"views ventas --save-filter Otro --filter Nada igual 1", 2,
         "--filter: la tabla \"ventas\" no tiene el campo \"Nada\"."},
        {"views ventas --save-filter Otro --filter Zona igual Sur --search x", 2,
         "--search no se guarda."},
        {"views ventas --save-filter Otro --filter Zona igual Sur --x Zona", 2,
         "Las opciones de la gráfica van con --save-chart."},
        {"views ventas --save-chart G --x Nada", 1,
         "La tabla \"ventas\" no tiene el campo \"Nada\"."},
        {"views ventas --save-chart G --x Zona --filter Zona igual Sur", 2,
         "Una configuración de gráfica no guarda filas"},
        {"views ventas --save-chart G --x Zona --png g.png", 2,
         "Opción desconocida o fuera de lugar: \"--png\"."},
        {"views ventas --save-chart G --delete Uno", 2,
         "Indique solo una de --save-filter, --save-chart y --delete."},
        {"views ventas --delete Nadie", 1,
         "La tabla \"ventas\" no tiene una vista guardada llamada \"Nadie\". Guardados: Uno."},
        {"views ventas --delete Uno --filter Zona igual Sur", 2, "--delete no lleva más opciones"},
        {"views ventas --x Zona", 2, "views no lleva más opciones"},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    }
    EXPECT_EQ(ReadAll(ini), before);
}

// Several korvane-cli processes saving views at once: every save that said
// it was done is in the file afterwards.
TEST_F(ViewsCli, ConcurrentProcessesKeepEverySave) {
    // Six processes times eight saves make 48 names, p0s1 to p5s8. They are all different, so no
    // save can be refused because its name is taken.
    constexpr int kProcesses = 6, kSaves = 8;
    // Each subshell runs its saves one after another, and the trailing & sets the six going side
    // by side. The name is echoed after &&, so stdout lists just the saves that ended with status
    // 0.
    std::string script;
    for (int p = 0; p < kProcesses; ++p) {
        script += "(for s in $(seq " + std::to_string(kSaves) + "); do ";
        script += ShellQuote(dir.File("korvane-cli")) + " --db " +
                  ShellQuote(dir.File("datos.sqlite")) + " views ventas --save-filter p" +
                  std::to_string(p) + "s$s --filter Zona igual p" + std::to_string(p) +
                  " 2>/dev/null && echo p" + std::to_string(p) + "s$s; done) & ";
    }
    std::string out;
    // The status is that of wait, which is 0 even when a save inside a subshell failed. Lost saves
    // show up in the counts below, not here.
    ASSERT_EQ(testsupport::RunCommand(script + "wait", &out), 0);
    TIEStringArray reported, saved;
    // Splits the output into lines. When the last one has no newline, find gives npos, substr
    // takes the rest and start jumps to the end, which stops the loop.
    for (size_t start = 0; start < out.size();) {
        const size_t end = out.find('\n', start);
        reported.push_back(out.substr(start, end - start));
        start = end == std::string::npos ? out.size() : end + 1;
    }
    ListSavedFilters(ini, "ventas", saved);
    // The processes interleave in a different order on each run, so both lists are sorted before
    // they are compared.
    std::sort(reported.begin(), reported.end());
    std::sort(saved.begin(), saved.end());
    // Without the count, the comparison below would also pass when every save had failed and both
    // lists were empty.
    EXPECT_EQ(reported.size(), size_t{kProcesses * kSaves});
    EXPECT_EQ(saved, reported);
}

// Table a's filter b.c and table a.b's filter c are two views: each export
// applies its own.
TEST_F(ViewsCli, DottedTableAndViewNamesDoNotMeet) {
    for (const char* table : {"a", "a.b"})
        ASSERT_EQ(Run("sql --yes " + ShellQuote(std::string("CREATE TABLE \"") + table +
                                                "\" AS SELECT Zona, Producto FROM ventas"))
                      .status,
                  0);
    // Joined with a dot, both pairs spell a.b.c. If the two shared a key, the second save would
    // replace the first or be refused as a duplicate.
    ASSERT_EQ(Run("views a --save-filter b.c --filter Zona igual Norte").status, 0);
    ASSERT_EQ(Run("views a.b --save-filter c --filter Zona igual Sur").status, 0);
    // Like Export, but for a table given by the caller. It also removes the old file first, so
    // each result comes from its own run.
    const auto exported = [&](const std::string& table, const std::string& options) {
        const std::string out = dir.File("punto.csv");
        std::filesystem::remove(out);
        const CliOutcome o =
            Run("export " + ShellQuote(table) + " " + ShellQuote(out) + " --quiet " + options);
        EXPECT_EQ(o.status, 0) << table << " " << options << "\n" << o.err;
        return ReadAll(out);
    };
    const std::string norte = exported("a", "--view b.c");
    EXPECT_EQ(norte, exported("a", "--filter Zona igual Norte"));
    EXPECT_EQ(exported("a.b", "--view c"), exported("a.b", "--filter Zona igual Sur"));
    // Finding Sur; here would mean that table a was exported with the other table's filter. The
    // zone Sur|Este cannot trip the check, since a bar follows its Sur.
    EXPECT_EQ(norte.find("Sur;"), std::string::npos) << norte;
}
