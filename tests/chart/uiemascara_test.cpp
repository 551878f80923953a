// Value masks under Spanish and English regional settings, and the data
// table texts that show them.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "chart/uiechartdata.h"
#include "chart/uiemascara.h"
#include "chart/uietabladatos.h"

namespace {

// Sets just the two format fields and leaves the rest of the spec at its defaults. The mask can be
// given with any format, which lets MascaraOfEachFormat show that the built-in ones ignore it.
TIEChartSpec Formato(TIEFormatoValor f, const std::string& personal = "") {
    TIEChartSpec definition;
    definition.FormatoValores = f;
    definition.FormatoPersonal = personal;
    return definition;
}

struct CasoMascara {
    const char* mascara;
    double valor;
    const char* espanol;
    const char* ingles;
};

// Separators in a mask are fixed, "," for groups and "." for decimals; only the output follows the
// regional settings. The section is chosen after rounding: -0.2 under a three-section mask rounds
// to 0 and gives "cero", not "(0)". An empty negative section falls back to the first with a minus
// sign. The double nearest 2.675 lies just below it, so rounding the binary value would give 2.67.
// With "##0.0E+0", 12345 is 123.45 times 10 to the 2, and 123.45 rounds to 123.5.
const CasoMascara kMascaras[] = {
    // The dialog's help line.
    {"#,##0", 1234567.891, "1.234.568", "1,234,568"},
    {"#,##0.00", 1234567.891, "1.234.567,89", "1,234,567.89"},
    {"0.##", 1234567.891, "1234567,89", "1234567.89"},
    {"$ #,##0.00", 1234.5, "$ 1.234,50", "$ 1,234.50"},
    {"0.0 %", 12.5, "12,5 %", "12.5 %"},
    {"#,##0 \"kg\"", 1500, "1.500 kg", "1,500 kg"},
    {"#,##0;(#,##0)", -1500, "(1.500)", "(1,500)"},
    {"#,##0;(#,##0)", 1500, "1.500", "1,500"},
    // Sections: zero, empty negative section, quotes holding ";".
    {"#,##0;(#,##0);\"cero\"", 0, "cero", "cero"},
    {"#,##0;(#,##0);\"cero\"", -0.2, "cero", "cero"},
    {"#,##0.0;;'nada'", -1234.56, "-1.234,6", "-1,234.6"},
    {"0 \"a;b\"", 5, "5 a;b", "5 a;b"},
    {"0 'u.'", -5, "-5 u.", "-5 u."},
    // Rounding half away from zero on the written value; no "-0".
    {"0.00", 2.675, "2,68", "2.68"},
    {"0.00", 0.125, "0,13", "0.13"},
    {"0.00", -0.004, "0,00", "0.00"},
    {"0", 9.5, "10", "10"},
    {"#,##0", 999999.5, "1.000.000", "1,000,000"},
    {"#.##", 0.5, ",5", ".5"},
    {"00000", 42, "00042", "00042"},
    {"00-00", 1234, "12-34", "12-34"},
    {"0.0##", 3, "3,0", "3.0"},
    {"0.0##", 3.14159, "3,142", "3.142"},
    // Scientific notation.
    {"0.00E+00", 1234.5, "1,23E+03", "1.23E+03"},
    {"0.00E+00", 0.000123, "1,23E-04", "1.23E-04"},
    {"0.00e-0", 1234.5, "1,23e3", "1.23e3"},
    {"0.00E+00", 9.999, "1,00E+01", "1.00E+01"},
    // As many integer digits as the mantissa has placeholders.
    {"##0.0E+0", 12345, "123,5E+2", "123.5E+2"},
    {"0.0E+00", 0, "0,0E+00", "0.0E+00"},
    // No digit placeholder: only the text.
    {"\"-\"", 7, "-", "-"},
};

TEST(Mascara, EveryExampleUnderSpanishAndEnglishSettings) {
    for (const auto& c : kMascaras) {
        // The mask and value go into the message because every row of the table fails on this same
        // source line.
        EXPECT_EQ(FormatearConMascara(c.valor, c.mascara, RegionalEspanol()), c.espanol)
            << c.mascara << " " << c.valor;
        EXPECT_EQ(FormatearConMascara(c.valor, c.mascara, RegionalIngles()), c.ingles)
            << c.mascara << " " << c.valor;
    }
}

struct CasoFormato {
    TIEFormatoValor formato;
    const char* personal;
    double valor;
    const char* espanol;
    const char* ingles;
};

// 0.1 + 0.2 is slightly more than 0.3 as a double, so fvAuto must write fewer digits than the
// value holds. fvMoneda turns 0.004999 into 0.01: one rounding to two decimals would give 0.00,
// while rounding to four first gives 0.0050 and then 0.01. -0.001 becomes zero and loses its sign.
// Blanks around a personal mask are dropped, and a mask of blanks alone gives the same text as
// fvAuto.
const CasoFormato kFormatos[] = {
    {fvAuto, "", 1234.5678, "1234,5678", "1234.5678"},
    {fvAuto, "", 0.1 + 0.2, "0,3", "0.3"},
    {fvAuto, "", -1e20, "-1E20", "-1E20"},
    {fvAuto, "", 1.5e-7, "1,5E-7", "1.5E-7"},
    {fvAuto, "", 123456789012345.0, "123456789012345", "123456789012345"},
    {fvNumero, "", 12, "12", "12"},
    {fvNumero, "", 1234.5678, "1234,57", "1234.57"},
    {fvEntero, "", 1234.5678, "1.235", "1,235"},
    {fvPorcentaje, "", 12.5, "12,5 %", "12.5 %"},
    {fvMoneda, "", 1234.5, "1.234,50 €", "$1,234.50"},
    {fvMoneda, "", -1234.5, "-1.234,50 €", "-$1,234.50"},
    {fvMoneda, "", 0.004999, "0,01 €", "$0.01"},
    {fvMoneda, "", -0.001, "0,00 €", "$0.00"},
    {fvPersonal, "  #,##0;(#,##0)  ", -1500, "(1.500)", "(1,500)"},
    {fvPersonal, "   ", 1234.5678, "1234,5678", "1234.5678"},
};

TEST(Formato, EachFormatUnderSpanishAndEnglishSettings) {
    for (const auto& c : kFormatos) {
        const TIEChartSpec definition = Formato(c.formato, c.personal);
        // NombresFormato is indexed by the enum value, so its order has to match TIEFormatoValor
        // for the message to name the right format.
        EXPECT_EQ(FormatearValor(c.valor, &definition, RegionalEspanol()), c.espanol)
            << NombresFormato[c.formato] << " " << c.valor;
        EXPECT_EQ(FormatearValor(c.valor, &definition, RegionalIngles()), c.ingles)
            << NombresFormato[c.formato] << " " << c.valor;
    }
    // A null definition is accepted and gives the same text as the first fvAuto row of kFormatos.
    EXPECT_EQ(FormatearValor(1234.5678, nullptr, RegionalEspanol()), "1234,5678");
}

TEST(Formato, EjemploJoinsThreeValues) {
    const TIEChartSpec miles = Formato(fvMiles);
    // fvMiles groups thousands and drops decimals that are not needed: -25.5 gets no trailing zero
    // and 0 no decimal sign.
    EXPECT_EQ(EjemploFormato(&miles, RegionalEspanol()), "1.234,57   ·   -25,5   ·   0");
    EXPECT_EQ(EjemploFormato(&miles, RegionalIngles()), "1,234.57   ·   -25.5   ·   0");
}

TEST(Formato, MascaraOfEachFormat) {
    const std::pair<TIEFormatoValor, const char*> casos[] = {
        {fvAuto, ""},        {fvNumero, "0.##"},          {fvMiles, "#,##0.##"}, {fvMoneda, ""},
        {fvEntero, "#,##0"}, {fvPorcentaje, "#,##0.# %"}, {fvPersonal, "0.0"},
    };
    for (const auto& [f, mask] : casos) {
        // Each format gets the same padded personal mask. Only fvPersonal may return it, trimmed
        // to "0.0"; a built-in format that read the field would fail here.
        const TIEChartSpec definition = Formato(f, " 0.0 ");
        EXPECT_EQ(MascaraDeFormato(&definition), mask) << NombresFormato[f];
    }
    EXPECT_EQ(MascaraDeFormato(nullptr), "");
}

TEST(Formato, CurrencyLayouts) {
    struct Caso {
        TIEPosicionMoneda posicion;
        TIENegativoMoneda negativo;
        const char* positivo;
        const char* negativoTexto;
    };
    // Symbol position and negative style are separate settings that combine. nmSignoNumero keeps
    // the minus next to the digits, after the symbol; nmSignoDetras puts it after everything, as
    // in "1,234.50$-"; nmParentesis writes no minus and encloses the symbol too.
    const Caso casos[] = {
        {pmDelante, nmSignoDelante, "$1,234.50", "-$1,234.50"},
        {pmDelante, nmParentesis, "$1,234.50", "($1,234.50)"},
        {pmDelanteEspacio, nmSignoNumero, "$ 1,234.50", "$ -1,234.50"},
        {pmDetras, nmSignoDetras, "1,234.50$", "1,234.50$-"},
        {pmDetrasEspacio, nmSignoDelante, "1,234.50 $", "-1,234.50 $"},
    };
    for (const auto& c : casos) {
        // A fresh copy on each pass, so only the two layout fields differ from RegionalIngles and
        // nothing carries over to the next case.
        TIERegional r = RegionalIngles();
        r.PosicionMoneda = c.posicion;
        r.NegativoMoneda = c.negativo;
        EXPECT_EQ(TextoMoneda(1234.5, r), c.positivo);
        EXPECT_EQ(TextoMoneda(-1234.5, r), c.negativoTexto);
    }
}

TEST(Formato, NonFiniteValuesDoNotBreak) {
    const double inf = std::numeric_limits<double>::infinity();
    EXPECT_EQ(TextoGeneral(std::nan(""), RegionalEspanol()), "NaN");
    // Infinity has no digits to group or round, so the mask has no effect on it; TextoMoneda
    // likewise adds no currency symbol.
    EXPECT_EQ(FormatearConMascara(-inf, "#,##0", RegionalEspanol()), "-∞");
    EXPECT_EQ(TextoMoneda(inf, RegionalEspanol()), "∞");
}

// ---- Data table ----

TIEChartDatos Datos() {
    TIEChartDatos d;
    d.Categorias = {"Norte\tSur", "<b>&\"x\"", "Otros (3)"};
    // Each series is filled before the next AgregarSerie call, so no reference is used after the
    // list has grown.
    TIEChartSerie& a = d.AgregarSerie("Importe");
    a.ValoresY = {1500.25, 2, 3};
    a.Cuentas = {1, 1, 1};
    // Not the sum of the values, which is 1505.25: the totals row has to show Total and not add up
    // the column.
    a.Total = 12345.5;
    TIEChartSerie& b = d.AgregarSerie("Unidades");
    b.ValoresY = {1, -2, 0};
    b.Cuentas = {1, 1, 1};
    b.Total = 4;
    return d;
}

TEST(TablaDatos, HeaderRowsAndTotalsFormatted) {
    const TIEChartDatos d = Datos();
    TIEChartSpec definition;
    definition.CampoX = "  Zona ";
    definition.Agregacion = agPromedio;
    definition.FormatoValores = fvEntero;
    // CampoX is trimmed for the header, category texts stay raw, and the format applies to values
    // and totals alike: 1500.25 becomes "1.500" and 12345.5 rounds up to "12.346".
    const TIETablaTexto t = TablaDeDatos(&d, &definition, RegionalEspanol());
    const TIETablaTexto esperada = {
        {"Zona", "Importe", "Unidades"},
        {"Norte\tSur", "1.500", "1"},
        {"<b>&\"x\"", "2", "-2"},
        {"Otros (3)", "3", "0"},
        {"Promedio general (No Registros 3)", "12.346", "4"},
    };
    EXPECT_EQ(t, esperada);
    definition.CampoX = " ";
    EXPECT_EQ(TablaDeDatos(&d, &definition, RegionalEspanol())[0][0], "Categoría");
    // Without a spec the table is still complete: values use the automatic text and the totals row
    // takes the wording of a sum.
    const TIETablaTexto sinSpec = TablaDeDatos(&d, nullptr, RegionalIngles());
    EXPECT_EQ(sinSpec[0][0], "Categoría");
    EXPECT_EQ(sinSpec[1][1], "1500.25");
    EXPECT_EQ(sinSpec[4][0], "Totales (No Registros 3)");
    EXPECT_TRUE(TablaDeDatos(nullptr, &definition, RegionalEspanol()).empty());
}

TEST(TablaDatos, TotalsLabels) {
    // agSuma, agCuenta and agNinguna share one wording, while an average, minimum or maximum names
    // itself. The record count is grouped by the regional settings.
    EXPECT_EQ(TextoTotales(agSuma, 12345, RegionalEspanol()), "Totales (No Registros 12.345)");
    EXPECT_EQ(TextoTotales(agCuenta, 12345, RegionalIngles()), "Totales (No Registros 12,345)");
    EXPECT_EQ(TextoTotales(agNinguna, 0, RegionalIngles()), "Totales (No Registros 0)");
    EXPECT_EQ(TextoTotales(agPromedio, 2, RegionalIngles()), "Promedio general (No Registros 2)");
    EXPECT_EQ(TextoTotales(agMinimo, 2, RegionalIngles()), "Mínimo general (No Registros 2)");
    EXPECT_EQ(TextoTotales(agMaximo, 2, RegionalIngles()), "Máximo general (No Registros 2)");
}

TEST(TablaDatos, TabSeparatedTextReplacesBreaksInCells) {
    const TIETablaTexto t = {{"a\tb", "c\r\nd"}, {"1", ""}};
    // Tab, carriage return and line feed each become one blank, so the pair between "c" and "d"
    // leaves two. Left in, they would split a cell into further columns or rows. Each row, the
    // last included, ends with a line break.
    EXPECT_EQ(TablaComoTexto(t), "a b\tc  d\r\n1\t\r\n");
    EXPECT_EQ(TablaComoTexto({}), "");
}

TEST(TablaDatos, HtmlMarksHeaderAndTotalsAndEscapes) {
    const TIETablaTexto t = {{"Zona", "V"}, {"<a>&\"", "1"}, {"Totales", "2"}};
    // Shared by both calls below, since the flag changes only the last row. The first column is
    // aligned left and the second right, in header and body.
    const std::string head =
        "<table border=\"1\" cellspacing=\"0\" cellpadding=\"4\" "
        "style=\"border-collapse:collapse;font-family:Calibri,Arial,sans-serif;font-size:11pt\">"
        "\r\n"
        "<tr><th style=\"background:#D9E1F2;font-weight:bold;text-align:left\">Zona</th>"
        "<th style=\"background:#D9E1F2;font-weight:bold;text-align:right\">V</th></tr>\r\n"
        "<tr><td style=\"text-align:left\">&lt;a&gt;&amp;&quot;</td>"
        "<td style=\"text-align:right\">1</td></tr>\r\n";
    // With true the last row gets the header's colours but keeps td cells; with false it is an
    // ordinary row, whatever its text says.
    EXPECT_EQ(
        TablaComoHtml(t, true),
        head +
            "<tr><td style=\"background:#D9E1F2;font-weight:bold;text-align:left\">Totales</td>"
            "<td style=\"background:#D9E1F2;font-weight:bold;text-align:right\">2</td></tr>\r\n"
            "</table>");
    EXPECT_EQ(TablaComoHtml(t, false),
              head +
                  "<tr><td style=\"text-align:left\">Totales</td>"
                  "<td style=\"text-align:right\">2</td></tr>\r\n</table>");
    // "&" must not be replaced after the other characters, or the "&" of "&lt;" would be escaped
    // again. The single quote stays as it is.
    EXPECT_EQ(EscaparHtml("a&b<c>\"d\"'"), "a&amp;b&lt;c&gt;&quot;d&quot;'");
}

}  // namespace
