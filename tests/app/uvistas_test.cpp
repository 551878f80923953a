// The saved-view rows of the main window: saved filters on the data tab and
// saved chart configurations on the chart tab, driven by their control names.
#include "app/uvistas.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QtTest>
#include <filesystem>

#include "app/uanalisis.h"
#include "app/ucontroladorgrafica.h"
#include "app/umodelo.h"
#include "app_fixture.h"
#include "banco_flujo.h"
#include "chart/uiechartini.h"
#include "chart/uiemascara.h"
#include "chart/uietabladatos.h"
#include "core/uieini.h"
#include "qtcontrols.h"
#include "views/uievistas.h"

namespace {

using TRejilla = std::vector<QStringList>;

// Members are destroyed from the last one up, so the window goes before the runner it was given
// and before the folder that holds its database and settings. Keep w the last member.
struct TVentana : TControlesPorNombre {
    TAppFolder app;
    EjecutorPrueba runner;  // no progress windows
    std::unique_ptr<TfrmMain> w;
    explicit TVentana(const std::string& settings = std::string(), bool fill = true) {
        // With fill false the settings still name the table ventas, but no sample is put into the
        // database, which gives the state of a window without a table.
        if (fill) FillSample(app);
        // The extra settings land right after the [General] keys, so text passed in must open with
        // its own section header or its keys would join [General].
        app.WriteSettings("[General]\nTabla=ventas\n" + settings);
        Reopen();
    }
    void Reopen() {
        // The old window has to go before the new one is built. A plain assignment would run
        // app.Open() first and leave two windows alive on the same settings file.
        w.reset();
        w = app.Open();
        w->SetEjecutor(&runner);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QObject& Root() override { return *w; }
    // Null until something has been drawn. The tests rely on that to tell choosing a saved chart
    // from applying it.
    const TIEChartDatos* Chart() { return w->Grafica()->Datos(); }
    // The click travels as a real mouse event, so a disabled button ignores it. A test that needs
    // the handler of a disabled button must call the slot itself.
    void Click(const char* name) { QTest::mouseClick(Get<QPushButton>(name), Qt::LeftButton); }
    void ClearAll() { Click("btnQuitarFiltro"); }
    // Every cell the grid shows, row by row.
    TRejilla Grid() {
        // Cells are compared by the text on display, in model order, so two equal grids agree in
        // rows, order and formatting. The position in a row is the field number, which lets a
        // caller write row[fNombre].
        TRejilla rows;
        QAbstractItemModel* m = w->Datos()->Model();
        for (int r = 0; r < m->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < m->columnCount(); ++c)
                row << m->index(r, c).data().toString();
            rows.push_back(row);
        }
        return rows;
    }
    QStringList Items(const char* list) {
        QStringList items;
        auto* cmb = Get<QComboBox>(list);
        for (int i = 0; i < cmb->count(); ++i)
            items << cmb->itemText(i);
        return items;
    }
    void Select(const char* list, const QString& name) {
        auto* cmb = Get<QComboBox>(list);
        // findText gives -1 for a name that is not in the list, and setting -1 clears the
        // selection. The check below then fails here, at the cause, and not later at a button that
        // does nothing.
        cmb->setCurrentIndex(cmb->findText(name));
        QVERIFY(cmb->currentIndex() >= 0);
    }
    // A box is recorded as one string: title, a bar, then the message. A name prompt adds a second
    // bar and the text its edit starts with. The whole string must match, so a prompt that starts
    // empty ends in a bar.
    bool Asked(const std::string& box) const {
        return std::find(app.dialogs.Asked.begin(), app.dialogs.Asked.end(), box) !=
               app.dialogs.Asked.end();
    }
    void SaveFilterAs(const std::string& name) {
        // The answer must be queued before the click, because the name prompt is answered while
        // the click is still being handled.
        app.dialogs.Names.push_back(name);
        Click("btnGuardarFiltroG");
    }
};

TIEChartSpec Definition(const std::string& x, const TIEStringArray& y,
                        TIEChartKind kind = ckBarras) {
    // Fields not set here keep the defaults of the class, the empty title among them, which lets a
    // test see what the window fills in by itself.
    TIEChartSpec definition;
    definition.Tipo = kind;
    definition.CampoX = x;
    definition.CamposY = y;
    return definition;
}

void SaveChart(const std::string& ini, const std::string& name, const TIEChartSpec& definition) {
    // Writes straight to the settings file behind the window's back. An open window learns of it
    // when its list is refreshed with RefreshSavedChartList or when it is opened again.
    SaveChartConfig(ini, "ventas", name, &definition);
}

// The data table of a chart as the command-line tool prints it under LC_ALL=C.
std::string TablaC(const TIEChartDatos* datos, const TIEChartSpec& definition) {
    // Fixed separators make the text independent of the regional settings of the machine: a point
    // for decimals, nothing between thousands and no currency sign.
    TIERegional c;
    c.Decimal = ".";
    c.Miles = "";
    c.Moneda = "";
    return TablaComoTexto(TablaDeDatos(datos, &definition, c));
}

}  // namespace

// Qt Test runs the private slots one by one, and a slot ending in _data feeds rows to the slot of
// the same name. The tests build their own TVentana, so no folder, window or queued answer passes
// from one test to the next.
class VistasTest : public QObject {
    Q_OBJECT
private slots:
    void NoTableLeavesBothRowsEmptyAndDisabled() {
        TVentana t("", false);
        // An empty list is disabled, not just blank, and its hint tells the user why there is
        // nothing to choose.
        for (const char* list : {"cmbFiltrosG", "cmbGrafG"}) {
            QCOMPARE(t.Get<QComboBox>(list)->count(), 0);
            QVERIFY(!t.Get<QComboBox>(list)->isEnabled());
        }
        // The save buttons are off too, because without a table there is nothing a view could
        // belong to. With a table and no views they are on, as the next test shows.
        for (const char* button : {"btnAplicarFiltroG", "btnBorrarFiltroG", "btnGuardarFiltroG",
                                   "btnAplicarGrafG", "btnBorrarGrafG", "btnGuardarGrafG"})
            QVERIFY2(!t.Get<QPushButton>(button)->isEnabled(), button);
        QCOMPARE(t.Get<QComboBox>("cmbFiltrosG")->toolTip(),
                 QString("Esta tabla no tiene filtros guardados todavía"));
        QCOMPARE(t.Get<QComboBox>("cmbGrafG")->toolTip(),
                 QString("Esta tabla no tiene configuraciones de gráfica guardadas"));
    }

    void CaptionsAndHints() {
        TVentana t;
        QCOMPARE(t.Get<QPushButton>("btnAplicarFiltroG")->text(), QString("Aplicar filtro"));
        QCOMPARE(t.Get<QPushButton>("btnBorrarFiltroG")->toolTip(),
                 QString("Borra de la lista el filtro guardado elegido (no quita el filtro de la "
                         "rejilla)"));
        QCOMPARE(t.Get<QPushButton>("btnBorrarGrafG")->text(), QString("Eliminar configuración"));
        QCOMPARE(t.Get<QWidget>("pnlGrafGuardadas")->height(), 40);
        // Only the save buttons work without a saved view.
        QVERIFY(t.Get<QPushButton>("btnGuardarFiltroG")->isEnabled());
        QVERIFY(!t.Get<QPushButton>("btnAplicarFiltroG")->isEnabled());
        QVERIFY(!t.Get<QComboBox>("cmbFiltrosG")->isEnabled());
        // The Ver items hide and show the rows.
        t.Get<QAction>("mnuVerFiltrosG")->trigger();
        QVERIFY(t.Get<QWidget>("pnlFiltrosGuardados")->isHidden());
        t.Get<QAction>("mnuVerGrafGuardadas")->trigger();
        QVERIFY(t.Get<QWidget>("pnlGrafGuardadas")->isHidden());
        // A second trigger brings the row back, so the menu item works as a switch.
        t.Get<QAction>("mnuVerFiltrosG")->trigger();
        QVERIFY(!t.Get<QWidget>("pnlFiltrosGuardados")->isHidden());
    }

    void FilterSavedListedAppliedAndDeleted() {
        TVentana t;
        t.Filter(fNombre, ofContiene, "an");
        t.Filter(fImporte, ofRango, "100", "2000");
        // The rows left by the typed filters are the reference for the rest of the test. Just one
        // of the four sample rows has "an" in its name and an amount from 100 to 2000.
        const TRejilla typed = t.Grid();
        QCOMPARE(int(typed.size()), 1);
        // The blanks around the name are dropped before it is stored, so "  Ana cara " is listed
        // and logged as "Ana cara". The new view also becomes the selected one.
        t.SaveFilterAs("  Ana cara ");
        QVERIFY(Logged(*t.w, "Filtro «Ana cara» guardado para ventas: 2 columna(s)."));
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{"Ana cara"});
        QCOMPARE(t.Get<QComboBox>("cmbFiltrosG")->currentText(), QString("Ana cara"));
        QCOMPARE(t.Get<QComboBox>("cmbFiltrosG")->toolTip(),
                 QString("1 filtro(s) guardado(s) de ventas"));
        QVERIFY(t.Get<QPushButton>("btnAplicarFiltroG")->isEnabled());

        // Clearing first gives the next check its meaning: the grid goes back to four rows, so
        // only the saved filter can reduce it to the typed result again.
        t.ClearAll();
        QCOMPARE(int(t.Grid().size()), 4);
        t.Click("btnAplicarFiltroG");
        QCOMPARE(t.Grid(), typed);
        QVERIFY(Logged(*t.w, "Filtro guardado «Ana cara» aplicado: 2 columna(s)."));
        // Applying also fills in the controls of the filter row, operator and upper bound
        // included, so the user sees and can edit what is in force.
        QCOMPARE(t.Op(fImporte)->currentIndex(), int(ofRango));
        QCOMPARE(t.Upper(fImporte)->text(), QString("2000"));

        // Deleting asks, and leaves the grid's filters alone.
        t.app.dialogs.Answers = {false};
        t.Click("btnBorrarFiltroG");
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{"Ana cara"});
        t.app.dialogs.Answers = {true};
        t.Click("btnBorrarFiltroG");
        QVERIFY(
            t.Asked("Borrar filtro guardado|¿Borrar el filtro guardado «Ana cara» de la tabla "
                    "ventas?\r\n\r\nLos filtros que estén puestos en la rejilla no cambian."));
        QVERIFY(Logged(*t.w, "Filtro guardado «Ana cara» borrado de ventas."));
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{});
        QVERIFY(!t.Get<QPushButton>("btnBorrarFiltroG")->isEnabled());
        // The filters in the grid were copied from the saved one when it was applied, so deleting
        // the saved one changes no rows.
        QCOMPARE(t.Grid(), typed);
        // Looks in the file and not in the list, which proves that the deletion reached the disk.
        QVERIFY(!SavedFilterExists(t.app.paths.SettingsFile, "ventas", "Ana cara"));
    }

    // Applying a saved filter leaves the same rows as typing it, whatever
    // the operator and the characters of its values.
    void AppliedFilterEqualsTypedFilter_data() {
        // Operators and fields are stored as int, so the rows below cast their enums: Qt Test
        // demands that the type streamed in be the type of the column.
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("upper");
        // Comma and quotes are part of the list syntax of this operator, so they must come back
        // from the settings file exactly as typed.
        QTest::newRow("lista con comillas") << int(fNombre) << int(ofLista) << "Luis, \"Ana María\""
                                            << "";
        QTest::newRow("no empieza") << int(fNombre) << int(ofNoEmpiezaCon) << "A"
                                    << "";
        QTest::newRow("rango de fechas") << int(fFecha) << int(ofRango) << "01/02/2024"
                                         << "31/03/2024";
        QTest::newRow("vacío") << int(fImporte) << int(ofVacio) << ""
                               << "";
        QTest::newRow("barra y contrabarra") << int(fNombre) << int(ofNoContiene) << "a|b\\"
                                             << "";
        QTest::newRow("expresión regular")
            << int(fNombre) << int(ofNoCoincide) << "^(luis|pedro)$|\\d"
            << "";
    }
    void AppliedFilterEqualsTypedFilter() {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, upper);
        TVentana t;
        t.Filter(field, op, value, upper);
        // A second column on fId, a field that no data row uses, makes the view hold two columns
        // in all the cases.
        t.Filter(fId, ofDiferente, "2");
        const TRejilla typed = t.Grid();
        t.SaveFilterAs("vista");
        t.ClearAll();
        // The search text is set after clearing so that it stands in the way: left in place, it
        // would narrow the rows of the applied view to those matching Pedro.
        t.Get<QLineEdit>("BuscarPor")->setText("Pedro");
        QTest::keyClick(t.Get<QLineEdit>("BuscarPor"), Qt::Key_Return);
        t.Select("cmbFiltrosG", "vista");
        t.Click("btnAplicarFiltroG");
        QCOMPARE(t.Grid(), typed);
        // Applying a view removes the search both from the edit and from the data, since either
        // one left behind would show the user something the grid does not do.
        QCOMPARE(t.Get<QLineEdit>("BuscarPor")->text(), QString());
        QCOMPARE(t.w->Datos()->SearchText(), QString());
    }

    void SavingWithTheFilterRowHiddenIsRefused() {
        TVentana t;
        t.Filter(fNombre, ofContiene, "an");
        // The filter "an" has been typed, yet hiding its row is enough to refuse the save, and the
        // message names the menu item that brings the row back.
        t.Get<QAction>("mnuVerFiltros")->trigger();
        t.Click("btnGuardarFiltroG");
        QVERIFY(
            t.Asked("Guardar filtro|La fila de filtros está oculta (Ver → Filtros por "
                    "columna): ponga al menos un filtro de columna antes de guardarlo."));
        // With the row visible again and its filters cleared, the refusal changes to the plain one
        // about having no filter, so the two causes are told apart.
        t.Get<QAction>("mnuVerFiltros")->trigger();
        t.ClearAll();
        t.Click("btnGuardarFiltroG");
        QVERIFY(
            t.Asked("Guardar filtro|No hay ningún filtro de columna puesto: ponga al menos "
                    "uno antes de guardarlo."));
        QCOMPARE(t.app.dialogs.Names.size(), size_t(0));
        QVERIFY(!Logged(*t.w, "guardado para ventas"));
    }

    void RefusedNamesAskAgainWithTheTypedText() {
        TVentana t;
        t.Filter(fNombre, ofContiene, "an");
        t.SaveFilterAs("Ventas 2024");
        // Forgets the prompt of the first save, so that the exact comparison below covers just the
        // second attempt.
        t.app.dialogs.Asked.clear();
        // Three answers give five boxes: a prompt, the refusal of a taken name, a prompt, the
        // refusal of a forbidden character, and a last prompt. The nullopt stands for cancelling
        // it and ends the loop.
        t.app.dialogs.Names = {std::string(" ventas 2024 "), std::string("a=b"), std::nullopt};
        t.Click("btnGuardarFiltroG");
        // The refusal quotes the trimmed name, while the next prompt offers the text as typed,
        // blanks included. "ventas 2024" collides with "Ventas 2024" because capitals are ignored.
        const std::vector<std::string> expected = {
            "Guardar filtro|Nombre del filtro para la tabla ventas:|",
            "Guardar filtro|Ya hay un filtro llamado «ventas 2024» en la tabla ventas. Elija otro "
            "nombre.",
            "Guardar filtro|Nombre del filtro para la tabla ventas:| ventas 2024 ",
            "Guardar filtro|El nombre no puede llevar los caracteres = [ ] ni saltos de línea.",
            "Guardar filtro|Nombre del filtro para la tabla ventas:|a=b"};
        QCOMPARE(t.app.dialogs.Asked, expected);
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{"Ventas 2024"});
    }

    void FilterWhoseFieldsAllVanishedLeavesTheGrid() {
        // The first section lists the view with its number of columns, the second holds one line
        // per column. Neither region nor precio is a field of ventas, so nothing of the view can
        // be applied.
        TVentana t(
            "[FiltrosGuardados.ventas]\nViejo=2\n"
            "[FiltroGuardado.ventas.Viejo]\nregion=1|Norte|\nprecio=3|5|\n");
        QTest::keyClicks(t.Get<QLineEdit>("BuscarPor"), "ana");
        QTest::keyClick(t.Get<QLineEdit>("BuscarPor"), Qt::Key_Return);
        t.Filter(fId, ofDiferente, "1");
        // Search and column filter together leave one row, so losing either of them would show in
        // the grid.
        const TRejilla before = t.Grid();
        QCOMPARE(int(before.size()), 1);
        t.Select("cmbFiltrosG", "Viejo");
        t.Click("btnAplicarFiltroG");
        QVERIFY(
            t.Asked("Filtros guardados|El filtro «Viejo» no ha podido aplicarse: ninguno de "
                    "sus campos está en la tabla ventas."));
        // The refusal comes before anything is touched: rows, search text and operator are the
        // ones set above. Clearing the grid first and then finding no usable field would fail
        // here.
        QCOMPARE(t.Grid(), before);
        QCOMPARE(t.Get<QLineEdit>("BuscarPor")->text(), QString("ana"));
        QCOMPARE(t.Op(fId)->currentIndex(), int(ofDiferente));
    }

    void FilterWithOneOfThreeFieldsGone() {
        // NOMBRE is written in capitals and still finds its field. The column borrado has none and
        // is skipped, while the other two are applied.
        TVentana t(
            "[FiltrosGuardados.ventas]\nMixto=3\n"
            "[FiltroGuardado.ventas.Mixto]\nNOMBRE=1|an|\nborrado=3|x|\nid=4|1|3\n");
        t.Get<QLineEdit>("BuscarPor")->setText("Pedro");
        QTest::keyClick(t.Get<QLineEdit>("BuscarPor"), Qt::Key_Return);
        // The row is hidden and a search is active before applying, so the checks can show that
        // applying brings the row and its menu tick back and drops the search.
        t.Get<QAction>("mnuVerFiltros")->trigger();
        QVERIFY(!t.w->Datos()->FilterRowVisible());
        t.Select("cmbFiltrosG", "Mixto");
        t.Click("btnAplicarFiltroG");
        QVERIFY(Logged(*t.w,
                       "Filtro «Mixto»: 1 campo(s) ya no están en la tabla ventas y se han "
                       "saltado."));
        QVERIFY(t.w->Datos()->FilterRowVisible());
        QVERIFY(t.Get<QAction>("mnuVerFiltros")->isChecked());
        QCOMPARE(t.Get<QLineEdit>("BuscarPor")->text(), QString());
        QCOMPARE(t.w->Datos()->ActiveFilters(), 2);
        // nombre contains "an" and id in 1..3: Ana, Ana María.
        QCOMPARE(int(t.Grid().size()), 2);
        QCOMPARE(t.Op(fNombre)->currentIndex(), int(ofContiene));
        // A view that applies in part is reported in the log alone. A message box is kept for the
        // case where no field is left.
        QVERIFY(t.app.dialogs.Asked.empty());
    }

    void ChartSavedListedAndDeleted() {
        TVentana t;
        QVERIFY(t.Get<QPushButton>("btnGuardarGrafG")->isEnabled());
        // A chart without a category field is not saved, and the refusal comes before any name is
        // asked for.
        t.Click("btnGuardarGrafG");
        QVERIFY(
            t.Asked("Guardar configuración|La gráfica no está configurada todavía: elija al "
                    "menos la categoría en «Configurar gráfica...» antes de guardarla."));
        *t.w->Grafica()->ChartSpec() = Definition("nombre", {"importe", "id"}, ckPastel);
        t.app.dialogs.Names = {std::string("Por nombre")};
        t.Click("btnGuardarGrafG");
        QVERIFY(
            t.Asked("Guardar configuración de gráfica|Nombre de la configuración para la "
                    "tabla ventas:|"));
        QVERIFY(Logged(*t.w, "Configuración de gráfica «Por nombre» guardada para ventas (" +
                                 std::string(NombresTipoGrafica[ckPastel]) +
                                 " de importe, id por nombre)."));
        QCOMPARE(t.Items("cmbGrafG"), QStringList{"Por nombre"});
        QCOMPARE(t.Get<QComboBox>("cmbGrafG")->currentText(), QString("Por nombre"));
        QCOMPARE(t.Get<QComboBox>("cmbGrafG")->toolTip(),
                 QString("1 configuración(es) guardada(s) de ventas"));
        // A name taken with other capitals is refused.
        t.app.dialogs.Asked.clear();
        // The name differs from the saved one just in its capitals and is refused. It is offered
        // again in the next prompt, which the nullopt cancels.
        t.app.dialogs.Names = {std::string("POR NOMBRE"), std::nullopt};
        t.Click("btnGuardarGrafG");
        QVERIFY(
            t.Asked("Guardar configuración|Ya hay una configuración llamada «POR NOMBRE» en "
                    "la tabla ventas. Elija otro nombre."));
        QVERIFY(
            t.Asked("Guardar configuración de gráfica|Nombre de la configuración para la "
                    "tabla ventas:|POR NOMBRE"));
        t.app.dialogs.Answers = {true};
        t.Click("btnBorrarGrafG");
        QVERIFY(Logged(*t.w, "Configuración de gráfica «Por nombre» eliminada de ventas."));
        QCOMPARE(t.Items("cmbGrafG"), QStringList{});
        QVERIFY(!t.Get<QPushButton>("btnAplicarGrafG")->isEnabled());
    }

    void AppliedChartRedrawsAndDropsVanishedValueFields() {
        TVentana t;
        SaveChart(t.app.paths.SettingsFile, "Dos valores",
                  Definition("nombre", {"importe", "desaparecido"}));
        // The file was changed directly, so the list has to be read again. The name passed in
        // selects its entry whatever its capitals, and the list shows the stored spelling.
        t.w->GraficasGuardadas()->RefreshSavedChartList("dos VALORES");
        QCOMPARE(t.Get<QComboBox>("cmbGrafG")->currentText(), QString("Dos valores"));
        // Selecting an entry draws nothing. The chart appears when the button is clicked.
        QVERIFY(!t.Chart());
        t.Click("btnAplicarGrafG");
        // A missing value field is taken out and the rest is drawn, unlike a missing category,
        // which refuses the whole configuration.
        QCOMPARE(t.w->Grafica()->ChartSpec()->CamposY, TIEStringArray{"importe"});
        // The saved definition has no title, so the chart takes the name of the table.
        QCOMPARE(t.w->Grafica()->ChartSpec()->Titulo, std::string("ventas"));
        QVERIFY(Logged(*t.w,
                       "Configuración «Dos valores»: 1 campo(s) de valores ya no están en "
                       "ventas y se han quitado."));
        QVERIFY(t.Chart());
        QCOMPARE(t.Chart()->SerieCount(), 1);
        QCOMPARE(t.Chart()->Series[0]->Nombre, std::string("importe"));
        QCOMPARE(t.Chart()->CategoriaCount(), 4);
        QVERIFY(t.w->Grafica()->HayGrafica());
        // Remembered as the table's chart.
        TIEChartSpec kept;
        // Read from the file and not from the window: an applied configuration is stored at once
        // as the chart of its table, already without the vanished field.
        LoadChartSettings(TIEIniFile(t.app.paths.SettingsFile), "ventas", kept);
        QCOMPARE(kept.CampoX, std::string("nombre"));
        QCOMPARE(kept.CamposY, TIEStringArray{"importe"});
    }

    void AppliedChartShowsInTheOpenAnalysisWindow() {
        TVentana t;
        TIEChartSpec saved = Definition("nombre", {"importe"});
        // Maximum and pie are not the defaults of a definition, so controls that were never
        // refreshed would show something else.
        saved.Agregacion = agMaximo;
        saved.Tipo = ckPastel;
        SaveChart(t.app.paths.SettingsFile, "Por nombre", saved);
        t.w->findChild<QAction*>("mnuAnalisisGrafico")->trigger();
        // Lets the events queued by opening the analysis window run before the test looks for it.
        QCoreApplication::processEvents();
        QVERIFY(t.w->Grafica()->Analisis());
        t.w->GraficasGuardadas()->RefreshSavedChartList("Por nombre");
        t.Click("btnAplicarGrafG");
        QCOMPARE(t.w->Grafica()->Analisis()->findChild<QComboBox*>("cmbCampoX")->currentText(),
                 QString("nombre"));
        QCOMPARE(t.w->Grafica()->Analisis()->findChild<QComboBox*>("cmbAgregacion")->currentIndex(),
                 int(agMaximo));
        QCOMPARE(t.w->Grafica()->Analisis()->findChild<QComboBox*>("cmbTipoGraf")->currentIndex(),
                 int(ckPastel));
    }

    void ChartWhoseCategoryVanishedLeavesTheChart() {
        TVentana t;
        SaveChart(t.app.paths.SettingsFile, "Por región", Definition("region", {"importe"}));
        *t.w->Grafica()->ChartSpec() = Definition("nombre", {"id"});
        t.w->Grafica()->Graficar();
        // Keeps the address of the drawn chart. The comparison after the click is between objects,
        // not contents, so even an identical redraw would be noticed.
        const TIEChartDatos* before = t.Chart();
        QVERIFY(before);
        t.w->GraficasGuardadas()->RefreshSavedChartList("Por región");
        t.Click("btnAplicarGrafG");
        QVERIFY(
            t.Asked("Configuraciones de gráfica|La configuración «Por región» grafica por "
                    "«region», que ya no está en la tabla ventas."));
        QCOMPARE(t.Chart(), before);
        QCOMPARE(t.w->Grafica()->ChartSpec()->CampoX, std::string("nombre"));
        QCOMPARE(t.w->Grafica()->ChartSpec()->CamposY, TIEStringArray{"id"});
        // Nothing selected: the button says so.
        t.Get<QComboBox>("cmbGrafG")->setCurrentIndex(-1);
        QVERIFY(!t.Get<QPushButton>("btnAplicarGrafG")->isEnabled());
        // Calls the handler directly, because the disabled button would swallow a click and its
        // message could never be checked.
        t.w->GraficasGuardadas()->btnAplicarGrafGClick();
        QVERIFY(
            t.Asked("Configuraciones de gráfica|Elija primero la configuración que quiere "
                    "aplicar."));
    }

    // Views written during a session are still there after the window saved
    // its own settings on close, and the next window lists them.
    void SavedViewsSurviveClosingTheWindow() {
        TVentana t;
        t.Filter(fNombre, ofContiene, "an");
        t.SaveFilterAs("Con an");
        *t.w->Grafica()->ChartSpec() = Definition("nombre", {"importe"});
        t.app.dialogs.Names = {std::string("Importes")};
        t.Click("btnGuardarGrafG");
        // Another writer (the command-line tool) adds one while the window is open.
        SaveChart(t.app.paths.SettingsFile, "De fuera", Definition("id", {}));
        t.app.dialogs.Answers = {true};
        QVERIFY(t.w->close());
        t.Reopen();
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{"Con an"});
        // The entries keep the order in which they were saved, whoever wrote them.
        QCOMPARE(t.Items("cmbGrafG"), (QStringList{"Importes", "De fuera"}));
        // A new window lists the views but selects none, so no view seems to be in force.
        QCOMPARE(t.Get<QComboBox>("cmbFiltrosG")->currentIndex(), -1);
    }

    void OtherTableHasItsOwnLists() {
        TVentana t;
        t.Filter(fNombre, ofContiene, "an");
        t.SaveFilterAs("Con an");
        // Saved views belong to a table, so switching tables swaps the lists, and going back must
        // read the first ones again.
        t.w->OpenTable("clientes");
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{});
        t.w->OpenTable("ventas");
        QCOMPARE(t.Items("cmbFiltrosG"), QStringList{"Con an"});
    }

    // The command-line tool gives the window's result on the same settings file.
    void CommandLineToolAgreesWithTheWindow() {
#ifndef KORVANE_CLI
        // KORVANE_CLI is defined by the build as the path of the tool. Without it the test is
        // reported as skipped and not as passed.
        QSKIP("korvane-cli is not built");
#else
        TVentana t;
        t.Filter(fNombre, ofNoContiene, "Pedro");
        t.Filter(fImporte, ofNoVacio, "");
        t.SaveFilterAs("Sin Pedro");
        *t.w->Grafica()->ChartSpec() = Definition("nombre", {"importe", "id"});
        t.w->Grafica()->ChartSpec()->Agregacion = agMaximo;
        t.app.dialogs.Names = {std::string("Máximos")};
        t.Click("btnGuardarGrafG");
        // The typed filters are cleared and the saved one applied, so window and tool both start
        // from what is in the settings file.
        t.ClearAll();
        t.Select("cmbFiltrosG", "Sin Pedro");
        t.Click("btnAplicarFiltroG");
        const TRejilla shown = t.Grid();
        QCOMPARE(int(shown.size()), 2);
        t.Select("cmbGrafG", "Máximos");
        t.Click("btnAplicarGrafG");
        QVERIFY(t.Chart());
        const std::string guiChart = TablaC(t.Chart(), *t.w->Grafica()->ChartSpec());
        // The chart is computed from the filtered rows: Luis is in it, Pedro is not. Without this
        // check both sides could agree on an unfiltered chart.
        QVERIFY(guiChart.find("Luis") != std::string::npos);
        QVERIFY(guiChart.find("Pedro") == std::string::npos);

        // The tool reads the settings file beside it.
        const QString folder = QString::fromStdString(t.app.paths.ProgramFolder);
        const QString cli = folder + "/korvane-cli";
        QVERIFY(QFile::copy(KORVANE_CLI, cli));
        auto run = [&](const QStringList& args) {
            QProcess p;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LC_ALL", "C");
            p.setProcessEnvironment(env);
            p.start(cli,
                    QStringList{"--db", QString::fromStdString(t.app.paths.DatabaseFile)} + args);
            // QVERIFY and QCOMPARE contain a bare return, which does not compile in a lambda that
            // returns a string. The small inner lambdas return void and give them a place; a
            // failure is still recorded.
            [&] { QVERIFY(p.waitForFinished(20000)); }();
            [&] { QCOMPARE(p.exitCode(), 0); }();
            return p.readAllStandardOutput().toStdString();
        };
        const QString out = folder + "/vista.csv";
        // The view is asked for in small letters although it was saved as "Sin Pedro", since the
        // tool must ignore capitals as the window does.
        run({"export", "ventas", out, "--view", "sin pedro", "--quiet"});
        QFile csv(out);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        const QStringList lines =
            QString::fromUtf8(csv.readAll()).split("\r\n", Qt::SkipEmptyParts);
        // Also guards the loop: a different number of lines ends the test here, before lines is
        // indexed with the row numbers of the grid.
        QCOMPARE(lines.size(), 1 + int(shown.size()));  // header and the grid's rows
        for (size_t r = 0; r < shown.size(); ++r)
            QVERIFY2(lines[int(r) + 1].contains(shown[r][fNombre]), qPrintable(lines[int(r) + 1]));
        const std::string cliChart =
            run({"chart", "ventas", "--config", "MáXIMOS", "--view", "SIN PEDRO", "--masked"});
        QCOMPARE(QString::fromStdString(cliChart), QString::fromStdString(guiChart));
#endif
    }
};

// Supplies main with the application object that widgets need. The moc file is included after it
// because the class with Q_OBJECT lives in this source file and not in a header.
QTEST_MAIN(VistasTest)
#include "uvistas_test.moc"
