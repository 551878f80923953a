// Drill-down from the main window against a real store: a double click on a
// bar opens the field choice and then a tab of that bar's rows (checked
// against SQL on the same table), drilling on from a tab, the "(sin valor)"
// and "Otros" categories, letter case, the end of the fields, cancelling,
// and the closing of the tabs.
#include <QApplication>
#include <QChart>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>
#include <cmath>
#include <filesystem>

#include "app/ucontroladorgrafica.h"
#include "app/udatos.h"
#include "app/udrillcampo.h"
#include "app/udrilldown.h"
#include "app/ugrafica.h"
#include "app/upestanas.h"
#include "app/uprogreso.h"
#include "app/utabladatos.h"
#include "app_fixture.h"
#include "banco_flujo.h"
#include "chartview/uiechartview.h"
#include "chartview/uievistagrafica.h"
#include "qtcontrols.h"
#include "sql_support.h"

namespace {

// zona has a null and a blank value, ciudad the same town in three spellings
// of letter case, and "Este" is spelt in two.
constexpr const char* kVentas =
    "CREATE TABLE ventas (zona VARCHAR(10), producto VARCHAR(10), ciudad VARCHAR(10), "
    "importe DOUBLE);"
    "INSERT INTO ventas VALUES"
    "('Norte', 'Pan', 'Ávila', 10), ('Norte', 'Pan', 'ÁVILA', 5), ('Norte', 'Vino', 'ávila', 7),"
    "('Norte', 'Vino', 'Ávila', 1), ('Norte', 'Queso', 'Ávila', 2),"
    "('Sur', 'Pan', 'Cádiz', 30), ('Sur', 'Queso', 'Huelva', 4),"
    "('Este', 'Pan', 'Murcia', 8), ('ESTE', 'Vino', 'Murcia', 6),"
    "('Oeste', 'Vino', 'Cáceres', 3), ('Centro', 'Pan', 'Madrid', 9),"
    "(NULL, 'Pan', 'Soria', 11), ('  ', 'Vino', 'Soria', 12);";

// The text a category is formed from, as SQL.
constexpr const char* kCategoriaZona =
    "CASE WHEN zona IS NULL OR trim(zona) = '' THEN '(sin valor)' ELSE zona END";

// While armed, answers the field choice dialog whenever it shows: the
// field whose item starts with Campo, or "Cancelar" when Campo is empty;
// what the dialog showed is kept.
struct TRespuestaCampo {
    // Compared with three spaces appended, the gap the dialog puts before the value count, so "a"
    // would not pick an item such as "ab   (2 valores)".
    std::string Campo;
    // The timer ticks for the object's whole life; a choice dialog that shows while this is false
    // is left unanswered.
    bool Armada = false;
    QStringList Items;
    QString Ruta, Filas;
    bool Aceptar = false;
    // Goes up by one for each dialog answered, since every tick that finds one ends in a click on
    // a button. It is not reset, so a test that reuses the object reads a running total.
    int Vistos = 0;
    QTimer timer;

    // The field choice is modal, so the test's own code is blocked while it is open. The timer
    // still fires in the dialog's event loop, and that is where the answer is given. The lambda
    // holds this object's address, so the object has to stay where it was built.
    TRespuestaCampo() {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            // The cast gives null both when no modal window is open and when another kind is, such
            // as a progress window, so those ticks do nothing.
            auto* d = qobject_cast<TfrmDrillCampo*>(QApplication::activeModalWidget());
            if (!d || !Armada) return;
            ++Vistos;
            auto* lista = d->findChild<QListWidget*>("lstCampos");
            Items.clear();
            for (int i = 0; i < lista->count(); ++i)
                Items << lista->item(i)->text();
            Ruta = d->findChild<QLabel*>("lblRuta")->text();
            Filas = d->findChild<QLabel*>("lblFilas")->text();
            Aceptar = d->findChild<QPushButton*>("btnAceptar")->isEnabled();
            // An empty Campo skips the loop altogether and falls through to "Cancelar".
            for (int i = 0; i < lista->count() && !Campo.empty(); ++i)
                if (lista->item(i)->text().startsWith(QString::fromStdString(Campo) + "   ")) {
                    // The row has to be current before the click, because accepting the dialog
                    // takes the selected field.
                    lista->setCurrentRow(i);
                    d->findChild<QPushButton*>("btnAceptar")->click();
                    return;
                }
            // Also reached when no item matches Campo: a field that is not offered ends as a
            // cancelled choice instead of leaving the test stuck in the dialog.
            d->findChild<QPushButton*>("btnCancelar")->click();
        });
        timer.start();
    }
};

// The window is declared last, so it is destroyed first, while the folder it works in and the
// runner it points to still exist.
struct TDrill {
    TAppFolder app;
    EjecutorPrueba runner;
    std::unique_ptr<TfrmMain> w;

    // The SQL has to create a table called ventas, as that is the one opened here. The window is
    // sized and shown because the tests send mouse events to places computed from the drawn chart.
    explicit TDrill(const char* sql = kVentas) {
        app.Sql(sql);
        w = app.Open();
        w->SetEjecutor(&runner);
        w->resize(1100, 760);
        w->show();
        w->OpenTable("ventas");
    }
    ChartController& G() { return *w->Grafica(); }
    TPageControl* Paginas() { return Control<TPageControl>(*w, "pcCentro"); }
    QWidget* TabGrafica() { return Control<QWidget>(*w, "tabGrafica"); }
    // The main chart of importe by campo.
    void Graficar(const std::string& campo, int maxCategorias = 20) {
        // A reference to the chart's own definition: the fields below are changed in place and
        // take effect when Graficar is called.
        TIEChartSpec& definition = G().Definition();
        definition.CampoX = campo;
        definition.CamposY = {"importe"};
        definition.Agregacion = agSuma;
        // Past this many bars the rest fold into "Otros", which counts as one of them. The default
        // of 20 is above the number of values in any field charted here, so folding happens just
        // where a test asks for it.
        definition.MaxCategorias = maxCategorias;
        definition.Titulo = "Ventas";
        G().Graficar();
        QCoreApplication::processEvents();
        QVERIFY(G().HayGrafica());
    }
    // Where category c of the first series is drawn, in the view's
    // coordinates: the middle of its bar.
    static QPoint Punto(TIEVistaGrafica* vista, int c) {
        // The formatter is looked up by object name and used without a null check, so the view
        // must already hold a drawn chart.
        auto* fmt = vista->chart()->findChild<TIEFormateador*>("IEFormateadorValores");
        const TIEFuenteSerie& f = fmt->Fuentes.at(0);
        // The two calls give two positions of the same category that differ by the last argument.
        // Their mean falls inside the bar and not on its edge, so a click there hits it.
        return vista->DeGrafica((fmt->PosicionDe(f, c) + fmt->PosicionDe(f, c, true)) / 2);
    }
    // The comparison is exact, letter case included, so callers pass the spelling the chart shows.
    // A missing text aborts the program, which is why no value is returned after the loop.
    static int Categoria(const TIEChartDatos& datos, const std::string& texto) {
        for (int i = 0; i < datos.CategoriaCount(); ++i)
            if (datos.Categorias[static_cast<size_t>(i)] == texto) return i;
        qFatal("no category %s", texto.c_str());
    }
    // Double-clicks the bar of categoria on vista, answering the field
    // choice with campo; the tab that opened, or null.
    TIEPestanaDrill* Drill(TIEVistaGrafica* vista, const TIEChartDatos& datos,
                           const std::string& categoria, const std::string& campo,
                           TRespuestaCampo* respuesta = nullptr) {
        // Stands in when the caller does not care what the dialog showed; its timer ends with this
        // call.
        TRespuestaCampo propia;
        TRespuestaCampo& r = respuesta ? *respuesta : propia;
        r.Campo = campo;
        r.Armada = true;
        // Taken before the click so that a drill that opens nothing is told apart from one that
        // does; otherwise the last tab of an earlier drill would be returned.
        const size_t antes = w->Grafica()->PestanasDrill().size();
        // The count, the field choice and the computation all run inside this call, so disarming
        // and looking at the tab list straight afterwards is enough.
        QTest::mouseDClick(vista->viewport(), Qt::LeftButton, {},
                           Punto(vista, Categoria(datos, categoria)));
        r.Armada = false;
        if (w->Grafica()->PestanasDrill().size() == antes) return nullptr;
        // The newest tab is the last of this list, wherever its page was inserted in the page
        // control.
        return w->Grafica()->PestanasDrill().back();
    }
    // The same without the mouse, for runs whose progress window is
    // cancelled by a click of its own in the middle of the double click.
    bool DrillSinRaton(const std::string& categoria, const std::string& campo, TRespuestaCampo& r) {
        r.Campo = campo;
        r.Armada = true;
        const size_t antes = w->Grafica()->PestanasDrill().size();
        TIEVistaGrafica* vista = G().Vista();
        // The empty path marks a drill that starts at the main chart, and the chart's page is
        // passed as the origin of the new tab. The arguments are those of the main chart as
        // Graficar sets it up, title included.
        w->Grafica()->Drill(vista, G().Definition(), *G().Datos(), TIERutaDrill(), "Ventas",
                            TabGrafica(), Punto(vista, Categoria(*G().Datos(), categoria)));
        r.Armada = false;
        return w->Grafica()->PestanasDrill().size() > antes;
    }
    TIEPestanaDrill* DrillPrincipal(const std::string& categoria, const std::string& campo,
                                    TRespuestaCampo* respuesta = nullptr) {
        return Drill(G().Vista(), *G().Datos(), categoria, campo, respuesta);
    }
    // The result comes back as text, hence the std::to_string, std::stoi and std::stod around the
    // comparisons.
    std::string Sql(const std::string& sql) { return Value(app, sql); }
    // Entries have the form "title|text", with \r\n inside the text. Gives an empty string when
    // nothing has been asked yet.
    std::string LastAsked() const {
        return app.dialogs.Asked.empty() ? std::string() : app.dialogs.Asked.back();
    }
    // The label carries the number of open drill tabs in brackets, and no brackets when there are
    // none, so it shows whether the window kept up with the list.
    QString Boton() { return w->findChild<QPushButton*>("btnCerrarDrills")->text(); }
};

// Reads the first series, which is enough because Graficar sets a single value field.
double Total(const TIEChartDatos& datos, const std::string& categoria) {
    return datos.Serie(0).ValorEn(TDrill::Categoria(datos, categoria));
}

}  // namespace

// The class keeps no state: each test builds its windows and folders as locals, so the tests can
// run alone or in another order.
class DrillDownTest : public QObject {
    Q_OBJECT
private slots:
    void BarOpensTheFieldChoiceAndATabOfItsRows() {
        TDrill t;
        t.Graficar("zona");
        TRespuestaCampo r;
        // "Norte" has five rows: products Pan, Pan, Vino, Vino and Queso, all in one town once
        // letter case is ignored.
        TIEPestanaDrill* tab = t.DrillPrincipal("Norte", "producto", &r);
        QVERIFY(tab);
        QCOMPARE(r.Vistos, 1);
        QCOMPARE(r.Ruta, QString("Entrar en:  zona = Norte"));
        QCOMPARE(r.Filas, QString::fromUtf8("5 fila(s). ¿Por qué campo se desglosan?"));
        // The path's field and the value field are no choice; the three
        // spellings of Ávila are one value.
        QCOMPARE(r.Items, QStringList({"producto   (3 valores)", "ciudad   (1 valor)"}));
        QVERIFY(r.Aceptar);
        // One run draws the main chart, the second counts the rows and values the dialog shows,
        // and the third computes the tab after the choice. The cancelling test relies on this
        // order.
        QCOMPARE(t.runner.Captions,
                 std::vector<std::string>({"Calcular la gráfica", "Drill-down", "Drill-down"}));

        // Fields already entered carry their value in brackets, and the last name is the field the
        // tab is broken down by.
        QCOMPARE(tab->Caption(), std::string("zona(Norte)->producto"));
        QCOMPARE(t.Paginas()->currentWidget(), tab);
        // The page goes right after the chart it came from, not at the end of the tabs.
        QCOMPARE(t.Paginas()->indexOf(tab), t.Paginas()->indexOf(t.TabGrafica()) + 1);
        QCOMPARE(t.Paginas()->tabText(t.Paginas()->indexOf(tab)), QString("zona(Norte)->producto"));
        const TIEChartSpec& definition = tab->Definition();
        QCOMPARE(definition.CampoX, std::string("producto"));
        QCOMPARE(definition.TituloEjeX, std::string("producto"));
        QCOMPARE(definition.Titulo, std::string("Ventas  ·  zona = Norte"));
        QCOMPARE(tab->Vista()->chart()->title(), QString::fromUtf8("Ventas  ·  zona = Norte"));

        // Only the bar's rows, totals as SQL finds them.
        const TIEChartDatos& datos = tab->Datos();
        QCOMPARE(std::to_string(datos.FilasLeidas),
                 t.Sql("SELECT count(*) FROM ventas WHERE zona = 'Norte'"));
        QCOMPARE(
            datos.CategoriaCount(),
            std::stoi(t.Sql("SELECT count(DISTINCT producto) FROM ventas WHERE zona = 'Norte'")));
        // By hand: Pan 10 + 5 = 15, Vino 7 + 1 = 8, Queso 2.
        for (const char* p : {"Pan", "Vino", "Queso"})
            QCOMPARE(Total(datos, p),
                     std::stod(t.Sql(std::string("SELECT sum(importe) FROM ventas WHERE zona = "
                                                 "'Norte' AND producto = '") +
                                     p + "'")));
        QVERIFY(Logged(*t.w, "Drill-down zona(Norte)->producto: 5 fila(s), 3 categoría(s)."));
        QCOMPARE(tab->findChild<QLabel*>("lblResumenDrill")->text(),
                 QString::fromUtf8("zona(Norte)   ·   Barras de importe por producto   ·   3 "
                                   "categoría(s), 1 serie(s), 5 fila(s) leídas"));
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas (1)"));
        QVERIFY(t.w->findChild<QPushButton*>("btnCerrarDrills")->isEnabled());
        // The main chart is left as it was.
        QCOMPARE(t.G().Datos()->FilasLeidas, 13);
    }

    // A table of many pages, read by the chart through walks of its own
    // columns: the main chart, the tab and its data table as SQL finds them.
    void ATableOfManyPagesDrillsAsSqlSays() {
        // i runs from 0 to 29999, so each of the four zone cases gets 7500 rows, a quarter of them
        // null. As 4 and 7 share no factor, "Norte" still meets all seven products. Amounts are
        // multiples of 0.25, which a double holds exactly, so the order of adding cannot change a
        // sum.
        TDrill t(
            "CREATE TABLE ventas (zona VARCHAR(10), producto VARCHAR(10), ciudad VARCHAR(10), "
            "importe DOUBLE);"
            "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < 29999) "
            "INSERT INTO ventas SELECT CASE i % 4 WHEN 0 THEN 'Norte' WHEN 1 THEN 'Sur' "
            "WHEN 2 THEN 'Este' ELSE NULL END, 'P' || (i % 7), 'C' || (i % 3), (i % 100) * 0.25 "
            "FROM s");
        t.Graficar("zona");
        const TIEChartDatos& principal = *t.G().Datos();
        QCOMPARE(principal.FilasLeidas, 30000);
        // For "Norte" i is a multiple of 4, so i % 100 takes 0, 4 ... 96, which add up to 1200, or
        // 300 after the factor 0.25. With 300 blocks of a hundred rows the total is 90000.
        for (const char* z : {"Norte", "Sur", "Este"})
            QCOMPARE(Total(principal, z),
                     std::stod(t.Sql(std::string("SELECT sum(importe) FROM ventas WHERE zona = '") +
                                     z + "'")));
        TIEPestanaDrill* tab = t.DrillPrincipal("Norte", "producto");
        QVERIFY(tab);
        const TIEChartDatos& datos = tab->Datos();
        QCOMPARE(std::to_string(datos.FilasLeidas),
                 t.Sql("SELECT count(*) FROM ventas WHERE zona = 'Norte'"));
        QCOMPARE(datos.CategoriaCount(), 7);
        for (int p = 0; p < 7; ++p) {
            const std::string producto = "P" + std::to_string(p);
            QCOMPARE(Total(datos, producto),
                     std::stod(t.Sql("SELECT sum(importe) FROM ventas WHERE zona = 'Norte' AND "
                                     "producto = '" +
                                     producto + "'")));
        }
        // Set from inside the dialog. Without it the test would pass even if the button opened
        // nothing.
        bool visto = false;
        // Queued before the click, because the click does not return until the dialog closes; the
        // timer fires in the dialog's own event loop and accepts it there.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmTablaDatos*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            visto = true;
            QCOMPARE(dlg->findChild<QTableWidget*>("grid")->rowCount(), 8);  // 7 and totals
            dlg->accept();
        });
        tab->findChild<QPushButton*>("btnDrillTabla")->click();
        QVERIFY(visto);
    }

    void DrillingOnFromATabPlacesEachTabAfterItsOrigin() {
        TDrill t;
        t.Graficar("zona");
        TIEPestanaDrill* primera = t.DrillPrincipal("Norte", "producto");
        QVERIFY(primera);
        TRespuestaCampo r;
        // The category is looked up in the first tab's data and clicked on that tab's view, so the
        // new path extends the tab's path instead of starting again.
        TIEPestanaDrill* segunda = t.Drill(primera->Vista(), primera->Datos(), "Pan", "ciudad", &r);
        QVERIFY(segunda);
        QCOMPARE(r.Ruta, QString("Entrar en:  zona = Norte  ·  producto = Pan"));
        // zona and producto are in the path and importe is the value field, which leaves ciudad as
        // the one field to offer.
        QCOMPARE(r.Items, QStringList({"ciudad   (1 valor)"}));
        QCOMPARE(segunda->Caption(), std::string("zona(Norte)->producto(Pan)->ciudad"));
        QCOMPARE(segunda->Definition().Titulo,
                 std::string("Ventas  ·  zona = Norte  ·  producto = Pan"));
        QCOMPARE(std::to_string(segunda->Datos().FilasLeidas),
                 t.Sql("SELECT count(*) FROM ventas WHERE zona = 'Norte' AND producto = 'Pan'"));
        // Ávila and ÁVILA are one category holding both rows.
        QCOMPARE(segunda->Datos().CategoriaCount(), 1);
        // The two rows are 10 and 5, so the single category holds 15.
        QCOMPARE(segunda->Datos().Serie(0).ValorEn(0),
                 std::stod(t.Sql("SELECT sum(importe) FROM ventas WHERE zona = 'Norte' AND "
                                 "producto = 'Pan'")));

        // A second drill from the first tab goes right after it, before the
        // tab drilled from it earlier.
        TIEPestanaDrill* tercera = t.Drill(primera->Vista(), primera->Datos(), "Vino", "ciudad");
        QVERIFY(tercera);
        TPageControl* pc = t.Paginas();
        const int g = pc->indexOf(t.TabGrafica());
        QCOMPARE(pc->indexOf(primera), g + 1);
        // Each new tab is inserted directly behind its origin, which pushes the earlier sibling
        // from g + 2 to g + 3.
        QCOMPARE(pc->indexOf(tercera), g + 2);
        QCOMPARE(pc->indexOf(segunda), g + 3);
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas (3)"));

        // The page control's tab list names them all, in page order.
        QStringList lista;
        for (QAction* a : pc->Barra()->BuildTabMenu()->actions())
            lista << a->text();
        QCOMPARE(lista, QStringList({"Datos", QString::fromUtf8("Gráfica"), "zona(Norte)->producto",
                                     "zona(Norte)->producto(Vino)->ciudad",
                                     "zona(Norte)->producto(Pan)->ciudad"}));
    }

    void HighlightPanelDoubleClickDrillsToo() {
        TDrill t;
        t.Graficar("zona");
        TIEPestanaDrill* tab = t.DrillPrincipal("Norte", "producto");
        QVERIFY(tab);
        TIEVistaGrafica* vista = tab->Vista();
        const QPoint pan = TDrill::Punto(vista, TDrill::Categoria(tab->Datos(), "Pan"));
        // Moving over the bar brings up the highlight panel, the widget the double click is sent
        // to below.
        QTest::mouseMove(vista->viewport(), pan);
        QLabel* panel = vista->findChild<QLabel*>("pnlResaltado");
        QVERIFY(panel && panel->isVisible());
        QVERIFY(panel->text().startsWith("Pan:  "));
        TRespuestaCampo r;
        // Armed by hand because the helper Drill clicks on the view's viewport, while here the
        // event has to go to the panel itself.
        r.Campo = "ciudad";
        r.Armada = true;
        QTest::mouseDClick(panel, Qt::LeftButton, {}, panel->rect().center());
        QCOMPARE(r.Vistos, 1);
        // The tab opened at the start plus the one drilled from the panel.
        QCOMPARE(t.w->Grafica()->PestanasDrill().size(), size_t(2));
        QVERIFY(!panel->isVisible());
        // The highlight switch and size of the Ver menu reach the tabs.
        t.app.dialogs.Names.push_back("20");
        // This action takes its size from the "20" queued just above; the next one switches the
        // highlight off. The size is then checked on hidden panels, so it must reach them even
        // while the highlight is off.
        t.w->findChild<QAction*>("mnuVerResaltarFuente")->trigger();
        t.w->findChild<QAction*>("mnuVerResaltar")->trigger();
        for (TIEPestanaDrill* p : t.w->Grafica()->PestanasDrill()) {
            // The page is brought to the front first so that the mouse move goes to a view that is
            // showing.
            t.Paginas()->setCurrentWidget(p);
            QTest::mouseMove(p->Vista()->viewport(), TDrill::Punto(p->Vista(), 0));
            QVERIFY(!p->Vista()->PanelResaltado()->isVisible());
            QCOMPARE(p->Vista()->PanelResaltado()->font().pointSize(), 20);
        }
        // The same action switches the highlight back on, and the size set while it was off has to
        // hold.
        t.w->findChild<QAction*>("mnuVerResaltar")->trigger();
        TIEVistaGrafica* ultima = t.w->Grafica()->PestanasDrill().back()->Vista();
        QTest::mouseMove(ultima->viewport(), TDrill::Punto(ultima, 0));
        QVERIFY(ultima->PanelResaltado()->isVisible());
        QCOMPARE(ultima->PanelResaltado()->font().pointSize(), 20);
    }

    void NoValueAndTheFoldedRest() {
        TDrill t;
        // Six zone categories cut to three, the rest folded into "Otros".
        t.Graficar("zona", 4);
        // The test does not assume which categories were kept, except that "(sin valor)" is one of
        // them; the rest is read from this data.
        const TIEChartDatos& main = *t.G().Datos();
        QVERIFY(main.HayOtros);

        TIEPestanaDrill* sinValor = t.DrillPrincipal("(sin valor)", "producto");
        QVERIFY(sinValor);
        // The brackets are doubled because the category's own text already has a pair.
        QCOMPARE(sinValor->Caption(), std::string("zona((sin valor))->producto"));
        // Two rows: the null zone and the one holding two blanks.
        QCOMPARE(std::to_string(sinValor->Datos().FilasLeidas),
                 t.Sql("SELECT count(*) FROM ventas WHERE zona IS NULL OR trim(zona) = ''"));

        // The folded category comes last and its label goes on after "Otros (", so the whole text
        // is read from the chart to find the bar. The tab's caption uses just "Otros".
        const std::string otros = main.Categorias.back();
        QVERIFY(otros.starts_with("Otros ("));
        TIEPestanaDrill* resto = t.DrillPrincipal(otros, "producto");
        QVERIFY(resto);
        QCOMPARE(resto->Caption(), std::string("zona(Otros)->producto"));
        // Exactly the rows of the categories not shown (letter case aside).
        std::string shown;
        // Stops one short of the end to leave out "Otros" itself, and builds a list such as
        // lower('Norte'), lower('Sur'), with no comma before the first.
        for (int i = 0; i + 1 < main.CategoriaCount(); ++i)
            shown += (shown.empty() ? "lower('" : ", lower('") +
                     main.Categorias[static_cast<size_t>(i)] + "')";
        // Both sides are put in lower case so that "Este" and "ESTE" fall on the same side. The
        // CASE gives null zones a text, without which NOT IN would yield null for them.
        const std::string where =
            std::string(" WHERE lower(") + kCategoriaZona + ") NOT IN (" + shown + ")";
        // Makes sure that the rows without a value belong to the shown side, so the drill into
        // "Otros" has to leave them out.
        QVERIFY(shown.find("(sin valor)") != std::string::npos);
        QCOMPARE(std::to_string(resto->Datos().FilasLeidas),
                 t.Sql("SELECT count(*) FROM ventas" + where));
        double total = 0;
        for (const std::string& c : resto->Datos().Categorias)
            total += Total(resto->Datos(), c);
        // Adding up the tab's categories must give the full amount of the folded rows: none lost
        // and none counted twice.
        QCOMPARE(total, std::stod(t.Sql("SELECT sum(importe) FROM ventas" + where)));
    }

    void LetterCaseIsBlindWithAccentedCapitals() {
        {
            // The inner block destroys this window before the second one is built.
            TDrill t;
            t.Graficar("ciudad");
            // Ávila, ÁVILA and ávila are one bar; its rows are all of them.
            TRespuestaCampo r;
            // The label is read from the chart because any of the three spellings could stand for
            // the bar. This needs the Ávila bar to be the first category, which the row count
            // below confirms.
            TIEPestanaDrill* tab = t.DrillPrincipal(t.G().Datos()->Categorias[0], "zona", &r);
            QVERIFY(tab);
            QCOMPARE(std::to_string(tab->Datos().FilasLeidas),
                     t.Sql("SELECT count(*) FROM ventas WHERE ciudad IN ('Ávila', 'ÁVILA', "
                           "'ávila')"));
            // The fields are offered in the table's column order, zona before producto. All five
            // rows are "Norte", with three products.
            QCOMPARE(r.Items, QStringList({"zona   (1 valor)", "producto   (3 valores)"}));
        }
        // "Este" and "ESTE" count as one zone.
        TDrill t;
        t.Graficar("ciudad");
        TRespuestaCampo r;
        // Murcia has the rows Este/Pan and ESTE/Vino: two products, but one zone once case is
        // ignored.
        QVERIFY(t.DrillPrincipal("Murcia", "producto", &r));
        QCOMPARE(r.Items, QStringList({"zona   (1 valor)", "producto   (2 valores)"}));
    }

    void NothingLeftToBreakDown() {
        TDrill t(
            "CREATE TABLE ventas (zona VARCHAR(10), importe DOUBLE);"
            "INSERT INTO ventas VALUES ('Norte', 1), ('Norte', 2), ('Sur', 3);");
        t.Graficar("zona");
        TRespuestaCampo r;
        // The field passed here is not used, as no dialog is expected; arming the answer anyway
        // lets Vistos prove that none appeared.
        QVERIFY(!t.DrillPrincipal("Norte", "zona", &r));
        QCOMPARE(r.Vistos, 0);
        QCOMPARE(t.LastAsked(), std::string("Drill-down|zona = Norte\r\n\r\nNo quedan campos por "
                                            "los que desglosar: es el final de los datos."));
        // Just the main chart's run: with zona in the path and importe as the value no field is
        // left, and that is known without counting rows.
        QCOMPARE(t.runner.Captions.size(), size_t(1));

        // One row behind the bar: counted, nothing to choose.
        TDrill u(
            "CREATE TABLE ventas (zona VARCHAR(10), mes VARCHAR(3), importe DOUBLE);"
            "INSERT INTO ventas VALUES ('Norte', 'ene', 1), ('Norte', 'feb', 2), "
            "('Sur', 'ene', 3);");
        u.Graficar("zona");
        // "Sur" has one row. mes is still free, so the end is found by the count and not by the
        // lack of fields.
        QVERIFY(!u.DrillPrincipal("Sur", "mes", &r));
        QCOMPARE(r.Vistos, 0);
        QCOMPARE(u.LastAsked(),
                 std::string("Drill-down|zona = Sur\r\n\r\nEs 1 fila: no hay más que desglosar."));

        // Away from every bar nothing happens.
        const size_t preguntas = u.app.dialogs.Asked.size();
        // A point in the view's top left corner, away from the bars.
        QTest::mouseDClick(u.G().Vista()->viewport(), Qt::LeftButton, {}, QPoint(3, 3));
        QCOMPARE(u.app.dialogs.Asked.size(), preguntas);
        QVERIFY(u.w->Grafica()->PestanasDrill().empty());
    }

    void CancellingTheCountTheChoiceOrTheComputation() {
        TDrill t;
        t.Graficar("zona");
        TRespuestaCampo r;
        // Runs are numbered from the start of the runner: 1 was the main chart, so 2 is the count
        // of this first drill.
        t.runner.CancelRun = 2;  // the count
        QVERIFY(!t.DrillSinRaton("Norte", "producto", r));
        QCOMPARE(r.Vistos, 0);
        QCOMPARE(t.runner.Captions.size(), size_t(2));

        // Run 3, the count, completes and the dialog shows; refusing it starts no computation, so
        // the total stays at 3.
        QVERIFY(!t.DrillSinRaton("Norte", std::string(), r));  // "Cancelar" in the choice
        QCOMPARE(r.Vistos, 1);
        QCOMPARE(t.runner.Captions.size(), size_t(3));

        // Run 4 is the count of the third drill and run 5 the computation that follows the choice.
        t.runner.CancelRun = 5;  // the computation after the next count
        QVERIFY(!t.DrillSinRaton("Norte", "producto", r));
        // A running total: this dialog and the one cancelled before it.
        QCOMPARE(r.Vistos, 2);
        QCOMPARE(t.runner.Captions.size(), size_t(5));
        QVERIFY(Logged(*t.w, "Drill-down cancelado por el usuario."));
        // Cancelling is reported as the user's decision and must not be logged as a failure.
        QVERIFY(!Logged(*t.w, "ERROR"));
        QVERIFY(t.w->Grafica()->PestanasDrill().empty());
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas"));
    }

    void APathFieldGoneIsAnError() {
        TDrill t;
        t.Graficar("zona");
        TIEPestanaDrill* tab = t.DrillPrincipal("Norte", "producto");
        QVERIFY(tab);
        // The grid now holds the rows of a statement without "zona"; the
        // tab's path still names it.
        t.w->Store()->OpenSQL("SELECT producto, ciudad, importe FROM ventas");
        TRespuestaCampo r;
        // The choice is not expected to show. If it did, it would be answered and counted in
        // Vistos instead of blocking the test.
        r.Campo = "ciudad";
        r.Armada = true;
        const TIERutaDrill ruta = tab->Ruta();
        // Called directly with the tab's own path, definition and page as origin, which is how a
        // drill starts from that tab.
        t.w->Grafica()->Drill(tab->Vista(), tab->Definition(), tab->Datos(), ruta, tab->Titulo(),
                              tab, TDrill::Punto(tab->Vista(), 0));
        QCOMPARE(r.Vistos, 0);
        // The same message reaches both the log, with its prefix, and the user in a dialog.
        QVERIFY(Logged(*t.w,
                       "ERROR en el drill-down: El campo \"zona\" del drill-down ya no está "
                       "en los datos."));
        QCOMPARE(
            t.LastAsked(),
            std::string("Drill-down|El campo \"zona\" del drill-down ya no está en los datos."));
    }

    void ClosingOneTabAllTabsAndOnASearch() {
        TDrill t;
        t.Graficar("zona");
        for (const char* z : {"Norte", "Sur", "Este"})
            QVERIFY(t.DrillPrincipal(z, "producto"));
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas (3)"));

        // Its own button: freed after the click.
        TIEPestanaDrill* sur = t.w->Grafica()->PestanasDrill()[1];
        // Counted with the three drill tabs open; the later checks subtract from this number, so
        // paginas - 3 means that no drill tab is left.
        const int paginas = t.Paginas()->count();
        sur->findChild<QPushButton*>("btnDrillCerrar")->click();
        // Still three: the button lives inside the tab, so the tab cannot be freed while the
        // button's own click is being handled. The closing waits for the next pass of the event
        // loop.
        QCOMPARE(t.w->Grafica()->PestanasDrill().size(), size_t(3));
        QCoreApplication::processEvents();
        QCOMPARE(t.w->Grafica()->PestanasDrill().size(), size_t(2));
        QCOMPARE(t.Paginas()->count(), paginas - 1);
        QVERIFY(Logged(*t.w, "Pestaña de drill-down cerrada: zona(Sur)->producto"));
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas (2)"));

        // "Cerrar pestañas": "No" keeps them, "Sí" closes them all.
        QPushButton* todas = t.w->findChild<QPushButton*>("btnCerrarDrills");
        // Queued answers are used up by the next questions: false stands for "No" and true for
        // "Sí".
        t.app.dialogs.Answers.push_back(false);
        todas->click();
        QCOMPARE(t.LastAsked(), std::string("Cerrar pestañas|¿Cerrar las 2 pestañas de "
                                            "drill-down?\r\n\r\nSe pueden volver a abrir con "
                                            "doble clic en la gráfica."));
        QCOMPARE(t.w->Grafica()->PestanasDrill().size(), size_t(2));
        t.app.dialogs.Answers.push_back(true);
        todas->click();
        QVERIFY(t.w->Grafica()->PestanasDrill().empty());
        // All three are gone by now: one through its own button and two through this one.
        QCOMPARE(t.Paginas()->count(), paginas - 3);
        QVERIFY(Logged(*t.w, "Se cierran 2 pestaña(s) de drill-down: botón Cerrar pestañas."));
        QCOMPARE(t.Paginas()->currentWidget(), t.TabGrafica());
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas"));
        QVERIFY(!todas->isEnabled());

        // One tab: the question names it.
        QVERIFY(t.DrillPrincipal("Norte", "producto"));
        // No answer is queued for this question, and the tab stays open: it is one of the three
        // counted further down.
        todas->click();
        QCOMPARE(t.LastAsked(), std::string("Cerrar pestañas|¿Cerrar la pestaña de drill-down "
                                            "\"zona(Norte)->producto\"?\r\n\r\nSe pueden volver "
                                            "a abrir con doble clic en la gráfica."));

        // A search changes the grid's rows: every tab goes.
        for (const char* z : {"Sur", "Este"})
            QVERIFY(t.DrillPrincipal(z, "producto"));
        QCOMPARE(t.w->Grafica()->PestanasDrill().size(), size_t(3));
        // The tabs were computed from the rows the grid held before, so they are closed once a
        // search replaces those rows.
        t.w->Datos()->ApplySearch("Pan");
        QVERIFY(t.w->Grafica()->PestanasDrill().empty());
        QVERIFY(Logged(*t.w,
                       "Se cierran 3 pestaña(s) de drill-down: han cambiado los datos de "
                       "la rejilla."));
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas"));
        QCOMPARE(t.Paginas()->count(), paginas - 3);
    }

    void OpeningAnotherTableClosesTheTabsNamingIt() {
        // Kept in a named variable because the fixture takes a plain pointer, which has to stay
        // valid during the call.
        const std::string sql =
            std::string(kVentas) + "CREATE TABLE otras (a INTEGER); INSERT INTO otras VALUES (1);";
        TDrill t(sql.c_str());
        t.Graficar("zona");
        for (const char* z : {"Norte", "Sur"})
            QVERIFY(t.DrillPrincipal(z, "producto"));
        // Emptied so that the checks below see just what opening the table writes.
        t.w->Bitacora().Clear();
        t.w->OpenTable("otras");
        QVERIFY(t.w->Grafica()->PestanasDrill().empty());
        QVERIFY(Logged(*t.w, "Se cierran 2 pestaña(s) de drill-down: se abre la tabla otras."));
        // Opening a table also changes the grid's rows. The tabs must already be closed for the
        // first reason by then, so a second message does not appear.
        QVERIFY(!Logged(*t.w, "han cambiado los datos de la rejilla"));
        QCOMPARE(t.Boton(), QString::fromUtf8("Cerrar pestañas"));
    }

    void FieldChoiceDialog() {
        // Fields without values are not offered; large counts are grouped.
        TfrmDrillCampo d(nullptr, "zona = Norte", 12345, {"a", "b", "c"}, {0, 1, 2500});
        auto* lista = d.findChild<QListWidget*>("lstCampos");
        // The counts go with the fields by position: "a" has 0 and is dropped, so "b" and "c" move
        // up to rows 0 and 1. CampoElegido must still give the right name for each row.
        QCOMPARE(lista->count(), 2);
        QCOMPARE(lista->item(0)->text(), QString("b   (1 valor)"));
        QCOMPARE(lista->item(1)->text(), "c   (" + ThousandsText(2500) + " valores)");
        QCOMPARE(
            d.findChild<QLabel*>("lblFilas")->text(),
            ThousandsText(12345) + QString::fromUtf8(" fila(s). ¿Por qué campo se desglosan?"));
        // The first field offered is selected from the start, so OK works at once.
        QCOMPARE(d.CampoElegido(), std::string("b"));
        auto* aceptar = d.findChild<QPushButton*>("btnAceptar");
        QVERIFY(aceptar->isEnabled() && aceptar->isDefault());
        // With nothing selected OK is disabled and the chosen field is empty.
        lista->clearSelection();
        QVERIFY(!aceptar->isEnabled());
        QCOMPARE(d.CampoElegido(), std::string());
        // A double click on an item chooses it.
        d.show();
        // The item's rectangle is used for the clicks below, so the window has to be on screen and
        // laid out first.
        QVERIFY(QTest::qWaitForWindowExposed(&d));
        // (QTest's double click does not reach an item view's double-click
        // signal: the press and the double-click event are sent one by one.)
        const QPoint p = lista->visualItemRect(lista->item(1)).center();
        QTest::mousePress(lista->viewport(), Qt::LeftButton, {}, p);
        QMouseEvent doble(QEvent::MouseButtonDblClick, p, lista->viewport()->mapToGlobal(p),
                          Qt::LeftButton, Qt::LeftButton, {});
        // sendEvent delivers the event before returning, so the dialog has already been accepted
        // when its result is checked.
        QApplication::sendEvent(lista->viewport(), &doble);
        QTest::mouseRelease(lista->viewport(), Qt::LeftButton, {}, p);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        // The selection was cleared above, so "c" can come from nothing but the double click.
        QCOMPARE(d.CampoElegido(), std::string("c"));

        // Nothing to choose: only "Cancelar" is left.
        TfrmDrillCampo vacio(nullptr, "zona = Norte", 2, {"a"}, {0});
        QCOMPARE(vacio.findChild<QListWidget*>("lstCampos")->count(), 0);
        // An empty list leaves OK disabled, as there is no row it could select at the start.
        QVERIFY(!vacio.findChild<QPushButton*>("btnAceptar")->isEnabled());

        // Elegir keeps the window's place and gives the field only on OK.
        TAppFolder app;
        // A marker value that shows whether a cancelled call touched the output.
        std::string campo = "sin tocar";
        // Has to be queued before Elegir, which does not return until its dialog is closed; the
        // click runs in that dialog's event loop.
        QTimer::singleShot(0, [] {
            QApplication::activeModalWidget()->findChild<QPushButton*>("btnCancelar")->click();
        });
        QVERIFY(!TfrmDrillCampo::Elegir(nullptr, app.paths.SettingsFile, "x = 1", 3, {"b"}, {2},
                                        campo));
        QCOMPARE(campo, std::string("sin tocar"));
        QTimer::singleShot(0, [] {
            QApplication::activeModalWidget()->findChild<QPushButton*>("btnAceptar")->click();
        });
        QVERIFY(
            TfrmDrillCampo::Elegir(nullptr, app.paths.SettingsFile, "x = 1", 3, {"b"}, {2}, campo));
        QCOMPARE(campo, std::string("b"));
        // The window's place is stored in the settings file under a section of its own.
        QVERIFY(app.ReadSettings().find("[Ventana.DrillCampo]") != std::string::npos);
    }

    void TabPdfAndDataTable() {
        TDrill t;
        t.Graficar("zona");
        TIEPestanaDrill* tab = t.DrillPrincipal("Norte", "producto");
        QVERIFY(tab);
        bool visto = false;
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TfrmTablaDatos*>(QApplication::activeModalWidget());
            QVERIFY(dlg);
            visto = true;
            QCOMPARE(dlg->findChild<QLabel*>("lblTitulo")->text(),
                     QString::fromUtf8("Ventas  ·  zona = Norte"));
            QCOMPARE(dlg->findChild<QLabel*>("lblResumen")->text(),
                     tab->findChild<QLabel*>("lblResumenDrill")->text());
            // Pan, Vino and Queso, then the totals row.
            QCOMPARE(dlg->findChild<QTableWidget*>("grid")->rowCount(), 4);  // 3 and totals
            dlg->accept();
        });
        tab->findChild<QPushButton*>("btnDrillTabla")->click();
        QVERIFY(visto);

        const std::string file = t.app.dir.path().toStdString() + "/norte.pdf";
        // Queued as the answer to the file question that the PDF button asks.
        t.app.dialogs.Files.push_back(QString::fromStdString(file));
        tab->findChild<QPushButton*>("btnDrillPdf")->click();
        QVERIFY(std::filesystem::exists(file));
        // Existence alone would accept an empty file; the size shows that something was written
        // into it.
        QVERIFY(std::filesystem::file_size(file) > 1000);
        QVERIFY(Logged(*t.w, "Gráfica exportada a PDF: " + file));
    }
};

// Supplies the main function with the QApplication that widgets need. The moc file is included
// below because the Q_OBJECT class is declared in this source and not in a header.
QTEST_MAIN(DrillDownTest)
#include "udrilldown_test.moc"
