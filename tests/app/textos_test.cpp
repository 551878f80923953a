// Every caption, label and button text is shown whole at 1024 x 768 and
// above: no widget is narrower (or, for wrapped labels, lower) than its text.
#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QtTest>

#include "app/uexportar.h"
#include "app/uimportar.h"
#include "app_fixture.h"

namespace {

// Finds texts that do not fit their widget and checks that the windows have none. CutTexts goes
// through the labels and buttons under a window, compares the room each text needs with the room
// it has, and returns one line per shortfall, so an empty list is a pass. The tests show each
// window and wait until it is exposed before measuring, because hidden widgets are skipped by the
// width check and sizes settle only on showing. The last test compares the navigator's width
// before and after a bar is switched.
QStringList CutTexts(const QWidget* root) {
    QStringList cut;
    // The part of a widget that its parents let be seen.
    auto seenWidth = [root](const QWidget* w) {
        QRect seen = w->rect();
        // Each turn moves the rectangle into the parent's coordinates and clips it there, up to
        // root. A label 100 wide at x = 60 in a parent 120 wide keeps 60.
        for (const QWidget* p = w; p != root && p->parentWidget(); p = p->parentWidget()) {
            seen.translate(p->pos());
            seen &= p->parentWidget()->rect();
        }
        return seen.width();
    };
    auto check = [&](const QWidget* w, const QString& text, int needed) {
        if (!w->isVisible() || text.isEmpty()) return;
        const int width = std::min(w->width(), seenWidth(w));
        if (width < needed)
            cut << QString("%1 \"%2\" (%3 < %4)").arg(w->objectName(), text).arg(width).arg(needed);
    };
    for (const QLabel* l : root->findChildren<QLabel*>()) {
        // Width proves nothing for wrapped text, so the height needed at the present width is
        // compared instead.
        if (l->wordWrap()) {
            if (l->height() < l->heightForWidth(l->width()))
                cut << QString("%1 \"%2\" wraps below its height").arg(l->objectName(), l->text());
            continue;
        }
        // A text that gives way on purpose keeps the whole of it in its hint.
        if (!l->toolTip().isEmpty() &&
            (l->toolTip() == l->text() || l->text().contains(QChar(0x2026))))
            continue;
        // The margin counts on both sides: a text of 80 pixels with margin 2 needs 84.
        check(l, l->text(), l->fontMetrics().horizontalAdvance(l->text()) + l->margin() * 2);
    }
    for (const QAbstractButton* b : root->findChildren<QAbstractButton*>())
        if (!b->text().isEmpty() && b->objectName() != "qt_toolbar_ext_button")
            check(b, b->text(), b->minimumSizeHint().width());
    return cut;
}

}  // namespace

class TextosTest : public QObject {
    Q_OBJECT
private slots:
    void MainWindowAtEachWidth_data() {
        QTest::addColumn<int>("width");
        QTest::newRow("1024") << 1024;
        QTest::newRow("1200") << 1200;
        QTest::newRow("1600") << 1600;
    }
    void MainWindowAtEachWidth() {
        QFETCH(int, width);
        TAppFolder app;
        FillSample(app);
        // Written before Open so that the window can start on "ventas", whose fourth column the
        // filter boxes below belong to.
        app.WriteSettings("[General]\nTabla=ventas\n");
        auto w = app.Open();
        w->resize(width, 768);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // The longest records text: a search and column filters.
        auto* search = w->findChild<QLineEdit*>("BuscarPor");
        search->setText("Ana María de los Ángeles");
        // The operator serves as the list index, so this relies on the box listing the operators
        // in enum order.
        w->findChild<QComboBox*>("cbFiltro3")->setCurrentIndex(ofRango);
        w->findChild<QLineEdit*>("edFiltro3")->setText("01/01/2024");
        w->findChild<QLineEdit*>("edHasta3")->setText("31/12/2024");
        QTest::keyClick(search, Qt::Key_Return);
        QTest::qWait(50);
        const QStringList cut = CutTexts(w.get());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        // Both range boxes show their dates whole.
        for (const char* name : {"edFiltro3", "edHasta3"}) {
            auto* box = w->findChild<QLineEdit*>(name);
            // CutTexts looks at labels and buttons only, so the edit boxes are measured here.
            QVERIFY2(box->width() >= box->fontMetrics().horizontalAdvance(box->text()) + 8, name);
        }
    }

    void DialogsShowEveryCaption() {
        TIEDialogosGuion dialogs;
        TfrmImportar import(nullptr, dialogs, nullptr);
        TfrmExportar exporter(nullptr, dialogs, nullptr, nullptr);
        // The casts give the list one element type; two different pointer types would not compile.
        for (QDialog* d : {static_cast<QDialog*>(&import), static_cast<QDialog*>(&exporter)}) {
            d->show();
            QVERIFY(QTest::qWaitForWindowExposed(d));
            QVERIFY(d->width() <= 1024);
            const QStringList cut = CutTexts(d);
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join("\n")));
        }
    }

    void HidingSavedFiltersKeepsTheNavigatorButtons() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QWidget* nav = w->findChild<QWidget*>("nav");
        const int before = nav->width();
        w->findChild<QAction*>("mnuVerFiltrosG")->trigger();
        // Layout changes are applied from the event loop; without this wait the old width could be
        // read and the comparison would prove nothing.
        QTest::qWait(20);
        QCOMPARE(nav->width(), before);
    }
};

QTEST_MAIN(TextosTest)
#include "textos_test.moc"
