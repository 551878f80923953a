// The bounds of a chart to draw or to write: pies of many slices, chart PDFs
// with data tables of many rows, and the computation for a drawing that
// refuses them without keeping their categories.
#include <gtest/gtest.h>

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "chart/uielimite.h"
#include "chartsupport.h"

namespace {

TIEChartDatos ConCategorias(int n) {
    TIEChartDatos datos;
    datos.Categorias.assign(static_cast<size_t>(n), "c");
    return datos;
}

TEST(Limite, PiesAndDataTablesBeyondTheirMaximum) {
    struct Caso {
        TIEChartKind tipo;
        bool tablaDatos;
        TIEDestinoCalculo destino;
        int categorias;
        const char* motivo;  // empty: within the limits
    } casos[] = {
        {ckPastel, false, dcDibujo, kMaxPorcionesPastel, ""},
        {ckPastel, false, dcDibujo, kMaxPorcionesPastel + 1,
         "El pastel tendría 501 porciones y el máximo es 500."},
        {ckPastel, true, dcPdf, kMaxPorcionesPastel + 1,
         "El pastel tendría 501 porciones y el máximo es 500."},
        {ckPastel, true, dcDatos, kMaxFilasTablaPdf * 2, ""},   // nothing drawn
        {ckBarras, false, dcPdf, kMaxFilasTablaPdf * 2, ""},    // no data table
        {ckBarras, true, dcDibujo, kMaxFilasTablaPdf * 2, ""},  // not written
        {ckBarras, true, dcPdf, kMaxFilasTablaPdf, ""},
        {ckBarras, true, dcPdf, kMaxFilasTablaPdf + 1,
         "La tabla de datos del PDF tendría 100001 filas y el máximo es 100000."},
    };
    for (const Caso& c : casos) {
        TIEChartSpec definition;
        definition.Tipo = c.tipo;
        definition.TablaDatos = c.tablaDatos;
        const TIEExceso exceso =
            ExcesoDeGrafica(definition, ConCategorias(c.categorias), c.destino);
        EXPECT_EQ(exceso.Motivo, c.motivo) << c.categorias;
        EXPECT_EQ(exceso.Hay(), *c.motivo != '\0');
        // The computation stops keeping categories at the same count.
        EXPECT_EQ(TopeDeCategorias(definition, c.destino) > 0 &&
                      c.categorias > TopeDeCategorias(definition, c.destino),
                  exceso.Hay())
            << c.categorias;
    }
}

TEST(Limite, TheWayOnLeavesRoomForOtros) {
    TIEChartSpec definition;
    definition.Tipo = ckPastel;
    EXPECT_EQ(ExcesoDeGrafica(definition, ConCategorias(9999), dcDibujo).Limite,
              kMaxPorcionesPastel - 1);
    definition.AgruparResto = false;
    EXPECT_EQ(ExcesoDeGrafica(definition, ConCategorias(9999), dcDibujo).Limite,
              kMaxPorcionesPastel);
}

// 1,200 codes, two rows each in two spellings, and rows without a value:
// a pie of them is refused naming every category it would have had.
TEST(Limite, AComputationForADrawingCountsWhatItRefuses) {
    ChartStore s(
        "CREATE TABLE t (codigo TEXT, importe DOUBLE);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 1200)"
        " INSERT INTO t SELECT 'c' || i, i FROM n UNION ALL SELECT 'C' || i, 1 FROM n;"
        "INSERT INTO t VALUES (NULL, 1), ('  ', 2);");
    struct Caso {
        TIEAgregacion agregacion;
        int max;
        bool otros;
        const char* motivo;  // empty: drawn
    } casos[] = {
        {agSuma, 0, true, "El pastel tendría 1201 porciones y el máximo es 500."},
        {agNinguna, 0, true, "El pastel tendría 2402 porciones y el máximo es 500."},
        {agSuma, 800, true, "El pastel tendría 801 porciones y el máximo es 500."},
        {agSuma, 500, true, "El pastel tendría 501 porciones y el máximo es 500."},
        {agSuma, 500, false, ""},
        {agSuma, 499, true, ""},
    };
    for (const Caso& c : casos) {
        TIEChartSpec definition;
        definition.CampoX = "codigo";
        definition.CamposY = {"importe"};
        definition.Tipo = ckPastel;
        definition.Agregacion = c.agregacion;
        definition.MaxCategorias = c.max;
        definition.AgruparResto = c.otros;
        std::string motivo;
        try {
            const auto datos =
                CalcularGrafica(&s.Query(), definition, nullptr, nullptr, {}, dcDibujo);
            EXPECT_LE(datos->CategoriaCount(), kMaxPorcionesPastel);
        } catch (const EIEExcesoGrafica& e) {
            motivo = e.Exceso.Motivo;
            EXPECT_EQ(std::string(e.what()), motivo);
        }
        EXPECT_EQ(motivo, c.motivo) << c.max;
        // For its data alone the same chart is computed in full.
        EXPECT_NO_THROW(CalcularGrafica(&s.Query(), definition, nullptr, nullptr));
    }
}

// A bar chart is drawn whatever its categories; its PDF's data table is not.
TEST(Limite, ADataTableOfTooManyRowsIsRefusedForThePdfAlone) {
    ChartStore s(
        "CREATE TABLE t (codigo TEXT, importe DOUBLE);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100050)"
        " INSERT INTO t SELECT 'c' || i, i FROM n;");
    TIEChartSpec definition;
    definition.CampoX = "codigo";
    definition.CamposY = {"importe"};
    definition.MaxCategorias = 0;
    definition.TablaDatos = true;
    EXPECT_EQ(
        CalcularGrafica(&s.Query(), definition, nullptr, nullptr, {}, dcDibujo)->CategoriaCount(),
        100050);
    try {
        CalcularGrafica(&s.Query(), definition, nullptr, nullptr, {}, dcPdf);
        FAIL();
    } catch (const EIEExcesoGrafica& e) {
        EXPECT_EQ(e.Exceso.Motivo,
                  "La tabla de datos del PDF tendría 100050 filas y el máximo es 100000.");
        EXPECT_EQ(e.Exceso.Limite, kMaxFilasTablaPdf - 1);
    }
}

}  // namespace
