// korvane-cli as a process: arguments, exit statuses, what lands in the
// database and in the exported files.
#include <gtest/gtest.h>

#include "core/uietexto.h"

#include <filesystem>
#include <sstream>
#include <vector>

#include "clirun.h"
#include "store/uiestore.h"
#include "testsupport.h"

using testsupport::CliOutcome;
using testsupport::Fixture;
using testsupport::InterruptCli;
using testsupport::ReadAll;
using testsupport::RunCli;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Runs korvane-cli as a process for imports, exports, listings and usage errors, and checks the
// exit status, both output streams, the database and the written files. Each test has its own
// temporary folder and starts without a database, so most of them first import the small Ventas
// file, which creates it. Csv and Ventas write an input and return its path ready for the command
// line, Run executes the command, and Rows or ReadAll look at what it left. The statuses are 0 for
// done, 1 for work that failed, 2 for a wrong command line and 130 for an interrupt.
class Cli : public ::testing::Test {
protected:
    // Only a path: nothing exists there until a command makes it, which lets the preview test
    // check that no database appears.
    std::string Db() const { return dir.File("datos.sqlite"); }

    // args is shell text, so paths and SQL in it have to be quoted, and a redirection such as
    // >/dev/full works too.
    CliOutcome Run(const std::string& args) { return RunCli(KORVANE_CLI, Db(), args, dir); }
    // Returns the path already quoted for Run; quoting it again would break it.
    std::string Csv(const std::string& name, const std::string& text) {
        return ShellQuote(dir.Write(name, text));
    }
    // Expected numbers throughout the tests rest on these four rows: two of Ana, one of Luis, one
    // of Marta O'Neil whose Importe is empty. The decimal commas, day-first dates, CRLF line ends
    // and the apostrophe are there to be read and escaped properly. Each call writes the same
    // ventas.csv again.
    std::string Ventas() {
        return Csv("ventas.csv",
                   "Fecha;Importe;Cliente;Activo\r\n"
                   "05/03/2024;10,5;Ana;sí\r\n"
                   "06/03/2024;20;Luis;no\r\n"
                   "07/03/2024;;Marta O'Neil;sí\r\n"
                   "08/03/2024;40,25;Ana;no\r\n");
    }
    // 400,000 rows: long enough to load that an interrupt lands in the load.
    std::string BigCsv() {
        std::string text = "Id;Nombre;Importe\n";
        for (int i = 0; i < 400000; ++i)
            text += std::to_string(i) + ";Nombre " + std::to_string(i) + ";" + std::to_string(i) +
                    ",25\n";
        const std::string csv = dir.File("grande.csv");
        WriteAll(csv, text);
        // Unlike Csv, the path comes back unquoted, because InterruptCli takes its arguments as
        // separate strings.
        return csv;
    }
    // -1 stands for a missing table, which tells a load that left nothing behind from one that
    // left an empty table (0).
    int64_t Rows(const std::string& table) {
        TIEStore store(Db());
        store.Connect();
        return store.TableExists(table) ? store.CountRows(table) : -1;
    }

    TempDir dir;
};

size_t Occurrences(const std::string& text, const std::string& what) {
    size_t n = 0;
    // Moves on by one character after a match, so overlapping matches would count as well.
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

size_t LineCount(const std::string& text) {
    size_t n = 0;
    // Counts line ends, so a last line without one is not counted; the expected numbers suppose
    // that exported files end in a line end.
    for (char c : text)
        n += c == '\n';
    return n;
}

}  // namespace

TEST_F(Cli, ImportCreatesTheTableWithInferredTypes) {
    const CliOutcome o = Run("import " + Ventas() + " -v");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Resultado: tabla \"ventas\", 4 fila(s) insertadas."), std::string::npos);
    EXPECT_NE(o.err.find("Estructura deducida ("), std::string::npos);
    TIEStore store(Db());
    store.Connect();
    TIEStringArray types;
    store.GetFieldTypes("ventas", types);
    // VARCHAR(12) is the length of the longest client, "Marta O'Neil". The size check below allows
    // for more columns after these four.
    const TIEStringArray want = {"Fecha=DATE", "Importe=DOUBLE", "Cliente=VARCHAR(12)",
                                 "Activo=BOOLEAN"};
    ASSERT_GE(types.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_EQ(types[i], want[i]);
    store.OpenSQL("SELECT Fecha, Importe, Activo FROM ventas WHERE Cliente='Ana' ORDER BY Fecha");
    TIEDataset& q = store.Query();
    ASSERT_EQ(q.RecordCount(), 2);
    q.First();
    // 05/03/2024 is read with the day first and stored as 2024-03-05, 10,5 becomes 10.5 and sí
    // becomes 1.
    EXPECT_EQ(q.AsText(0), "2024-03-05");
    EXPECT_EQ(q.AsText(1), "10.5");
    EXPECT_EQ(q.AsText(2), "1");
}

// A DOS report: its code page and the title above the table found, a
// column's kind given; what does not read as that kind is NULL and named.
TEST_F(Cli, ImportTakesTheEncodingTheSkipAndTheKindsItIsGiven) {
    const std::string report = ConvertCodePage(
        "Informe de caja\r\nCódigo;Señal;Importe\r\n007;Año;10\r\n8;Niño;N/D\r\n9;Más;3\r\n",
        "UTF-8", "ibm-850");
    const std::string file = Csv("caja.csv", report);
    // Código is given as text so that 007 keeps its zeros. The second option says importe for the
    // column Importe, so names are matched without regard to case.
    CliOutcome o = Run("import " + file + " -v --type Código=texto --type importe=decimal");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Codificación: DOS 850 ("), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("AVISO: 1 línea(s) antes de la tabla no son datos y se saltan: "
                         "\"Informe de caja\"."),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find("AVISO: la columna \"Importe\" (Decimal) tiene 1 valor(es) que no se "
                         "leen como tal; se guardan como NULL (fila(s) 2)."),
              std::string::npos)
        << o.err;
    TIEStore store(Db());
    // rowid gives the order of loading, so the second record is the one with N/D, whose Importe
    // must be NULL. The warning above counts the same way: row 2 is the second data row, not the
    // second line of the file.
    store.OpenSQL("SELECT * FROM caja ORDER BY rowid");
    TIEDataset& q = store.Query();
    ASSERT_EQ(q.RecordCount(), 3);
    q.First();
    EXPECT_EQ(q.AsText(0), "007");
    EXPECT_EQ(q.AsText(1), "Año");
    q.Next();
    EXPECT_TRUE(q.IsNull(2));

    // With --skip 0 the title is no longer skipped and becomes the header, so the first column
    // takes its name from "Informe de caja", with underscores for the spaces.
    o = Run("import " + file + " --quiet --mode replace --encoding windows-1252 --skip 0");
    ASSERT_EQ(o.status, 0) << o.err;
    TIEStringArray names;
    TIEStore(Db()).GetFieldNames("caja", names);
    EXPECT_EQ(names.front(), "Informe_de_caja");
    // A kind given for a column the file does not have is an error rather than being ignored.
    o = Run("import " + file + " --mode new --type Nada=fecha");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("No hay ninguna columna \"Nada\""), std::string::npos) << o.err;
}

// --preview shows the detection, each column's kind with its reason and the
// rows as they would be stored, and writes nothing.
TEST_F(Cli, ImportPreviewShowsWhatWouldBeStoredAndWritesNothing) {
    const std::string file = Csv("caja.csv",
                                 "Informe de caja\r\nZona;Importe;Cantidad\r\nNorte;10,5;3\r\n"
                                 "Sur;N/D;4\r\nEste;2;x\r\n");
    // The two --no options keep added columns out, so the header line expected below ends right
    // after Cantidad.
    const CliOutcome o =
        Run("import " + file +
            " --preview --type cantidad=entero --no-derive-dates --no-source-column");
    ASSERT_EQ(o.status, 0) << o.err;
    // Each line is sought together with its line end, so nothing may follow it. N/D makes Importe
    // a text column, which is why 10,5 keeps its comma; Cantidad was given as a whole number, so
    // the x of the third row shows as NULL.
    for (const char* line :
         {"AVISO: 1 línea(s) antes de la tabla no son datos y se saltan: \"Informe de caja\".",
          "   1. Zona: Texto (3 valor(es) no numéricos en las primeras 3 filas, p. ej. 'Norte' en "
          "la fila 1)",
          "   2. Importe: Texto (1 valor(es) no numéricos en las primeras 3 filas, p. ej. 'N/D' en "
          "la fila 2)",
          "   3. Cantidad: Entero (como se ha indicado)", "Zona\tImporte\tCantidad",
          "Norte\t10,5\t3", "Este\t2\tNULL"})
        EXPECT_NE(o.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << o.out;
    EXPECT_FALSE(std::filesystem::exists(Db()));
}

TEST_F(Cli, ExistingTableNeedsAModeAndAppendAdds) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    // Without --mode an existing table is left alone: the command fails and the 4 rows stay.
    CliOutcome o = Run("import " + Ventas());
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(
        o.err.find("ERROR: La tabla \"ventas\" ya existe: indique --mode replace, append, new o "
                   "replace-file."),
        std::string::npos);
    EXPECT_EQ(Rows("ventas"), 4);
    // The same file again is refused, naming the earlier load, unless --again.
    o = Run("import " + Ventas() + " --mode append");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("ERROR: El archivo \"ventas.csv\" ya se cargó en la tabla \"ventas\" el "),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(" (4 fila(s)). Indique --again para añadirlo otra vez."),
              std::string::npos)
        << o.err;
    EXPECT_EQ(Rows("ventas"), 4);
    // --again lets the same file in a second time: 4 + 4 = 8 rows.
    EXPECT_EQ(Run("import " + Ventas() + " --mode append --again").status, 0);
    EXPECT_EQ(Rows("ventas"), 8);
    // Mode new leaves ventas as it is and loads into a table with a number added to the name.
    EXPECT_EQ(Run("import " + Ventas() + " --mode new").status, 0);
    EXPECT_EQ(Rows("ventas_2"), 4);
    // Replacing a table that does not exist yet is no error; it is simply created.
    EXPECT_EQ(Run("import " + Ventas() + " --mode replace --table Otra").status, 0);
    EXPECT_EQ(Rows("Otra"), 4);
}

TEST_F(Cli, SeveralFilesFromAListOrAFolder) {
    const std::string folder = dir.File("meses");
    std::filesystem::create_directories(folder);
    // February is written before January, so that the check on the order does not pass merely
    // because files are taken as they were created.
    WriteAll(folder + "/02_febrero.csv", "Id;Mes\n3;febrero\n");
    WriteAll(folder + "/01_enero.csv", "Id;Mes\n1;enero\n2;enero\n");
    // Neither this file nor the hidden one may be loaded: 1 + 2 rows from the two months make 3,
    // and the hidden row would make 4.
    WriteAll(folder + "/notas.docx", "no es de un formato que se importe");
    WriteAll(folder + "/.oculto.csv", "Id;Mes\n9;oculto\n");
    CliOutcome o = Run("import " + ShellQuote(folder) + " --table meses");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Rows("meses"), 3);
    EXPECT_LT(o.err.find("01_enero.csv"), o.err.find("02_febrero.csv"));  // in name order
    EXPECT_NE(o.err.find("Importación de 2 archivo(s): 2 importado(s), 0 con error."),
              std::string::npos)
        << o.err;
    // Again with replace-file: each file's rows are replaced, nothing doubles.
    o = Run("import " + ShellQuote(folder) + " --table meses --mode replace-file");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(Rows("meses"), 3);
    // Again as an append: both are refused as already loaded, and named.
    o = Run("import " + ShellQuote(folder) + " --table meses --mode append");
    // A single refused file is enough for status 1, although the run goes through the whole list.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Rows("meses"), 3);
    EXPECT_NE(o.err.find("2 sin importar: 01_enero.csv, 02_febrero.csv."), std::string::npos)
        << o.err;

    // A list without --table: each to its own table; a failure stops nothing.
    o = Run("import " + Csv("uno.csv", "a;b\n1;x\n") + " " + ShellQuote(dir.File("no-esta.csv")) +
            " " + Csv("dos.csv", "a;b\n2;y\n3;z\n"));
    // The missing file stands in the middle of the list, so the rows in dos show that the run went
    // on after the failure.
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Rows("uno"), 1);
    EXPECT_EQ(Rows("dos"), 2);
    EXPECT_NE(o.err.find("ERROR: No existe el archivo"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("Importación de 3 archivo(s): 2 importado(s), 1 con error: no-esta.csv."),
              std::string::npos)
        << o.err;
    const std::string empty = dir.File("vacia");
    std::filesystem::create_directories(empty);
    o = Run("import " + ShellQuote(empty));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("no tiene archivos de los formatos que se importan"), std::string::npos);
}

TEST_F(Cli, ExportWithSearchFiltersAndSql) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    struct Case {
        std::string args;
        size_t lines;  // header included
        std::string mustHave;
    };
    // Line counts include the header, so 5 means all four rows. An empty bound leaves a range
    // open: rango 15 '' keeps 20 and 40.25, which gives 3. norango '' 30 drops 10.5 and 20 and
    // keeps 40.25 and the NULL, also 3. Patterns ignore case, so ^(ana|luis)$ finds three rows,
    // and several filters must all hold. Without --search-regex, ^ana$ is sought literally and
    // only the header remains.
    const Case cases[] = {
        {"", 5, "Marta O'Neil"},
        {"--search ana", 3, "Ana"},
        {"--filter Cliente igual Luis", 2, "Luis"},
        {"--filter Importe vacio", 2, "Marta"},
        {"--filter Importe rango 15 ''", 3, "40.25"},
        {"--filter Importe norango '' 30", 3, "40.25"},  // a negated filter keeps NULL cells
        {"--filter Cliente lista 'Ana, Luis' --filter Importe rango 15 ''", 3, "Luis"},
        {"--filter Cliente coincide '^(ana|luis)$'", 4, "Luis"},
        {"--filter Cliente nocoincide 'o.neil$'", 4, "Luis"},
        {"--search '^ana$' --search-regex", 3, "40.25"},
        {"--search '^ana$'", 1, "Cliente"},  // without the switch, the text itself
        {"--sql 'SELECT Cliente FROM ventas WHERE Importe > 15'", 3, "Luis"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // A new file name for each case keeps the output of one from being taken for that of the
        // next.
        const std::string target = dir.File("salida" + std::to_string(++n) + ".csv");
        const CliOutcome o = Run("export ventas " + ShellQuote(target) + " " + c.args);
        ASSERT_EQ(o.status, 0) << c.args << "\n" << o.err;
        const std::string text = ReadAll(target);
        EXPECT_EQ(LineCount(text), c.lines) << c.args << "\n" << text;
        EXPECT_NE(text.find(c.mustHave), std::string::npos) << c.args;
    }
}

// --order-by: texts in Spanish order, blind to case; numbers by value, the
// empty ones last in either direction; with a filter, the rows it leaves.
TEST_F(Cli, ExportInTheOrderOfAField) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    struct Case {
        std::string args;
        std::vector<std::string> dates;  // the first field of each row after the header
    };
    // Importe holds 10.5, 20, NULL and 40.25 in date order, so ascending gives the 5th, 6th, 8th
    // and then the 7th; descending turns the numbers round but leaves the 7th last. In the first
    // case the two rows of Ana are expected in the order they were loaded.
    const Case cases[] = {
        {"--order-by cliente", {"2024-03-05", "2024-03-08", "2024-03-06", "2024-03-07"}},
        {"--order-by Importe", {"2024-03-05", "2024-03-06", "2024-03-08", "2024-03-07"}},
        {"--order-by Importe --desc", {"2024-03-08", "2024-03-06", "2024-03-05", "2024-03-07"}},
        {"--order-by Importe --desc --filter Cliente igual Ana", {"2024-03-08", "2024-03-05"}},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run("export ventas - --format csv " + c.args);
        ASSERT_EQ(o.status, 0) << c.args << "\n" << o.err;
        std::vector<std::string> dates;
        std::istringstream lines(o.out);
        std::string line;
        // Reads the header away, so that only data rows reach the comparison.
        std::getline(lines, line);
        while (std::getline(lines, line))
            dates.push_back(line.substr(0, line.find(';')));
        EXPECT_EQ(dates, c.dates) << c.args << "\n" << o.out;
    }
    // An unknown field counts as a wrong command line, status 2, although finding it out takes a
    // look at the table.
    const CliOutcome o = Run("export ventas - --order-by nada");
    EXPECT_EQ(o.status, 2);
    EXPECT_NE(o.err.find("--order-by: la tabla \"ventas\" no tiene el campo \"nada\"."),
              std::string::npos)
        << o.err;
}

// A pattern that does not compile stops the export before its file is made.
TEST_F(Cli, BadPatternIsAnErrorAndWritesNothing) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    // One pattern has an open parenthesis, the other an open bracket. --search needs its switch
    // here, since without it the text would not be compiled as a pattern.
    for (const std::string args :
         {"--filter Cliente coincide '(ana'", "--search '[a-' --search-regex"}) {
        const std::string target = dir.File("malo.csv");
        const CliOutcome o = Run("export ventas " + ShellQuote(target) + " " + args);
        EXPECT_EQ(o.status, 1) << args;
        EXPECT_NE(o.err.find("ERROR: La expresión regular"), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("no es válida"), std::string::npos) << o.err;
        EXPECT_FALSE(std::filesystem::exists(target)) << args;
    }
}

TEST_F(Cli, TablesAndFormatsGoToStandardOutput) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    CliOutcome o = Run("tables");
    ASSERT_EQ(o.status, 0);
    // rfind from position 0 can match only at the start, so it serves as a starts-with test: name,
    // tab, rows, tab.
    EXPECT_EQ(o.out.rfind("ventas\t4\t", 0), 0u) << o.out;
    o = Run("formats");
    EXPECT_EQ(o.status, 0);
    EXPECT_EQ(o.out.rfind("CSV / texto (importar/exportar)", 0), 0u) << o.out;
}

TEST_F(Cli, ExitStatusesAndMessagesNameTheProblem) {
    struct Case {
        std::string args;
        int status;
        std::string message;
    };
    // Neither table t nor x.csv exists, yet those cases end with 2 and name the option: arguments
    // are checked before anything is opened. The last two are well formed and fail in the work
    // itself, hence 1. --search is a real option, but tables does not take it.
    const Case cases[] = {
        {"", 2, "Falta la orden."},
        {"frobnicate", 2, "Orden desconocida: \"frobnicate\"."},
        {"import", 2, "Falta el archivo a importar."},
        {"import x.csv --mode sometimes", 2, "--mode"},
        {"import x.csv --max-rows lots", 2, "--max-rows"},
        {"import x.pdf --pages 5-2", 2, "Valor no válido para --pages: \"5-2\""},
        {"export t f.csv --filter A raro 1", 2, "Operador desconocido en --filter: \"raro\"."},
        {"export t f.csv --filter A rango 1", 2, "Falta el valor de --filter rango."},
        {"export t f.csv --filter A coincide", 2, "Falta el valor de --filter coincide."},
        {"tables --search x", 2, "--search"},
        {"import " + ShellQuote(dir.File("no-esta.csv")), 1, "ERROR: No existe el archivo"},
        {"export nada " + ShellQuote(dir.File("f.csv")), 1, "ERROR: No existe la tabla \"nada\"."},
    };
    for (const auto& c : cases) {
        const CliOutcome o = Run(c.args);
        EXPECT_EQ(o.status, c.status) << c.args << "\n" << o.err;
        EXPECT_NE(o.err.find(c.message), std::string::npos) << c.args << "\n" << o.err;
    }
    EXPECT_EQ(Run("--help").status, 0);
}

// Once the command is known, help and usage errors show that command's part
// of the usage only; before it, the whole text.
TEST_F(Cli, UsageShownIsTheCommandsOwn) {
    // One usage line of each command serves as a marker: finding one without the other shows that
    // only that command's part was printed.
    const std::string chart = "korvane-cli chart TABLA";
    const std::string exportLine = "korvane-cli export TABLA ARCHIVO";
    // Help that was asked for goes to standard output with status 0; after an error the usage goes
    // to standard error with status 2.
    const CliOutcome help = Run("chart --help");
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.out.find(chart), std::string::npos) << help.out;
    EXPECT_EQ(help.out.find(exportLine), std::string::npos) << help.out;

    const CliOutcome wrong = Run("export t");
    EXPECT_EQ(wrong.status, 2);
    EXPECT_NE(wrong.err.find(exportLine), std::string::npos) << wrong.err;
    EXPECT_EQ(wrong.err.find(chart), std::string::npos) << wrong.err;

    // The unknown option comes where a command should be, so there is no single part to show and
    // both markers must appear.
    const CliOutcome whole = Run("--bogus");
    EXPECT_EQ(whole.status, 2);
    EXPECT_NE(whole.err.find(chart), std::string::npos) << whole.err;
    EXPECT_NE(whole.err.find(exportLine), std::string::npos) << whole.err;
}

TEST_F(Cli, PdfImportReadsThePagesAskedAndKeepsTheLibraryQuiet) {
    const std::string pdf = ShellQuote(Fixture("pdf/reportlab_helvetica.pdf"));
    CliOutcome o = Run("import " + pdf + " --table ventas --pages 2-3");
    ASSERT_EQ(o.status, 0) << o.err;
    // Page 2 gives 39 of these 57 rows, which leaves 18 for page 3. With the 38 of page 1 the full
    // import below reaches 95.
    EXPECT_EQ(Rows("ventas"), 57);
    EXPECT_NE(o.err.find("Página 2: 39 fila(s); omitidas: 1 de encabezado, 1 de pie de página."),
              std::string::npos)
        << o.err;
    EXPECT_NE(Run("import " + pdf + " --table todas").err.find("Página 1: 38 fila(s)"),
              std::string::npos);
    EXPECT_EQ(Rows("todas"), 95);

    o = Run("import " + ShellQuote(Fixture("pdf/danado.pdf")) + " --table rota");
    EXPECT_EQ(o.status, 1);
    EXPECT_EQ(Rows("rota"), -1);
    // The log line and the error say why; the library prints nothing of its own.
    EXPECT_NE(o.err.find("\nERROR: El PDF está dañado y no se puede leer (error: Couldn't read "
                         "xref table)."),
              std::string::npos)
        << o.err;
    // Twice is once in the log line and once in the error; a third would come from the PDF library
    // writing on its own.
    EXPECT_EQ(Occurrences(o.err, "xref"), 2u) << o.err;
}

TEST_F(Cli, InterruptDuringTheLoadLeavesTheDatabaseAsItWas) {
    const std::string csv = BigCsv();
    struct Case {
        const char* name;
        bool existing;     // a table "grande" of 2 rows is there before
        const char* mode;  // nullptr: none (a new table)
    } cases[] = {{"new table", false, nullptr}, {"replace", true, "replace"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a database, so the second does not find what the first left.
        std::filesystem::remove(Db());
        if (c.existing) {
            // The small file is loaded under the name grande, the name the big one gets by
            // default, so that replace has a table to lose.
            ASSERT_EQ(
                Run("import " + Csv("dos.csv", "Id;Nombre\n1;a\n2;b\n") + " --table grande --quiet")
                    .status,
                0);
        }
        std::vector<std::string> args = {"import", csv};
        if (c.mode) args.insert(args.end(), {"--mode", c.mode});
        // Ctrl+C once the load has started.
        const CliOutcome o = InterruptCli(KORVANE_CLI, Db(), args, "Grabando", dir);
        ASSERT_NE(o.status, -1) << o.err;
        // Timing decides whether the interrupt arrives in time. If the load was already complete
        // there is nothing to check, and the skip ends the test together with its remaining cases.
        if (o.err.find("Resultado: tabla") != std::string::npos)
            GTEST_SKIP() << "the load finished before the interrupt arrived";
        // 130 is 128 plus 2, the number of SIGINT, as shells report a process ended by Ctrl+C.
        EXPECT_EQ(o.status, 130) << o.err;
        EXPECT_NE(o.err.find("Grabación cancelada por el usuario."), std::string::npos) << o.err;
        // The interrupted load must be undone entirely: the old 2 rows are still there under
        // replace, and a new table does not exist at all.
        EXPECT_EQ(Rows("grande"), c.existing ? 2 : -1);
    }
}

TEST_F(Cli, InterruptStopsTheWholeBatch) {
    const std::string big = BigCsv();
    const std::string small = dir.Write("dos.csv", "Id;Nombre\n1;a\n2;b\n");
    // The small file is listed twice so that two files remain when the first is interrupted, the
    // number the message has to give.
    const CliOutcome o =
        InterruptCli(KORVANE_CLI, Db(), {"import", big, small, small}, "Grabando", dir);
    ASSERT_NE(o.status, -1) << o.err;
    // Looks for the result of grande by name, since only a finished first load makes the test
    // pointless.
    if (o.err.find("Resultado: tabla \"grande\"") != std::string::npos)
        GTEST_SKIP() << "the load finished before the interrupt arrived";
    EXPECT_EQ(o.status, 130) << o.err;
    EXPECT_EQ(Rows("grande"), -1);
    EXPECT_EQ(Rows("dos"), -1);
    EXPECT_NE(o.err.find("no se importan los 2 archivo(s) que quedaban."), std::string::npos)
        << o.err;
}

// The open database, its companions and what the user may not mean as a
// file are refused as targets; the database stays whole.
TEST_F(Cli, ExportNeverWritesOverTheOpenDatabase) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    const std::string before = ReadAll(Db());
    // -wal and -shm are the files SQLite keeps beside a database in WAL mode; writing over them
    // could damage it just as well.
    for (const std::string& target : {Db(), Db() + "-wal", Db() + "-shm"}) {
        const CliOutcome o = Run("export ventas " + ShellQuote(target) + " --format csv");
        EXPECT_EQ(o.status, 1) << target;
        EXPECT_NE(o.err.find("ERROR: No se exporta sobre \"" + target + "\": es "),
                  std::string::npos)
            << o.err;
    }
    // Compared byte by byte before Rows opens the database again.
    EXPECT_EQ(ReadAll(Db()), before);
    EXPECT_EQ(Rows("ventas"), 4);
}

// "-" writes the file to standard output; the log stays on standard error.
TEST_F(Cli, DashExportsToStandardOutput) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    // The expected CSV text starts with the UTF-8 byte order mark, written as a literal of its
    // own: F is a hexadecimal digit, so in one literal \xBF would swallow the start of Fecha.
    struct Case {
        const char* format;
        const char* begins;  // what standard output starts with
        const char* has;
    } cases[] = {
        {"",
         "\xEF\xBB\xBF"
         "Fecha",
         "Marta O'Neil"},
        {"--format csv --delimiter tab",
         "\xEF\xBB\xBF"
         "Fecha\t",
         "Marta O'Neil"},
        {"--format html", "<!DOCTYPE html>", "<td>Marta O'Neil</td>"},
        {"--format xml", "<?xml", "<Cliente>Marta O'Neil</Cliente>"},
        {"--format sql", "-- Generado por Korvane", "'Marta O''Neil'"},
    };
    // Besides its opening, each format has to escape the apostrophe its own way or leave it be:
    // SQL doubles it, the others here keep it. The messages of the export must stay out of
    // standard output, or they would end up inside the file.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const CliOutcome o = Run(std::string("export ventas - ") + c.format);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.out.rfind(c.begins, 0), 0u) << o.out.substr(0, 200);
        EXPECT_NE(o.out.find(c.has), std::string::npos) << o.out;
        EXPECT_EQ(o.out.find("Escritas"), std::string::npos);
        EXPECT_NE(o.err.find("Archivo enviado a la salida estándar."), std::string::npos) << o.err;
    }
    // xlsx is refused for standard output, and the refusal must not fall back on creating a file
    // called "-".
    const CliOutcome o = Run("export ventas - --format xlsx");
    EXPECT_EQ(o.status, 1);
    EXPECT_TRUE(o.out.empty());
    EXPECT_NE(o.err.find("no se puede escribir en la salida estándar"), std::string::npos) << o.err;
    EXPECT_FALSE(std::filesystem::exists(dir.File("-")));
}

// "-" reports output that cannot be written as sql and chart do.
TEST_F(Cli, DashExportToAFullOutputFails) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    // The redirection is left unquoted on purpose for the shell to carry out. Every write to
    // /dev/full fails as if the disk were full.
    const CliOutcome o = Run("export ventas - >/dev/full");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("No se pudo escribir la salida: no queda espacio en el disco."),
              std::string::npos)
        << o.err;
}

TEST_F(Cli, ExportSqlThatWritesIsRefused) {
    ASSERT_EQ(Run("import " + Ventas()).status, 0);
    for (const char* sql :
         {"DELETE FROM ventas RETURNING Cliente", "UPDATE ventas SET Cliente = 'x' RETURNING *",
          "PRAGMA journal_mode=DELETE"}) {
        const CliOutcome o =
            Run("export ventas " + ShellQuote(dir.File("s.csv")) + " --sql " + ShellQuote(sql));
        EXPECT_EQ(o.status, 1) << sql;
        EXPECT_NE(o.err.find("La sentencia modifica la base de datos"), std::string::npos) << o.err;
    }
    EXPECT_EQ(Rows("ventas"), 4);
    EXPECT_FALSE(std::filesystem::exists(dir.File("s.csv")));
}

// A full disk: the message names the target and says why, in every format
// (skipped where a small file system cannot be mounted).
TEST_F(Cli, AFullDiskIsReportedOnTheTarget) {
    // Texts that do not compress much, so that every format outgrows 64 KB.
    std::string text = "Id;Texto\n";
    // A fixed seed gives the same text in every run; the unsigned arithmetic wraps at 32 bits,
    // which is well defined. 3000 rows of 40 letters are 120,000 bytes before the numbers are
    // added.
    uint32_t seed = 7;
    for (int i = 0; i < 3000; ++i) {
        text += std::to_string(i) + ";";
        for (int k = 0; k < 40; ++k)
            text += static_cast<char>('a' + (seed = seed * 1103515245u + 12345u) % 26);
        text += "\n";
    }
    ASSERT_EQ(Run("import " + Csv("largo.csv", text) + " --quiet").status, 0);
    const std::string mount = dir.File("lleno");
    std::filesystem::create_directory(mount);
    // Mounting usually needs privileges the test may not have, so failure skips the test rather
    // than failing it.
    if (RunCommand("mount -t tmpfs -o size=64k tmpfs " + ShellQuote(mount) + " 2>/dev/null") != 0)
        GTEST_SKIP() << "no small file system can be mounted here";
    // Declared only once the mount has worked. As a local it is destroyed on every way out of the
    // test, before the fixture's dir that holds the mount point.
    const testsupport::TUnmount unmount(mount);
    for (const char* ext : {"csv", "dbf", "pdf", "xlsx", "xls", "html", "xml", "sql"}) {
        const std::string target = mount + "/informe." + ext;
        const CliOutcome o = Run("export largo " + ShellQuote(target));
        EXPECT_EQ(o.status, 1) << ext;
        EXPECT_NE(o.err.find("\"" + target + "\""), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("no queda espacio"), std::string::npos) << o.err;
        // The message has to name the file the user asked for, not the temporary one written on
        // the way.
        EXPECT_EQ(o.err.find(".tmp-"), std::string::npos) << o.err;
        // Nothing may stay behind from a failed export; a leftover would also take room from the
        // next format and blur its result.
        EXPECT_TRUE(std::filesystem::is_empty(mount)) << ext;
    }
}

TEST_F(Cli, AnOwnSourceColumnOfNumbersStoresTheFileName) {
    // The file already has a column with the name used for the source file, holding the numbers 5
    // and 7.
    ASSERT_EQ(Run("import " + Csv("reimportado.csv", "Id;Archivo_Origen\n1;5\n2;7\n") + " --quiet")
                  .status,
              0);
    TIEStore store(Db());
    const std::unique_ptr<TIEDataset> rows =
        store.OpenQuery("SELECT DISTINCT Archivo_Origen FROM reimportado");
    // One distinct value for two rows means that both 5 and 7 gave way to the file name.
    ASSERT_EQ(rows->RecordCount(), 1);
    EXPECT_EQ(rows->Cell(0, 0), "reimportado.csv");
}

// JSON both ways from the command line, with the options only it has.
TEST_F(Cli, JsonImportAndExportWithTheirOptions) {
    // The .data ending does not tell the format, so the imports name it. The second line, 7, is
    // valid JSON but not an object, which makes it the record to be refused or left out.
    const std::string lines =
        ShellQuote(dir.Write("pedidos.data",
                             "{\"id\":1,\"cliente\":{\"nombre\":\"Ana\"},\"ok\":true}\n7\n"
                             "{\"id\":2,\"cliente\":{\"nombre\":\"Luis\"},\"ok\":false}\n"));
    // --strict turns the bad line into a failure of the whole import, and not even the table is
    // made.
    CliOutcome o =
        Run("import " + lines + " --format json --table pedidos --json-depth 0 --strict");
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("línea 2, columna 1: el registro no es un objeto JSON."),
              std::string::npos)
        << o.err;
    EXPECT_EQ(Rows("pedidos"), -1);  // nothing loaded
    // Without --strict the same line is skipped with a warning and the two objects are loaded.
    o = Run("import " + lines + " --format json --table pedidos --json-depth 0");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("AVISO: se han omitido 1 línea(s)"), std::string::npos) << o.err;
    EXPECT_EQ(Rows("pedidos"), 2);

    // With --json-depth 0 the nested cliente was stored as its JSON text, so it leaves as a string
    // with escaped quotes, not as an object, while ok comes back as true and false.
    const std::string target = dir.File("pedidos.json");
    o = Run("export pedidos " + ShellQuote(target) +
            " --sql 'SELECT id, cliente, ok FROM pedidos ORDER BY id' --json-lines");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadAll(target),
              "{\"id\":1,\"cliente\":\"{\\\"nombre\\\":\\\"Ana\\\"}\",\"ok\":true}\n"
              "{\"id\":2,\"cliente\":\"{\\\"nombre\\\":\\\"Luis\\\"}\",\"ok\":false}\n");
    // Writes to the same target as before; comparing the whole content shows that nothing of the
    // longer first export remains. Without --json-lines the records form an array, one to a line.
    o = Run("export pedidos " + ShellQuote(target) + " --sql 'SELECT id FROM pedidos ORDER BY id'");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadAll(target), "[\n{\"id\":1},\n{\"id\":2}\n]\n");
    o = Run(
        "export pedidos - --format json --json-lines --sql 'SELECT id FROM pedidos ORDER BY id'");
    ASSERT_EQ(o.status, 0) << o.err;
    // An exact match, so any log text on standard output would fail it.
    EXPECT_EQ(o.out, "{\"id\":1}\n{\"id\":2}\n");
}

// How much of the log reaches standard error: --quiet only warnings and
// errors, by default the work's course, -v all of it with the deduced
// structure once (the log file holds it before and after the load).
TEST_F(Cli, TheTerminalShowsAsMuchOfTheLogAsAsked) {
    // The hours carry an offset, +01:00, which brings up a warning. That gives --quiet something
    // it still has to show, once in each run.
    const std::string csv =
        Csv("zonas.csv", "Id;Hora\n1;2020-02-03 08:30:00+01:00\n2;2020-02-04 09:00:00+01:00\n");
    struct Case {
        const char* options;
        // How often each kind of line is expected on standard error, in the order in which they
        // are counted below.
        size_t results, structures, ddl, columns, statuses;
    };
    // The last case gives both options: --quiet wins over -v.
    for (const Case& c : {Case{"--quiet", 0, 0, 0, 0, 0}, Case{"", 1, 0, 0, 0, 1},
                          Case{"-v", 1, 1, 1, 1, 1}, Case{"-v --quiet", 0, 0, 0, 0, 0}}) {
        SCOPED_TRACE(c.options);
        // Replace lets the four runs use the same table; the first, which finds none, creates it.
        const CliOutcome o = Run("import " + csv + " --mode replace " + c.options);
        ASSERT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(Occurrences(o.err, "AVISO: las horas de la columna \"Hora\""), 1u) << o.err;
        EXPECT_EQ(Occurrences(o.err, "Resultado: tabla \"zonas\""), c.results) << o.err;
        EXPECT_EQ(Occurrences(o.err, "Estructura deducida ("), c.structures) << o.err;
        EXPECT_EQ(Occurrences(o.err, "DDL ejecutado: CREATE TABLE"), c.ddl) << o.err;
        EXPECT_EQ(Occurrences(o.err, "\"Hora\" -> Hora"), c.columns) << o.err;
        EXPECT_EQ(Occurrences(o.err, "Leyendo y analizando el archivo..."), c.statuses) << o.err;
    }
    // The file keeps the whole log, both reports included.
    std::vector<std::string> files;
    for (const auto& f : std::filesystem::directory_iterator(dir.File("logs")))
        files.push_back(f.path().string());
    // One log for each of the four runs.
    ASSERT_EQ(files.size(), 4u);
    // Directory order is unspecified, so this may be the log of any run, a quiet one included: the
    // options limit the terminal, not the file.
    EXPECT_EQ(Occurrences(ReadAll(files.front()), "Estructura deducida ("), 2u);
}

// The process log goes beside the database, to the file asked for, or nowhere.
TEST_F(Cli, TheProcessLogGoesBesideTheDatabaseOrWhereAsked) {
    const std::string csv = Ventas();
    // The folder registros is not created by the test, so the command has to make it.
    const std::string asked = dir.File("registros/importacion.log");
    ASSERT_EQ(Run("import " + csv + " --no-log").status, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.File("logs")));
    CliOutcome o = Run("import " + csv + " --mode replace --log " + ShellQuote(asked));
    ASSERT_EQ(o.status, 0) << o.err;
    // A log sent elsewhere must not leave a second one in the default folder.
    EXPECT_FALSE(std::filesystem::exists(dir.File("logs")));
    EXPECT_NE(ReadAll(asked).find("=== Importación: ventas.csv ==="), std::string::npos);
    EXPECT_NE(o.err.find("Registro del proceso guardado en: " + asked), std::string::npos);
    // Never over the database itself.
    const std::string before = ReadAll(Db());
    // Replace would rewrite the table, so unchanged bytes show that the refusal comes before the
    // load begins.
    o = Run("import " + csv + " --mode replace --log " + ShellQuote(Db()));
    EXPECT_EQ(o.status, 1);
    EXPECT_NE(o.err.find("El registro no se escribe en"), std::string::npos) << o.err;
    EXPECT_EQ(ReadAll(Db()), before);
    EXPECT_EQ(Rows("ventas"), 4);
    // With neither option the log goes to the logs folder beside the database. Only the folder is
    // compared, since the file name is not fixed here.
    o = Run("import " + csv + " --mode replace");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_NE(o.err.find("Registro del proceso guardado en: " + dir.File("logs") + "/"),
              std::string::npos)
        << o.err;
}
