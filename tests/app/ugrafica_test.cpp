// The chart tab of the main window against a real store: computing under the
// progress window, the summary, invalidation when the grid's rows change,
// the highlight menu, the chart PDF and the data table window.
#include <QApplication>
#include <QChart>
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>
#include <filesystem>

#include "app/ucontroladorgrafica.h"
#include "app/udatos.h"
#include "app/ugrafica.h"
#include "app/upestanas.h"
#include "app/utabladatos.h"
#include "app_fixture.h"
#include "banco_flujo.h"
#include "chart/uiechartini.h"
#include "chart/uielimite.h"
#include "chartview/uievistagrafica.h"
#include "core/uienombres.h"
#include "qtcontrols.h"
#include "shell.h"

namespace {

using testsupport::RunCommand;

// Holds one window per test on its own folder and store. Members are destroyed in reverse order,
// so the window goes first, while the runner it points to and the folder it works in still exist;
// keep w last.
struct TPestana {
    TAppFolder app;
    EjecutorPrueba runner;
    std::unique_ptr<TfrmMain> w;
    // With sample false the store starts without tables, and the tests of the "no table open"
    // state depend on that.
    explicit TPestana(bool sample = true) {
        if (sample) {
            FillSample(app);
            // Five rows in three zones. SQLite keeps 'x' as text even in a DOUBLE column, so
            // importe has one value that cannot be summed: Norte gives 10 + 5 = 15, Sur only 30
            // and Este 7. The NULL in coste does not affect a chart of importe.
            app.Sql(
                "CREATE TABLE zonas (zona VARCHAR(10), importe DOUBLE, coste DOUBLE);"
                "INSERT INTO zonas VALUES ('Norte', 10, 1), ('Sur', 30, 2), ('Norte', 5, 3),"
                "('Este', 7, NULL), ('Sur', 'x', 4);");
        }
        // The tables are written before the window opens, so it finds them in the store at start.
        w = app.Open();
        // Set before anything is computed, so that each run goes through the test runner, which
        // records its caption and can cancel it. The window only borrows the pointer.
        w->SetEjecutor(&runner);
        w->show();
    }
    ChartController& G() { return *w->Grafica(); }
    TPageControl* Paginas() { return Control<TPageControl>(*w, "pcCentro"); }
    QWidget* TabGrafica() { return Control<QWidget>(*w, "tabGrafica"); }
    QAction* Action(const char* name) { return w->findChild<QAction*>(name); }
    template <class T>
    T* Find(const char* name) {
        return Control<T>(*w, name);
    }
    // Shows the chart tab and lets the queued recalculation run.
    void MostrarGrafica() {
        // The menu action shows the tab but the calculation is only queued, so without processing
        // events a test would still see no chart.
        Action("mnuAnalisisGrafico")->trigger();
        QCoreApplication::processEvents();
    }
    QString Resumen() { return Find<QLabel>("lblResumenGraf")->text(); }
};

// Gives the last box shown as "title|text". The empty case is handled apart because back() on an
// empty vector is undefined.
std::string LastAsked(const TAppFolder& app) {
    return app.dialogs.Asked.empty() ? std::string() : app.dialogs.Asked.back();
}

}  // namespace

class ChartTabTest : public QObject {
    Q_OBJECT
private slots:
    void ChartsTheOpenTableUnderTheProgressWindow() {
        TPestana t;
        t.w->OpenTable("zonas");
        // Opening a table computes nothing while the chart tab is hidden: the PDF button stays
        // disabled and the summary only tells how to begin.
        QVERIFY(!t.Find<QPushButton>("btnGraficaPdf")->isEnabled());
        QCOMPARE(t.Resumen(), QString::fromUtf8("Sin gráfica todavía: pulse Configurar gráfica "
                                                "(menú Análisis → Análisis Gráfico)."));
        t.MostrarGrafica();
        QCOMPARE(t.Paginas()->currentWidget(), t.TabGrafica());
        QVERIFY(t.G().HayGrafica());
        // Comparing the whole list also proves that showing the tab started one run and not two.
        QCOMPARE(t.runner.Captions, std::vector<std::string>{"Calcular la gráfica"});
        const TIEChartSpec& definition = t.G().Definition();
        // The definition was not touched by the test, so these are the defaults for zonas: the
        // text column as category, importe alone although coste is numeric too, and the table name
        // as title.
        QCOMPARE(definition.CampoX, std::string("zona"));
        QCOMPARE(definition.CamposY, TIEStringArray{"importe"});
        QCOMPARE(definition.Titulo, std::string("zonas"));
        // The row holding 'x' counts among the five read, although the next line of the log
        // reports it as not summed.
        QVERIFY(Logged(*t.w, "Gráfica Barras: 3 categoría(s), 1 serie(s), 5 fila(s) leídas."));
        QVERIFY(Logged(*t.w, "1 fila(s) sin valor numérico no se han sumado."));
        QCOMPARE(t.Resumen(),
                 QString::fromUtf8("Barras de importe por zona   ·   3 categoría(s), 1 serie(s), "
                                   "5 fila(s) leídas"));
        QVERIFY(t.Find<QPushButton>("btnGraficaPdf")->isEnabled());
        QVERIFY(t.Find<QPushButton>("btnVerTablaDatos")->isEnabled());
        QCOMPARE(t.G().Vista()->chart()->title(), QString("zonas"));
    }

    void NothingToChartWithoutATable() {
        TPestana t(false);
        QCOMPARE(t.Resumen(), QString("No hay ninguna tabla abierta."));
        // Called directly, because the refusal has to come from the controller itself and before
        // the runner starts; the empty caption list below confirms it.
        t.G().Graficar();
        QCOMPARE(LastAsked(t.app), std::string("Gráfica|No hay ninguna tabla abierta."));
        QVERIFY(t.runner.Captions.empty());
        t.Find<QPushButton>("btnGraficaPdf")->setEnabled(true);
        t.G().ExportarPdf();
        // The export makes its own check for a chart and does not rely on its button being
        // disabled.
        QCOMPARE(LastAsked(t.app), std::string("Gráfica a PDF|Genere primero la gráfica."));
        t.G().VerTablaDatos();
        QCOMPARE(LastAsked(t.app), std::string("Tabla de datos|Genere primero la gráfica."));
    }

    void CancelAndErrorLeaveNoChart() {
        TPestana t;
        t.w->OpenTable("zonas");
        t.MostrarGrafica();
        QVERIFY(t.G().HayGrafica());
        // Runs are counted from 1. Showing the tab was the first, so 2 cancels the recalculation
        // that follows.
        t.runner.CancelRun = 2;
        t.G().Graficar();
        QVERIFY(Logged(*t.w, "Gráfica cancelada por el usuario."));
        // A cancelled run also discards the chart that was there before, and the buttons that
        // depend on a chart are disabled again.
        QVERIFY(!t.G().HayGrafica());
        QVERIFY(!t.Find<QPushButton>("btnVerTablaDatos")->isEnabled());

        // Definition() gives a reference to the live definition. The only value field does not
        // exist, so it is dropped with a log line, no field is left, and the calculation fails
        // with an error that is both logged and shown.
        t.G().Definition().CamposY = {"no_existe"};
        t.G().Graficar();
        QVERIFY(Logged(*t.w, "El campo \"no_existe\" no existe en los datos; se omite."));
        QVERIFY(Logged(*t.w, "ERROR al calcular la gráfica: Elija al menos un campo numérico"));
        QCOMPARE(LastAsked(t.app),
                 std::string("Gráfica|Elija al menos un campo numérico para el eje de valores."));
        QVERIFY(!t.G().HayGrafica());
    }

    void GridChangesClearTheChartAndRecomputeOnItsTab() {
        TPestana t;
        t.w->OpenTable("zonas");
        t.MostrarGrafica();
        // FilasLeidas is the measure used throughout this test: it follows the rows the grid
        // shows, not those of the table.
        QCOMPARE(t.G().Datos()->FilasLeidas, 5);
        t.w->Datos()->ApplySearch("Norte");
        // Cleared at once, computed again after the current event.
        QVERIFY(!t.G().HayGrafica());
        // The drawing is emptied together with the data, so no stale bars stay visible until the
        // new calculation.
        QVERIFY(t.G().Vista()->chart()->series().isEmpty());
        // The recalculation was posted to the event loop; this call is what runs it. The search
        // leaves the two Norte rows.
        QCoreApplication::processEvents();
        QVERIFY(t.G().HayGrafica());
        QCOMPARE(t.G().Datos()->FilasLeidas, 2);

        // On the data tab the chart only waits.
        t.Paginas()->setCurrentIndex(0);
        // An empty search brings back all the rows, which is a change too, but with the data tab
        // in front no run may follow even after the events are processed.
        t.w->Datos()->ApplySearch(QString());
        QCoreApplication::processEvents();
        QVERIFY(!t.G().HayGrafica());
        const size_t runs = t.runner.Captions.size();
        // Showing the chart tab computes it.
        t.Paginas()->setCurrentWidget(t.TabGrafica());
        // No events are processed between the tab change and this check: here the calculation
        // happens within the change itself, unlike the queued one after a search.
        QVERIFY(t.G().HayGrafica());
        QCOMPARE(t.runner.Captions.size(), runs + 1);
        QCOMPARE(t.G().Datos()->FilasLeidas, 5);

        // Another table: recomputed once the load has ended.
        t.w->OpenTable("ventas");
        QCoreApplication::processEvents();
        QVERIFY(t.G().HayGrafica());
        QCOMPARE(t.G().Datos()->FilasLeidas, 4);
        // Opening the other table cost one run only: the tab change made the first and this load
        // the second.
        QCOMPARE(t.runner.Captions.size(), runs + 2);
    }

    void OpeningATableRestoresTheCategoryAndFormatMemories() {
        // The table's stored chart sums importe by zona; the memories of zona
        // and of coste say otherwise, as after a saved configuration was
        // applied. A memory naming a field the table lacks drops that field.
        const struct {
            const char* valores;  // the grouping memory's value fields; null: none kept
            TIEAgregacion agregacion;
            TIEOrdenGrafica orden;
            // What the definition must hold after opening. In the second case "coste;perdido"
            // splits into two names, and only the one that exists in the table remains.
            TIEStringArray camposY;
            TIEFormatoValor formato;
            std::string personal;
        } cases[] = {
            {"coste", agMaximo, ogValor, {"coste"}, fvPorcentaje, "0.0 %"},
            {"coste;perdido", agMaximo, ogValor, {"coste"}, fvPorcentaje, "0.0 %"},
            {nullptr, agSuma, ogCategoria, {"importe"}, fvMiles, "#,##0"},
        };
        for (const auto& c : cases) {
            // A new window and settings file for each case, so no memory written by one case
            // reaches the next.
            TPestana t;
            {
                // Written with the window already open, which shows that the settings are read
                // when the table is opened and not just at start. The block ends the ini object
                // before that.
                TIEIniFile ini(t.app.paths.SettingsFile);
                TIEChartSpec guardada;
                guardada.CampoX = "zona";
                guardada.CamposY = {"importe"};
                guardada.Agregacion = agSuma;
                guardada.Orden = ogCategoria;
                guardada.FormatoValores = fvMiles;
                guardada.FormatoPersonal = "#,##0";
                // The base that applies when no memory exists, as in the third case, where all
                // these values must come back unchanged.
                SaveChartSettings(ini, "zonas", guardada);
                if (c.valores) {
                    TIEChartSpec memoria = guardada;
                    memoria.Agregacion = agMaximo;
                    memoria.Orden = ogValor;
                    memoria.CamposY = SplitText(c.valores, ';');
                    // Filed under the category field zona: it carries the aggregation, the order
                    // and the value fields.
                    SaveCategoryChoice(ini, "zonas", "zona", memoria);
                    // Changed only after the category choice was saved with the thousands format.
                    // A percentage in the result can therefore only come from the memory of coste,
                    // which applies because the category memory made coste the value field.
                    memoria.FormatoValores = fvPorcentaje;
                    memoria.FormatoPersonal = "0.0 %";
                    SaveFieldFormat(ini, "zonas", "coste", memoria);
                }
            }
            t.w->OpenTable("zonas");
            // The chart tab has not been shown, so the definition is filled in by opening the
            // table, before any calculation.
            const TIEChartSpec& definition = t.G().Definition();
            QCOMPARE(definition.CampoX, std::string("zona"));
            QCOMPARE(definition.Agregacion, c.agregacion);
            QCOMPARE(definition.Orden, c.orden);
            QCOMPARE(definition.CamposY, c.camposY);
            QCOMPARE(definition.FormatoValores, c.formato);
            QCOMPARE(definition.FormatoPersonal, c.personal);
        }
    }

    void DroppingTheOpenTableForgetsTheChartWithoutRecomputing() {
        // With another table left, that one opens and the chart tab waits
        // for the user; with none, the chart keeps no field of the table gone.
        for (const bool otraTabla : {true, false}) {
            // The flag also chooses the store: the sample has other tables beside zonas, while the
            // empty one gets zonas alone, so that deleting it leaves nothing to open.
            TPestana t(otraTabla);
            if (!otraTabla) {
                t.w->ExecLogged("CREATE TABLE zonas (zona VARCHAR(10), importe DOUBLE)");
                t.w->ExecLogged("INSERT INTO zonas VALUES ('Norte', 10), ('Sur', 30)");
                // The table was created by plain SQL, so the window's list has to be refreshed
                // before it can be opened.
                t.w->RefreshAndOpen("zonas");
            }
            t.w->OpenTable("zonas");
            t.MostrarGrafica();
            QVERIFY(t.G().HayGrafica());
            const size_t runs = t.runner.Captions.size();
            // Replaces the queue with one "Sí", for the question that precedes the deletion.
            t.app.dialogs.Answers = {true};
            t.w->DeleteCurrentTable();
            // Gives a wrongly queued recalculation the chance to run; without this the count of
            // runs would prove nothing.
            QCoreApplication::processEvents();
            QCOMPARE(t.w->OpenTableName(), std::string(otraTabla ? "clientes" : ""));
            // The chart tab is still in front, the situation in which a change of rows normally
            // recalculates, so the unchanged count of runs below is due to the deletion.
            QCOMPARE(t.Paginas()->currentWidget(), t.TabGrafica());
            QVERIFY(!t.G().HayGrafica());
            QCOMPARE(t.runner.Captions.size(), runs);
            if (!otraTabla) {
                // Leftover names here would point to columns of a table that no longer exists.
                QVERIFY(t.G().Definition().CampoX.empty());
                QVERIFY(t.G().Definition().CamposY.empty());
            }
        }
    }

    void HighlightMenuItems() {
        TPestana t;
        QAction* on = t.Action("mnuVerResaltar");
        QVERIFY(on->isChecked());
        // The item starts checked, so the first trigger switches highlighting off and the second
        // one on again.
        on->trigger();
        QVERIFY(Logged(*t.w, "Resaltar el valor de la serie: no."));
        QVERIFY(!t.w->ResaltarValor());
        on->trigger();
        QVERIFY(Logged(*t.w, "Resaltar el valor de la serie: sí."));

        struct Case {
            // nullopt stands for the input box being cancelled, which is not the same as accepting
            // it blank.
            std::optional<std::string> answer;
            int size;
            std::string asked;  // last box shown, empty when none after the input box
        };
        // The cases share one window and their order matters: 24 is set first, and the blank,
        // cancelled, too large and non-numeric entries must each leave it at 24. The last one
        // shows that the lower limit, 8, is itself accepted.
        const Case cases[] = {
            {"24", 24, ""},
            {"   ", 24, ""},
            {std::nullopt, 24, ""},
            {"200", 24, "Resaltar valor de la serie|Escriba un tamaño entre 8 y 96 puntos."},
            {"abc", 24, "Resaltar valor de la serie|Escriba un tamaño entre 8 y 96 puntos."},
            {"8", 8, ""},
        };
        for (const Case& c : cases) {
            t.app.dialogs.Names.push_back(c.answer);
            t.Action("mnuVerResaltarFuente")->trigger();
            QCOMPARE(t.w->ResaltarFuente(), c.size);
            const std::string last = LastAsked(t.app);
            // If the entry was accepted or ignored, the input box is still the last one shown.
            // Only its fixed beginning is compared, and the real text is printed on failure.
            if (c.asked.empty())
                QVERIFY2(last.starts_with("Resaltar valor de la serie|Tamaño de la letra del "
                                          "valor, en puntos (8 a 96):|"),
                         last.c_str());
            else
                QCOMPARE(last, c.asked);
        }
        QVERIFY(Logged(*t.w, "Tamaño de la letra del valor resaltado: 24 puntos."));
        QVERIFY(Logged(*t.w, "Tamaño de la letra del valor resaltado: 8 puntos."));
        t.w->SaveSettings();
        // The size of the last accepted case is the one that must reach the settings file.
        QVERIFY(t.app.ReadSettings().find("ResaltarValorFuente=8") != std::string::npos);
    }

    void ChartToPdfAsksLogsAndOffersToOpen() {
        TPestana t;
        t.w->OpenTable("zonas");
        t.MostrarGrafica();
        // Chosen without an extension on purpose: the export must add ".pdf" itself, as the later
        // checks on the file name show.
        const std::string file = t.app.dir.path().toStdString() + "/salida/zonas";
        // The export does not create folders, so this one has to exist beforehand.
        std::filesystem::create_directories(t.app.dir.path().toStdString() + "/salida");
        t.app.dialogs.Files.push_back(QString::fromStdString(file));
        // Meant for the question whether to open the file, the only one that needs a yes or no
        // here.
        t.app.dialogs.Answers.push_back(true);
        t.Find<QPushButton>("btnGraficaPdf")->click();
        const auto& asked = t.app.dialogs.Asked;
        QVERIFY(asked.size() >= 2);
        // Two boxes appear, the save dialog and then the question, so the proposed name is the
        // last entry but one.
        const std::string& proposal = asked[asked.size() - 2];
        QVERIFY2(proposal.starts_with("destino|Guardar la gráfica como PDF|zonas_"),
                 proposal.c_str());
        QVERIFY(proposal.ends_with(".pdf"));
        QCOMPARE(asked.back(),
                 "Gráfica a PDF|Archivo generado:\r\n" + file + ".pdf\r\n\r\n¿Abrirlo ahora?");
        QVERIFY(std::filesystem::exists(file + ".pdf"));
        QVERIFY(Logged(*t.w, "Gráfica exportada a PDF: " + file + ".pdf"));
        QCOMPARE(t.app.dialogs.Opened, std::vector<std::string>{file + ".pdf"});
        // The folder of the chosen file becomes the work folder of the window.
        QCOMPARE(t.w->WorkFolder(), t.app.dir.path().toStdString() + "/salida");

        // With the data table, and "No" to opening it.
        t.G().Definition().TablaDatos = true;
        // An extension in capitals counts as present: the result stays "2.PDF" and gets no second
        // ".pdf".
        t.app.dialogs.Files.push_back(QString::fromStdString(file + "2.PDF"));
        t.G().ExportarPdf();
        QVERIFY(Logged(*t.w, "Gráfica exportada a PDF, con la tabla de datos: " + file + "2.PDF"));
        // No answer was queued this time, which counts as "No", so the list still has only the
        // first file.
        QCOMPARE(t.app.dialogs.Opened.size(), size_t(1));
        std::string text;
        // QSKIP leaves the test function, so everything below runs only where pdftotext is found.
        if (RunCommand("command -v pdftotext >/dev/null") != 0)
            QSKIP("pdftotext no está instalado (scripts/install-deps.sh)");
        // The final "-" sends the text to standard output, where RunCommand collects it. The name
        // is quoted for the shell.
        QCOMPARE(RunCommand("pdftotext -raw '" + file + "2.PDF' -", &text), 0);
        for (const char* s :
             {"zona", "importe", "Norte", "Sur", "Este", "Totales (No Registros 3)", "tabla zonas"})
            QVERIFY2(text.find(s) != std::string::npos, s);

        // A folder that is not there: logged and shown, nothing written.
        t.app.dialogs.Files.push_back(QString::fromStdString(file + "/no/existe.pdf"));
        // "salida/zonas" without an extension was never created as a folder, so the path cannot be
        // written and the error must be logged as well as shown.
        t.G().ExportarPdf();
        QVERIFY(Logged(*t.w, "ERROR al exportar la gráfica: "));
        QVERIFY(LastAsked(t.app).starts_with("Gráfica a PDF|No se puede escribir el archivo"));
    }

    // A pie of more slices than it can show is drawn only after a "Sí".
    void TooManySlicesAskFirst() {
        TPestana t;
        std::string valores;
        // The limit is included in the loop, so it makes one category too many: 501 rows, c0 to
        // c500, against a maximum of 500. Only rows after the first are preceded by a comma.
        for (int i = 0; i <= kMaxPorcionesPastel; ++i)
            valores += (i ? ",('c" : "('c") + std::to_string(i) + "', 1)";
        t.app.Sql(
            "CREATE TABLE codigos (codigo TEXT, importe DOUBLE); INSERT INTO codigos VALUES " +
            valores + ";");
        t.w->OpenTable("codigos");
        // Taken after opening the table, because opening it fills the definition and would
        // overwrite these values.
        TIEChartSpec& definition = t.G().Definition();
        definition.CampoX = "codigo";
        definition.CamposY = {"importe"};
        definition.Tipo = ckPastel;
        // With 0 the categories are not cut down to a smaller number: all 501 reach the pie, as
        // the count further down confirms.
        definition.MaxCategorias = 0;
        t.G().Graficar();  // no answer given: "No"
        QVERIFY(LastAsked(t.app).starts_with(
            "Gráfica|El pastel tendría 501 porciones y el máximo es 500."));
        QVERIFY(!t.G().HayGrafica());
        QVERIFY(Logged(*t.w, "No se dibuja: El pastel tendría 501 porciones"));
        // One answer serves one question. It is used up by this drawing, so the export below gets
        // "No" again.
        t.app.dialogs.Answers.push_back(true);
        t.G().Graficar();
        QVERIFY(t.G().HayGrafica());
        QCOMPARE(t.G().Datos()->CategoriaCount(), kMaxPorcionesPastel + 1);
        // Its PDF asks again, before the file is chosen.
        const size_t antes = t.app.dialogs.Asked.size();
        t.G().ExportarPdf();
        // Exactly one box more: after the "No" the save dialog is not reached.
        QCOMPARE(t.app.dialogs.Asked.size(), antes + 1);
        QVERIFY(LastAsked(t.app).starts_with(
            "Gráfica a PDF|El pastel tendría 501 porciones y el máximo es 500."));
    }

    void DataTableWindowFromTheTab() {
        TPestana t;
        t.w->OpenTable("zonas");
        t.MostrarGrafica();
        bool seen = false;
        // The click below does not return while the modal window is open. The checks are therefore
        // queued first, and the zero timer runs them inside the event loop of that window.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmTablaDatos*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            // A failed QVERIFY in the lambda leaves only the lambda, so this flag lets the test
            // itself notice whether the window was found.
            seen = true;
            QCOMPARE(dlg->windowTitle(), QString::fromUtf8("Tabla de datos de la gráfica"));
            QCOMPARE(dlg->findChild<QLabel*>("lblTitulo")->text(), QString("zonas"));
            QCOMPARE(dlg->findChild<QLabel*>("lblResumen")->text(), t.Resumen());
            auto* grid = dlg->findChild<QTableWidget*>("grid");
            QCOMPARE(grid->rowCount(), 4);  // three categories and the totals
            QCOMPARE(grid->horizontalHeaderItem(0)->text(), QString("zona"));
            // The totals are the last row, after the categories in rows 0 to 2, and the only one
            // of the rows checked here in bold.
            QCOMPARE(grid->item(3, 0)->text(), QString("Totales (No Registros 3)"));
            QVERIFY(grid->item(3, 1)->font().bold());
            QVERIFY(!grid->item(0, 1)->font().bold());
            // Closes the window so that the click can return; without it the test would hang.
            dlg->accept();
        });
        t.Find<QPushButton>("btnVerTablaDatos")->click();
        QVERIFY(seen);
        // The window keeps its place.
        QVERIFY(t.app.ReadSettings().find("[Ventana.TablaDatos]") != std::string::npos);
    }

    void DataTableClipboardAsTextAndHtml() {
        // Row 0 holds the headings and the data start at row 1. The totals added below agree with
        // the rows: 1 + 2 + ... + 12 = 78, and twelve times 1 = 12.
        TIETablaTexto table{{"Categoría", "Ventas", "Costes"}};
        for (int i = 1; i <= 12; ++i)
            table.push_back({"Zona " + std::to_string(i), std::to_string(i), "1"});
        // Either value would spoil a careless copy: a tab would open an extra column in the plain
        // text, so it is turned into a space, and the tag must be escaped in the HTML.
        table[1][0] = "Con\ttabulador";
        table[2][0] = "<b>";
        table.push_back({"Totales (No Registros 12)", "78", "12"});
        TfrmTablaDatos dlg(std::string(), nullptr);
        // The last argument says whether the final row is a row of totals. It is then counted
        // apart, as "12 fila(s) y totales", and styled in the HTML.
        dlg.Cargar(table, "Título", "Resumen", true);
        QVERIFY(dlg.TotalesVisibles());
        dlg.findChild<QPushButton*>("btnCopiar")->click();
        QCOMPARE(dlg.findChild<QLabel*>("lblCopiado")->text(),
                 QString("Copiada: 12 fila(s) y totales, 3 columna(s)."));
        // Both forms are offered at once, so the program that pastes can pick the one it
        // understands.
        const QMimeData* mime = QApplication::clipboard()->mimeData();
        QVERIFY(mime->hasHtml() && mime->hasText());
        QVERIFY(mime->text().contains("Con tabulador\t1\t1\r\n"));
        QVERIFY(mime->text().startsWith(QString::fromUtf8("Categoría\tVentas\tCostes\r\n")));
        QVERIFY(mime->html().contains("&lt;b&gt;"));
        QVERIFY(
            mime->html().contains("background:#D9E1F2;font-weight:bold;text-align:left\">Totales"));

        // Without totals, and Ctrl+C does the same.
        dlg.Cargar(table, "Título", "Resumen", false);
        dlg.show();
        dlg.activateWindow();
        // The key press needs an active window with the grid in it, and activation is
        // asynchronous, so the test waits for it.
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QTest::keyClick(dlg.findChild<QTableWidget*>("grid"), Qt::Key_C, Qt::ControlModifier);
        // The same table now counts 13 rows, because the row of totals is taken as one more row of
        // data.
        QCOMPARE(dlg.findChild<QLabel*>("lblCopiado")->text(),
                 QString("Copiada: 13 fila(s), 3 columna(s)."));
        QVERIFY(!QApplication::clipboard()->mimeData()->html().contains(
            "font-weight:bold;text-align:left\">Totales"));
    }
};

// Supplies main() with a QApplication, which widgets need. The include after it brings in the
// meta-object code, necessary because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(ChartTabTest)
#include "ugrafica_test.moc"
