// The command line as korvane-cli reads it: where each value goes, the same
// name meaning different things in different commands, and the message of
// each bad usage.
#include <gtest/gtest.h>

#include <functional>

#include "cli/uiecliargs.h"
#include "usoincorrecto.h"

namespace {

using Args = std::vector<std::string>;

}  // namespace

// Each row pairs a command line with a check that looks only at the fields the row is about, so a
// new option needs a new row and no change to the loop. Several rows also check a neighbouring
// field that must stay at its default, which shows that an option shared by two commands did not
// reach the wrong one.
TEST(ParseArguments, ValuesLandWhereTheCommandMeansThem) {
    struct Case {
        Args args;
        std::function<void(const TArgumentosCli&)> check;
    };
    const Case cases[] = {
        {{"import", "a.csv", "--table", "t", "--mode", "append", "--no-header", "--quote", "'",
          "--max-rows", "0", "--table-index", "2", "--delimiter", "tab", "--format", "xls"},
         [](const TArgumentosCli& r) {
             EXPECT_EQ(r.Archivo, "a.csv");
             EXPECT_EQ(r.Tabla, "t");
             EXPECT_EQ(r.Modo, mcAnadir);
             // For import, --no-header says that the source has no header row, so it clears
             // HasHeader and leaves WriteHeader alone. The export case below expects the reverse
             // from the same option.
             EXPECT_FALSE(r.Opciones.HasHeader);
             EXPECT_TRUE(r.Opciones.WriteHeader);
             EXPECT_EQ(r.Opciones.QuoteChar, '\'');
             // Zero is an accepted value here, while -1 is bad usage in the table of messages
             // below.
             EXPECT_EQ(r.Opciones.MaxRows, 0);
             // The command line counts tables from 1 and HtmlTableIndex from 0, so 2 is stored as
             // 1. That is also why --table-index 0 is refused.
             EXPECT_EQ(r.Opciones.HtmlTableIndex, 1);
             // The word "tab" stands for the tab character; other values must be exactly one
             // character, as the quote above is.
             EXPECT_EQ(r.Opciones.Delimiter, '\t');
             EXPECT_EQ(r.Formato, ifXls);
         }},
        {{"import", "a.csv", "--encoding", "cp850", "--skip", "2", "--type", "Código=texto",
          "--type", "a=b=fecha", "--columns", "zona,\"x, y\""},
         [](const TArgumentosCli& r) {
             // Commas split the list except inside double quotes, and the quotes themselves are
             // dropped: zona,"x, y" gives two names, not three.
             EXPECT_EQ(r.Opciones.KeptColumns, (std::vector<std::string>{"zona", "x, y"}));
             EXPECT_EQ(r.Opciones.Encoding, "cp850");
             EXPECT_EQ(r.Opciones.SkipRows, 2);
             // The type is what follows the last equals sign, so a column name may contain one:
             // a=b=fecha is column "a=b" with kind fecha. Repeated --type options add up in the
             // order given.
             const std::vector<std::pair<std::string, TIEFieldKind>> kinds = {{"Código", fkText},
                                                                              {"a=b", fkDate}};
             EXPECT_EQ(r.Opciones.ForcedKinds, kinds);
         }},
        {{"export", "t", "f.csv", "--no-header", "--filter", "A", "rango", "1", "", "--filter", "B",
          "novacio", "--title", "Informe", "--rows-per-insert", "1"},
         [](const TArgumentosCli& r) {
             EXPECT_EQ(r.TablaOrigen, "t");
             EXPECT_EQ(r.Archivo, "f.csv");
             EXPECT_FALSE(r.Opciones.WriteHeader);
             EXPECT_TRUE(r.Opciones.HasHeader);
             // ASSERT rather than EXPECT, because the lines below index the vector and a shorter
             // one would be read past its end. It leaves only this lambda, so the remaining cases
             // still run.
             ASSERT_EQ(r.Filtros.size(), 2u);
             EXPECT_EQ(r.Filtros[0].Campo, "A");
             // The operator decides how many arguments --filter takes: rango takes two values and
             // novacio none, which is why --title right after novacio is read as an option again.
             EXPECT_EQ(r.Filtros[0].Operador, ofRango);
             EXPECT_EQ(r.Filtros[0].Valor, "1");
             // An empty upper bound counts as a value given. Leaving it out altogether is the
             // "Falta el valor de --filter rango." error below.
             EXPECT_EQ(r.Filtros[0].Hasta, "");
             EXPECT_EQ(r.Filtros[1].Operador, ofNoVacio);
             EXPECT_EQ(r.Opciones.Title, "Informe");
             // The title of an export goes to Opciones and leaves the one of the chart unset; the
             // chart case checks the opposite.
             EXPECT_FALSE(r.Grafica.Titulo);
             EXPECT_EQ(r.Opciones.RowsPerInsert, 1);
         }},
        {{"sql", "SELECT 1", "--format", "markdown", "--yes"},
         [](const TArgumentosCli& r) {
             EXPECT_EQ(r.Sql, "SELECT 1");
             EXPECT_EQ(r.SalidaSql, TSalidaSql::Markdown);
             // For sql, --format picks how the result is printed, so the file format used by
             // import stays unknown.
             EXPECT_EQ(r.Formato, ifUnknown);
             EXPECT_TRUE(r.Confirmado);
         }},
        {{"chart", "t", "--format", "moneda", "--title", "Ventas", "--desc", "--asc", "--no-otros",
          "--drill", " zona =", "--drill", "mes=3", "--size", "640X480", "--y", "a", "--y", "b"},
         [](const TArgumentosCli& r) {
             EXPECT_EQ(r.TablaOrigen, "t");
             // The third meaning of --format: in a chart it is the format of the values, here one
             // known by name.
             EXPECT_EQ(r.Grafica.Formato, fvMoneda);
             EXPECT_EQ(r.Grafica.Titulo, "Ventas");
             EXPECT_TRUE(r.Opciones.Title.empty());
             EXPECT_EQ(r.Grafica.Descendente, false);  // the last of --asc and --desc
             EXPECT_EQ(r.Grafica.AgruparResto, false);
             ASSERT_EQ(r.Grafica.Ruta.size(), 2u);
             // Spaces around the field name are trimmed, so " zona =" gives "zona".
             EXPECT_EQ(r.Grafica.Ruta[0].Campo, "zona");
             EXPECT_EQ(r.Grafica.Ruta[0].Valor, "");  // the rows without a value
             EXPECT_EQ(r.Grafica.Ruta[1].Valor, "3");
             // The separator may be a capital X too.
             EXPECT_EQ(r.Grafica.Tamano, std::make_pair(640, 480));
             EXPECT_EQ(r.Grafica.CamposY, (TIEStringArray{"a", "b"}));
         }},
        {{"chart", "t", "--format", "#,##0.0 €"},
         [](const TArgumentosCli& r) {
             // Text that is not the name of a format is taken as a mask and kept whole, its inner
             // space included. A blank one is refused below.
             EXPECT_EQ(r.Grafica.Formato, fvPersonal);
             EXPECT_EQ(r.Grafica.Mascara, "#,##0.0 €");
         }},
        {{"--db", "otra.sqlite", "--quiet", "restore", "r.sqlite", "--yes"},
         [](const TArgumentosCli& r) {
             // --db and --quiet are accepted before the command, unlike --format, whose meaning
             // depends on which command it is.
             EXPECT_EQ(r.BaseDatos, "otra.sqlite");
             EXPECT_TRUE(r.Silencioso);
             EXPECT_EQ(r.Archivo, "r.sqlite");
             EXPECT_TRUE(r.Confirmado);
         }},
        {{"backup"}, [](const TArgumentosCli& r) { EXPECT_EQ(r.Archivo, ""); }},
        {{"tables", "--db", "-"}, [](const TArgumentosCli& r) { EXPECT_EQ(r.BaseDatos, "-"); }},
        {{"export", "t", "-"}, [](const TArgumentosCli& r) { EXPECT_EQ(r.Archivo, "-"); }},
    };
    for (const Case& c : cases) {
        // Adds the arguments to any failure inside the check, which would otherwise not show the
        // command line that was parsed.
        SCOPED_TRACE(::testing::PrintToString(c.args));
        c.check(ParseArguments(c.args));
    }
}

// Before the positionals are counted: a command without them still has its help.
TEST(ParseArguments, HelpAndVersionNeedNothingElse) {
    EXPECT_EQ(ParseArguments({"import", "--help"}).Orden, TOrdenCli::Ayuda);
    EXPECT_EQ(ParseArguments({"import", "--help"}).AyudaDe, TOrdenCli::Importar);
    // Help asked for before the command is general help: the "import" that follows is not taken as
    // its subject.
    EXPECT_EQ(ParseArguments({"--help", "import"}).AyudaDe, TOrdenCli::Ninguna);
    EXPECT_EQ(ParseArguments({"-h"}).Orden, TOrdenCli::Ayuda);
    EXPECT_EQ(ParseArguments({"restore", "--version"}).Orden, TOrdenCli::Version);
}

// The whole message is compared, accents and lists of accepted values included, so adding a value
// to one of those lists means updating its row here.
TEST(ParseArguments, BadUsageNamesTheArgument) {
    struct Case {
        Args args;
        std::string message;
    };
    // Limits differ by option: --rows-per-insert refuses 0, --skip and --max refuse negatives, and
    // a number followed by text, such as "5 filas", is refused whole. In --size, neither a side of
    // 0 nor one of 10001 passes. An option that exists but belongs to another command, such as
    // --delimiter in chart or --yes in compact, gets the same message as an unknown one.
    const Case cases[] = {
        {{}, "Falta la orden."},
        {{"frob"}, "Orden desconocida: \"frob\"."},
        {{"export", "t"}, "Falta la tabla y el archivo de destino."},
        {{"backup", "a", "b"}, "Argumento de más: \"b\"."},
        {{"import", "x", "--table"}, "Falta el valor de --table."},
        {{"import", "x", "--mode", "a veces"},
         "Valor no válido para --mode: \"a veces\" (replace, append, new o replace-file)."},
        {{"import", "x", "--max-rows", "-1"}, "Valor no válido para --max-rows: \"-1\"."},
        {{"import", "x", "--table-index", "0"}, "Valor no válido para --table-index: \"0\"."},
        {{"import", "x", "--max-rows", "5 filas"}, "Valor no válido para --max-rows: \"5 filas\"."},
        {{"export", "t", "f", "--rows-per-insert", "0"},
         "Valor no válido para --rows-per-insert: \"0\"."},
        {{"import", "x", "--delimiter", "ab"},
         "--delimiter espera un solo carácter o \"tab\", no \"ab\"."},
        {{"import", "x", "--quote", ""}, "--quote espera un solo carácter o \"tab\", no \"\"."},
        {{"import", "x", "--format", "docx"}, "Formato desconocido en --format: \"docx\"."},
        {{"import", "x", "--skip", "-1"}, "Valor no válido para --skip: \"-1\"."},
        {{"import", "x", "--type", "importe"}, "--type espera COLUMNA=TIPO, no \"importe\"."},
        {{"import", "x", "--columns", " , "}, "--columns espera COLUMNA,..., no \" , \"."},
        {{"import", "x", "--type", "importe=numero"},
         "Valor no válido para --type: \"numero\" (texto, entero, decimal, fecha, fechahora, "
         "hora, logico)."},
        {{"import", "x", "--encoding", "klingon-7"},
         "Codificación desconocida en --encoding: \"klingon-7\"."},
        {{"export", "t", "f", "--filter", "A", "raro"},
         "Operador desconocido en --filter: \"raro\"."},
        {{"export", "t", "f", "--filter", "A", "rango", "1"}, "Falta el valor de --filter rango."},
        {{"sql", "S", "--format", "json"},
         "Valor no válido para --format de sql: \"json\" (tsv, csv o markdown)."},
        {{"chart", "t", "--agg", "media"},
         "Valor no válido para --agg: \"media\" (ninguna, suma, promedio, cuenta, minimo, "
         "maximo)."},
        {{"chart", "t", "--order", "z"},
         "Valor no válido para --order: \"z\" (origen, categoria, valor)."},
        {{"chart", "t", "--kind", "torta"},
         "Valor no válido para --kind: \"torta\" (barras, barrash, lineas, area, puntos, pastel)."},
        {{"chart", "t", "--max", "-1"}, "Valor no válido para --max: \"-1\"."},
        {{"chart", "t", "--format", " "}, "--format espera un formato o una máscara."},
        {{"chart", "t", "--drill", "=Norte"}, "--drill espera CAMPO=VALOR, no \"=Norte\"."},
        {{"chart", "t", "--size", "640x0"}, "--size espera ANCHOxALTO en píxeles, no \"640x0\"."},
        {{"chart", "t", "--size", "10001x5"},
         "--size espera ANCHOxALTO en píxeles, no \"10001x5\"."},
        {{"chart", "t", "--delimiter", ";"},
         "Opción desconocida o fuera de lugar: \"--delimiter\"."},
        {{"compact", "--yes"}, "Opción desconocida o fuera de lugar: \"--yes\"."},
        {{"--format", "csv", "import", "x"}, "Opción desconocida o fuera de lugar: \"--format\"."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseError(c.args), c.message) << ::testing::PrintToString(c.args);
}
