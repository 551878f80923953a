// Chart definitions in the settings file: the keys as written, the chart of a
// table, damaged values read as defaults, and the two per-table memories.
#include <gtest/gtest.h>

#include "chart/uiechartini.h"
#include "testsupport.h"

using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Saves and loads chart definitions through real files in a temporary directory and checks both
// the raw text and the values read back. Ejemplo supplies a definition with its stored fields
// filled in, and ExpectSameStored compares two definitions field by field, leaving out TituloEjeX.
// Some tests save first and then read, while others put hand-written text in the file to see how
// loading copes with it. Every test makes its own TempDir, so none depends on what another one
// wrote.
TIEChartSpec Ejemplo() {
    TIEChartSpec s;
    s.Tipo = ckPastel;
    s.Agregacion = agMaximo;
    s.Orden = ogValor;
    s.Descendente = false;
    s.MaxCategorias = 7;
    s.AgruparResto = false;
    s.Leyenda = false;
    s.Valores = true;
    s.Rejilla = false;
    s.Apilado = true;
    s.TablaDatos = true;
    s.FormatoValores = fvPersonal;
    s.FormatoPersonal = "0.0 \"kg\"";
    s.CampoX = "Zona";
    s.CamposY = {"Importe", "Precio medio", "Kilos, netos", "Dice \"sí\""};
    s.Titulo = "Ventas";
    s.TituloEjeX = "no se guarda";
    return s;
}

void ExpectSameStored(const TIEChartSpec& a, const TIEChartSpec& b) {
    EXPECT_EQ(a.Tipo, b.Tipo);
    EXPECT_EQ(a.Agregacion, b.Agregacion);
    EXPECT_EQ(a.Orden, b.Orden);
    EXPECT_EQ(a.Descendente, b.Descendente);
    EXPECT_EQ(a.MaxCategorias, b.MaxCategorias);
    EXPECT_EQ(a.AgruparResto, b.AgruparResto);
    EXPECT_EQ(a.Leyenda, b.Leyenda);
    EXPECT_EQ(a.Valores, b.Valores);
    EXPECT_EQ(a.Rejilla, b.Rejilla);
    EXPECT_EQ(a.Apilado, b.Apilado);
    EXPECT_EQ(a.TablaDatos, b.TablaDatos);
    EXPECT_EQ(a.FormatoValores, b.FormatoValores);
    EXPECT_EQ(a.FormatoPersonal, b.FormatoPersonal);
    EXPECT_EQ(a.CampoX, b.CampoX);
    EXPECT_EQ(a.CamposY, b.CamposY);
    EXPECT_EQ(a.Titulo, b.Titulo);
}

TEST(ChartIni, KeysWrittenInOrderAndReadBack) {
    TempDir dir;
    const std::string file = dir.File("k.ini");
    {
        TIEIniFile ini(file);
        SaveChartSettings(ini, "ventas", Ejemplo());
    }
    // One save writes two sections: the table's own, and a general [Grafica] that leaves out
    // CampoX, CamposY and Titulo because those belong to one table. Enumerations are stored as
    // numbers, so renumbering them would change the meaning of existing files. In CamposY, a name
    // with a blank, a comma or a quote is wrapped in quotes, and inner quotes are doubled.
    EXPECT_EQ(ReadAll(file),
              "[Grafica.ventas]\n"
              "Tipo=5\nAgregacion=5\nOrden=2\nDescendente=0\nMaxCategorias=7\nAgruparResto=0\n"
              "Leyenda=0\nValores=1\nRejilla=0\nApilado=1\nTablaDatos=1\nFormatoValores=6\n"
              "FormatoPersonal=0.0 \"kg\"\nCampoX=Zona\n"
              "CamposY=Importe,\"Precio medio\",\"Kilos, netos\",\"Dice \"\"sí\"\"\"\n"
              "Titulo=Ventas\n\n\n"
              "[Grafica]\n"
              "Tipo=5\nAgregacion=5\nOrden=2\nDescendente=0\nMaxCategorias=7\nAgruparResto=0\n"
              "Leyenda=0\nValores=1\nRejilla=0\nApilado=1\nTablaDatos=1\nFormatoValores=6\n"
              "FormatoPersonal=0.0 \"kg\"\n");
    // A second TIEIniFile opened on the same path makes the values come from the file and not from
    // the object that saved them.
    const TIEIniFile ini(file);
    TIEChartSpec back;
    LoadChartSettings(ini, "ventas", back);
    ExpectSameStored(back, Ejemplo());
    EXPECT_EQ(back.TituloEjeX, "");
    TIEChartSpec direct;
    ReadChartSpec(ini, "Grafica.ventas", direct);
    ExpectSameStored(direct, Ejemplo());
}

TEST(ChartIni, ATableNeverChartedTakesTheLastLookWithoutFields) {
    TempDir dir;
    TIEIniFile ini(dir.File("k.ini"));
    SaveChartSettings(ini, "ventas", Ejemplo());
    // Starting from a filled definition shows that loading clears CampoX and CamposY; with an
    // empty one, the checks below would pass even if it left them alone.
    TIEChartSpec definition = Ejemplo();
    LoadChartSettings(ini, "clientes", definition);
    EXPECT_EQ(definition.Tipo, ckPastel);
    EXPECT_EQ(definition.FormatoPersonal, "0.0 \"kg\"");
    EXPECT_EQ(definition.CampoX, "");
    EXPECT_TRUE(definition.CamposY.empty());
    EXPECT_EQ(definition.Titulo, "clientes");
    // A file without any chart gives the plain defaults.
    TIEIniFile empty(dir.File("vacio.ini"));
    // The definition still holds the look loaded above, so this load must overwrite each stored
    // field with its default.
    LoadChartSettings(empty, "clientes", definition);
    TIEChartSpec defaults;
    defaults.Titulo = "clientes";
    ExpectSameStored(definition, defaults);
}

TEST(ChartIni, DamagedValuesReadAsDefaultsAndAreReported) {
    TempDir dir;
    const std::string file = dir.File("k.ini");
    WriteAll(file,
             "[Grafica]\nTipo=2\nMaxCategorias=5\n"
             "[Grafica.t]\nTipo=9\nAgregacion=-1\nOrden=x\nFormatoValores=7\nMaxCategorias=\n"
             "Descendente=0\nCampoX=Zona\n");
    const TIEIniFile ini(file);
    std::vector<std::string> avisos;
    TIEChartSpec definition;
    LoadChartSettings(ini, "t", definition, [&](const std::string& l) { avisos.push_back(l); });
    // An invalid value does not fall back to the general section: Tipo=9 gives ckBarras (0),
    // although [Grafica] holds a valid 2. Only an empty value, as in MaxCategorias, takes the
    // general one, and it is not reported.
    EXPECT_EQ(definition.Tipo, ckBarras);
    EXPECT_EQ(definition.Agregacion, agSuma);
    EXPECT_EQ(definition.Orden, ogOrigen);
    EXPECT_EQ(definition.FormatoValores, fvMiles);
    EXPECT_EQ(definition.MaxCategorias, 5);  // empty: the general section's value
    EXPECT_FALSE(definition.Descendente);
    EXPECT_EQ(definition.CampoX, "Zona");
    EXPECT_EQ(avisos, (std::vector<std::string>{
                          "Ajuste no válido en [Grafica.t] Tipo=9: se usa 0.",
                          "Ajuste no válido en [Grafica.t] Agregacion=-1: se usa 1.",
                          "Ajuste no válido en [Grafica.t] Orden=x: se usa 0.",
                          "Ajuste no válido en [Grafica.t] FormatoValores=7: se usa 2.",
                      }));
    TIEChartSpec missing;
    // ReadChartSpec looks at a single section. The empty MaxCategorias therefore becomes the
    // default 20, neither the 3 set here nor the 5 in [Grafica].
    missing.MaxCategorias = 3;
    ReadChartSpec(ini, "Grafica.t", missing);
    EXPECT_EQ(missing.MaxCategorias, 20);
}

TEST(ChartIni, CamposYLineQuotesWhatNeedsIt) {
    const TIEStringArray names{"plain", "con blanco", "con,coma"};
    EXPECT_EQ(JoinCamposY(names), "plain,\"con blanco\",\"con,coma\"");
    EXPECT_EQ(SplitCamposY(JoinCamposY(names)), names);
    // Blanks around an item are trimmed, a comma inside quotes does not split, and the empty item
    // between two commas is dropped.
    EXPECT_EQ(SplitCamposY(" a , \"b,c\" ,,d"), (TIEStringArray{"a", "b,c", "d"}));
    EXPECT_TRUE(SplitCamposY("").empty());
}

TEST(ChartIni, FieldFormatMemory) {
    TempDir dir;
    const std::string file = dir.File("k.ini");
    TIEIniFile ini(file);
    TIEChartSpec definition;
    definition.FormatoValores = fvPersonal;
    // The format itself contains the separator. The stored 6|0|0 must be split at its first bar
    // only, giving 6 and "0|0".
    definition.FormatoPersonal = "0|0";
    SaveFieldFormat(ini, "t", "  Importe ", definition);
    EXPECT_NE(ReadAll(file).find("[Formato.t]\nImporte=6|0|0\n"), std::string::npos);
    TIEChartSpec back;
    EXPECT_TRUE(LoadFieldFormat(ini, "t", "Importe", back));
    EXPECT_EQ(back.FormatoValores, fvPersonal);
    EXPECT_EQ(back.FormatoPersonal, "0|0");
    // Three ways to fail: a number out of range, text where the number belongs, and a valid number
    // with no bar after it. Each leaves the definition as it was.
    for (const char* damaged : {"9|x", "x|y", "3"}) {
        ini.WriteString("Formato.t", "Otro", damaged);
        TIEChartSpec untouched;
        EXPECT_FALSE(LoadFieldFormat(ini, "t", "Otro", untouched)) << damaged;
        EXPECT_EQ(untouched.FormatoValores, fvMiles);
    }
    EXPECT_FALSE(LoadFieldFormat(ini, "t", "Nada", back));
    // A blank table name finds nothing, even though Importe is stored for table t.
    EXPECT_FALSE(LoadFieldFormat(ini, " ", "Importe", back));
}

TEST(ChartIni, CategoryChoiceMemory) {
    TempDir dir;
    const std::string file = dir.File("k.ini");
    TIEIniFile ini(file);
    TIEChartSpec definition;
    definition.Agregacion = agPromedio;
    definition.Orden = ogCategoria;
    definition.Descendente = false;
    definition.CamposY = {"Importe", "Kilos"};
    SaveCategoryChoice(ini, "t", "Zona", definition);
    // The parts are Agregacion, Orden, Descendente and then the value fields, joined by
    // semicolons.
    EXPECT_NE(ReadAll(file).find("[Categoria.t]\nZona=2|1|0|Importe;Kilos\n"), std::string::npos);

    TIEChartSpec back;
    back.CamposY = {"viejo"};
    // The last argument lists the fields that exist now. Stored names match it regardless of case
    // and come back in its spelling, so Importe returns as importe, and the earlier "viejo" is
    // replaced.
    EXPECT_TRUE(LoadCategoryChoice(ini, "t", "Zona", back, {"zona", "importe"}));
    EXPECT_EQ(back.Agregacion, agPromedio);
    EXPECT_EQ(back.Orden, ogCategoria);
    EXPECT_FALSE(back.Descendente);
    EXPECT_EQ(back.CamposY, TIEStringArray{"importe"});  // Kilos is gone

    // An aggregation out of range costs only itself: it reads as agSuma, the other parts still
    // apply and the load succeeds.
    ini.WriteString("Categoria.t", "Mes", "9|1|1|Importe");
    TIEChartSpec bad;
    EXPECT_TRUE(LoadCategoryChoice(ini, "t", "Mes", bad, {"Importe"}));
    EXPECT_EQ(bad.Agregacion, agSuma);
    EXPECT_EQ(bad.Orden, ogCategoria);
    EXPECT_TRUE(bad.Descendente);

    // Without the fourth part the whole entry is refused. Agregacion stays agSuma even though the
    // stored 2 is valid by itself.
    ini.WriteString("Categoria.t", "Tres", "2|1|0");
    TIEChartSpec kept;
    kept.CamposY = {"x"};
    EXPECT_FALSE(LoadCategoryChoice(ini, "t", "Tres", kept, {"x"}));
    EXPECT_EQ(kept.Agregacion, agSuma);
    EXPECT_EQ(kept.CamposY, TIEStringArray{"x"});
    EXPECT_FALSE(LoadCategoryChoice(ini, "t", "Nada", kept, {"x"}));
}

}  // namespace
