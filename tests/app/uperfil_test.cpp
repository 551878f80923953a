// "Perfil de la columna" from the menu of a column's title: the figures of
// the rows the search leaves, and a click on a frequent value that filters
// the grid by it with "igual".
#include "app/uperfil.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QTableView>
#include <QTableWidget>
#include <QtTest>

#include "app/udatos.h"
#include "app/umodelo.h"
#include "sample_window.h"

namespace {

struct Window : SampleWindow {
    int Rows() { return w->Datos()->Model()->rowCount(); }

    // The title's menu of column, as a right click on the title opens it,
    // then its "Perfil de la columna"; the profile's window.
    QDialog* OpenProfile(int column) {
        QHeaderView* header = w->Datos()->Grid()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QContextMenuEvent menu(QContextMenuEvent::Mouse, at, header->viewport()->mapToGlobal(at));
        QApplication::sendEvent(header->viewport(), &menu);
        if (!w->Datos()->TitleMenu()->isVisible()) return nullptr;
        w->Datos()->TitleMenu()->hide();
        w->findChild<QAction*>("popPerfilColumna")->trigger();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->objectName() == "frmPerfil" && top->isVisible())
                return qobject_cast<QDialog*>(top);
        return nullptr;
    }
};

// The value of a figure of the profile's window by its label.
QString Figure(QDialog* d, const QString& label) {
    auto* table = d->findChild<QTableWidget*>("tblCifras");
    for (int r = 0; r < table->rowCount(); ++r)
        if (table->item(r, 0)->text() == label) return table->item(r, 1)->text();
    return "(no está)";
}

void ClickFrequent(QDialog* d, const QString& value) {
    auto* table = d->findChild<QTableWidget*>("tblFrecuentes");
    const QList<QTableWidgetItem*> found = table->findItems(value, Qt::MatchExactly);
    QVERIFY(!found.isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      table->visualItemRect(found.front()).center());
}

}  // namespace

class ProfileTest : public QObject {
    Q_OBJECT
private slots:
    void FiguresOfTheSearchedRowsAndAClickFilters() {
        Window t;
        auto* box = t.Get<QLineEdit>("BuscarPor");
        box->setText("ana");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 2);
        QDialog* d = t.OpenProfile(fImporte);
        QVERIFY(d);
        QCOMPARE(Figure(d, "Tipo"), QString("Decimal"));
        QCOMPARE(Figure(d, "Filas"), QString("2"));
        QCOMPARE(Figure(d, "Vacíos"), QString("1"));
        QCOMPARE(Figure(d, "Suma"), QString("1234"));
        QCOMPARE(d->findChild<QTableWidget*>("tblFrecuentes")->rowCount(), 1);
        QVERIFY(d->findChild<QWidget*>("histograma"));
        d->close();

        // Without the search: a click on a value keeps only its rows.
        box->clear();
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 4);
        d = t.OpenProfile(fNombre);
        QVERIFY(d);
        QCOMPARE(Figure(d, "Distintos"), QString("4"));
        QCOMPARE(Figure(d, "Media"), QString("(no está)"));
        ClickFrequent(d, "Luis");
        QTRY_VERIFY(!d->isVisible());
        QCOMPARE(t.Rows(), 1);
        QCOMPARE(t.Op(fNombre)->currentIndex(), int(ofIgual));
        QCOMPARE(t.Value(fNombre)->text(), QString("Luis"));
        QCOMPARE(t.w->Datos()->Model()->data(t.w->Datos()->Model()->index(0, fId)).toString(),
                 QString("2"));
    }
};

QTEST_MAIN(ProfileTest)
#include "uperfil_test.moc"
