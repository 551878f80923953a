// The chart read through the query gives exactly what it gives over the same
// rows held in memory (as the dataset held them before it read pages): every
// aggregation, ordering, limit, kind of category and value field, drill-down
// path and value format, over a table of more rows than a page.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"
#include "chart/uieruta.h"
#include "chart/uietabladatos.h"
#include "chartsupport.h"
#include "store/uiesqlite.h"

namespace {

// Also the row count that Held expects. It has to stay above 2345, because Tabla puts the largest
// double in the row with i = 2345.
constexpr int kRows = 3000;  // more than a page

// Categories that merge by letter case, blanks and nulls, numbers, dates
// (some not valid dates), Booleans, texts that read as numbers, an untyped
// column of mixed values, floats with many digits and the largest double.
// Rowids step by paso: rowids spread over a large range are read by
// several threads.
std::string Tabla(int paso) {
    // i runs from 0 to kRows - 1, and each column picks its kind of value from i modulo a
    // different number, so the kinds meet in many combinations. With paso 7 the last rowid is 2999
    // * 7 + 1 = 20994 for the same 3000 rows. The values of grande stay below 2^53, so a double
    // holds each one exactly.
    return "CREATE TABLE t (zona VARCHAR(20), n INTEGER, grande BIGINT, r DOUBLE, f DATE,"
           " dt DATETIME, h TIME, b BOOLEAN, txtnum VARCHAR(20), libre);"
           "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
           std::to_string(kRows - 1) +
           ") INSERT INTO t (rowid, zona, n, grande, r, f, dt, h, b, txtnum, libre) SELECT i * " +
           std::to_string(paso) +
           " + 1,"
           " CASE i % 12 WHEN 0 THEN 'Norte' WHEN 1 THEN 'norte' WHEN 2 THEN 'NORTE' WHEN 3 THEN "
           "NULL"
           "  WHEN 4 THEN '' WHEN 5 THEN '  ' WHEN 6 THEN 'Ñandú' WHEN 7 THEN 'ÑANDÚ' WHEN 8 THEN "
           "'Sur'"
           "  ELSE 'Zona ' || (i % 37) END,"
           " CASE WHEN i % 11 = 0 THEN NULL ELSE i % 50 - 20 END,"
           " i * 123456789012,"
           " CASE WHEN i = 2345 THEN 1.7976931348623157e308 WHEN i % 13 = 0 THEN 'abc'"
           "  WHEN i % 17 = 0 THEN NULL WHEN i % 3 = 0 THEN i * 0.1 ELSE i / 7.0 END,"
           " CASE WHEN i % 19 = 0 THEN NULL WHEN i % 23 = 0 THEN '2020-13-45'"
           "  ELSE date('2020-01-01', '+' || (i % 400) || ' days') END,"
           " datetime('2021-03-04 05:06:07', '+' || (i % 90) || ' hours'),"
           " time(i % 7 * 3600 + i % 5, 'unixepoch'),"
           " CASE WHEN i % 29 = 0 THEN 'sí' ELSE i % 2 END,"
           " CASE i % 5 WHEN 0 THEN ' 12.5 ' WHEN 1 THEN '3,5' WHEN 2 THEN 'x' WHEN 3 THEN NULL"
           "  ELSE (i * 3) || '' END,"
           " CASE i % 4 WHEN 0 THEN i WHEN 1 THEN i / 3.0 WHEN 2 THEN 't' || (i % 10) ELSE NULL END"
           " FROM s;";
}

// The query's rows read whole into a dataset with the query's fields, cell
// by cell as the program shows them.
std::unique_ptr<TIEDataset> Held(const ChartStore& s, const TIEDataset& query) {
    auto held = std::make_unique<TIEDataset>();
    // Fields are copied in order because the cells below are appended by column position and carry
    // no name.
    for (int i = 0; i < query.FieldCount(); ++i)
        held->AddField(query.Field(i));
    // A connection of its own, read only, so that filling the copy does not move the query under
    // test.
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(s.path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    {
        // The inner block destroys the statement before sqlite3_close runs, as SQLite refuses to
        // close a connection that still has an unfinalized statement.
        TIESqlStatement st(db, query.SQL, s.path);
        std::string scratch;
        while (st.Step()) {
            for (int i = 0; i < st.ColumnCount(); ++i) {
                // Only a view, so it is appended at once, before the next cell or row can change
                // the characters it points at.
                std::string_view text;
                if (ReadCell(st.Handle(), i, scratch, text))
                    held->AppendText(text);
                else
                    held->AppendNull();
            }
            held->EndRow();
        }
    }
    sqlite3_close(db);
    held->SetActive(true);
    // A copy cut short would make every later comparison meaningless, so its size is checked
    // before the tests use it.
    EXPECT_EQ(held->RecordCount(), kRows);
    return held;
}

// The same double, bit for bit (NaN alike).
bool Same(double a, double b) {
    // Stricter than ==, which calls 0.0 and -0.0 equal. A sum added up in another order can differ
    // in its last bits, and that has to show too. The isnan test accepts NaNs whose bits differ.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void ExpectSame(const TIEChartDatos& held, const TIEChartDatos& query) {
    EXPECT_EQ(query.Categorias, held.Categorias);
    EXPECT_EQ(query.FilasLeidas, held.FilasLeidas);
    EXPECT_EQ(query.FilasSinValor, held.FilasSinValor);
    EXPECT_EQ(query.HayOtros, held.HayOtros);
    // ASSERT and not EXPECT, here and for the value counts below, because the loops index both
    // sides by the sizes of the held one. It leaves this function only; the calling test goes on.
    ASSERT_EQ(query.SerieCount(), held.SerieCount());
    for (int i = 0; i < held.SerieCount(); ++i) {
        const TIEChartSerie& h = held.Serie(i);
        const TIEChartSerie& q = query.Serie(i);
        EXPECT_EQ(q.Nombre, h.Nombre);
        EXPECT_EQ(q.Cuentas, h.Cuentas) << h.Nombre;
        EXPECT_TRUE(Same(q.Total, h.Total)) << h.Nombre << ": " << q.Total << " " << h.Total;
        ASSERT_EQ(q.ValoresY.size(), h.ValoresY.size()) << h.Nombre;
        for (size_t c = 0; c < h.ValoresY.size(); ++c)
            EXPECT_TRUE(Same(q.ValoresY[c], h.ValoresY[c]))
                << h.Nombre << " at " << held.Categorias[c] << ": " << q.ValoresY[c] << " "
                << h.ValoresY[c];
    }
    // What the data table and the chart's labels show, under every format
    // (the one-category-per-row charts have been compared number by number).
    if (held.CategoriaCount() > 500) return;
    const TIERegional regional = RegionalEspanol();
    for (const TIEFormatoValor f : {fvAuto, fvMoneda, fvPersonal}) {
        TIEChartSpec definition;
        definition.FormatoValores = f;
        // Read under fvPersonal only. Its two sections send values through different paths:
        // scientific notation for positive ones, grouped digits in parentheses for negative ones.
        definition.FormatoPersonal = "0.000E+00;(#,##0.0)";
        EXPECT_EQ(TablaDeDatos(&query, &definition, regional),
                  TablaDeDatos(&held, &definition, regional));
    }
}

// The parameter is the rowid step given to Tabla. Each test builds its own table and held copy, so
// none depends on what another did.
class HeldAndQuery : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { held = Held(s, s.Query()); }

    // Runs the same definition and path over both datasets. The held result is the reference, and
    // the messages passed to the callback must also agree in text, number and order.
    void ExpectSameChart(const TIEChartSpec& definition, const TIERutaDrill& ruta = {}) {
        std::vector<std::string> avisosHeld, avisosQuery;
        const auto datosHeld = CalcularGrafica(
            held.get(), definition, [&](const std::string& l) { avisosHeld.push_back(l); }, nullptr,
            ruta);
        const auto datosQuery = CalcularGrafica(
            &s.Query(), definition, [&](const std::string& l) { avisosQuery.push_back(l); },
            nullptr, ruta);
        EXPECT_EQ(avisosQuery, avisosHeld);
        ExpectSame(*datosHeld, *datosQuery);
    }

    // GetParam can already be used here, since GoogleTest sets the parameter before it constructs
    // the fixture.
    ChartStore s{Tabla(GetParam())};
    std::unique_ptr<TIEDataset> held;
};

// The column names of Tabla; a column added there is not covered until it is listed here too.
const char* const kCategorias[] = {"zona", "n", "grande", "r",      "f",
                                   "dt",   "h", "b",      "txtnum", "libre"};

TEST_P(HeldAndQuery, EveryAggregationOrderAndLimitOverEveryKindOfField) {
    struct Limite {
        int32_t max;
        bool otros;
    };
    const Limite limites[] = {{0, true}, {7, true}, {7, false}};
    const TIEOrdenGrafica ordenes[] = {ogOrigen, ogCategoria, ogValor};
    // Counts across both loops and picks order, limit and direction together. With k = 4 the chart
    // is ordered by ogCategoria, limited to 7 with the rest grouped, and descending.
    int k = 0;
    for (const char* categoria : kCategorias)
        for (int a = 0; a < kAgregacionCount; ++a, ++k) {
            TIEChartSpec definition;
            definition.CampoX = categoria;
            // "falta" is not a column of the table, so a missing value field has to be handled
            // alike on both sides, messages included.
            definition.CamposY = {"r", "n", "grande", "txtnum", "libre", "f", "falta"};
            definition.Agregacion = static_cast<TIEAgregacion>(a);
            definition.Orden = ordenes[k % 3];
            definition.Descendente = k % 2 == 0;
            definition.MaxCategorias = limites[k % 3].max;
            definition.AgruparResto = limites[k % 3].otros;
            SCOPED_TRACE(std::string(categoria) + " " + NombresAgregacion[a]);
            ExpectSameChart(definition);
            // Counting rows, without value fields.
            definition.CamposY.clear();
            definition.Agregacion = agCuenta;
            // The category, order and limit set above still apply to this second chart.
            ExpectSameChart(definition);
        }
}

TEST_P(HeldAndQuery, EveryKindOfDrillDownPath) {
    const TIEPasoRuta norte{"zona", "NORTE", false, {}};
    const TIEPasoRuta sinValor{"zona", "", false, {}};
    const TIEPasoRuta otros{"zona", "Otros", true, {"Norte", "Sur", ""}};
    // Present in the table: i = 4 gives 2020-01-01 plus 4 days, and so does i = 404.
    const TIEPasoRuta fecha{"f", "2020-01-05", false, {}};
    const TIEPasoRuta verdadero{"b", "1", false, {}};
    // Single steps come first, then paths of two steps, where a row has to satisfy both.
    const TIERutaDrill rutas[] = {{norte}, {sinValor},         {otros},
                                  {fecha}, {norte, verdadero}, {otros, verdadero}};
    const TIEStringArray campos(std::begin(kCategorias), std::end(kCategorias));
    for (const TIERutaDrill& ruta : rutas) {
        SCOPED_TRACE(DescribirRuta(ruta, ""));
        for (const char* categoria : {"zona", "f", "libre", "n"})
            for (const TIEAgregacion a : {agSuma, agPromedio, agMaximo}) {
                TIEChartSpec definition;
                definition.CampoX = categoria;
                definition.CamposY = {"r", "n", "txtnum"};
                definition.Agregacion = a;
                definition.Orden = ogValor;
                definition.MaxCategorias = 5;
                ExpectSameChart(definition, ruta);
            }
        // The counts the drill-down dialog offers.
        TIEConteos conteosHeld, conteosQuery;
        const int64_t filasHeld = ContarValores(held.get(), ruta, campos, conteosHeld, nullptr);
        const int64_t filasQuery = ContarValores(&s.Query(), ruta, campos, conteosQuery, nullptr);
        // A path that matched no rows would give equal, empty results on both sides and prove
        // nothing.
        EXPECT_GT(filasHeld, 0);
        EXPECT_EQ(filasQuery, filasHeld);
        EXPECT_EQ(conteosQuery, conteosHeld);
    }
}

TEST_P(HeldAndQuery, FieldListsAndFirstProposal) {
    TIEStringArray numericosHeld, numericosQuery;
    CamposNumericos(held.get(), numericosHeld);
    CamposNumericos(&s.Query(), numericosQuery);
    EXPECT_EQ(numericosQuery, numericosHeld);
    // Guards against two empty lists passing as equal.
    EXPECT_FALSE(numericosHeld.empty());
    TIEChartSpec specHeld, specQuery;
    ConfiguracionInicial(held.get(), specHeld);
    ConfiguracionInicial(&s.Query(), specQuery);
    EXPECT_EQ(specQuery.CampoX, specHeld.CampoX);
    EXPECT_EQ(specQuery.CamposY, specHeld.CamposY);
    EXPECT_EQ(specQuery.Agregacion, specHeld.Agregacion);
}

// Step 1 gives rowids 1 to 3000 without gaps, step 7 spreads the same rows up to 20994.
INSTANTIATE_TEST_SUITE_P(Rowids, HeldAndQuery, ::testing::Values(1, 7),
                         [](const ::testing::TestParamInfo<int>& p) {
                             // GoogleTest needs a distinct name for each parameter value, so a
                             // third step would need its own name here.
                             return p.param == 1 ? std::string("Dense") : std::string("Spread");
                         });

}  // namespace
