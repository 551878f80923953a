// Saved filters and chart configurations in a real settings file.
#include "views/uievistas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "chart/uiechartini.h"
#include "core/uieini.h"
#include "filterbuilder.h"
#include "processes.h"
#include "testsupport.h"

using testsupport::InProcesses;
using testsupport::MakeFilter;
using testsupport::ReadAll;
using testsupport::TempDir;

namespace {

// Joins whole copies of a text, since the fill constructor of std::string repeats only a single
// char and "ñ" takes two bytes in UTF-8: Repeat("ñ", 60) gives 120 bytes but 60 characters. Zero
// or fewer times gives an empty string.
std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

// GoogleTest builds a new fixture for each test, so every test starts with its own empty folder
// and no settings file, and nothing saved by one is seen by another.
class Views : public ::testing::Test {
protected:
    // Joins the saved names with commas in the order the store lists them, so one comparison
    // checks both the content and the order. A name with a comma in it would be ambiguous here.
    std::string Names(bool charts, const std::string& table = "ventas") {
        TIEStringArray list;
        charts ? ListSavedCharts(ini, table, list) : ListSavedFilters(ini, table, list);
        std::string out;
        for (const auto& n : list)
            out += (out.empty() ? "" : ",") + n;
        return out;
    }
    TempDir dir;
    // Must stay declared after dir: members are built in the order of declaration and this one
    // calls dir.File(). Only the path is made here; the file appears when a test first saves or
    // writes it.
    const std::string ini = dir.File("korvane.ini");
};

}  // namespace

// The bar separates the parts of a stored filter line, so a bar inside a value is written as a
// backslash and a p. A backslash is doubled so that a value that really holds backslash-p is not
// read back as a bar.
TEST(ViewValues, EscapeAndUnescapeRoundTrip) {
    const struct {
        std::string plain, escaped;
    } cases[] = {{"abc", "abc"},
                 {"a|b", "a\\pb"},
                 {"a\\b", "a\\\\b"},
                 {"\\p", "\\\\p"},
                 {"ends in \\", "ends in \\\\"},
                 {"||", "\\p\\p"},
                 {"ñandú|Ärger", "ñandú\\pÄrger"},
                 {"uno\r\ndos\ntres", "uno\\r\\ndos\\ntres"}};
    // Each pair is checked in both directions, so an error made alike by both functions cannot
    // cancel itself out, as it could in a plain round trip.
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeViewValue(c.plain), c.escaped);
        EXPECT_EQ(UnescapeViewValue(c.escaped), c.plain);
    }
    // Written by hand: a lone backslash at the end stays, before another
    // character it gives that character.
    EXPECT_EQ(UnescapeViewValue("a\\"), "a\\");
    // An escape with no meaning of its own loses just its backslash: the x stays and no character
    // is dropped.
    EXPECT_EQ(UnescapeViewValue("a\\xb"), "axb");
}

// An empty message means the name is accepted. Names become INI keys and part of a section name,
// as in [FiltroGuardado.ventas.f], which is why the equals sign, brackets and line breaks are
// refused. Blanks around a name do not count: three spaces are an empty name, and " ;uno" still
// begins with a semicolon.
TEST(ViewNames, Rules) {
    const struct {
        std::string name, message;
    } cases[] = {
        {"Ventas 2024", ""},
        {std::string(60, 'n'), ""},
        {Repeat("ñ", 60), ""},  // characters are counted, not bytes
        {Repeat("ñ", 61), "El nombre es demasiado largo (máximo 60 caracteres)."},
        {"   ", "El nombre del filtro no puede quedar vacío."},
        {std::string(61, 'n'), "El nombre es demasiado largo (máximo 60 caracteres)."},
        {"a=b", "El nombre no puede llevar los caracteres = [ ] ni saltos de línea."},
        {"[x", "El nombre no puede llevar los caracteres = [ ] ni saltos de línea."},
        {"x]", "El nombre no puede llevar los caracteres = [ ] ni saltos de línea."},
        {"dos\nlíneas", "El nombre no puede llevar los caracteres = [ ] ni saltos de línea."},
        {"#uno", "El nombre no puede empezar por ; ni por #."},
        {" ;uno", "El nombre no puede empezar por ; ni por #."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ValidateViewName(c.name, "del filtro"), c.message) << c.name;
    // The second argument is the part of the sentence that names the kind of view, article
    // included, so it has to fit right after "El nombre".
    EXPECT_EQ(ValidateViewName("", "de la configuración"),
              "El nombre de la configuración no puede quedar vacío.");
}

TEST_F(Views, FiltersSaveListLoadAndDelete) {
    const TIEFiltrosColumna filters = {
        MakeFilter("ciudad", ofIgual, "  a|b  "),        // trimmed, escaped
        MakeFilter("nota", ofContiene, ""),              // no condition: not saved
        MakeFilter("importe", ofRango, "1000", "2000"),  //
        MakeFilter("ruta", ofIgual, "C:\\temp\\"),       // ends in a backslash
        MakeFilter("tipo", ofVacio, ""),                 // a condition without value
    };
    // The result is the number of conditions written: five are given and "nota" has none, so 4.
    // The blanks around the view's name are dropped before it is stored.
    EXPECT_EQ(SaveFilter(ini, "ventas", " Madrid caro ", filters), 4);
    EXPECT_EQ(SaveFilter(ini, "ventas", "Otro", {MakeFilter("ciudad", ofDiferente, "Lima")}), 1);
    EXPECT_EQ(Names(false), "Madrid caro,Otro");  // in the order saved
    // The lookup ignores case and answers with the name as it was stored, not as it was asked for.
    EXPECT_EQ(FindSavedFilter(ini, "ventas", "MADRID CARO"), "Madrid caro");
    EXPECT_TRUE(SavedFilterExists(ini, "ventas", "  otro "));
    // Names belong to a table: the same name under another table is not found.
    EXPECT_FALSE(SavedFilterExists(ini, "clientes", "Otro"));

    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "madrid caro");
    // An ASSERT, because the lines below index the list and would read past its end if fewer came
    // back.
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].Campo, "ciudad");
    EXPECT_EQ(back[0].Operador, ofIgual);
    EXPECT_EQ(back[0].Valor, "a|b");
    // "importe" follows "ciudad" directly, since "nota" between them was not saved; the order of
    // the rest is kept.
    EXPECT_EQ(back[1].Campo, "importe");
    EXPECT_EQ(back[1].Valor, "1000");
    EXPECT_EQ(back[1].Hasta, "2000");
    // The hard case for the separator: unless its last backslash were doubled, it would join the
    // bar that follows it in the line and spoil the split.
    EXPECT_EQ(back[2].Valor, "C:\\temp\\");
    EXPECT_EQ(back[3].Operador, ofVacio);
    // A stored line holds the operator, the value and the upper bound, but no field type, so what
    // is loaded comes back as text.
    for (const auto& f : back)
        EXPECT_EQ(f.Tipo, fkText);

    EXPECT_TRUE(DeleteSavedFilter(ini, "ventas", "MADRID CARO"));
    // The first delete matched in spite of the capitals, so by now the name is gone and a second
    // delete reports false instead of throwing.
    EXPECT_FALSE(DeleteSavedFilter(ini, "ventas", "Madrid caro"));
    EXPECT_TRUE(LoadSavedFilter(ini, "ventas", "Madrid caro").empty());
    EXPECT_TRUE(DeleteSavedFilter(ini, "ventas", "otro"));
    // The last one gone, the table's index goes too.
    EXPECT_FALSE(TIEIniFile(ini).SectionExists("FiltrosGuardados.ventas"));
    // The section that held each filter's conditions has to go as well, not just its entry in the
    // index.
    EXPECT_EQ(ReadAll(ini).find("FiltroGuardado."), std::string::npos);
}

TEST_F(Views, FilterSavesAreRefusedWithTheirMessages) {
    const TIEFiltrosColumna one = {MakeFilter("ciudad", ofIgual, "Madrid")};
    // Takes the name that the last case below tries again in lower case and with blanks around it.
    SaveFilter(ini, "ventas", "Ventas 2024", one);
    const struct {
        std::string table, name;
        TIEFiltrosColumna filters;
        std::string message;
    } cases[] = {
        {"", "x", one, "No hay ninguna tabla abierta."},
        {"ventas", "a=b", one,
         "El nombre no puede llevar los caracteres = [ ] ni saltos de línea."},
        {"ventas",
         "vacío",
         {MakeFilter("ciudad", ofContiene, "  ")},
         "No hay ningún filtro de columna puesto: ponga al menos uno antes de guardarlo."},
        {"ventas", "  ventas 2024 ", one,
         "Ya hay un filtro llamado «ventas 2024» en la tabla ventas."},
    };
    for (const auto& c : cases) {
        try {
            SaveFilter(ini, c.table, c.name, c.filters);
            // Reached only when nothing was thrown. ADD_FAILURE does not end the test, so the
            // remaining cases still run.
            ADD_FAILURE() << c.name << " was saved";
        } catch (const EIEError& e) {
            // For the duplicate, the message quotes the name as now typed, trimmed, "ventas 2024",
            // and not the stored "Ventas 2024".
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(SaveFilter(ini, "clientes", "ventas 2024", one), 1);  // another table
}

TEST_F(Views, DamagedFilterLinesAreSkipped) {
    SaveFilter(ini, "ventas", "f", {MakeFilter("ciudad", ofIgual, "Madrid")});
    {
        // The extra block ends this object's life before the filter is loaded, so the load below
        // works from what UpdateFile() wrote.
        TIEIniFile file(ini);
        const std::string section = "FiltroGuardado.ventas.f";
        // Each damaged line is wrong in one way: here the operator is 0, below the range a saved
        // condition may have.
        file.WriteString(section, "cero", "0|x|");
        // The first number past the operators.
        file.WriteString(section, "fuera", std::to_string(kOperadorCount) + "|x|");
        file.WriteString(section, "letra", "a|x|");
        file.WriteString(section, "sinbarra", "3");
        // Tolerated, unlike the others: operator and value are there and only the last bar is
        // missing, so the upper bound is read as empty.
        file.WriteString(section, "sinhasta", "3|solo");
        file.UpdateFile();
    }
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "f");
    // Six lines are in the section, and two survive: "ciudad", saved normally, and "sinhasta". A
    // bad line costs only itself.
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Campo, "ciudad");
    EXPECT_EQ(back[1].Campo, "sinhasta");
    EXPECT_EQ(back[1].Valor, "solo");
    EXPECT_EQ(back[1].Hasta, "");
    // A settings file that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(LoadSavedFilter(dir.File("no-existe.ini"), "ventas", "f").empty());
}

TEST_F(Views, HostileNamesAndValuesSurviveTheFile) {
    // Characters that INI syntax or our own layout give a meaning to.
    const std::string value = "a=b;c|d\\e\"f' [x] #g\r\nsegunda línea ñ";
    // A semicolon is refused only at the beginning of a name; inside it, like the bar and the
    // backslash, it is allowed and must come back unchanged.
    const std::string name = "Año «2024» ; x|y \\ z";
    ASSERT_EQ(SaveFilter(ini, "ventas", name, {MakeFilter("campo raro ñ", ofIgual, value)}), 1);
    EXPECT_EQ(Names(false), name);
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", name);
    ASSERT_EQ(back.size(), 1u);
    // The value holds a line break, which is written as escapes, so it takes one line of the file
    // and comes back with its carriage return.
    EXPECT_EQ(back[0].Valor, value);
    EXPECT_EQ(back[0].Campo, "campo raro ñ");
}

TEST_F(Views, ChartConfigurationsSaveLoadAndDelete) {
    TIEChartSpec definition;
    definition.Tipo = ckPastel;
    definition.CampoX = "ciudad";
    definition.CamposY = {"importe", "coste total"};
    definition.Agregacion = agPromedio;
    definition.MaxCategorias = 7;
    definition.Titulo = "Por ciudad";
    SaveChartConfig(ini, "ventas", "Tarta", &definition);
    // The index of charts keeps the name of the chart type beside each view's name, as in
    // "Tarta=Pastel"; the definition itself has a section of its own.
    EXPECT_EQ(TIEIniFile(ini).ReadString("GraficasGuardadas.ventas", "Tarta", ""),
              NombresTipoGrafica[ckPastel]);
    EXPECT_EQ(Names(true), "Tarta");

    TIEChartSpec back;
    EXPECT_TRUE(LoadChartConfig(ini, "ventas", " tarta", &back));
    EXPECT_EQ(back.Tipo, ckPastel);
    EXPECT_EQ(back.CampoX, "ciudad");
    EXPECT_EQ(back.CamposY, definition.CamposY);
    EXPECT_EQ(back.Agregacion, agPromedio);
    EXPECT_EQ(back.MaxCategorias, 7);
    EXPECT_EQ(back.Titulo, "Por ciudad");

    // A marked definition shows that a failed load leaves the caller's object as it was, so a
    // caller may keep using the chart it already had.
    TIEChartSpec untouched;
    untouched.CampoX = "sigue";
    EXPECT_FALSE(LoadChartConfig(ini, "ventas", "no existe", &untouched));
    EXPECT_EQ(untouched.CampoX, "sigue");

    EXPECT_TRUE(DeleteSavedChart(ini, "ventas", "TARTA"));
    EXPECT_FALSE(SavedChartExists(ini, "ventas", "Tarta"));
    EXPECT_FALSE(TIEIniFile(ini).SectionExists("GraficasGuardadas.ventas"));
}

TEST_F(Views, ChartSavesAreRefusedWithTheirMessages) {
    TIEChartSpec definition;
    // The category field alone is enough to save a chart: this definition has no value fields and
    // is accepted. The blank one below lacks the category and is refused.
    definition.CampoX = "ciudad";
    SaveChartConfig(ini, "ventas", "Una", &definition);
    TIEChartSpec blank;
    const struct {
        std::string table, name;
        // A pointer, so that having no definition at all can be a case too; it gets the same
        // message as a blank one.
        const TIEChartSpec* definition;
        std::string message;
    } cases[] = {
        {"", "x", &definition, "No hay ninguna tabla abierta."},
        {"ventas", "x", &blank,
         "La gráfica no está configurada todavía: elija al menos la categoría en «Configurar "
         "gráfica...» antes de guardarla."},
        {"ventas", "x", nullptr,
         "La gráfica no está configurada todavía: elija al menos la categoría en «Configurar "
         "gráfica...» antes de guardarla."},
        {"ventas", "", &definition, "El nombre de la configuración no puede quedar vacío."},
        {"ventas", "UNA", &definition,
         "Ya hay una configuración de gráfica llamada «UNA» en la tabla ventas."},
    };
    for (const auto& c : cases) {
        try {
            SaveChartConfig(ini, c.table, c.name, c.definition);
            ADD_FAILURE() << c.name << " was saved";
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

// A dot may be in the table name or in the view name: "a" + "b.c" and
// "a.b" + "c" are two views, each with its own section.
TEST_F(Views, DottedTableAndViewNamesKeepTheirOwnSections) {
    // Joined by plain dots, both pairs would give the section "FiltroGuardado.a.b.c", and the
    // second save would overwrite the first. The different values show which one is read.
    SaveFilter(ini, "a", "b.c", {MakeFilter("x", ofIgual, "de a")});
    SaveFilter(ini, "a.b", "c", {MakeFilter("x", ofIgual, "de a.b")});
    TIEChartSpec deA, deAB;
    deA.CampoX = "uno";
    deAB.CampoX = "dos";
    SaveChartConfig(ini, "a", "b.c", &deA);
    SaveChartConfig(ini, "a.b", "c", &deAB);
    ASSERT_EQ(LoadSavedFilter(ini, "a", "b.c").size(), 1u);
    EXPECT_EQ(LoadSavedFilter(ini, "a", "b.c")[0].Valor, "de a");
    ASSERT_EQ(LoadSavedFilter(ini, "a.b", "c").size(), 1u);
    EXPECT_EQ(LoadSavedFilter(ini, "a.b", "c")[0].Valor, "de a.b");
    TIEChartSpec back;
    ASSERT_TRUE(LoadChartConfig(ini, "a", "b.c", &back));
    EXPECT_EQ(back.CampoX, "uno");
    // The table name is matched without regard to case too, even when it has a dot.
    ASSERT_TRUE(LoadChartConfig(ini, "A.B", "C", &back));
    EXPECT_EQ(back.CampoX, "dos");
    // Deleting one leaves the other whole.
    EXPECT_TRUE(DeleteSavedFilter(ini, "a.b", "c"));
    ASSERT_EQ(LoadSavedFilter(ini, "a", "b.c").size(), 1u);
    EXPECT_EQ(LoadSavedFilter(ini, "a", "b.c")[0].Valor, "de a");
}

// Files written before keep working for every table name without a dot:
// the sections are the ones they always were.
TEST_F(Views, SectionsOfTablesWithoutADotAreAsBefore) {
    testsupport::WriteAll(ini,
                          "[FiltrosGuardados.ventas]\nNorte.2024=1\n\n"
                          "[FiltroGuardado.ventas.Norte.2024]\nZona=3|Norte|\n\n"
                          "[GraficasGuardadas.ventas]\nTarta=Pastel\n\n"
                          "[GraficaGuardada.ventas.Tarta]\nTipo=5\nCampoX=Zona\n");
    // The dot here is in the view's name, not the table's, so the section is found under its plain
    // name. Its line "3|Norte|" splits into operator 3, value "Norte" and an empty upper bound.
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "norte.2024");
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Campo, "Zona");
    EXPECT_EQ(back[0].Valor, "Norte");
    TIEChartSpec definition;
    ASSERT_TRUE(LoadChartConfig(ini, "ventas", "tarta", &definition));
    EXPECT_EQ(definition.CampoX, "Zona");
    SaveFilter(ini, "ventas", "Sur", {MakeFilter("Zona", ofIgual, "Sur")});
    // Checks the bytes written and not just a round trip: a change of section name or line layout
    // would still read back its own files but lose those already on disk.
    EXPECT_NE(ReadAll(ini).find("[FiltroGuardado.ventas.Sur]\nZona=3|Sur|\n"), std::string::npos)
        << ReadAll(ini);
}

// Field names and texts that INI syntax gives a meaning to: a field with
// "=", one beginning with ";", "#" or blanks, a title or a mask beginning
// with "<<<".
TEST_F(Views, FieldsTitlesAndMasksTheFileCouldNotCarryComeBack) {
    const TIEFiltrosColumna filters = {
        MakeFilter("a=b", ofIgual, "1"),     MakeFilter(";nota", ofIgual, "2"),
        MakeFilter("#id", ofIgual, "3"),     MakeFilter("  sangría", ofIgual, "4"),
        MakeFilter("[x", ofIgual, "<<<FIN"), MakeFilter("después", ofIgual, "5"),
    };
    // All six fields count as saved, including the one with leading blanks. Values are trimmed
    // when saved, but these blanks belong to the field's name and must be kept.
    ASSERT_EQ(SaveFilter(ini, "ventas", "raros", filters), 6);
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "raros");
    ASSERT_EQ(back.size(), filters.size());
    for (size_t i = 0; i < back.size(); ++i) {
        EXPECT_EQ(back[i].Campo, filters[i].Campo);
        EXPECT_EQ(back[i].Valor, filters[i].Valor);
    }
    TIEChartSpec definition;
    definition.CampoX = "<<<x";
    definition.CamposY = {"<<<y"};
    definition.Titulo = "<<<EOF";
    definition.FormatoPersonal = "<<<0.00";
    SaveChartConfig(ini, "ventas", "rara", &definition);
    // Saved after the chart on purpose: if a text beginning with "<<<" were taken for syntax, it
    // could swallow what follows it, and this filter would be missing or damaged below.
    SaveFilter(ini, "ventas", "después", {MakeFilter("z", ofIgual, "6")});
    TIEChartSpec read;
    ASSERT_TRUE(LoadChartConfig(ini, "ventas", "rara", &read));
    EXPECT_EQ(read.CampoX, "<<<x");
    EXPECT_EQ(read.CamposY, definition.CamposY);
    EXPECT_EQ(read.Titulo, "<<<EOF");
    EXPECT_EQ(read.FormatoPersonal, "<<<0.00");
    EXPECT_EQ(Names(false), "raros,después");
    EXPECT_EQ(LoadSavedFilter(ini, "ventas", "después").size(), 1u);
}

// Views saved by several processes at once: every save that reported
// success is in the file afterwards, and a name is taken only once.
TEST_F(Views, ConcurrentSavesAllSurvive) {
    // 200 saves in all. Even numbers save filters and odd ones charts, so each process makes 13
    // filters and 12 charts: 104 and 96.
    constexpr int kProcesses = 8, kSaves = 25;
    const bool ok = InProcesses(kProcesses, [&](int p) {
        int failures = 0;
        for (int s = 0; s < kSaves; ++s) {
            // Process and save number make each name unique, such as "p3s4", so no save here can
            // be refused as a duplicate and any exception is a real failure.
            const std::string name = "p" + std::to_string(p) + "s" + std::to_string(s);
            try {
                if (s % 2 == 0) {
                    SaveFilter(ini, "ventas", name, {MakeFilter("x", ofIgual, name)});
                } else {
                    TIEChartSpec definition;
                    definition.CampoX = name;
                    SaveChartConfig(ini, "ventas", name, &definition);
                }
            } catch (const EIEError&) {
                ++failures;
            }
        }
        return failures;
    });
    EXPECT_TRUE(ok) << "a save failed";
    TIEStringArray filters, charts;
    ListSavedFilters(ini, "ventas", filters);
    ListSavedCharts(ini, "ventas", charts);
    // Fewer than 200 would mean that one process wrote the file from a copy read before another's
    // save, and so dropped that save.
    EXPECT_EQ(filters.size() + charts.size(), size_t{kProcesses * kSaves});
    // The value saved was the name itself, so a view that got another's content shows up. at(0)
    // throws on an empty list, which fails the test, where [0] would be undefined.
    for (const auto& name : filters)
        EXPECT_EQ(LoadSavedFilter(ini, "ventas", name).at(0).Valor, name);
    TIEChartSpec definition;
    for (const auto& name : charts) {
        ASSERT_TRUE(LoadChartConfig(ini, "ventas", name, &definition));
        EXPECT_EQ(definition.CampoX, name);
    }
    // All at once after one name: exactly one of them gets it.
    InProcesses(kProcesses, [&](int p) {
        try {
            SaveFilter(ini, "ventas", "Común", {MakeFilter("x", ofIgual, std::to_string(p))});
            // The processes share no variables, so a winner leaves a file of its own. It must come
            // after the save: a refused save throws and skips this line.
            testsupport::WriteAll(dir.File("guardó" + std::to_string(p)), "");
        } catch (const EIEError&) {
        }
        // Being refused is the expected end for all but one, so it is not reported as a failure.
        return 0;
    });
    int winners = 0;
    for (int p = 0; p < kProcesses; ++p)
        winners += std::filesystem::exists(dir.File("guardó" + std::to_string(p)));
    EXPECT_EQ(winners, 1);
    ListSavedFilters(ini, "ventas", filters);
    // The index must hold the name once; a second entry would mean that two processes both found
    // it free.
    EXPECT_EQ(std::count(filters.begin(), filters.end(), "Común"), 1);
}

// A view of a dotted table saved before its section name was escaped is
// still read there, and moved or removed with it, unless another saved view
// could own that section.
TEST_F(Views, DottedTablesViewsOfOlderFilesStayWhenUnambiguous) {
    // Here view "c" of table "a.b" lies in the plain section "FiltroGuardado.a.b.c", the same one
    // that view "b.c" of table "a" uses. Only the indexes tell whose it is.
    const std::string older =
        "[FiltrosGuardados.a.b]\nc=1\n\n\n[FiltroGuardado.a.b.c]\nx=3|viejo|\n\n\n"
        "[GraficasGuardadas.a.b]\nc=Barras\n\n\n[GraficaGuardada.a.b.c]\nCampoX=viejo\n";
    testsupport::WriteAll(ini, older);
    ASSERT_EQ(LoadSavedFilter(ini, "a.b", "c").size(), 1u);
    EXPECT_EQ(LoadSavedFilter(ini, "a.b", "c")[0].Valor, "viejo");
    TIEChartSpec definition;
    ASSERT_TRUE(LoadChartConfig(ini, "a.b", "c", &definition));
    EXPECT_EQ(definition.CampoX, "viejo");

    // Table a's new view b.c takes that section: the old view moves out first.
    SaveFilter(ini, "a", "b.c", {MakeFilter("x", ofIgual, "nuevo")});
    definition.CampoX = "nuevo";
    SaveChartConfig(ini, "a", "b.c", &definition);
    // Had the old view not been moved to its escaped section first, this would now read "nuevo" or
    // nothing.
    EXPECT_EQ(LoadSavedFilter(ini, "a.b", "c").at(0).Valor, "viejo");
    EXPECT_EQ(LoadSavedFilter(ini, "a", "b.c").at(0).Valor, "nuevo");
    ASSERT_TRUE(LoadChartConfig(ini, "a.b", "c", &definition));
    EXPECT_EQ(definition.CampoX, "viejo");

    // Owned by two views, the old section is nobody's but its own table's.
    testsupport::WriteAll(ini, older + "\n\n[FiltrosGuardados.a]\nb.c=1\n");
    // Both indexes now claim the section. Table "a" has no dot, so the plain name is its proper
    // one and it keeps the content; "a.b" finds nothing under its escaped name and gets an empty
    // list, not another view's filter.
    EXPECT_TRUE(LoadSavedFilter(ini, "a.b", "c").empty());
    EXPECT_EQ(LoadSavedFilter(ini, "a", "b.c").at(0).Valor, "viejo");

    // Deleting the old view takes its old section away.
    testsupport::WriteAll(ini, older);
    EXPECT_TRUE(DeleteSavedFilter(ini, "a.b", "c"));
    EXPECT_TRUE(DeleteSavedChart(ini, "a.b", "c"));
    // The older file had four sections, an index and a view for the filter and the same for the
    // chart. None may remain, or a later view "b.c" of table "a" could meet the old content.
    EXPECT_TRUE(TIEIniFile(ini).ReadSections().empty()) << ReadAll(ini);
}
