// Random sequences of what a user does on the data tab of a large table:
// searches, column filters of every operator, clearing, scrolling, reloading
// and switching tables, hiding and showing the bars. After each step the grid
// must agree with the store and every cell in view must be readable.
//
// The suite runs a short sequence; KORVANE_ESTRES_PASOS, KORVANE_ESTRES_FILAS
// and KORVANE_ESTRES_SEMILLA make a long run (bench/estres_rejilla.sh builds
// it with the sanitizers).
#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QtTest>
#include <random>

#include "app/udatos.h"
#include "app/umodelo.h"
#include "app_fixture.h"

namespace {

int EnvInt(const char* name, int fallback) {
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// ciudad, importe, nota, fecha and a few more columns, so that the grid
// scrolls sideways.
void FillLarge(TAppFolder& app, int rows) {
    app.Sql(
        "CREATE TABLE grande (id INTEGER, ciudad VARCHAR(20), importe DOUBLE, nota TEXT,"
        " fecha DATE, cliente VARCHAR(40), activo BOOLEAN, c1 TEXT, c2 TEXT, c3 TEXT);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
        std::to_string(rows) +
        ") INSERT INTO grande SELECT i,"
        " CASE i % 5 WHEN 0 THEN 'Madrid' WHEN 1 THEN 'Donostia-San Sebastián'"
        "  WHEN 2 THEN 'Lima' WHEN 3 THEN NULL ELSE 'Ávila' END,"
        " (i * 37) % 5000 + 0.5, CASE WHEN i % 7 = 0 THEN NULL ELSE 'nota ' || i END,"
        " date('2020-01-01', '+' || (i % 1500) || ' days'),"
        " CASE i % 3 WHEN 0 THEN 'Farmacia Central' ELSE 'Cliente ' || (i % 97) END,"
        " i % 2, 'x' || i, 'y', NULL FROM n;"
        "CREATE TABLE pequena (a INTEGER, b TEXT); INSERT INTO pequena VALUES (1, 'uno');");
}

class TSecuencia {
public:
    TSecuencia(TfrmMain& w, unsigned seed) : w_(w), random_(seed) {}

    int filteredViews_ = 0;  // steps that ended on a filtered view of the large table
    int emptyViews_ = 0;     // of which left no row

    void Step() {
        switch (Pick(9)) {
            case 0:
                Search();
                break;
            case 1:
            case 2:
                Filter();
                break;
            case 3:
                Click("btnQuitarFiltro");
                break;
            case 4:
            case 5:
                Scroll();
                break;
            case 6:
                w_.OpenTable(Pick(4) == 0 ? "pequena" : "grande");
                break;
            case 7:
                Toggle();
                break;
            default:
                Click("navRefrescar");
                break;
        }
    }

    // The grid shows what the store's query holds, and every cell in view
    // can be read.
    void Check() {
        TfrmDatos* datos = w_.Datos();
        TIEModeloRejilla* model = datos->Model();
        QTableView* grid = datos->Grid();
        TIEStore* store = w_.Store();
        const int64_t count = store->Query().Active() ? store->Query().RecordCount() : 0;
        QCOMPARE(int64_t(model->rowCount()), count);
        if (w_.OpenTableName() == "grande" && datos->HasActiveFilter()) {
            ++filteredViews_;
            if (count == 0) ++emptyViews_;
        }
        const int top = std::max(0, grid->rowAt(0));
        for (int r = top; r < std::min(model->rowCount(), top + 40); ++r)
            for (int c = 0; c < model->columnCount(); ++c)
                (void)model->data(model->index(r, c), Qt::DisplayRole);
        QVERIFY(w_.findChild<QLabel*>("lblRegistros")->text().startsWith("Registros:"));
        QCOMPARE(w_.BusyCount(), 0);
    }

private:
    int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    void Click(const char* name) {
        auto* b = w_.findChild<QAbstractButton*>(name);
        if (b && b->isEnabled() && b->isVisible()) b->click();
    }
    void Search() {
        static const char* const kTexts[] = {"Farmacia", "Madrid", "",     "nota 1", "%",
                                             "'",        "zzz",    "2021", "Ávila"};
        auto* box = w_.findChild<QLineEdit*>("BuscarPor");
        if (!box->isVisible()) return;
        box->setText(QString::fromUtf8(kTexts[Pick(std::size(kTexts))]));
        QTest::keyClick(box, Qt::Key_Return);
    }
    void Filter() {
        const int columns = w_.Datos()->Model()->columnCount();
        if (columns == 0) return;
        const int column = Pick(columns);
        auto* op = w_.findChild<QComboBox*>(QString("cbFiltro%1").arg(column));
        auto* value = w_.findChild<QLineEdit*>(QString("edFiltro%1").arg(column));
        auto* upper = w_.findChild<QLineEdit*>(QString("edHasta%1").arg(column));
        if (!op || !value || !op->isVisible()) return;
        static const char* const kValues[] = {"Madrid",      "1000", "2000", "01/01/2021", "1",
                                              "Lima, Ávila", "",     "x1",   "0.5"};
        op->setCurrentIndex(Pick(op->count()));
        if (value->isEnabled()) value->setText(QString::fromUtf8(kValues[Pick(9)]));
        if (upper && upper->isVisible()) upper->setText(QString::fromUtf8(kValues[Pick(9)]));
        if (value->isEnabled() && value->isVisible()) QTest::keyClick(value, Qt::Key_Return);
    }
    void Scroll() {
        QTableView* grid = w_.Datos()->Grid();
        for (QScrollBar* bar : {grid->horizontalScrollBar(), grid->verticalScrollBar()})
            bar->setValue(Pick(bar->maximum() + 1));
        QTest::qWait(1);  // the queued placing of the filter editors
    }
    void Toggle() {
        static const char* const kSwitches[] = {"mnuVerBuscar", "mnuVerFiltros", "mnuVerFiltrosG"};
        if (auto* a = w_.findChild<QAction*>(kSwitches[Pick(3)])) a->trigger();
    }

    TfrmMain& w_;
    std::mt19937 random_;
};

}  // namespace

class EstresRejillaTest : public QObject {
    Q_OBJECT
private slots:
    void RandomSequencesKeepTheGridWhole() {
        const int steps = EnvInt("KORVANE_ESTRES_PASOS", 400);
        const int rows = EnvInt("KORVANE_ESTRES_FILAS", 20000);
        const auto seed = static_cast<unsigned>(EnvInt("KORVANE_ESTRES_SEMILLA", 20261221));
        TAppFolder app;
        FillLarge(app, rows);
        app.WriteSettings("[General]\nTabla=grande\n");
        auto w = app.Open();
        w->resize(1024, 768);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        TSecuencia sequence(*w, seed);
        for (int i = 0; i < steps; ++i) {
            sequence.Step();
            sequence.Check();
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QString("step %1, seed %2").arg(i).arg(seed)));
            if ((i + 1) % 1000 == 0) qInfo("%d steps", i + 1);
        }
        // The sequence really went through filtered views, empty and not.
        QVERIFY(sequence.filteredViews_ > steps / 10);
        QVERIFY(sequence.emptyViews_ > 0);
        QVERIFY(sequence.emptyViews_ < sequence.filteredViews_);
    }
};

QTEST_MAIN(EstresRejillaTest)
#include "estres_rejilla_test.moc"
