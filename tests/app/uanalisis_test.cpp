// "Análisis gráfico" against a real store: every control edits the chart
// tab's definition, and the chart is computed again (counted through the
// progress windows) or only redrawn as the change needs.
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include "app/uanalisis.h"
#include "app/ucontroladorgrafica.h"
#include "app/ugrafica.h"
#include "app_fixture.h"
#include "banco_flujo.h"
#include "chartview/uievistagrafica.h"

namespace {

// Opens the main window on a small "zonas" table, brings up the chart dialog from its menu action
// and lets each test work the dialog's controls by name. A change travels from the control to the
// definition held by the window's chart tab, which the tests read back. The runner notes a caption
// for each progress window, so comparing counts before and after a change tells a new computation
// from a mere redraw. The runner has to be installed before the dialog opens, or the first chart
// would go uncounted.
struct TAnalisis {
    // Members are destroyed in reverse order, so the window goes before the runner and the folder
    // with the scripted dialogs, to which it was given pointers or paths. Keep w declared after
    // them.
    TAppFolder app;
    EjecutorPrueba runner;
    std::unique_ptr<TfrmMain> w;
    TfrmAnalisis* dlg = nullptr;
    TAnalisis() {
        app.Sql(
            "CREATE TABLE zonas (zona VARCHAR(10), tipo VARCHAR(5), importe DOUBLE, coste "
            "DOUBLE);"
            "INSERT INTO zonas VALUES ('Norte', 'a', 10, 1), ('Sur', 'b', 30, 2),"
            "('Norte', 'a', 5, 3), ('Este', 'b', 7, 4);");
        w = app.Open();
        w->SetEjecutor(&runner);
        w->show();
        w->findChild<QAction*>("mnuAnalisisGrafico")->trigger();
        // Lets events queued by the opening run before the dialog is looked up and the tests start
        // counting.
        QCoreApplication::processEvents();
        dlg = w->findChild<TfrmAnalisis*>("frmAnalisis");
    }
    // Gives null when no child has both this name and this type; the tests use the result
    // directly, so a renamed control shows up as a crash here.
    template <class T>
    T* C(const char* name) {
        return dlg->findChild<T*>(name);
    }
    // A reference to the live definition, so each call sees the edits made so far.
    const TIEChartSpec& Definition() { return w->Grafica()->Definition(); }
    // The runner adds one caption per run and never removes any, so the number of captions is the
    // number of computations since the window opened.
    size_t Runs() const { return runner.Captions.size(); }
    void Choose(const char* combo, int index) {
        C<QComboBox>(combo)->setCurrentIndex(index);
        // Setting the index from code does not emit activated, which Qt keeps for a user's choice,
        // so the helper emits it to act as one.
        emit C<QComboBox>(combo)->activated(index);
    }
    void Check(const QString& field, bool on) {
        auto items = C<QListWidget>("clbCamposY")->findItems(field, Qt::MatchExactly);
        // A failed check here leaves only this helper; the calling test goes on and is still
        // reported as failed.
        QVERIFY(!items.isEmpty());
        items.first()->setCheckState(on ? Qt::Checked : Qt::Unchecked);
    }
};

}  // namespace

// Each slot builds its own TAnalisis with a fresh folder and database, so the tests do not depend
// on their order.
class AnalisisTest : public QObject {
    Q_OBJECT
private slots:
    void OpensFilledFromTheDefinition() {
        TAnalisis t;
        QVERIFY(t.dlg && t.dlg->isVisible());
        QCOMPARE(t.dlg->windowTitle(), QString::fromUtf8("Análisis gráfico"));
        QCOMPARE(t.C<QComboBox>("cmbCampoX")->currentText(), QString("zona"));
        QCOMPARE(t.C<QComboBox>("cmbTipoGraf")->count(), 6);
        // Only the two DOUBLE columns, importe and coste, are offered as values; zona and tipo are
        // text.
        QCOMPARE(t.C<QListWidget>("clbCamposY")->count(), 2);
        QCOMPARE(t.C<QLineEdit>("edtTituloGraf")->text(), QString("zonas"));
        QVERIFY(t.w->Grafica()->HayGrafica());
        // Opening the dialog computes the chart once, and this is the base for the counts in the
        // other tests.
        QCOMPARE(t.Runs(), size_t(1));
        QVERIFY(t.C<QLabel>("lblEjemplo")->text().startsWith("Ejemplo:   "));
        // "Cerrar" hides it and keeps its place.
        t.C<QPushButton>("btnCerrar")->click();
        QVERIFY(!t.dlg->isVisible());
        QVERIFY(t.app.ReadSettings().find("[Ventana.Analisis]") != std::string::npos);
    }

    // The count goes 1 after opening, still 1 after the change of kind, 2 after the average, 3
    // after ungrouping the rest, and stays at 3 through the three display switches.
    void KindRedrawsAggregationRecomputes() {
        TAnalisis t;
        t.Choose("cmbTipoGraf", ckLineas);
        QCOMPARE(t.Definition().Tipo, ckLineas);
        QCOMPARE(t.Runs(), size_t(1));
        // With the count unchanged, the type of the series is the proof that the chart was really
        // redrawn as lines.
        QVERIFY(qobject_cast<QLineSeries*>(t.w->Grafica()->Vista()->chart()->series().first()));
        t.Choose("cmbAgregacion", agPromedio);
        QCOMPARE(t.Definition().Agregacion, agPromedio);
        QCOMPARE(t.Runs(), size_t(2));
        t.C<QCheckBox>("chkAgruparResto")->setChecked(false);
        QCOMPARE(t.Runs(), size_t(3));
        // Looks only: no reading of the table.
        t.C<QCheckBox>("chkLeyenda")->setChecked(false);
        t.C<QCheckBox>("chkRejilla")->setChecked(false);
        t.C<QCheckBox>("chkTablaDatos")->setChecked(true);
        QCOMPARE(t.Runs(), size_t(3));
        QVERIFY(!t.Definition().Leyenda && !t.Definition().Rejilla && t.Definition().TablaDatos);
    }

    void NothingIsComputedBeforeTheFirstChart() {
        TAnalisis t;
        t.w->Grafica()->InvalidarGrafica("prueba");
        // Taken after the chart is dropped, so the comparison covers just the change of
        // aggregation, which must reach the definition without a computation.
        const size_t runs = t.Runs();
        t.Choose("cmbAgregacion", agCuenta);
        QCOMPARE(t.Runs(), runs);
        QCOMPARE(t.Definition().Agregacion, agCuenta);
    }

    void DataTableButtonFollowsTheChartAndShowsItsTable() {
        TAnalisis t;
        t.w->Grafica()->InvalidarGrafica("prueba");
        t.dlg->show();
        QCoreApplication::processEvents();
        QVERIFY(!t.C<QPushButton>("btnTablaDatos")->isEnabled());
        t.C<QPushButton>("btnGraficar")->click();
        QVERIFY(t.C<QPushButton>("btnTablaDatos")->isEnabled());
        QString title;
        // Queued before the click because the table window is modal and the click does not return
        // until it closes. The callback runs inside that window's event loop, notes the title and
        // closes it; otherwise the test would hang.
        QTimer::singleShot(0, [&] {
            QWidget* shown = QApplication::activeModalWidget();
            if (shown) title = shown->windowTitle();
            if (shown) shown->close();
        });
        t.C<QPushButton>("btnTablaDatos")->click();
        QCOMPARE(title, QString::fromUtf8("Tabla de datos de la gráfica"));
    }

    void CategoryLimitOnlyOnGraficar() {
        TAnalisis t;
        t.C<QLineEdit>("edtMaxCat")->setText("5");
        t.Choose("cmbTipoGraf", ckBarras);
        // Another control's change must not pick up the 5 still being typed, so the default of 20
        // holds until "Graficar" is pressed.
        QCOMPARE(t.Definition().MaxCategorias, 20);
        t.C<QPushButton>("btnGraficar")->click();
        QCOMPARE(t.Definition().MaxCategorias, 5);
        // Text that is not a number puts the limit back to 20 instead of keeping the 5 accepted
        // before.
        t.C<QLineEdit>("edtMaxCat")->setText("muchas");
        t.C<QPushButton>("btnGraficar")->click();
        QCOMPARE(t.Definition().MaxCategorias, 20);
    }

    void ValueAxisTitleWithOneValueField() {
        TAnalisis t;
        QCOMPARE(t.Definition().TituloEjeY, std::string("importe"));
        QCOMPARE(t.Definition().TituloEjeX, std::string("zona"));
        // With importe alone the axis takes the field's name; with coste added no single name fits
        // both, so the title becomes empty. CamposY keeps importe first.
        t.Check("coste", true);
        QCOMPARE(t.Definition().CamposY, (TIEStringArray{"importe", "coste"}));
        QCOMPARE(t.Definition().TituloEjeY, std::string());
    }

    void EnabledRules() {
        TAnalisis t;
        // Goes through the whole range of formats, so a newly added one is checked too: the format
        // text and its help are enabled for fvPersonal alone.
        for (int f = 0; f < kFormatoValorCount; ++f) {
            t.Choose("cmbFormato", f);
            QCOMPARE(t.C<QLineEdit>("edtFormato")->isEnabled(), f == fvPersonal);
            QCOMPARE(t.C<QLabel>("lblAyudaFormato")->isEnabled(), f == fvPersonal);
        }
        for (int k = 0; k < kChartKindCount; ++k) {
            t.Choose("cmbTipoGraf", k);
            QCheckBox* apilar = t.C<QCheckBox>("chkApilado");
            QCOMPARE(apilar->isEnabled(), k == ckArea);
            // The tooltip explains why the box is disabled, so it must begin with that reason
            // exactly when the kind is not ckArea.
            QCOMPARE(apilar->toolTip().startsWith("Solo para areas."), k != ckArea);
        }
        QVERIFY(t.C<QPushButton>("btnGrafPdf")->isEnabled());
        QVERIFY(t.C<QPushButton>("btnTablaDatos")->isEnabled());
    }

    // Grouping is remembered per category field: zona gets the maximum, tipo then gets the
    // minimum, and returning to zona must bring back the maximum in both the definition and the
    // combo. The value format, set once under zona, is still fvEntero at the end.
    void CategoryAndFormatMemoriesComeBack() {
        TAnalisis t;
        t.Choose("cmbAgregacion", agMaximo);
        t.Choose("cmbFormato", fvEntero);
        t.Choose("cmbCampoX", 1);  // tipo
        QCOMPARE(t.Definition().CampoX, std::string("tipo"));
        t.Choose("cmbAgregacion", agMinimo);
        t.Choose("cmbCampoX", 0);  // back to zona: its grouping returns
        QCOMPARE(t.Definition().Agregacion, agMaximo);
        QCOMPARE(t.C<QComboBox>("cmbAgregacion")->currentIndex(), int(agMaximo));
        QCOMPARE(t.Definition().FormatoValores, fvEntero);
        const std::string ini = t.app.ReadSettings();
        // The section names carry the table's name, so the memories of different tables stay
        // apart.
        QVERIFY(ini.find("[Categoria.zonas]") != std::string::npos);
        QVERIFY(ini.find("[Formato.zonas]") != std::string::npos);
    }

    void TheTablesChartComesBackAfterARestart() {
        TAppFolder* folder = nullptr;
        TAnalisis t;
        folder = &t.app;
        t.Choose("cmbTipoGraf", ckPastel);
        t.C<QLineEdit>("edtTituloGraf")->setText("Mis zonas");
        // setText emits textChanged but not textEdited, so the signal of a user's typing is sent
        // by hand.
        emit t.C<QLineEdit>("edtTituloGraf")->textEdited("Mis zonas");
        // The first window must be gone before the second opens on the same folder. The dialog
        // goes with it, so t.dlg and t.C must not be used from here on.
        t.w.reset();
        auto again = folder->Open();
        QCOMPARE(again->Grafica()->Definition().Tipo, ckPastel);
        QCOMPARE(again->Grafica()->Definition().Titulo, std::string("Mis zonas"));
        QCOMPARE(again->Grafica()->Definition().CampoX, std::string("zona"));
    }
};

// Creates the QApplication that widgets need and runs the slots. The .moc include after it is
// required because a Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(AnalisisTest)
#include "uanalisis_test.moc"
