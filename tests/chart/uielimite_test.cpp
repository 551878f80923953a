// The bounds of a chart to draw or to write: pies of many slices, chart PDFs
// with data tables of many rows.
#include <gtest/gtest.h>

#include "chart/uiechartdata.h"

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
        bool enPdf;
        int categorias;
        const char* motivo;  // empty: within the limits
    } casos[] = {
        {ckPastel, false, false, kMaxPorcionesPastel, ""},
        {ckPastel, false, false, kMaxPorcionesPastel + 1,
         "El pastel tendría 501 porciones y el máximo es 500."},
        {ckPastel, true, true, kMaxPorcionesPastel + 1,
         "El pastel tendría 501 porciones y el máximo es 500."},
        {ckBarras, false, false, kMaxFilasTablaPdf * 2, ""},
        {ckBarras, false, true, kMaxFilasTablaPdf * 2, ""},  // no data table
        {ckBarras, true, false, kMaxFilasTablaPdf * 2, ""},  // not written
        {ckBarras, true, true, kMaxFilasTablaPdf, ""},
        {ckBarras, true, true, kMaxFilasTablaPdf + 1,
         "La tabla de datos del PDF tendría 100001 filas y el máximo es 100000."},
    };
    for (const Caso& c : casos) {
        TIEChartSpec ajustes;
        ajustes.Tipo = c.tipo;
        ajustes.TablaDatos = c.tablaDatos;
        const TIEExceso exceso = ExcesoDeGrafica(ajustes, ConCategorias(c.categorias), c.enPdf);
        EXPECT_EQ(exceso.Motivo, c.motivo) << c.categorias;
        EXPECT_EQ(exceso.Hay(), *c.motivo != '\0');
    }
}

TEST(Limite, TheWayOnLeavesRoomForOtros) {
    TIEChartSpec ajustes;
    ajustes.Tipo = ckPastel;
    EXPECT_EQ(ExcesoDeGrafica(ajustes, ConCategorias(9999), false).Limite, kMaxPorcionesPastel - 1);
    ajustes.AgruparResto = false;
    EXPECT_EQ(ExcesoDeGrafica(ajustes, ConCategorias(9999), false).Limite, kMaxPorcionesPastel);
}

}  // namespace
