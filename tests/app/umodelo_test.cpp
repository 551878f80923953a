// The grid over a table of many pages: what the model and the view show
// against the same statement run on a connection of its own, for jumps,
// scrolling to the end and dragging to the middle; a long count cancelled
// under the progress window.
#include "app/umodelo.h"

#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <random>

#include <sqlite3.h>

#include "app/uespera.h"
#include "app/uprogreso.h"
#include "store/uiestore.h"

namespace {

// Kept below 30011, the modulus used for the names in TGrid, so that no name repeats.
constexpr int kRows = 30000;

// Texts of the first column of every row of sql, NULL as "".
QStringList Raw(const std::string& file, const std::string& sql) {
    // A read-only connection apart from the store's, so the expected texts owe nothing to the
    // store's paging. A statement that fails to prepare yields an empty list.
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    QStringList out;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) == SQLITE_OK)
        while (sqlite3_step(st) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// A table of kRows rows with store, model and view joined. Members are destroyed in reverse order:
// the view goes before its model, the model before the store whose dataset it reads, and the
// folder last, once the database file is closed.
struct TGrid {
    QTemporaryDir dir;
    std::string file = dir.filePath("datos.db").toStdString();
    TIEStore store{file};
    TIEModeloRejilla model;
    QTableView view;
    TGrid() {
        // Names are scattered but distinct, because 7919 and 30011 share no factor: i = 1 gives
        // "cliente 7919" and i = 4 gives 31676 - 30011, "cliente 1665". A row shown in the wrong
        // place therefore has a visibly wrong text. Each n from 0 to 99 occurs 300 times.
        store.ExecSQL(
            "CREATE TABLE t (nombre TEXT, n INTEGER);"
            "WITH RECURSIVE s(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM s WHERE i < " +
            std::to_string(kRows - 1) +
            ") INSERT INTO t SELECT 'cliente ' || ((i * 7919) % 30011), i % 100 FROM s");
        view.setModel(&model);
        view.resize(600, 400);
    }
    // Gives the model the store's current dataset and waits until the window is exposed, since the
    // row positions read later depend on a laid out view.
    void Show() {
        model.SetDataset(&store.Query());
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
    }
    // Runs open under the progress window, pressing "Cancelar" once the
    // window is up; true when it was pressed.
    bool CancelWhileWaiting(const std::function<void()>& open) {
        // The delay is static and so shared by all the tests: 0 brings the progress window up at
        // once, and 400 is put back before returning.
        TIEEsperaCancelable::DelayMs = 0;
        bool clicked = false;
        QTimer clicker;
        QObject::connect(&clicker, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TIEProgresoForm*>(w); form && form->isVisible()) {
                    QTest::mouseClick(form->findChild<QPushButton*>("btnCancelar"), Qt::LeftButton);
                    clicked = true;
                }
        });
        // An interval of 0 fires whenever the event loop is idle, so the button is pressed as soon
        // as the window is visible, and possibly more than once.
        clicker.start(0);
        {
            // The inner block ends the wait before the delay is restored. Only EIECancelado is
            // swallowed; another error leaves the helper and reaches the test.
            TIEEsperaCancelable wait(&view, store, "Abrir", "t");
            try {
                open();
                clicked = false;  // not cancelled
            } catch (const EIECancelado&) {
            }
        }
        TIEEsperaCancelable::DelayMs = 400;
        return clicked;
    }
    // Reads the text through the model for the row at the top edge of the viewport, so it follows
    // the scroll position.
    QString TopText() {
        const int row = view.rowAt(0);
        return model.data(model.index(row, 0)).toString();
    }
};

}  // namespace

class ModeloTest : public QObject {
    Q_OBJECT
private slots:
    void RowsMatchTheStatementWhereverTheViewGoes() {
        TGrid g;
        std::string sql;
        // OpenFiltered writes the statement it built into sql, and Raw runs that same text for the
        // expected rows.
        g.store.OpenFiltered(sql, "t", "cliente", {{"n", ofRango, "5", "80", fkInteger}});
        g.Show();
        const QStringList expected = Raw(g.file, sql);
        QCOMPARE(g.model.rowCount(), int(expected.size()));
        // Guards the test itself: with a result of few pages the jumps below would hardly leave
        // the first ones.
        QVERIFY(expected.size() > 8 * TIEDataset::kPageRows);

        // A fixed seed repeats the same jumps on each run, so a failure can be reproduced.
        std::mt19937 random(26);
        std::vector<int> rows = {0, int(expected.size()) - 1, int(expected.size()) / 2};
        for (int i = 0; i < 40; ++i)
            rows.push_back(std::uniform_int_distribution<int>(0, expected.size() - 1)(random));
        // Walks back from the last row in steps of 1499, so pages are also asked for in descending
        // order.
        for (int r = expected.size() - 1; r >= 0; r -= 1499)
            rows.push_back(r);
        for (const int r : rows)
            QCOMPARE(g.model.DisplayText(r, 0), expected[r]);

        g.view.scrollToBottom();
        // Lets the view carry out the pending scroll and layout before rowAt is asked for the top
        // row.
        QCoreApplication::processEvents();
        QCOMPARE(g.TopText(), expected[g.view.rowAt(0)]);
        QCOMPARE(g.model.data(g.model.index(expected.size() - 1, 0)).toString(), expected.back());
        QScrollBar* bar = g.view.verticalScrollBar();
        bar->setValue(bar->maximum() / 2);
        QCoreApplication::processEvents();
        // Shows that the drag really moved the view; otherwise the text comparison could pass near
        // the top.
        QVERIFY(g.view.rowAt(0) > expected.size() / 3);
        QCOMPARE(g.TopText(), expected[g.view.rowAt(0)]);
    }

    void ACancelledCountKeepsThePreviousView() {
        TGrid g;
        g.store.OpenTable("t");
        g.Show();
        // Kept to compare with the same cell after the cancelled search.
        const QString first = g.model.DisplayText(0, 0);
        TIEEsperaCancelable::DelayMs = 0;
        bool clicked = false;
        QTimer clicker;
        // Presses "Cancelar" once the window is up.
        connect(&clicker, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* form = qobject_cast<TIEProgresoForm*>(w); form && form->isVisible()) {
                    QTest::mouseClick(form->findChild<QPushButton*>("btnCancelar"), Qt::LeftButton);
                    clicked = true;
                }
        });
        clicker.start(0);
        std::string sql;
        {
            TIEEsperaCancelable wait(&g.view, g.store, "Buscar", "t");
            // The exception has to leave OpenFiltered while the wait is still alive; the wait is
            // destroyed at the end of this block.
            QVERIFY_THROWS_EXCEPTION(
                EIECancelado,
                g.store.OpenFiltered(sql, "t", "cliente 1", {{"n", ofRango, "", "50", fkInteger}}));
        }
        TIEEsperaCancelable::DelayMs = 400;
        QVERIFY(clicked);
        // The handler must be gone with the wait, or a later fetch would call into a destroyed
        // object.
        QVERIFY(!g.store.OnFetchProgress);
        // The store keeps the dataset it had: still the 30000 rows of the whole table, not a
        // partly counted search.
        QCOMPARE(g.store.Query().RecordCount(), kRows);
        QCOMPARE(g.model.rowCount(), kRows);
        QCOMPARE(g.model.DisplayText(0, 0), first);
    }

    // Opening a whole table is SQLite's one count instruction, which never
    // calls a progress handler: "Cancelar" stops it all the same.
    void ACancelledCountOfAWholeTableKeepsThePreviousView() {
        TGrid g;
        std::string sql;
        // A filtered view comes first so that it differs from the whole table: n from 0 to 9, both
        // included, is 10 values of 300 rows, which makes 3000.
        g.store.OpenFiltered(sql, "t", "", {{"n", ofRango, "", "9", fkInteger}});
        g.Show();
        const QString first = g.model.DisplayText(0, 0);
        QVERIFY(g.CancelWhileWaiting([&] { g.store.OpenTable("t"); }));
        QVERIFY(!g.store.OnFetchProgress);
        // The statement as well as the count must be the old one, so that later pages come from
        // the same result.
        QCOMPARE(g.store.Query().SQL, sql);
        QCOMPARE(g.store.Query().RecordCount(), kRows / 10);
        QCOMPARE(g.model.rowCount(), kRows / 10);
        QCOMPARE(g.model.DisplayText(0, 0), first);
        // And without a cancel the table opens.
        g.store.OpenTable("t");
        g.Show();
        QCOMPARE(g.model.rowCount(), kRows);
    }
};

QTEST_MAIN(ModeloTest)
#include "umodelo_test.moc"
