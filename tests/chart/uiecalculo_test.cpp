// The chart computation over real stores: grouping, case-blind categories,
// aggregations, ordering with ties, the limit and its "Otros" fold, the
// field lists and the first proposal.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"
#include "chart/uieruta.h"
#include "chart/uietabladatos.h"
#include "chartsupport.h"

namespace {

// A computed chart together with the notices raised on the way, so that a test can check that a
// notice came, or that none did.
struct Resultado {
    std::unique_ptr<TIEChartDatos> datos;
    std::vector<std::string> avisos;
};

Resultado Calcular(ChartStore& s, const TIEChartSpec& definition, const TIERutaDrill& ruta = {}) {
    Resultado r;
    // The notices go into r while the call runs. No progress function is passed, so nothing can
    // cancel; if the computation throws, no result comes back.
    r.datos = CalcularGrafica(
        &s.Query(), definition, [&](const std::string& l) { r.avisos.push_back(l); }, nullptr,
        ruta);
    return r;
}

TIEChartSpec Definition(std::function<void(TIEChartSpec&)> edit) {
    TIEChartSpec definition;
    definition.CampoX = "cat";
    definition.CamposY = {"v"};
    // Zero means no limit, so a test sees all its categories unless its edit sets one. The edit
    // runs last and can override any of these values.
    definition.MaxCategorias = 0;
    edit(definition);
    return definition;
}

// One row of the table below, filled by position: a member added in the middle would shift the
// values of all the cases.
struct Caso {
    const char* nombre;
    const char* sql;
    std::function<void(TIEChartSpec&)> edit;
    // In the order of the finished chart, after sorting, limiting and folding. The figures in
    // valores follow the same order.
    std::vector<std::string> categorias;
    std::vector<double> valores;  // of the first series
    int filasLeidas;
    // Rows where the first series found no number. It stays 0 when the chart has no value fields,
    // because then there is nothing to miss.
    int filasSinValor;
    // Computed over the rows and not over the categories shown, so it need not be the sum of
    // valores.
    double total;  // of the first series
};

// Capitals are ignored beyond ASCII too: Ñandú 4 and ÑANDÚ 7 make 11, Ärger gives 5 + 10 = 15 and
// the three Norte 1 + 2 + 3 = 6. Accents do count, so a and á stay apart with 8 and 9.
const char* const kNorte =
    "CREATE TABLE t (cat VARCHAR(20), v DOUBLE);"
    "INSERT INTO t VALUES ('Norte',1),('norte',2),('NORTE',3),('Ñandú',4),('ÑANDÚ',7),"
    "('Ärger',5),('ärger',10),('a',8),('á',9);";
// Empty, NULL and all blanks fall into one category, 1 + 2 + 3 = 6. Blanks are trimmed just to
// decide whether a text is empty: ' x' keeps its leading blank and does not join 'x'.
const char* const kVacios =
    "CREATE TABLE t (cat VARCHAR(20), v DOUBLE);"
    "INSERT INTO t VALUES ('',1),(NULL,2),('   ',3),('x',4),(' x',5);";
// The values are texts. A adds 12 and 3,5, read with a decimal comma, to 15.5; 'abc', the empty
// text and the NULL are the three rows without a value.
const char* const kTextos =
    "CREATE TABLE t (cat VARCHAR(20), v VARCHAR(20));"
    "INSERT INTO t VALUES ('A','12'),('A','abc'),('A',''),('A','3,5'),('B',NULL),('B','-2');";
// The averages are A (2+4)/2 = 3 and C (9-3)/2 = 3, with B at 0 for lack of numbers. The total is
// the average of the four numbers, 12/4 = 3; the average of the three categories would be 2.
const char* const kPromedio =
    "CREATE TABLE t (cat VARCHAR(20), v DOUBLE);"
    "INSERT INTO t VALUES ('A',2),('B',NULL),('A',4),('C',9),('C',-3);";
// b and a tie at 5 with b first in the data, which makes the order of ties visible. The capital C
// shows whether sorting by name ignores case.
const char* const kEmpates =
    "CREATE TABLE t (cat VARCHAR(20), v DOUBLE);"
    "INSERT INTO t VALUES ('b',5),('C',7),('a',5),('d',1);";

// For the cases that take the definition as it is, since Definition calls its edit without testing
// for an empty function.
void Ninguno(TIEChartSpec&) {}

const Caso kCasos[] = {
    {"CaseBlindMergeKeepsFirstSpellingAndAccentsApart",
     kNorte,
     Ninguno,
     {"Norte", "Ñandú", "Ärger", "a", "á"},
     {6, 11, 15, 8, 9},
     9,
     0,
     49},
    {"BlankAndNullAreSinValorLeadingBlankKept",
     kVacios,
     Ninguno,
     {"(sin valor)", "x", " x"},
     {6, 4, 5},
     5,
     0,
     15},
    {"NingunaGivesOneCategoryPerRow",
     kPromedio,
     [](TIEChartSpec& s) { s.Agregacion = agNinguna; },
     {"A", "B", "A", "C", "C"},
     {2, 0, 4, 9, -3},
     5,
     1,
     12},
    {"SumReadsNumbersFromTextsAndCountsTheRest",
     kTextos,
     Ninguno,
     {"A", "B"},
     {15.5, -2},
     6,
     3,
     13.5},
    {"AverageOfNumericValuesTotalOverAllRows",
     kPromedio,
     [](TIEChartSpec& s) { s.Agregacion = agPromedio; },
     {"A", "B", "C"},
     {3, 0, 3},
     5,
     1,
     3},
    {"CountOfNumericValues",
     kTextos,
     [](TIEChartSpec& s) { s.Agregacion = agCuenta; },
     {"A", "B"},
     {2, 1},
     6,
     3,
     3},
    {"CountWithoutValueFieldsCountsRows",
     kTextos,
     [](TIEChartSpec& s) {
         // With no value field the count is of rows: A has 4 and B has 2, texts and NULL included.
         // The case above, with the field v, counts just the numbers and gets 2 and 1.
         s.Agregacion = agCuenta;
         s.CamposY.clear();
     },
     {"A", "B"},
     {4, 2},
     6,
     0,
     6},
    {"Minimum",
     kPromedio,
     [](TIEChartSpec& s) { s.Agregacion = agMinimo; },
     {"A", "B", "C"},
     {2, 0, -3},
     5,
     1,
     -3},
    {"Maximum",
     kPromedio,
     [](TIEChartSpec& s) { s.Agregacion = agMaximo; },
     {"A", "B", "C"},
     {4, 0, 9},
     5,
     1,
     9},
    {"ValueDescendingTiesInReverseAppearance",
     kEmpates,
     [](TIEChartSpec& s) { s.Orden = ogValor; },
     {"C", "a", "b", "d"},
     {7, 5, 5, 1},
     4,
     0,
     18},
    {"ValueAscendingTiesInAppearance",
     kEmpates,
     [](TIEChartSpec& s) {
         // Ascending order keeps ties as they appeared, b before a. The descending case is its
         // exact reverse, which puts a before b.
         s.Orden = ogValor;
         s.Descendente = false;
     },
     {"d", "b", "a", "C"},
     {1, 5, 5, 7},
     4,
     0,
     18},
    {"CategoryAscendingAsciiCaseIgnored",
     kEmpates,
     [](TIEChartSpec& s) {
         // C lands between b and d because case is ignored. Compared by bytes, the capital would
         // come before all the small letters.
         s.Orden = ogCategoria;
         s.Descendente = false;
     },
     {"a", "b", "C", "d"},
     {5, 5, 7, 1},
     4,
     0,
     18},
    {"CategoryDescending",
     kEmpates,
     [](TIEChartSpec& s) { s.Orden = ogCategoria; },
     {"d", "C", "b", "a"},
     {1, 7, 5, 5},
     4,
     0,
     18},
    {"OriginKeepsFirstAppearanceWhenNoLimitIsReached",
     kEmpates,
     [](TIEChartSpec& s) { s.MaxCategorias = 4; },
     {"b", "C", "a", "d"},
     {5, 7, 5, 1},
     4,
     0,
     18},
    {"LimitOneFoldsTheRestWhateverTheAggregation",
     kPromedio,
     [](TIEChartSpec& s) {
         // A and C tie at 3 and C wins, as descending ties go in reverse order of appearance. The
         // fold averages the rows of A and B again, (2+4)/2 = 3, since B has no number; averaging
         // their two results, 3 and 0, would give 1.5.
         s.Agregacion = agPromedio;
         s.MaxCategorias = 1;
     },
     {"C", "Otros (2)"},
     {3, 3},
     5,
     1,
     3},
    {"LimitWithoutFoldDrops",
     kEmpates,
     [](TIEChartSpec& s) {
         // Without the fold, b and d vanish from the chart, but the total stays at 18 for all the
         // rows. Once the limit is exceeded the largest values are kept, even though the order
         // asked for is the one of the data.
         s.MaxCategorias = 2;
         s.AgruparResto = false;
     },
     {"C", "a"},
     {7, 5},
     4,
     0,
     18},
    {"UnknownCategoryFieldTakesTheFirstField",
     kEmpates,
     [](TIEChartSpec& s) { s.CampoX = "nada"; },
     {"b", "C", "a", "d"},
     {5, 7, 5, 1},
     4,
     0,
     18},
};

class Casos : public ::testing::TestWithParam<Caso> {};

// Runs one row of kCasos on a store of its own. The result and the number of series are asserted,
// not just expected, because the later lines dereference them.
TEST_P(Casos, GivesTheCategoriesAndFigures) {
    const Caso& c = GetParam();
    ChartStore s(c.sql);
    const Resultado r = Calcular(s, Definition(c.edit));
    ASSERT_TRUE(r.datos);
    EXPECT_EQ(r.datos->Categorias, c.categorias);
    ASSERT_EQ(r.datos->SerieCount(), 1);
    EXPECT_EQ(r.datos->Serie(0).ValoresY, c.valores);
    // The counts must follow the categories through sorting and folding. A fold that forgot to add
    // an entry for Otros would show here.
    EXPECT_EQ(r.datos->Serie(0).Cuentas.size(), c.categorias.size());
    EXPECT_EQ(r.datos->FilasLeidas, c.filasLeidas);
    EXPECT_EQ(r.datos->FilasSinValor, c.filasSinValor);
    EXPECT_DOUBLE_EQ(r.datos->Serie(0).Total, c.total);
}

// The names of the cases become part of the test names, so they must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Grafica, Casos, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nombre); });

// 30 categories k01..k30 with k rows of value k each: the sums are k*k.
const char* const kTreinta =
    "CREATE TABLE t (cat VARCHAR(20), v DOUBLE);"
    "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<30),"
    " r(k, i) AS (SELECT k, 1 FROM n UNION ALL SELECT k, i+1 FROM r WHERE i<k)"
    " INSERT INTO t SELECT printf('k%02d', k), k FROM r ORDER BY random();";

// The rows come in random order, so the ranking must come from the sums. k30 to k11 are shown; k01
// to k10 fold into 1 + 4 + ... + 100 = 385 over 55 rows. The total stays at 9455 with or without
// the fold, since it covers all 30 categories.
TEST(Otros, FoldsTheSmallestIntoOneCategoryAndReports) {
    ChartStore s(kTreinta);
    for (const bool agrupar : {true, false}) {
        const Resultado r = Calcular(s, Definition([&](TIEChartSpec& sp) {
                                         sp.MaxCategorias = 20;
                                         sp.AgruparResto = agrupar;
                                     }));
        ASSERT_EQ(r.datos->CategoriaCount(), agrupar ? 21 : 20);
        EXPECT_EQ(r.datos->HayOtros, agrupar);
        // The notice counts real categories, so it says 20 of 30 in both cases, although the fold
        // makes the chart hold 21.
        EXPECT_EQ(r.avisos, std::vector<std::string>{"Se muestran 20 de 30 categorías."});
        // The largest 20 in order of value, as SQL ranks them.
        EXPECT_EQ(r.datos->Categorias[0], "k30");
        EXPECT_EQ(r.datos->Categorias[19], "k11");
        EXPECT_DOUBLE_EQ(r.datos->Serie(0).Total, s.Scalar("SELECT SUM(v) FROM t"));
        if (agrupar) {
            EXPECT_EQ(r.datos->Categorias[20], "Otros (10)");
            // The names are padded to two digits, so comparing them as text in SQL picks exactly
            // k01 to k10.
            EXPECT_DOUBLE_EQ(r.datos->Serie(0).ValoresY[20],
                             s.Scalar("SELECT SUM(v) FROM t WHERE cat <= 'k10'"));
            EXPECT_EQ(r.datos->Serie(0).Cuentas[20],
                      s.Scalar("SELECT COUNT(*) FROM t WHERE cat <= 'k10'"));
        }
    }
}

// Zero must not be taken as room for zero categories: all 30 come out, with no fold and no notice.
TEST(Otros, ZeroNeverLimits) {
    ChartStore s(kTreinta);
    const Resultado r = Calcular(s, Definition([](TIEChartSpec&) {}));
    EXPECT_EQ(r.datos->CategoriaCount(), 30);
    EXPECT_FALSE(r.datos->HayOtros);
    EXPECT_TRUE(r.avisos.empty());
}

TEST(Grafica, SeveralSeriesKeepTheirOrderAndSkipMissingFields) {
    ChartStore s(
        "CREATE TABLE t (cat VARCHAR(9), a DOUBLE, b INTEGER);"
        "INSERT INTO t VALUES ('x',1.5,2),('y',2.5,NULL),('x',NULL,7);");
    // Field names match whatever their capitals, and a series takes the spelling of the table, b
    // and not B. The series follow the order of the request, with the missing field left out.
    TIEChartSpec definition;
    definition.CampoX = "CAT";
    definition.CamposY = {"B", "falta", "A"};
    const Resultado r = Calcular(s, definition);
    EXPECT_EQ(r.avisos,
              std::vector<std::string>{"El campo \"falta\" no existe en los datos; se omite."});
    ASSERT_EQ(r.datos->SerieCount(), 2);
    EXPECT_EQ(r.datos->Serie(0).Nombre, "b");
    EXPECT_EQ(r.datos->Serie(1).Nombre, "a");
    // Category x adds 2 + 7 = 9. The one row of y has NULL in b, so it shows 0 and is the row
    // counted as without value; the NULL in a is not counted.
    EXPECT_EQ(r.datos->Serie(0).ValoresY, (std::vector<double>{9, 0}));
    EXPECT_EQ(r.datos->Serie(1).ValoresY, (std::vector<double>{1.5, 2.5}));
    EXPECT_EQ(r.datos->FilasSinValor, 1);  // only the first series counts
}

TEST(Grafica, Errors) {
    ChartStore s(kEmpates);
    // A value field that does not exist is left out, which here leaves none, and that is an error
    // for the sum.
    TIEChartSpec sinCampos = Definition([](TIEChartSpec& sp) { sp.CamposY = {"nada"}; });
    try {
        Calcular(s, sinCampos);
        // Reached if nothing was thrown. Without it a computation that accepts the definition
        // would pass unnoticed.
        FAIL();
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "Elija al menos un campo numérico para el eje de valores.");
    }
    // Without value fields only the count of rows has something to show.
    for (const TIEAgregacion ag : {agNinguna, agSuma, agPromedio, agMinimo, agMaximo}) {
        // agCuenta is missing from the list on purpose: the count of rows is the one aggregation
        // that works without a value field.
        const TIEChartSpec definition = Definition([ag](TIEChartSpec& sp) {
            sp.Agregacion = ag;
            sp.CamposY.clear();
        });
        EXPECT_THROW(Calcular(s, definition), EIEError) << NombresAgregacion[ag];
    }
    // Kept after the other checks on this store, because the dataset stays closed from here on.
    s.store->CloseQuery();
    try {
        Calcular(s, Definition(Ninguno));
        FAIL();
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "El origen de datos no está abierto.");
    }
    EXPECT_THROW(CalcularGrafica(nullptr, TIEChartSpec(), nullptr, nullptr), EIEError);
}

TEST(Grafica, CancelRaisesAndLeavesTheDatasetWhereItWas) {
    ChartStore s(kTreinta);
    // Moves off the first record, so that the position checked after the cancellation cannot be
    // right by accident.
    s.Query().Next();
    s.Query().Next();
    int calls = 0;
    const auto progreso = [&](int64_t, int64_t total, bool& cancel) {
        EXPECT_EQ(total, s.Query().RecordCount());
        // Asks to stop on the fifth call. The check on calls below then shows that progress is not
        // reported again once cancel is set.
        cancel = ++calls == 5;
    };
    try {
        CalcularGrafica(&s.Query(), Definition(Ninguno), nullptr, progreso);
        FAIL();
    } catch (const EIECancelado& e) {
        EXPECT_STREQ(e.what(), "Gráfica cancelada por el usuario.");
    }
    EXPECT_EQ(calls, 5);
    // The computation walks the same dataset as the grid. Even when it leaves by an exception it
    // must go back to the record it found and enable the controls again, or the grid would stay
    // frozen or jump.
    EXPECT_EQ(s.Query().RecNo(), 2);
    EXPECT_FALSE(s.Query().ControlsDisabled());
}

TEST(Grafica, NumericFieldsOfEveryDatabaseType) {
    ChartStore s(
        "CREATE TABLE t (cat BOOLEAN, i INTEGER, g BIGINT, d DOUBLE, n NUMERIC, f DATE);"
        "INSERT INTO t VALUES (1, 3, 9007199254740993, 0.25, '1,5', '2024-01-02'),"
        "(0, 'x', 1, 1e300, 2, NULL);");
    TIEChartSpec definition;
    definition.CampoX = "cat";
    definition.CamposY = {"i", "g", "d", "n", "f"};
    // The first series alone decides the rows without value: SQLite keeps 'x' as text in the
    // INTEGER column i, so that row counts as one and shows 0.
    const Resultado r = Calcular(s, definition);
    EXPECT_EQ(r.datos->Categorias, (TIEStringArray{"1", "0"}));
    EXPECT_EQ(r.datos->Serie(0).ValoresY, (std::vector<double>{3, 0}));
    // ValoresY holds doubles, so 2^53 + 1 reads as 2^53 here. The exact figure is covered by the
    // Enteros tests.
    EXPECT_EQ(r.datos->Serie(1).ValoresY, (std::vector<double>{9007199254740992.0, 1}));
    EXPECT_EQ(r.datos->Serie(2).ValoresY, (std::vector<double>{0.25, 1e300}));
    EXPECT_EQ(r.datos->Serie(3).ValoresY, (std::vector<double>{1.5, 2}));
    // A date is not taken for a number, but the field exists, so its series is kept and filled
    // with zeros.
    EXPECT_EQ(r.datos->Serie(4).ValoresY, (std::vector<double>{0, 0}));
    EXPECT_EQ(r.datos->FilasSinValor, 1);
}

// Whole numbers keep every digit in sums, minima and maxima while all the
// values are integers: a double gives 2^53 + 1 as 2^53 and
// 9223372036854775807 as 2^63. A sum beyond 64 bits goes back to doubles.
TEST(Enteros, SumsMinimaAndMaximaStayExact) {
    // Hides the Caso of the outer scope inside this test.
    struct Caso {
        const char* nombre;
        const char* filas;  // (cat, v INTEGER, txt TEXT)
        std::function<void(TIEChartSpec&)> edit;
        // Whether the series still holds 64-bit integers. One overflow or one fraction turns the
        // whole series to doubles, not just the category concerned.
        bool exacta;
        std::vector<std::string> cifras;  // of each category, as the data table's general text
        std::string total;
        bool aviso;  // of a sum past 64 bits
    };
    // Builds an edit that sets an aggregation. The value is captured by copy because the edit is
    // called after this function has returned.
    const auto agregar = [](TIEAgregacion a) { return [a](TIEChartSpec& s) { s.Agregacion = a; }; };
    const Caso casos[] = {
        {"sum past 2^53",
         "('a',9007199254740992,''),('a',1,''),('b',3,'')",
         agregar(agSuma),
         true,
         {"9007199254740993", "3"},
         "9007199254740996",
         false},
        {"sum of texts past 2^53",
         "('a',0,'9007199254740993'),('a',0,'1'),('b',0,'-9007199254740993')",
         [](TIEChartSpec& s) { s.CamposY = {"txt"}; },
         true,
         {"9007199254740994", "-9007199254740993"},
         "1",
         false},
        {"maximum of the largest",
         "('a',9223372036854775806,''),('a',9223372036854775807,''),"
         "('b',-9223372036854775808,''),('b',-9223372036854775807,'')",
         agregar(agMaximo),
         true,
         {"9223372036854775807", "-9223372036854775807"},
         "9223372036854775807",
         false},
        {"minimum of the largest",
         "('a',9223372036854775807,''),('a',9223372036854775806,''),"
         "('b',-9223372036854775807,''),('b',-9223372036854775808,'')",
         agregar(agMinimo),
         true,
         {"9223372036854775806", "-9223372036854775808"},
         "-9223372036854775808",
         false},
        {"one per row",
         "('a',9223372036854775807,''),('b',-2,'')",
         agregar(agNinguna),
         true,
         {"9223372036854775807", "-2"},
         "9223372036854775805",
         false},
        {"a sum past 64 bits",
         "('a',9223372036854775807,''),('a',1,'')",
         agregar(agSuma),
         false,
         {"9,22337203685478E18"},
         "9,22337203685478E18",
         true},
        {"a total past 64 bits",
         "('a',9223372036854775807,''),('b',1,'')",
         agregar(agSuma),
         false,
         {"9,22337203685478E18", "1"},
         "9,22337203685478E18",
         true},
        {"otros past 64 bits",
         "('r',-1,''),('p',9223372036854775807,''),('q',1,'')",
         [](TIEChartSpec& s) {
             // Ascending with a limit of 1 keeps r at -1 and folds q and p, 1 +
             // 9223372036854775807, which passes 64 bits. The sum of all three rows would still
             // fit, so it is the fold alone that overflows.
             s.Orden = ogValor;
             s.Descendente = false;
             s.MaxCategorias = 1;
         },
         false,
         {"-1", "9,22337203685478E18"},
         "9,22337203685478E18",
         true},
        {"a value that is no integer",
         "('a',9007199254740992,''),('a',0.5,'')",
         agregar(agSuma),
         false,
         {"9,00719925474099E15"},
         "9,00719925474099E15",
         false},
        {"a float beyond 2^53",
         "('a',1e300,''),('a',1,'')",
         agregar(agMaximo),
         false,
         {"1E300"},
         "1E300",
         false},
        {"average",
         "('a',9007199254740993,''),('a',1,'')",
         agregar(agPromedio),
         false,
         {"4,5035996273705E15"},
         "4,5035996273705E15",
         false},
    };
    for (const Caso& c : casos) {
        ChartStore s(std::string("CREATE TABLE t (cat TEXT, v INTEGER, txt TEXT);"
                                 "INSERT INTO t VALUES ") +
                     c.filas + ";");
        TIEChartSpec definition = Definition(c.edit);
        // The general format adds no mask, so the text shows all the digits that the series kept.
        definition.FormatoValores = fvAuto;
        const Resultado r = Calcular(s, definition);
        const TIEChartSerie& serie = r.datos->Serie(0);
        EXPECT_EQ(serie.Exacta, c.exacta) << c.nombre;
        const TIETablaTexto tabla = TablaDeDatos(r.datos.get(), &definition, RegionalEspanol());
        // The table has a header, one row per category and a total row, hence the 2. That is why
        // category i is read from row i + 1, and column 1 is the first series.
        ASSERT_EQ(tabla.size(), c.cifras.size() + 2) << c.nombre;
        for (size_t i = 0; i < c.cifras.size(); ++i)
            EXPECT_EQ(tabla[i + 1][1], c.cifras[i]) << c.nombre << " " << i;
        EXPECT_EQ(tabla.back()[1], c.total) << c.nombre;
        // Compared in both directions: the notice must come with an overflow and must stay away
        // when the digits are lost for another reason, such as a fraction or an average.
        const bool avisado = std::any_of(r.avisos.begin(), r.avisos.end(), [](const auto& l) {
            return l ==
                   "AVISO: la suma de \"v\" pasa del mayor entero de 64 bits; sus cifras se "
                   "dan redondeadas.";
        });
        EXPECT_EQ(avisado, c.aviso) << c.nombre;
    }
}

TEST(Enteros, OrderByValueAndMasksSeeEveryDigit) {
    ChartStore s(
        "CREATE TABLE t (cat TEXT, v INTEGER);"
        "INSERT INTO t VALUES ('y',9223372036854775807),('x',9223372036854775806);");
    TIEChartSpec definition = Definition([](TIEChartSpec& a) {
        a.Agregacion = agMaximo;  // their sum would pass 64 bits
        a.Orden = ogValor;
        a.Descendente = false;
    });
    const Resultado r = Calcular(s, definition);
    // Compared as doubles the two would tie, and the tie would leave y first, as in the data. x
    // first proves that the integers themselves were compared.
    EXPECT_EQ(r.datos->Categorias, (TIEStringArray{"x", "y"}));  // as doubles both are 2^63
    definition.FormatoValores = fvMiles;
    EXPECT_EQ(TablaDeDatos(r.datos.get(), &definition, RegionalIngles())[1][1],
              "9,223,372,036,854,775,806");
    EXPECT_EQ(FormatearEntero(-9007199254740993, &definition, RegionalEspanol()),
              "-9.007.199.254.740.993");
    definition.FormatoValores = fvMoneda;
    // The mask adds two decimals to the digits of the integer. Going through a double would end in
    // 992.00.
    EXPECT_EQ(FormatearEntero(9007199254740993, &definition, RegionalIngles()),
              "$9,007,199,254,740,993.00");
}

TEST(Ordenar, EmptyAndUnchangedDataAreTheSameObject) {
    auto datos = std::make_unique<TIEChartDatos>();
    TIEChartDatos* before = datos.get();
    TIEChartSpec definition;
    // The data go in by unique_ptr and come back the same way. The returned object dies at the end
    // of this statement, so before can be compared here but not used afterwards.
    EXPECT_EQ(OrdenarYLimitar(std::move(datos), definition, nullptr).get(), before);
    auto one = std::make_unique<TIEChartDatos>();
    one->Categorias = {"a"};
    // The series must be sized to the one category, since its values are addressed by category
    // index.
    one->AgregarSerie("v").Redimensionar(1);
    before = one.get();
    EXPECT_EQ(OrdenarYLimitar(std::move(one), definition, nullptr).get(), before);
}

TEST(Serie, AccumulatesAndIgnoresOutOfRange) {
    TIEChartSerie s;
    s.Redimensionar(2);
    // The indexes -1 and 2 are outside a series of two and must change neither the values nor the
    // counts.
    s.Acumular(-1, 5, agSuma);
    s.Acumular(2, 5, agSuma);
    // The first value has to replace the initial 0, which would otherwise win as the minimum
    // against 5. The 7 that follows changes the count and not the value.
    s.Acumular(0, 5, agMinimo);
    s.Acumular(0, 7, agMinimo);
    EXPECT_EQ(s.ValoresY[0], 5);
    s.Acumular(1, 2, agPromedio);
    s.Acumular(1, 5, agPromedio);
    // Divides each position by its own count, whatever was accumulated there: 5/2 = 2.5 for the
    // first and (2+5)/2 = 3.5 for the second.
    s.Finalizar(agPromedio);
    EXPECT_EQ(s.ValoresY, (std::vector<double>{2.5, 3.5}));
    EXPECT_EQ(s.Cuentas, (std::vector<int32_t>{2, 2}));
    EXPECT_EQ(s.ValorEn(-1), 0);
    EXPECT_EQ(s.ValorEn(2), 0);
}

// Every field of the chart definition, in order: the binding names exactly as many
// as the class has, so a field added to the class stops this file from
// compiling until it is named here, and so compared below.
auto Fields(const TIEChartSpec& s) {
    const auto& [tipo, campoX, camposY, agregacion, orden, descendente, maxCategorias, agruparResto,
                 titulo, tituloEjeX, tituloEjeY, leyenda, valores, rejilla, apilado, tablaDatos,
                 formatoValores, formatoPersonal] = s;
    // The tuple holds references into s and no copies, so the definition must outlive it. Its
    // order gives the field numbers in the failure messages.
    return std::tie(tipo, campoX, camposY, agregacion, orden, descendente, maxCategorias,
                    agruparResto, titulo, tituloEjeX, tituloEjeY, leyenda, valores, rejilla,
                    apilado, tablaDatos, formatoValores, formatoPersonal);
}

// Calls check(i, field i of a, field i of b) for every field.
template <class Check, size_t... I>
void EachField(const TIEChartSpec& a, const TIEChartSpec& b, Check check,
               std::index_sequence<I...>) {
    // Both tuples refer to the arguments. The line after them calls check once per index, from
    // left to right; the fields differ in type, so check has to be a generic lambda.
    const auto fa = Fields(a);
    const auto fb = Fields(b);
    (check(I, std::get<I>(fa), std::get<I>(fb)), ...);
}
template <class Check>
void EachField(const TIEChartSpec& a, const TIEChartSpec& b, Check check) {
    // The number of fields is taken from the tuple, so a field added to Fields is compared without
    // a change here.
    EachField(a, b, check, std::make_index_sequence<std::tuple_size_v<decltype(Fields(a))>>());
}

TEST(Definition, AssignCopiesEveryFieldAndNothingIsIgnored) {
    // The values are all unlike the defaults, and the loop after them proves it. A new field needs
    // its own line here, or that loop fails.
    TIEChartSpec a;
    a.Tipo = ckPastel;
    a.CampoX = "mes";
    a.CamposY = {"x", "y"};
    a.Agregacion = agMaximo;
    a.Orden = ogValor;
    a.Descendente = false;
    a.MaxCategorias = 7;
    a.AgruparResto = false;
    a.Titulo = "Ventas";
    a.TituloEjeX = "Mes";
    a.TituloEjeY = "Euros";
    a.Leyenda = false;
    a.Valores = true;
    a.Rejilla = false;
    a.Apilado = true;
    a.TablaDatos = true;
    a.FormatoValores = fvPorcentaje;
    a.FormatoPersonal = "0";
    const TIEChartSpec defaults;
    // A field the source left at its default would pass uncopied.
    EachField(a, defaults, [](size_t i, const auto& mine, const auto& fresh) {
        EXPECT_NE(mine, fresh) << "field " << i << " of the source is at its default";
    });

    TIEChartSpec b;
    b.Assign(&a);
    EachField(b, a, [](size_t i, const auto& copied, const auto& source) {
        EXPECT_EQ(copied, source) << "field " << i;
    });
    // Assigning null or the object itself must leave the contents alone. A copy that cleared its
    // target first would lose them in the second call.
    b.Assign(nullptr);
    b.Assign(&b);
    EachField(b, a, [](size_t i, const auto& kept, const auto& source) {
        EXPECT_EQ(kept, source) << "field " << i << " after Assign(nullptr) and of itself";
    });

    // The names are looked up by enum value, so these spot checks catch a table whose order no
    // longer follows its enum.
    EXPECT_STREQ(NombresTipoGrafica[ckBarrasH], "Barras horizontales");
    EXPECT_STREQ(NombresAgregacion[agNinguna], "Sin agrupar (una por fila)");
    EXPECT_STREQ(NombresOrden[ogOrigen], "Como vienen");
    EXPECT_STREQ(NombresFormato[fvPersonal], "Personalizado...");
}

TEST(CamposNumericos, SamplesTextFieldsForAQuarterOfNumbers) {
    // 100 rows: m30, m25 and m20 hold that many numbers among filled texts,
    // vacia only blanks; f is numeric by its type even when all null.
    ChartStore cien(
        "CREATE TABLE t (id INTEGER, m30 VARCHAR(9), m25 VARCHAR(9), m20 VARCHAR(9),"
        " vacia VARCHAR(9), f DOUBLE);"
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<100)"
        " INSERT INTO t SELECT k, CASE WHEN k <= 30 THEN '1,5' ELSE 'no' END,"
        " CASE WHEN k <= 25 THEN '-3' ELSE 'no' END, CASE WHEN k <= 20 THEN '7' ELSE 'no' END,"
        " '  ', NULL FROM n;");
    TIEStringArray lista;
    // A quarter is enough: m25 with 25 of 100 gets in and m20 does not. id and f get in by their
    // type, and the list follows the order of the fields.
    CamposNumericos(&cien.Query(), lista);
    EXPECT_EQ(lista, (TIEStringArray{"id", "m30", "m25", "f"}));
    // Numbers only after the first 300 records are not seen.
    ChartStore tarde(
        "CREATE TABLE t (tarde VARCHAR(9));"
        "WITH RECURSIVE n(k) AS (SELECT 1 UNION ALL SELECT k+1 FROM n WHERE k<1300)"
        " INSERT INTO t SELECT CASE WHEN k <= 300 THEN 'no' ELSE '4' END FROM n;");
    // lista still holds the four names from above and must come back empty. 1000 of the 1300
    // values are numbers, but the sample ends before the first of them.
    CamposNumericos(&tarde.Query(), lista);
    EXPECT_TRUE(lista.empty());
}

TEST(CamposNumericos, ClosedDatasetGivesNothing) {
    ChartStore s(kEmpates);
    // Starts with an entry, so that an early return on a closed or null dataset that forgot to
    // empty the list would be noticed.
    TIEStringArray lista{"x"};
    s.store->CloseQuery();
    CamposNumericos(&s.Query(), lista);
    EXPECT_TRUE(lista.empty());
    lista = {"x"};
    TodosLosCampos(&s.Query(), lista);
    EXPECT_TRUE(lista.empty());
    TodosLosCampos(nullptr, lista);
    EXPECT_TRUE(lista.empty());
}

// The proposal prefers a text or date field as the category, even after a numeric one: dia is
// taken over importe. The value is the first numeric field that is not the category, so id is
// proposed before importe. With none left, as with the single field a, it falls back to counting
// rows.
TEST(ConfiguracionInicial, ProposesCategoryAndFirstOtherNumericField) {
    struct Caso {
        const char* sql;
        std::string campoX;
        TIEStringArray camposY;
        TIEAgregacion agregacion;
    };
    const Caso casos[] = {
        {"CREATE TABLE t (id INTEGER, zona VARCHAR(9), importe DOUBLE, otro DOUBLE);"
         "INSERT INTO t VALUES (1,'n',2,3);",
         "zona",
         {"id"},
         agSuma},
        {"CREATE TABLE t (importe DOUBLE, dia DATE); INSERT INTO t VALUES (2,'2024-01-01');",
         "dia",
         {"importe"},
         agSuma},
        {"CREATE TABLE t (a DOUBLE); INSERT INTO t VALUES (2);", "a", {}, agCuenta},
        {"CREATE TABLE t (nombre VARCHAR(9)); INSERT INTO t VALUES ('x');", "nombre", {}, agCuenta},
    };
    for (const Caso& c : casos) {
        ChartStore s(c.sql);
        TIEChartSpec definition;
        // A leftover from an earlier table must be replaced, and in the last two cases that means
        // by an empty list.
        definition.CamposY = {"viejo"};
        ConfiguracionInicial(&s.Query(), definition);
        EXPECT_EQ(definition.CampoX, c.campoX) << c.sql;
        EXPECT_EQ(definition.CamposY, c.camposY) << c.sql;
        EXPECT_EQ(definition.Agregacion, c.agregacion) << c.sql;
    }
}

}  // namespace
