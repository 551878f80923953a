// Drill-down paths: the step of a clicked category, the descriptions, the
// record filter against SQL on the same table, and the distinct-value counts.
#include <gtest/gtest.h>

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"
#include "chart/uieruta.h"
#include "chart/uietabladatos.h"
#include "chartsupport.h"

namespace {

// Twelve rows. "Norte" and "pan" appear in several letter cases, and a zone or product may be
// null, empty or blank. "ñandu" without the accent is a zone apart from "Ñandú" and "ÑANDÚ", which
// differ only in case.
const char* const kVentas =
    "CREATE TABLE t (zona VARCHAR(9), producto VARCHAR(9), mes INTEGER, importe DOUBLE);"
    "INSERT INTO t VALUES"
    " ('Norte','pan',1,10),('norte','Pan',2,20),('NORTE','vino',1,5),('Sur','pan',3,7),"
    " ('Sur',NULL,1,1),('Este','  ',2,2),('Oeste','vino',2,4),(NULL,'pan',1,100),"
    " ('','sal',2,50),('Ñandú','sal',3,3),('ÑANDÚ','SAL',1,6),('ñandu','sal',1,8);";

// MaxCategorias 0 sets no limit, so each category keeps its own place and no rest is grouped.
// Agregacion stays at its default, which has to be the sum, as the tests compare the results with
// SQL's TOTAL(importe).
TIEChartSpec PorCampo(const std::string& campo) {
    TIEChartSpec definition;
    definition.CampoX = campo;
    definition.CamposY = {"importe"};
    definition.MaxCategorias = 0;
    return definition;
}

// Adds up the categories of the first series. Tests compare this apart from the series' own Total,
// so a value lost from a category shows even if Total is right. Needs at least one series.
double Suma(const TIEChartDatos& d) {
    double s = 0;
    for (double v : d.Serie(0).ValoresY)
        s += v;
    return s;
}

TEST(Ruta, StepOfAClickedCategory) {
    TIEChartDatos d;
    d.Categorias = {"Norte", "Sur", "Otros (2)"};
    const TIEChartSpec definition = PorCampo("zona");
    const TIEPasoRuta norte = PasoDeElemento(&d, definition, 0);
    EXPECT_EQ(norte.Campo, "zona");
    EXPECT_EQ(norte.Valor, "Norte");
    EXPECT_FALSE(norte.EsOtros);
    // Without HayOtros the last category is an ordinary one.
    EXPECT_FALSE(PasoDeElemento(&d, definition, 2).EsOtros);
    d.HayOtros = true;
    const TIEPasoRuta otros = PasoDeElemento(&d, definition, 2);
    EXPECT_TRUE(otros.EsOtros);
    EXPECT_EQ(otros.Valor, "Otros (2)");
    // The step of the grouped rest carries the categories that were shown, and its rows are found
    // by excluding those, not by listing the hidden ones.
    EXPECT_EQ(otros.Excluir, (TIEStringArray{"Norte", "Sur"}));
    // The nearest indices outside the valid 0 to 2. The exception is caught by hand because
    // EXPECT_THROW would not check its message.
    for (const int fuera : {-1, 3}) {
        try {
            PasoDeElemento(&d, definition, fuera);
            FAIL();
        } catch (const EIEError& e) {
            EXPECT_STREQ(e.what(), "No hay ningún elemento de la gráfica en ese punto.");
        }
    }
    EXPECT_THROW(PasoDeElemento(nullptr, definition, 0), EIEError);
}

TEST(Ruta, Descriptions) {
    TIEPasoRuta zona{"Zona", "Norte", false, {}};
    TIEPasoRuta producto{"Producto", "Otros (4)", true, {"pan"}};
    const TIERutaDrill uno = AgregarPaso({}, zona);
    const TIERutaDrill dos = AgregarPaso(uno, producto);
    // uno is checked after dos was built from it: AgregarPaso returns a new path and leaves the
    // one it was given unchanged.
    EXPECT_EQ(uno.size(), 1u);
    // The step's value is "Otros (4)", but the count in it is not shown in descriptions.
    EXPECT_EQ(TextoPaso(producto), "Otros");
    EXPECT_EQ(DescribirRuta(dos, "Mes"), "Zona(Norte)->Producto(Otros)->Mes");
    EXPECT_EQ(DescribirRuta(dos, ""), "Zona(Norte)->Producto(Otros)");
    EXPECT_EQ(DescribirRutaLarga(dos), "Zona = Norte  ·  Producto = Otros");
    EXPECT_EQ(DescribirRuta({}, "Mes"), "Mes");
}

// Each path's chart totals against the same rows selected by SQL.
TEST(Ruta, ChartOnAPathCoversExactlyItsRows) {
    ChartStore s(kVentas);
    struct Caso {
        TIERutaDrill ruta;
        const char* where;
    };
    // SQLite's lower() changes only ASCII letters by default, so the "ñandú" case lists its
    // spellings. coalesce keeps null products in the "Otros" conditions, since NULL <> 'pan' is
    // not true in SQL. The last case holds four rows, worth 5 + 1 + 6 + 8 = 20. "ZONA" shows that
    // the field name ignores letter case.
    const Caso casos[] = {
        {{{"ZONA", "norte", false, {}}}, "lower(zona) = 'norte'"},
        {{{"zona", "", false, {}}}, "trim(coalesce(zona, '')) = ''"},
        {{{"producto", "", false, {}}}, "trim(coalesce(producto, '')) = ''"},
        {{{"zona", "ñandú", false, {}}}, "zona IN ('Ñandú', 'ÑANDÚ')"},
        {{{"zona", "Otros (3)", true, {"Norte", "Sur", ""}}},
         "lower(zona) NOT IN ('norte', 'sur') AND trim(coalesce(zona, '')) <> ''"},
        {{{"zona", "Norte", false, {}}, {"producto", "PAN", false, {}}},
         "lower(zona) = 'norte' AND lower(producto) = 'pan'"},
        {{{"mes", "1", false, {}}, {"producto", "Otros (1)", true, {"pan"}}},
         "mes = 1 AND coalesce(lower(producto), '') <> 'pan'"},
    };
    for (const Caso& c : casos) {
        // Grouped by mes whatever the path filters on: the grouping must not change which rows are
        // counted.
        const auto d = CalcularGrafica(&s.Query(), PorCampo("mes"), nullptr, nullptr, c.ruta);
        const std::string where = std::string(" FROM t WHERE ") + c.where;
        EXPECT_EQ(d->FilasLeidas, s.Scalar("SELECT COUNT(*)" + where)) << c.where;
        EXPECT_DOUBLE_EQ(Suma(*d), s.Scalar("SELECT TOTAL(importe)" + where)) << c.where;
        EXPECT_DOUBLE_EQ(d->Serie(0).Total, s.Scalar("SELECT TOTAL(importe)" + where)) << c.where;
    }
}

// "Otros" of a limited chart holds exactly the rows of the categories that
// chart did not show.
TEST(Ruta, OtrosOfALimitedChartIsTheRestOfTheRows) {
    ChartStore s(kVentas);
    TIEChartSpec definition = PorCampo("zona");
    definition.MaxCategorias = 2;
    const auto d = CalcularGrafica(&s.Query(), definition, nullptr, nullptr);
    ASSERT_TRUE(d->HayOtros);
    // Relies on the grouped rest being the last category, which is also why back() is read below.
    const TIEPasoRuta paso = PasoDeElemento(d.get(), definition, d->CategoriaCount() - 1);
    // Grouping by another field without a limit must still add up to the single "Otros" value of
    // the first chart.
    const auto dentro = CalcularGrafica(&s.Query(), PorCampo("producto"), nullptr, nullptr, {paso});
    EXPECT_DOUBLE_EQ(dentro->Serie(0).Total, d->Serie(0).ValoresY.back());
    EXPECT_EQ(dentro->FilasLeidas, d->Serie(0).Cuentas.back());
}

TEST(Ruta, MissingFieldRaises) {
    ChartStore s(kVentas);
    // Counting and charting check the path separately, so both have to raise the same message.
    for (const bool contar : {false, true}) {
        try {
            const TIERutaDrill ruta{{"region", "x", false, {}}};
            TIEConteos conteos;
            if (contar)
                ContarValores(&s.Query(), ruta, {"mes"}, conteos, nullptr);
            else
                CalcularGrafica(&s.Query(), PorCampo("mes"), nullptr, nullptr, ruta);
            FAIL();
        } catch (const EIEError& e) {
            EXPECT_STREQ(e.what(), "El campo \"region\" del drill-down ya no está en los datos.");
        }
    }
}

TEST(Ruta, DistinctValuesOnThePathIgnoringLetterCase) {
    ChartStore s(kVentas);
    // Starts with the wrong size and values to show that ContarValores replaces the contents,
    // giving one count per requested field.
    TIEConteos conteos{9, 9};
    const int64_t filas =
        ContarValores(&s.Query(), {}, {"producto", "falta", "ZONA", "mes"}, conteos, nullptr);
    EXPECT_EQ(filas, 12);
    // producto: pan, vino, (sin valor), sal; zona: Norte, Sur, Este, Oeste,
    // (sin valor), Ñandú, ñandu.
    EXPECT_EQ(conteos, (TIEConteos{4, 0, 7, 3}));
    const TIERutaDrill norte{{"zona", "NORTE", false, {}}};
    // The path leaves three rows: pan, Pan and vino in months 1, 2 and 1, hence two products and
    // two months.
    EXPECT_EQ(ContarValores(&s.Query(), norte, {"producto", "mes"}, conteos, nullptr), 3);
    EXPECT_EQ(conteos, (TIEConteos{2, 2}));
}

TEST(Ruta, CountCancelsAndLeavesTheDataset) {
    ChartStore s(kVentas);
    // Moves to the first record, so that the RecNo check below can tell whether a cancelled count
    // put the position back.
    s.Query().Next();
    TIEConteos conteos;
    try {
        ContarValores(&s.Query(), {}, {"mes"}, conteos,
                      [](int64_t fila, int64_t, bool& cancel) { cancel = fila == 3; });
        FAIL();
    } catch (const EIECancelado& e) {
        EXPECT_STREQ(e.what(), "Recuento cancelado por el usuario.");
    }
    EXPECT_EQ(s.Query().RecNo(), 1);
    s.store->CloseQuery();
    EXPECT_THROW(ContarValores(&s.Query(), {}, {"mes"}, conteos, nullptr), EIEError);
    // Even when the call fails because the query is closed, the counts are reset to one zero for
    // the one field.
    EXPECT_EQ(conteos, TIEConteos{0});
}

// A table that holds the text "(sin valor)" besides empty and blank zones.
const char* const kTextoSinValor =
    "CREATE TABLE t (zona TEXT, mes INTEGER, importe DOUBLE);"
    "INSERT INTO t VALUES ('(sin valor)',1,1),(NULL,1,10),('Norte',2,100),('  ',2,1000),"
    "('(SIN VALOR)',3,10000),('',3,100000);";

TEST(Ruta, TheTextSinValorIsNotTheRowsWithoutAValue) {
    ChartStore s(kTextoSinValor);
    const TIEChartSpec definition = PorCampo("zona");
    const auto d = CalcularGrafica(&s.Query(), definition, nullptr, nullptr);
    ASSERT_EQ(d->Categorias, (TIEStringArray{"(sin valor)", "(sin valor)", "Norte"}));
    // The first two categories have the same text, and only this flag tells them apart. The text
    // rows add up to 1 + 10000, the rows without a value to 10 + 1000 + 100000.
    EXPECT_EQ(d->SinValor, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(d->Serie(0).ValoresY, (std::vector<double>{10001, 101010, 100}));
    const TIETablaTexto tabla = TablaDeDatos(d.get(), &definition, RegionalIngles());
    ASSERT_EQ(tabla.size(), 5u);  // header, three categories, totals
    EXPECT_EQ(tabla[1], (TIEStringArray{"(sin valor)", "10,001"}));
    EXPECT_EQ(tabla[2], (TIEStringArray{"(sin valor)", "101,010"}));

    // Each drills into its own rows, by the step of its element.
    const struct {
        int indice;
        const char* where;
    } casos[] = {
        {0, "lower(zona) = '(sin valor)'"},
        {1, "trim(coalesce(zona, '')) = ''"},
    };
    for (const auto& c : casos) {
        // The step has to come from the element's index and the flags in d: the label is the same
        // for both elements, as the next check shows.
        const TIEPasoRuta paso = PasoDeElemento(d.get(), definition, c.indice);
        EXPECT_EQ(TextoPaso(paso), "(sin valor)");
        const auto dentro = CalcularGrafica(&s.Query(), PorCampo("mes"), nullptr, nullptr, {paso});
        const std::string where = std::string(" FROM t WHERE ") + c.where;
        EXPECT_EQ(dentro->FilasLeidas, s.Scalar("SELECT COUNT(*)" + where)) << c.where;
        EXPECT_DOUBLE_EQ(dentro->Serie(0).Total, s.Scalar("SELECT TOTAL(importe)" + where))
            << c.where;
    }

    // "Otros" of a chart that showed only the empty rows holds the text.
    TIEChartSpec limitado = definition;
    // One category is kept, and it is the rows without a value, as their 101010 is the largest
    // sum.
    limitado.MaxCategorias = 1;
    const auto corto = CalcularGrafica(&s.Query(), limitado, nullptr, nullptr);
    ASSERT_TRUE(corto->EsSinValor(0));
    const TIEPasoRuta otros = PasoDeElemento(corto.get(), limitado, 1);
    EXPECT_EQ(otros.Excluir, TIEStringArray{""});
    const auto resto = CalcularGrafica(&s.Query(), PorCampo("mes"), nullptr, nullptr, {otros});
    // The text rows, 10001, plus Norte, 100. If the exclusion went by the label, the text rows
    // would be missing.
    EXPECT_DOUBLE_EQ(resto->Serie(0).Total, 10101);

    TIEConteos conteos;
    EXPECT_EQ(ContarValores(&s.Query(), {}, {"zona"}, conteos, nullptr), 6);
    // The text in both letter cases counts once, the rows without a value once, and Norte once.
    EXPECT_EQ(conteos, TIEConteos{3});
}

}  // namespace
