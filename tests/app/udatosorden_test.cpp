// The grid's order by clicks on a column's title: ascending, descending,
// the table's order again; the arrow in the title, and the order kept in the
// settings file across a restart of the window.
#include <QFile>
#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>
#include <QtTest>

#include "app/udatos.h"
#include "app/umodelo.h"
#include "banco_flujo.h"
#include "core/uieini.h"
#include "formats/uieregistro.h"
#include "sample_window.h"

namespace {

QString ReadText(const std::string& path) {
    QFile f(QString::fromStdString(path));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

struct Window : SampleWindow {
    QHeaderView* Header() { return w->Datos()->Grid()->horizontalHeader(); }
    void ClickTitle(int column) {
        QTest::mouseClick(
            Header()->viewport(), Qt::LeftButton, {},
            QPoint(Header()->sectionViewportPosition(column) + 5, Header()->height() / 2));
    }
    QStringList Ids() {
        QStringList ids;
        TIEModeloRejilla* m = w->Datos()->Model();
        for (int r = 0; r < m->rowCount(); ++r)
            ids << m->data(m->index(r, fId)).toString();
        return ids;
    }
    // The arrow of the titles: "" without one, else "column+" or "column-".
    QString Arrow() {
        if (!Header()->isSortIndicatorShown()) return "";
        return QString::number(Header()->sortIndicatorSection()) +
               (Header()->sortIndicatorOrder() == Qt::AscendingOrder ? "+" : "-");
    }
};

}  // namespace

class GridSortTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllFormats(); }

    void ThreeClicksAscendingDescendingAndTableOrder() {
        Window t;
        const struct {
            QStringList ids;
            QString arrow;
        } steps[] = {
            // importe 1234, 10.5, NULL, 300: the empty cell last both ways.
            {{"2", "4", "1", "3"}, QString("%1+").arg(fImporte)},
            {{"1", "4", "2", "3"}, QString("%1-").arg(fImporte)},
            {{"1", "2", "3", "4"}, ""},
        };
        for (const auto& s : steps) {
            t.ClickTitle(fImporte);
            QCOMPARE(t.Ids(), s.ids);
            QCOMPARE(t.Arrow(), s.arrow);
        }
    }

    void TheOrderKeepsTheSearch() {
        Window t;
        auto* box = t.Get<QLineEdit>("BuscarPor");
        box->setText("a");
        QTest::keyClick(box, Qt::Key_Return);
        t.ClickTitle(fNombre);
        t.ClickTitle(fNombre);
        // "Pedro" has no "a"; "Luis" neither: Ana María, Ana.
        QCOMPARE(t.Ids(), QStringList({"3", "1"}));
    }

    // What the grid shows is exported in its order.
    void TheExportFollowsTheGrid() {
        Window t;
        t.ClickTitle(fImporte);
        t.ClickTitle(fImporte);
        const std::string file = t.app.dir.path().toStdString() + "/orden.csv";
        EjecutorPrueba runner;
        t.w->SetEjecutor(&runner);
        TIEOptions options;
        options.Delimiter = ';';
        t.w->ExportarTabla(file, ifCsv, options, false);
        t.w->SetEjecutor(nullptr);
        QStringList ids;
        for (const QString& line : ReadText(file).split('\n').mid(1))
            if (!line.trimmed().isEmpty()) ids << line.section(';', 0, 0);
        QCOMPARE(ids, QStringList({"1", "4", "2", "3"}));
    }

    void TheOrderComesBackAfterARestart() {
        Window t;
        t.ClickTitle(fNombre);
        t.ClickTitle(fNombre);
        QCOMPARE(t.Ids(), QStringList({"4", "2", "3", "1"}));
        const TIEIniFile ini(t.app.paths.SettingsFile);
        QCOMPARE(ini.ReadString("Orden.ventas", "Campo", ""), std::string("nombre"));
        QVERIFY(ini.ReadBool("Orden.ventas", "Descendente", false));
        t.w.reset();
        t.Start();
        QTRY_COMPARE(t.Ids(), QStringList({"4", "2", "3", "1"}));
        QCOMPARE(t.Arrow(), QString("%1-").arg(fNombre));
        // Another table has its own order: none.
        t.w->OpenTable("clientes");
        QCOMPARE(t.Arrow(), QString());
    }
};

QTEST_MAIN(GridSortTest)
#include "udatosorden_test.moc"
