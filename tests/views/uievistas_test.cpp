// Saved filters and chart configurations in a real settings file.
#include "views/uievistas.h"

#include <gtest/gtest.h>

#include "chart/uiechartini.h"
#include "core/uieini.h"
#include "filterbuilder.h"
#include "testsupport.h"

using testsupport::MakeFilter;
using testsupport::ReadAll;
using testsupport::TempDir;

namespace {

std::string Repeat(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

class Views : public ::testing::Test {
protected:
    std::string Names(bool charts, const std::string& table = "ventas") {
        TIEStringArray list;
        charts ? ListSavedCharts(ini, table, list) : ListSavedFilters(ini, table, list);
        std::string out;
        for (const auto& n : list)
            out += (out.empty() ? "" : ",") + n;
        return out;
    }
    TempDir dir;
    const std::string ini = dir.File("korvane.ini");
};

}  // namespace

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
    for (const auto& c : cases) {
        EXPECT_EQ(EscapeViewValue(c.plain), c.escaped);
        EXPECT_EQ(UnescapeViewValue(c.escaped), c.plain);
    }
    // Written by hand: a lone backslash at the end stays, before another
    // character it gives that character.
    EXPECT_EQ(UnescapeViewValue("a\\"), "a\\");
    EXPECT_EQ(UnescapeViewValue("a\\xb"), "axb");
}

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
    EXPECT_EQ(SaveFilter(ini, "ventas", " Madrid caro ", filters), 4);
    EXPECT_EQ(SaveFilter(ini, "ventas", "Otro", {MakeFilter("ciudad", ofDiferente, "Lima")}), 1);
    EXPECT_EQ(Names(false), "Madrid caro,Otro");  // in the order saved
    EXPECT_EQ(FindSavedFilter(ini, "ventas", "MADRID CARO"), "Madrid caro");
    EXPECT_TRUE(SavedFilterExists(ini, "ventas", "  otro "));
    EXPECT_FALSE(SavedFilterExists(ini, "clientes", "Otro"));

    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "madrid caro");
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].Campo, "ciudad");
    EXPECT_EQ(back[0].Operador, ofIgual);
    EXPECT_EQ(back[0].Valor, "a|b");
    EXPECT_EQ(back[1].Campo, "importe");
    EXPECT_EQ(back[1].Valor, "1000");
    EXPECT_EQ(back[1].Hasta, "2000");
    EXPECT_EQ(back[2].Valor, "C:\\temp\\");
    EXPECT_EQ(back[3].Operador, ofVacio);
    for (const auto& f : back)
        EXPECT_EQ(f.Tipo, fkText);

    EXPECT_TRUE(DeleteSavedFilter(ini, "ventas", "MADRID CARO"));
    EXPECT_FALSE(DeleteSavedFilter(ini, "ventas", "Madrid caro"));
    EXPECT_TRUE(LoadSavedFilter(ini, "ventas", "Madrid caro").empty());
    EXPECT_TRUE(DeleteSavedFilter(ini, "ventas", "otro"));
    // The last one gone, the table's index goes too.
    EXPECT_FALSE(TIEIniFile(ini).SectionExists("FiltrosGuardados.ventas"));
    EXPECT_EQ(ReadAll(ini).find("FiltroGuardado."), std::string::npos);
}

TEST_F(Views, FilterSavesAreRefusedWithTheirMessages) {
    const TIEFiltrosColumna one = {MakeFilter("ciudad", ofIgual, "Madrid")};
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
            ADD_FAILURE() << c.name << " was saved";
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
    EXPECT_EQ(SaveFilter(ini, "clientes", "ventas 2024", one), 1);  // another table
}

TEST_F(Views, DamagedFilterLinesAreSkipped) {
    SaveFilter(ini, "ventas", "f", {MakeFilter("ciudad", ofIgual, "Madrid")});
    {
        TIEIniFile file(ini);
        const std::string section = "FiltroGuardado.ventas.f";
        file.WriteString(section, "cero", "0|x|");
        // The first number past the operators.
        file.WriteString(section, "fuera", std::to_string(kOperadorCount) + "|x|");
        file.WriteString(section, "letra", "a|x|");
        file.WriteString(section, "sinbarra", "3");
        file.WriteString(section, "sinhasta", "3|solo");
        file.UpdateFile();
    }
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", "f");
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].Campo, "ciudad");
    EXPECT_EQ(back[1].Campo, "sinhasta");
    EXPECT_EQ(back[1].Valor, "solo");
    EXPECT_EQ(back[1].Hasta, "");
    EXPECT_TRUE(LoadSavedFilter(dir.File("no-existe.ini"), "ventas", "f").empty());
}

TEST_F(Views, HostileNamesAndValuesSurviveTheFile) {
    // Characters that INI syntax or our own layout give a meaning to.
    const std::string value = "a=b;c|d\\e\"f' [x] #g\r\nsegunda línea ñ";
    const std::string name = "Año «2024» ; x|y \\ z";
    ASSERT_EQ(SaveFilter(ini, "ventas", name, {MakeFilter("campo raro ñ", ofIgual, value)}), 1);
    EXPECT_EQ(Names(false), name);
    const TIEFiltrosColumna back = LoadSavedFilter(ini, "ventas", name);
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].Valor, value);
    EXPECT_EQ(back[0].Campo, "campo raro ñ");
}

TEST_F(Views, ChartConfigurationsSaveLoadAndDelete) {
    TIEChartSpec ajustes;
    ajustes.Tipo = ckPastel;
    ajustes.CampoX = "ciudad";
    ajustes.CamposY = {"importe", "coste total"};
    ajustes.Agregacion = agPromedio;
    ajustes.MaxCategorias = 7;
    ajustes.Titulo = "Por ciudad";
    SaveChartConfig(ini, "ventas", "Tarta", &ajustes);
    EXPECT_EQ(TIEIniFile(ini).ReadString("GraficasGuardadas.ventas", "Tarta", ""),
              NombresTipoGrafica[ckPastel]);
    EXPECT_EQ(Names(true), "Tarta");

    TIEChartSpec back;
    EXPECT_TRUE(LoadChartConfig(ini, "ventas", " tarta", &back));
    EXPECT_EQ(back.Tipo, ckPastel);
    EXPECT_EQ(back.CampoX, "ciudad");
    EXPECT_EQ(back.CamposY, ajustes.CamposY);
    EXPECT_EQ(back.Agregacion, agPromedio);
    EXPECT_EQ(back.MaxCategorias, 7);
    EXPECT_EQ(back.Titulo, "Por ciudad");

    TIEChartSpec untouched;
    untouched.CampoX = "sigue";
    EXPECT_FALSE(LoadChartConfig(ini, "ventas", "no existe", &untouched));
    EXPECT_EQ(untouched.CampoX, "sigue");

    EXPECT_TRUE(DeleteSavedChart(ini, "ventas", "TARTA"));
    EXPECT_FALSE(SavedChartExists(ini, "ventas", "Tarta"));
    EXPECT_FALSE(TIEIniFile(ini).SectionExists("GraficasGuardadas.ventas"));
}

TEST_F(Views, ChartSavesAreRefusedWithTheirMessages) {
    TIEChartSpec ajustes;
    ajustes.CampoX = "ciudad";
    SaveChartConfig(ini, "ventas", "Una", &ajustes);
    TIEChartSpec blank;
    const struct {
        std::string table, name;
        const TIEChartSpec* ajustes;
        std::string message;
    } cases[] = {
        {"", "x", &ajustes, "No hay ninguna tabla abierta."},
        {"ventas", "x", &blank,
         "La gráfica no está configurada todavía: elija al menos la categoría en «Configurar "
         "gráfica...» antes de guardarla."},
        {"ventas", "x", nullptr,
         "La gráfica no está configurada todavía: elija al menos la categoría en «Configurar "
         "gráfica...» antes de guardarla."},
        {"ventas", "", &ajustes, "El nombre de la configuración no puede quedar vacío."},
        {"ventas", "UNA", &ajustes,
         "Ya hay una configuración de gráfica llamada «UNA» en la tabla ventas."},
    };
    for (const auto& c : cases) {
        try {
            SaveChartConfig(ini, c.table, c.name, c.ajustes);
            ADD_FAILURE() << c.name << " was saved";
        } catch (const EIEError& e) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}
