/*
 * Runs pieces of work inside the progress window and reads its labels, bar and button while the
 * work goes on. Run calls the given function with a TIEProgreso, through which the work reports
 * its advance and learns of a cancel. A cancel travels as a flag set by Progress, then as an
 * EIECancelado thrown by the work, and ends as a false from Run; an EIEError goes on to the
 * caller. Most checks are made inside the work or on values copied out of it, since they concern
 * the window as it is at that moment.
 */
#include "app/uprogreso.h"

#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "core/uietypes.h"

class ProgresoTest : public QObject {
    Q_OBJECT
private slots:
    void LongTextsKeepTheirEnd() {
        const QString path = "/datos/" + QString(100, 'x') + "/ventas.csv";
        TIEProgresoForm form(nullptr, "Importar archivo", path, "");
        auto* source = form.findChild<QLabel*>("lblOrigen");
        QVERIFY(source);
        // The path has 7 + 100 + 11 = 118 characters; 78 are shown, three dots and the last 75, so
        // the file name survives. The tool tip keeps it whole.
        QCOMPARE(source->text().size(), 78);
        QVERIFY(source->text().startsWith("..."));
        QVERIFY(source->text().endsWith("/ventas.csv"));
        QCOMPARE(source->toolTip(), path);
        // An empty destination gets no label at all, not an empty one.
        QVERIFY(!form.findChild<QLabel*>("lblDestino"));
    }

    void CounterShowsThousandsAndPercent() {
        TIEProgresoForm form(nullptr, "Grabar", "a", "b");
        QString counter;
        int maximum = -1;
        const bool ok = form.Run([&](TIEProgreso& p) {
            bool cancel = false;
            p.Progress(0, 2000000, cancel);
            p.Progress(1234567, 2000000, cancel);  // within 60 ms: no repaint
            const QString early = form.findChild<QLabel*>("lblContador")->text();
            // Waits past the 60 ms between repaints, so that the same figures, skipped a moment
            // ago, are now painted.
            QTest::qWait(70);
            p.Progress(1234567, 2000000, cancel);
            counter = form.findChild<QLabel*>("lblContador")->text();
            maximum = form.findChild<QProgressBar*>("pbProgreso")->maximum();
            QVERIFY(early.startsWith(ThousandsText(0) + " de "));
        });
        QVERIFY(ok);
        // 1234567 of 2000000 is 61.7 %, shown rounded as 62.
        QCOMPARE(counter, ThousandsText(1234567) + " de " + ThousandsText(2000000) + "   (62 %)");
        QCOMPARE(maximum, 2000000);
        QCOMPARE(ThousandsText(1234567), QLocale::system().toString(1234567));
    }

    void TheWorkStartsOnceTheWindowIsOnScreen() {
        TIEProgresoForm form(nullptr, "Leer", "a", "");
        bool shown = false;
        form.Run([&](TIEProgreso&) {
            // isVisible alone turns true before anything is drawn; isExposed tells that the window
            // system really shows the window.
            shown = form.isVisible() && form.windowHandle() && form.windowHandle()->isExposed();
        });
        QVERIFY(shown);
    }

    void UnknownTotalRunsAMarquee() {
        TIEProgresoForm form(nullptr, "Leer", "a", "");
        QString counter;
        int maximum = -1;
        form.Run([&](TIEProgreso& p) {
            bool cancel = false;
            p.Progress(0, 0, cancel);
            counter = form.findChild<QLabel*>("lblContador")->text();
            maximum = form.findChild<QProgressBar*>("pbProgreso")->maximum();
        });
        QCOMPARE(counter, ThousandsText(0) + " procesados...");
        // A QProgressBar whose minimum and maximum are both 0 shows a moving busy bar instead of a
        // share.
        QCOMPARE(maximum, 0);
    }

    void CancelStopsTheWorkAtItsNextProgressCall() {
        TIEProgresoForm form(nullptr, "Grabar", "a", "b");
        int stoppedAt = -1;
        QString button;
        const bool ok = form.Run([&](TIEProgreso& p) {
            for (int i = 0; i < 1000000; ++i) {
                bool cancel = false;
                // The press comes before the Progress call of the same step, so that very call has
                // to report it and the work stops at 10, not 11.
                if (i == 10) {
                    auto* b = form.findChild<QPushButton*>("btnCancelar");
                    QTest::mouseClick(b, Qt::LeftButton);
                    QTest::mouseClick(b, Qt::LeftButton);  // a second press changes nothing
                    button = b->text();
                }
                p.Progress(i, 1000000, cancel);
                if (cancel) {
                    stoppedAt = i;
                    // The work ends itself by throwing; Run takes this exception in and returns
                    // false.
                    throw EIECancelado("cancelado");
                }
            }
        });
        QVERIFY(!ok);
        QCOMPARE(stoppedAt, 10);
        QCOMPARE(button, QString("Cancelando"));
        QVERIFY(form.CancelRequested());
    }

    void AnErrorReachesTheCaller() {
        TIEProgresoForm form(nullptr, "Exportar", "a", "b");
        bool caught = false;
        try {
            form.Run([](TIEProgreso&) { throw EIEError("disco lleno"); });
        } catch (const EIEError& e) {
            caught = std::string(e.what()) == "disco lleno";
        }
        QVERIFY(caught);
    }

    void StatusResetsTheBarAndCounter() {
        TIEProgresoForm form(nullptr, "Importar", "a", "");
        QString status, counter;
        form.Run([&](TIEProgreso& p) {
            bool cancel = false;
            // Fills the counter first, so that finding it empty afterwards proves that SetStatus
            // cleared it.
            p.Progress(5, 10, cancel);
            p.SetStatus("Leyendo y analizando el archivo...");
            status = form.findChild<QLabel*>("lblEstado")->text();
            counter = form.findChild<QLabel*>("lblContador")->text();
        });
        QCOMPARE(status, QString("Leyendo y analizando el archivo..."));
        QVERIFY(counter.isEmpty());
    }
};

QTEST_MAIN(ProgresoTest)
#include "uprogreso_test.moc"
