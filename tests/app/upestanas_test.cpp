/*
 * Checks the tab bar that TPageControl gives its pages: the list of tabs it builds as a menu, the
 * clicks that ask for that list, and the width of its tabs. Tests work on a TPaginas with three
 * visible tabs and a hidden one. They trigger menu actions directly or click at the centre of a
 * tab, then read the current index and count signals.
 */
#include "app/upestanas.h"

#include <QMenu>
#include <QSignalSpy>
#include <QtTest>

namespace {

struct TPaginas {
    TPageControl pages;
    TPaginas() {
        for (const char* caption : {"Datos", "Gráfica", "Ventas & costes", "Oculta"})
            pages.addTab(new QWidget, QString::fromUtf8(caption));
        // Hidden after being added, so it keeps index 3 and the visible tabs are 0 to 2. In these
        // tests a menu position is therefore also a tab index.
        pages.setTabVisible(3, false);
        pages.resize(600, 300);
        pages.show();
    }
    QPoint TabCentre(int i) { return pages.Barra()->tabRect(i).center(); }
};

}  // namespace

class PestanasTest : public QObject {
    Q_OBJECT
private slots:
    void MenuListsVisibleTabsWithAmpersandsShown() {
        TPaginas t;
        t.pages.setCurrentIndex(1);
        QMenu* menu = t.pages.Barra()->BuildTabMenu();
        const auto items = menu->actions();
        QCOMPARE(items.size(), 3);
        // A single ampersand in a QAction text marks a shortcut letter; doubling it makes the menu
        // show one.
        QCOMPARE(items[2]->text(), QString("Ventas && costes"));
        QVERIFY(items[1]->isChecked());
        QVERIFY(!items[0]->isChecked());
        items[2]->trigger();
        QCOMPARE(t.pages.currentIndex(), 2);
    }

    void ChoosingTheActiveTabDoesNothing() {
        TPaginas t;
        QSignalSpy changed(&t.pages, &QTabWidget::currentChanged);
        // Tab 0 is already current, so choosing its entry must not emit currentChanged.
        t.pages.Barra()->BuildTabMenu()->actions()[0]->trigger();
        QCOMPARE(changed.count(), 0);
    }

    void ClicksOpenTheListOrSwitch() {
        TPaginas t;
        QSignalSpy requested(t.pages.Barra(), &TIEBarraPestanas::TabMenuRequested);
        QTest::mouseClick(t.pages.Barra(), Qt::LeftButton, {}, t.TabCentre(1));  // another tab
        QCOMPARE(t.pages.currentIndex(), 1);
        QCOMPARE(requested.count(), 0);
        QTest::mouseClick(t.pages.Barra(), Qt::LeftButton, {}, t.TabCentre(1));  // the active one
        QCOMPARE(requested.count(), 1);
        // The count goes from 1 to 2 although tab 0 is not the active one: a right click asks for
        // the list on another tab too.
        QTest::mouseClick(t.pages.Barra(), Qt::RightButton, {}, t.TabCentre(0));
        QCOMPARE(requested.count(), 2);
        QCOMPARE(t.pages.currentIndex(), 1);  // right click does not switch
    }

    void TabsAreMeasuredInBold() {
        TPaginas t;
        QFont bold = t.pages.Barra()->font();
        bold.setBold(true);
        const QString caption = t.pages.tabText(2);
        // The width must exceed the bare bold text, so a caption drawn in bold still fits with
        // some margin.
        QVERIFY(t.pages.Barra()->tabRect(2).width() >
                QFontMetrics(bold).horizontalAdvance(caption));
    }
};

QTEST_MAIN(PestanasTest)
#include "upestanas_test.moc"
