/*
 * Runs whole imports and exports against a SQLite file in a temporary folder, with scripted
 * dialogs and a scripted progress runner in place of the windows. An import that completes takes
 * two runs, one to read and one to write, with the questions about the table in between; an export
 * takes one. A test picks the moment of a cancel by run number, often counted from the captions
 * recorded so far. Dialogs, log and context keep their state through a test, so the recorded
 * questions are cleared before they are counted.
 */
#include "flujo/uieflujo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>

#include "core/uieformato.h"
#include "engine/uieengine.h"
#include "flujo_support.h"
#include "salescsv.h"
#include "testsupport.h"
#include "workflowsupport.h"

using testsupport::ReadAll;
using testsupport::SalesCsv;
using testsupport::TempDir;

namespace {

// Each test gets a fresh instance, so files, tables, log lines and recorded answers do not pass
// from one test to the next. RefreshAndOpen is replaced by a recorder, which lets a test see which
// table the workflow asked to open at its end.
class Workflow : public ::testing::Test {
protected:
    Workflow() : log(dir.File("logs")), store(dir.File("datos.sqlite")) {
        testsupport::WireWorkflow(ctx, store, log, dialogs, runner);
        ctx.RefreshAndOpen = [this](const std::string& t) { refreshed.push_back(t); };
    }

    // Writing a name a second time replaces the contents under the same path, which is how tests
    // make a corrected version of a file.
    std::string Csv(const std::string& name, const std::string& text) {
        return dir.Write(name, text);
    }
    // The format is passed as ifUnknown, so no test tells the import what kind of file it gets.
    TIEResultadoImportacion Import(const std::string& path, const TIEOptions& o = TIEOptions()) {
        return ImportarArchivo(ctx, path, ifUnknown, o);
    }
    bool Logged(const std::string& text) const { return testsupport::Logged(log, text); }
    int64_t Rows(const std::string& table) { return store.CountRows(table); }

    // Declaration order matters: log and store are built from paths inside dir, so dir has to be
    // constructed before them, and it is destroyed after them.
    TempDir dir;
    TIEBitacora log;
    TIEStore store;
    ScriptedDialogos dialogs;
    ScriptedEjecutor runner;
    TIEContextoFlujo ctx;
    std::vector<std::string> refreshed;
};

}  // namespace

TEST_F(Workflow, ImportProposesTheSanitizedFileNameAndLoads) {
    const auto r = Import(Csv("Ventas 2024.csv", SalesCsv(5)));
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    EXPECT_EQ(r.Carga.Tabla, "Ventas_2024");
    EXPECT_EQ(r.Carga.Filas, 5);
    EXPECT_EQ(Rows("Ventas_2024"), 5);
    ASSERT_FALSE(dialogs.Asked.empty());
    EXPECT_EQ(dialogs.Asked[0],
              "Tabla destino|Nombre de la tabla que se creará en SQLite:|Ventas_2024");
    // This order of the two runs is what the cancel tests rely on: in a first import, run 1 reads
    // and run 2 writes.
    EXPECT_EQ(runner.Captions,
              (std::vector<std::string>{"Importar archivo", "Grabar en la base de datos"}));
    EXPECT_EQ(runner.Statuses[1], "Grabando 5 fila(s) en la tabla \"Ventas_2024\"...");
    EXPECT_TRUE(Logged("Formato: Desconocido"));
    EXPECT_TRUE(Logged("Resultado: tabla \"Ventas_2024\", 5 fila(s) insertadas."));
    EXPECT_TRUE(Logged("DDL ejecutado: CREATE TABLE Ventas_2024 ("));
    EXPECT_TRUE(Logged("    1. \"Fecha\" -> Fecha  Fecha (long. máx. 10, 0 nulos)"));
    EXPECT_EQ(refreshed.back(), "Ventas_2024");
    EXPECT_FALSE(log.ProcessRunning());
    // The process file holds the whole import.
    const auto files = std::filesystem::directory_iterator(dir.File("logs"));
    const std::string text = ReadAll(files->path().string());
    EXPECT_NE(text.find("=== Importación: Ventas 2024.csv ==="), std::string::npos);
    EXPECT_NE(text.find("Resultado: tabla"), std::string::npos);
}

TEST_F(Workflow, TypedNameIsSanitizedAndBlankNameCancels) {
    // The space becomes an underscore and, as the name starts with a digit, "C_" goes in front.
    dialogs.Name = "2024 ventas";
    EXPECT_EQ(Import(Csv("a.csv", SalesCsv(2))).Carga.Tabla, "C_2024_ventas");
    // A name of blanks only counts as giving up; it does not fall back to the proposed "b".
    dialogs.Name = "   ";
    const auto r = Import(Csv("b.csv", SalesCsv(2)));
    EXPECT_EQ(r.Fin, ffDesistido);
    EXPECT_FALSE(store.TableExists("b"));
    EXPECT_TRUE(Logged("Importación cancelada por el usuario."));
}

TEST_F(Workflow, CancelledNamePromptImportsNothing) {
    dialogs.CancelEntrada = true;
    const auto r = Import(Csv("ventas.csv", SalesCsv(3)));
    EXPECT_EQ(r.Fin, ffDesistido);
    EXPECT_FALSE(store.TableExists("ventas"));
    // Only the reading run took place: the name is asked for between the two runs, so giving up
    // there means that the write never starts.
    EXPECT_EQ(runner.Captions, std::vector<std::string>{"Importar archivo"});
    EXPECT_TRUE(Logged("Importación cancelada por el usuario."));
}

TEST_F(Workflow, SecondImportAsksAndObeysEachAnswer) {
    const std::string path = Csv("ventas.csv", SalesCsv(3));
    ASSERT_EQ(Import(path).Fin, ffCompletado);

    struct Case {
        TIERespuestaTabla answer;
        std::optional<bool> again;  // the answer to "¿Añadirlo otra vez?", when asked
        TIEFinFlujo fin;
        std::string table;
        int64_t rows;
    };
    // The cases build on each other and must stay in this order. The table starts with 3 rows;
    // adding makes 6, declining the repeat leaves 6, either replacement brings it back to 3, and a
    // new table takes its 3 rows to "ventas_2" while "ventas" keeps its own.
    const Case cases[] = {
        {rtAnadir, true, ffCompletado, "ventas", 6},
        {rtAnadir, false, ffDesistido, "ventas", 6},
        {rtReemplazar, {}, ffCompletado, "ventas", 3},
        {rtReemplazarArchivo, {}, ffCompletado, "ventas", 3},
        {rtNueva, {}, ffCompletado, "ventas_2", 3},
        {rtNinguna, {}, ffDesistido, "ventas", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        dialogs.Asked.clear();
        runner.Statuses.clear();
        dialogs.Table = c.answer;
        // An answer is queued only where the second question is expected, so each one is used up
        // within its own case.
        if (c.again) dialogs.Answers = {*c.again};
        // Counted before the import, because the question quotes the rows already loaded: 3 in the
        // first case and 6 in the second.
        const std::string shown = std::to_string(Rows("ventas"));
        const auto r = Import(path);
        EXPECT_EQ(r.Fin, c.fin);
        EXPECT_EQ(Rows(c.table), c.rows) << c.table;
        if (c.fin == ffCompletado) {  // the write names the table it writes
            EXPECT_EQ(runner.Statuses.back(),
                      "Grabando 3 fila(s) en la tabla \"" + c.table + "\"...");
        }
        // The name and the existing table are asked about each time; only adding a file that is
        // already loaded brings a third box.
        ASSERT_EQ(dialogs.Asked.size(), c.again ? 3u : 2u);
        EXPECT_EQ(dialogs.Asked[1].rfind("Tabla existente|La tabla \"ventas\" ya existe (", 0), 0u);
        if (c.again) {
            // The moment of the earlier load comes from the real clock, so only its shape is
            // matched; the rest of the text is matched exactly.
            const std::regex question(
                "Importar\\|El archivo \"ventas\\.csv\" ya se cargó en la tabla \"ventas\" el "
                "\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d \\(" +
                shown + " fila\\(s\\)\\)\\.\r\n¿Añadirlo otra vez\\?");
            EXPECT_TRUE(std::regex_match(dialogs.Asked[2], question)) << dialogs.Asked[2];
        }
    }
    EXPECT_TRUE(Logged("Importación cancelada por el usuario."));
    EXPECT_TRUE(Logged(" No se añade otra vez."));
}

TEST_F(Workflow, OnlyTheSameFileIsAskedAboutAndATableWithoutItsSourceColumnIsNotChecked) {
    dialogs.Table = rtAnadir;
    const std::string path = Csv("ventas.csv", SalesCsv(3));
    ASSERT_EQ(Import(path).Fin, ffCompletado);
    // The same name with other contents (another size) is another file.
    Csv("ventas.csv", SalesCsv(4));
    dialogs.Asked.clear();
    ASSERT_EQ(Import(path).Fin, ffCompletado);
    // The 3 rows of the first version and the 4 of the second are both kept.
    EXPECT_EQ(Rows("ventas"), 7);
    EXPECT_EQ(dialogs.Asked.size(), 2u);  // the name and "Tabla existente" only

    // Without the source column the table holds no record of the files it came from, so a repeated
    // load cannot be recognised. The same 4 rows go in twice, making 8, with a warning in the log
    // instead of a question.
    TIEOptions unmarked;
    unmarked.AddSourceColumn = false;
    dialogs.Name = "sin_origen";
    ASSERT_EQ(Import(path, unmarked).Fin, ffCompletado);
    dialogs.Asked.clear();
    // Marks where the second import's lines begin, so that the warning is counted for that import
    // alone.
    const size_t before = log.Lines().size();
    ASSERT_EQ(Import(path, unmarked).Fin, ffCompletado);
    EXPECT_EQ(Rows("sin_origen"), 8);
    EXPECT_EQ(dialogs.Asked.size(), 2u);
    const auto warned = std::count_if(log.Lines().begin() + before, log.Lines().end(), [](auto& l) {
        return l.find(
                   "AVISO: la tabla \"sin_origen\" no tiene la columna Archivo_Origen: no se "
                   "puede comprobar si el archivo ya estaba cargado.") != std::string::npos;
    });
    EXPECT_EQ(warned, 1);
}

TEST_F(Workflow, ReplacingAFilesRowsKeepsTheOtherFilesAndACancelKeepsEverything) {
    dialogs.Name = "ventas";
    dialogs.Table = rtAnadir;
    const std::string enero = Csv("enero.csv", SalesCsv(3));
    ASSERT_EQ(Import(enero).Fin, ffCompletado);
    ASSERT_EQ(Import(Csv("febrero.csv", SalesCsv(2))).Fin, ffCompletado);
    // The rows to replace are found by file name even though the size has changed: the 3 old rows
    // of enero give way to 5, and the 2 of febrero stay.
    Csv("enero.csv", SalesCsv(5));  // enero corrected: five rows now
    dialogs.Table = rtReemplazarArchivo;
    const auto r = Import(enero);
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    const auto files = [this] {
        TIEStringArray list;
        store.CountSourceFiles("ventas", list);
        return list;
    };
    EXPECT_EQ(files(), (TIEStringArray{"enero.csv=5", "febrero.csv=2"}));

    Csv("enero.csv", SalesCsv(6));
    // Three imports of two runs each have gone by, so 6 + 2 = 8 is the write of the fourth; run 7
    // is its reading.
    runner.CancelRun = static_cast<int>(runner.Captions.size()) + 2;  // the next write
    runner.CancelAt = 3;
    EXPECT_EQ(Import(enero).Fin, ffCancelado);
    // The cancel comes after the write has begun, yet the 5 earlier rows of enero are still there:
    // removing the old rows and adding the new ones take effect together or not at all.
    EXPECT_EQ(files(), (TIEStringArray{"enero.csv=5", "febrero.csv=2"}));
}

TEST_F(Workflow, SeveralFilesGoOnPastAFailureAndStopAtACancel) {
    // The missing file sits in the middle, so that "b" shows the batch going on after an error.
    const TIEStringArray paths = {Csv("a.csv", SalesCsv(2)), dir.File("no-esta.csv"),
                                  Csv("b.csv", SalesCsv(3))};
    const ImportBatch batch = ImportarArchivos(ctx, paths, ifUnknown, TIEOptions());
    EXPECT_FALSE(batch.AllImported());
    EXPECT_EQ(Rows("a"), 2);
    EXPECT_EQ(Rows("b"), 3);
    EXPECT_TRUE(Logged("Importación de 3 archivo(s): 2 importado(s), 1 con error: no-esta.csv."));

    // A cancel while the first file is written stops the rest.
    runner.CancelRun = static_cast<int>(runner.Captions.size()) + 2;
    runner.CancelAt = 1;
    const TIEStringArray more = {Csv("c.csv", SalesCsv(2)), Csv("d.csv", SalesCsv(2)),
                                 Csv("e.csv", SalesCsv(2))};
    const ImportBatch cancelled = ImportarArchivos(ctx, more, ifUnknown, TIEOptions());
    EXPECT_TRUE(cancelled.Cancelled());
    // The table of the interrupted file is gone too, not just those of the files that were never
    // started. The message counts only the latter, d and e.
    EXPECT_FALSE(store.TableExists("c"));
    EXPECT_FALSE(store.TableExists("d"));
    EXPECT_TRUE(
        Logged("Importación cancelada por el usuario: no se importan los 2 archivo(s) que "
               "quedaban."));
}

TEST_F(Workflow, AcumularAppendsWithoutAskingOnlyWhenStructureMatches) {
    ASSERT_EQ(Import(Csv("enero.csv", SalesCsv(4))).Fin, ffCompletado);
    TIEOptions o;
    o.AppendToOpen = true;
    // Appending without questions needs both the option and an open table; the structure is then
    // compared before any row is written.
    ctx.TablaAbierta = "enero";
    dialogs.Asked.clear();
    auto r = Import(Csv("febrero.csv", SalesCsv(2)), o);
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    EXPECT_TRUE(dialogs.Asked.empty());
    EXPECT_EQ(Rows("enero"), 6);
    EXPECT_TRUE(Logged("Acumulando en \"enero\" (4 fila(s) ya cargadas): la estructura coincide."));

    // One column more than the table has is enough to refuse the file. The result is an error and
    // not a fallback to the usual questions, so the single box shown is the explanation and the
    // table stays at 6 rows.
    r = Import(Csv("marzo.csv", SalesCsv(2, "Fecha;Importe;Cliente;Extra")), o);
    EXPECT_EQ(r.Fin, ffError);
    EXPECT_EQ(Rows("enero"), 6);
    ASSERT_EQ(dialogs.Asked.size(), 1u);
    EXPECT_EQ(dialogs.Asked[0].rfind(
                  "Importar|No se puede acumular en \"enero\": la estructura no coincide.", 0),
              0u);
    EXPECT_NE(dialogs.Asked[0].find(
                  "No se ha importado nada. Desmarque \"Acumular\" para elegir otra opción"),
              std::string::npos);
    EXPECT_TRUE(Logged("  - "));
}

TEST_F(Workflow, AcumularWithoutAnOpenTableAsksForTheName) {
    TIEOptions o;
    o.AppendToOpen = true;
    // TablaAbierta has not been set, so there is nothing to append to and the import goes the
    // ordinary way, starting with the name.
    ASSERT_EQ(Import(Csv("solo.csv", SalesCsv(2)), o).Fin, ffCompletado);
    ASSERT_FALSE(dialogs.Asked.empty());
    EXPECT_EQ(dialogs.Asked[0].rfind("Tabla destino|", 0), 0u);
}

TEST_F(Workflow, EmptyFileAsksBeforeCreatingAnEmptyTable) {
    // A header with no rows under it. The columns are known, so a table can be made, but only
    // after a yes; a no leaves nothing behind.
    const std::string path = Csv("vacio.csv", "A;B\r\n");
    dialogs.Answers = {false};
    EXPECT_EQ(Import(path).Fin, ffDesistido);
    EXPECT_FALSE(store.TableExists("vacio"));
    EXPECT_TRUE(Logged("El archivo no contiene filas de datos."));
    dialogs.Answers = {true};
    EXPECT_EQ(Import(path).Fin, ffCompletado);
    EXPECT_TRUE(store.TableExists("vacio"));
    EXPECT_EQ(Rows("vacio"), 0);
}

TEST_F(Workflow, CancelWhileReadingCreatesNothing) {
    runner.CancelRun = 1;
    // The cancel falls in the reading run, before any table exists, which is why the message can
    // say that none was created.
    runner.CancelAt = 10;
    const auto r = Import(Csv("largo.csv", SalesCsv(100)));
    EXPECT_EQ(r.Fin, ffCancelado);
    EXPECT_FALSE(store.TableExists("largo"));
    EXPECT_TRUE(Logged("Importación cancelada por el usuario. No se ha creado ninguna tabla."));
    EXPECT_FALSE(log.ProcessRunning());
}

TEST_F(Workflow, CancelDuringKindInferenceStopsBeforeTheNamePrompt) {
    // After reading, the analysis reports one step per column and four for
    // the derived columns: 3 + 4.
    runner.CancelWhenTotalIs = 7;
    const auto r = Import(Csv("largo.csv", SalesCsv(100)));
    EXPECT_EQ(r.Fin, ffCancelado);
    // The streamed front() is evaluated only when the check fails, and then there is at least one
    // entry to show.
    EXPECT_TRUE(dialogs.Asked.empty()) << dialogs.Asked.front();
    EXPECT_FALSE(store.TableExists("largo"));
    EXPECT_TRUE(Logged("Importación cancelada por el usuario. No se ha creado ninguna tabla."));
}

TEST_F(Workflow, CancelWhileWritingDropsTheNewTable) {
    runner.CancelRun = 2;
    // Halfway through the 100 rows the new table has been started, so the cancel has to remove it
    // again.
    runner.CancelAt = 50;
    const auto r = Import(Csv("largo.csv", SalesCsv(100)));
    EXPECT_EQ(r.Fin, ffCancelado);
    EXPECT_FALSE(store.TableExists("largo"));
    EXPECT_TRUE(Logged("Grabación cancelada por el usuario."));
    // The list is refreshed with an empty name, since the table that would have been opened no
    // longer exists.
    EXPECT_EQ(refreshed.back(), "");
}

TEST_F(Workflow, ReadErrorIsLoggedAndShown) {
    const auto r = Import(dir.File("no-existe.csv"));
    EXPECT_EQ(r.Fin, ffError);
    // The same failure goes to two places: the log, with a prefix of its own, and a box under the
    // caption "Importar".
    EXPECT_TRUE(Logged("ERROR de importación: No existe el archivo"));
    ASSERT_FALSE(dialogs.Asked.empty());
    EXPECT_EQ(dialogs.Asked.back().rfind("Importar|No existe el archivo", 0), 0u);
}

TEST_F(Workflow, ImportWithoutConnectionIsRefused) {
    // This store is never opened, and the context is pointed at it in place of the fixture's. The
    // refusal counts as an error, not as the user giving up.
    TIEStore closed(dir.File("otra.sqlite"));
    ctx.Store = &closed;
    EXPECT_EQ(Import(Csv("a.csv", SalesCsv(1))).Fin, ffError);
    EXPECT_EQ(dialogs.Asked.back(), "Importar|No hay conexión con la base de datos.");
}

TEST_F(Workflow, AnExportByExtensionNamesItsFormat) {
    ASSERT_EQ(Import(Csv("ventas.csv", SalesCsv(3))).Fin, ffCompletado);
    ctx.TablaAbierta = "ventas";
    store.OpenTable("ventas");
    for (const TIEFormat format : {ifCsv, ifXml, ifHtml, ifSql}) {
        // With ifUnknown passed to the export, the extension is the only hint of the format, and
        // the log must show the format found from it.
        const std::string file = dir.File(std::string("salida.") + FormatExtensions[format]);
        ASSERT_EQ(ExportarTabla(ctx, file, ifUnknown, TIEOptions(), false).Fin, ffCompletado);
        EXPECT_TRUE(Logged(std::string("Exportando \"ventas\" a ") + FormatNames[format] + "..."))
            << FormatNames[format];
    }
    EXPECT_FALSE(Logged("Exportando \"ventas\" a Desconocido..."));
}

// Where a format writes a name for the rows (an XML dataset, a sheet, a
// page's title, a script's table), an exported table goes by its own name
// and the result of a statement by the file's: never by the grid query's.
TEST_F(Workflow, AnExportIsNamedAfterItsTableOrForAStatementAfterItsFile) {
    ASSERT_EQ(Import(Csv("ventas.csv", SalesCsv(3))).Fin, ffCompletado);
    // Reads an export back and returns the lines the reader logs, because the sheet name of a
    // workbook cannot be looked for in the raw bytes as in a text format. It captures nothing,
    // which lets it convert to the function pointer in the table of cases.
    auto imported = [](const std::string& file) {
        std::string lines;
        ImportFile(
            file, ifUnknown, nullptr, [&](const std::string& l) { lines += l + "\n"; }, nullptr);
        return lines;
    };
    const struct {
        TIEFormat format;
        std::string (*shown)(const std::string& file);  // where the name shows
        const char* text;                               // %s: the name
    } cases[] = {
        {ifXml, ReadAll, "<dataset nombre=\"%s\""},
        {ifHtml, ReadAll, "<title>%s</title>"},
        {ifSql, ReadAll, "INSERT INTO %s "},
        {ifXls, imported, "Hoja(s) en el libro: %s\n"},
        {ifExcel, imported, "Hoja \"%s\" (de 1 hoja(s): %s)."},
    };
    const struct {
        const char* what;
        bool statement;
        const char* name;
    } sources[] = {{"a table", false, "ventas"}, {"a statement", true, "resumen"}};
    for (const auto& source : sources) {
        // The table stays "ventas" for the statement as well, so RejillaEsConsulta alone decides
        // between the two names.
        ctx.TablaAbierta = "ventas";
        ctx.RejillaEsConsulta = source.statement;
        if (source.statement)
            store.OpenSQL("SELECT Cliente, Importe FROM ventas");
        else
            store.OpenTable("ventas");
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(source.what) + ", " + FormatNames[c.format]);
            // The file is called "resumen" for both sources: a table's export that took its name
            // from the file would show "resumen" where "ventas" is expected.
            const std::string file = dir.File(std::string("resumen.") + FormatExtensions[c.format]);
            ASSERT_EQ(ExportarTabla(ctx, file, c.format, TIEOptions(), false).Fin, ffCompletado);
            const std::string shown = c.shown(file);
            // The name is given twice because the ifExcel text has two places for it.
            EXPECT_NE(shown.find(Format(c.text, source.name, source.name)), std::string::npos)
                << shown;
            EXPECT_EQ(shown.find("IEQuery"), std::string::npos) << shown;
        }
    }
}

// A table exported and read again comes back with the columns it had: the
// breakdown of its dates is in the file already (Fecha_Año as Fecha_Ano)
// and is not made a second time.
TEST_F(Workflow, AnExportedTableReadAgainKeepsItsColumns) {
    ASSERT_EQ(Import(Csv("ventas.csv", SalesCsv(4))).Fin, ffCompletado);
    TIEStringArray fields, again;
    store.GetFieldNames("ventas", fields);
    ASSERT_NE(std::find(fields.begin(), fields.end(), "Fecha_Ano"), fields.end());
    store.OpenTable("ventas");
    ctx.TablaAbierta = "ventas";
    TIEOptions o;
    o.Delimiter = ';';
    const std::string file = dir.File("exportada.csv");
    ASSERT_EQ(ExportarTabla(ctx, file, ifCsv, o, false).Fin, ffCompletado);

    dialogs.Name = "copia";
    const auto r = Import(file);
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    store.GetFieldNames("copia", again);
    // Compares names and order together, so a column that is added, lost or moved makes the lists
    // differ.
    EXPECT_EQ(again, fields);
    EXPECT_TRUE(
        Logged("Columna Fecha: el archivo ya trae 4 columna(s) de su desglose; no se vuelven a "
               "derivar."));
    // One new column would mean that a single part of the date, out of the four, had not been
    // recognised.
    EXPECT_FALSE(Logged("Fechas y horas desglosadas: 1 columna(s) nueva(s)"));
}

TEST_F(Workflow, ExportWholeTableOrOnlyWhatTheGridShows) {
    ASSERT_EQ(Import(Csv("ventas.csv", SalesCsv(10))).Fin, ffCompletado);
    ctx.TablaAbierta = "ventas";
    std::string sql;
    TIEFiltroColumna f;
    f.Campo = "Cliente";
    f.Operador = ofIgual;
    f.Valor = "Cliente 3";
    // The filter is in place before both exports, so the first one shows that the whole table goes
    // out even while the grid shows a single row.
    store.OpenFiltered(sql, "ventas", "", {f});
    ctx.FiltroActivo = true;
    TIEOptions o;
    o.Delimiter = ';';

    const std::string all = dir.File("todo.csv");
    ASSERT_EQ(ExportarTabla(ctx, all, ifCsv, o, false).Fin, ffCompletado);
    EXPECT_TRUE(Logged("Exportando \"ventas\" a CSV / texto..."));
    const std::string some = dir.File("filtrado.csv");
    ASSERT_EQ(ExportarTabla(ctx, some, ifCsv, o, true).Fin, ffCompletado);
    EXPECT_TRUE(Logged("Exportando \"ventas\" (sólo lo filtrado: 1 fila(s)) a CSV / texto..."));
    EXPECT_TRUE(Logged("Archivo generado: " + some));

    auto lines = [](const std::string& text) {
        size_t n = 0;
        for (char c : text)
            n += c == '\n';
        return n;
    };
    // Each line ends in one line feed, so the count is the header plus the rows: 1 + 10 for the
    // whole table and 1 + 1 for the filtered one.
    EXPECT_EQ(lines(ReadAll(all)), 11u);
    EXPECT_EQ(lines(ReadAll(some)), 2u);
    EXPECT_NE(ReadAll(some).find("Cliente 3"), std::string::npos);
    // No answer was queued, so the question about opening the file got a "No".
    EXPECT_TRUE(dialogs.Opened.empty());
    EXPECT_EQ(dialogs.Asked.back(),
              "Exportar|Archivo generado:\r\n" + some + "\r\n\r\n¿Abrirlo ahora?");
}

TEST_F(Workflow, ExportCancelledLeavesNoFileAndAnswerYesOpensIt) {
    ASSERT_EQ(Import(Csv("ventas.csv", SalesCsv(50))).Fin, ffCompletado);
    store.OpenTable("ventas");
    ctx.TablaAbierta = "ventas";
    const std::string target = dir.File("salida.csv");
    // An export is one run, so the next number is enough, unlike the +2 that reaches the write of
    // an import.
    runner.CancelRun = runner.Captions.size() + 1;
    runner.CancelAt = 10;
    EXPECT_EQ(ExportarTabla(ctx, target, ifCsv, TIEOptions(), false).Fin, ffCancelado);
    EXPECT_FALSE(std::filesystem::exists(target));
    EXPECT_TRUE(
        Logged("Exportación cancelada por el usuario. No se ha dejado ningún archivo a medias."));

    // A negative item switches the cancel off, so the same target can now be written to the end.
    runner.CancelAt = -1;
    dialogs.Answers = {true};
    EXPECT_EQ(ExportarTabla(ctx, target, ifCsv, TIEOptions(), false).Fin, ffCompletado);
    // A single entry also shows that the cancelled export opened nothing.
    EXPECT_EQ(dialogs.Opened, std::vector<std::string>{target});
}

TEST_F(Workflow, ExportWithoutAnOpenTableIsRefused) {
    // With nothing to export the workflow ends as given up, whereas an import without a connection
    // ends as an error.
    EXPECT_EQ(ExportarTabla(ctx, dir.File("x.csv"), ifCsv, TIEOptions(), false).Fin, ffDesistido);
    EXPECT_EQ(dialogs.Asked.back(), "Exportar|No hay ninguna tabla abierta.");
}

// The files a table holds rows of are listed after every load: known from the
// load for a table it created, counted in the table after an append, and
// counted when the file brings a column of that name of its own.
TEST_F(Workflow, SourceFilesAreListedAfterEveryLoad) {
    TIEOptions o;
    o.AddSourceColumn = true;
    ASSERT_EQ(Import(Csv("enero.csv", SalesCsv(4)), o).Fin, ffCompletado);
    EXPECT_TRUE(Logged("La tabla \"enero\" acumula 1 archivo(s):"));
    EXPECT_TRUE(Logged("  - enero.csv: 4 fila(s)"));

    o.AppendToOpen = true;
    ctx.TablaAbierta = "enero";
    ASSERT_EQ(Import(Csv("febrero.csv", SalesCsv(2)), o).Fin, ffCompletado);
    EXPECT_TRUE(Logged("La tabla \"enero\" acumula 2 archivo(s):"));
    EXPECT_TRUE(Logged("  - febrero.csv: 2 fila(s)"));

    TIEOptions own;
    own.AddSourceColumn = false;
    // The file brings its own Archivo_Origen and the option is off, so the names listed are values
    // from its rows: a.csv twice and b.csv once, not "propia.csv".
    ASSERT_EQ(
        Import(Csv("propia.csv", "Id;Archivo_Origen\r\n1;a.csv\r\n2;b.csv\r\n3;a.csv\r\n"), own)
            .Fin,
        ffCompletado);
    EXPECT_TRUE(Logged("La tabla \"propia\" acumula 2 archivo(s):"));
    EXPECT_TRUE(Logged("  - a.csv: 2 fila(s)"));
}

// A header of a megabyte is one column name; the log shows a cut of it.
TEST_F(Workflow, AHugeHeaderIsNotEchoedWholeIntoTheLog) {
    const std::string header(1 << 20, 'h');
    const auto r = Import(Csv("ancho.csv", header + ";B\r\n1;2\r\n"));
    ASSERT_EQ(r.Fin, ffCompletado) << r.Error;
    size_t bytes = 0, longest = 0;
    for (const auto& line : log.Lines()) {
        bytes += line.size();
        longest = std::max(longest, line.size());
    }
    // The first limit catches the header echoed in one line, the second catches it spread or
    // repeated over many.
    EXPECT_LT(longest, 20000u);
    EXPECT_LT(bytes, 100000u);
    // The log keeps the first 200 characters and gives the full length, 1 << 20 = 1048576 bytes.
    EXPECT_TRUE(Logged("    1. \"" + std::string(200, 'h') + "... (1048576 bytes)\" -> "));
}
