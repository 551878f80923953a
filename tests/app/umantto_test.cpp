// The SQL console "Mantenimiento de la base de datos" against a real store,
// the questions answered by a script.
#include "app/umantto.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>
#include <filesystem>

#include "app/umain.h"
#include "core/uieini.h"
#include "sql_support.h"

namespace {

QString Resultado(TfrmMantto& c) {
    return Control<QLabel>(c, "lblResultado")->text();
}

QPlainTextEdit* Editor(TfrmMantto& c) {
    return Control<QPlainTextEdit>(c, "memSql");
}

void Run(TfrmMantto& c, const QString& sql) {
    Editor(c)->setPlainText(sql);
    QTest::mouseClick(Control<QPushButton>(c, "btnEjecutar"), Qt::LeftButton);
}

// QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so the
// signal is sent by hand to stand for a real pick. A failed QVERIFY returns from this helper
// alone; the calling test runs on, already marked as failed.
void Choose(TfrmMantto& c, const QString& table) {
    auto* combo = Control<QComboBox>(c, "cmbTablas");
    const int i = combo->findText(table);
    QVERIFY(i >= 0);
    combo->setCurrentIndex(i);
    emit combo->activated(i);
}

// visualItemRect gives viewport coordinates, so the click goes to the viewport and not to the list
// itself. The console has to be on screen first, so that the list has laid out its items.
void ClickField(TfrmMantto& c, const QString& field) {
    auto* list = Control<QListWidget>(c, "lstCampos");
    const auto items = list->findItems(field, Qt::MatchExactly);
    QVERIFY(!items.isEmpty());
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                      list->visualItemRect(items.first()).center());
}

// Looks through the whole record of questions, for a box that is no longer the last one, such as a
// file question followed by a message that the file was saved.
bool AskedContains(TAppFolder& app, const std::string& text) {
    for (const auto& a : app.dialogs.Asked)
        if (a.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace

// QtTest runs each private slot as a test of its own. Each builds its own folder, window and
// console, in that order: the console refers to the window, and locals are destroyed in reverse,
// so it goes first.
class ManttoTest : public QObject {
    Q_OBJECT
private slots:
    void QueriesShowTheirRowsOtherStatementsAskFirst() {
        const struct {
            const char* sql;
            int rows;  // -1: not a query
        } cases[] = {
            {"select 1", 1},
            {"SELECT\n*\nFROM ventas", 4},  // a line break after the first word
            {"WITH x AS (SELECT 1 UNION ALL SELECT 2) SELECT * FROM x", 2},
            {"PRAGMA table_info(ventas)", 4},
            {"EXPLAIN QUERY PLAN SELECT * FROM ventas", 1},
            {"  -- los de Lima\nSELECT * FROM clientes WHERE ciudad = 'Lima'", 1},
            {"DELETE FROM ventas", -1},
            {"DELETE FROM ventas RETURNING id", -1},
            {"PRAGMA user_version = 4", -1},
            {"SELECT 1; DROP TABLE ventas", -1},
        };
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        for (const auto& c : cases) {
            // A "No" is queued for queries too, although they should not use it. Assigning the
            // list, instead of appending, drops an unused answer so that it cannot reach a later
            // case.
            app.dialogs.Answers = {false};
            // The number of boxes before the run: a query has to leave it as it is, any other
            // statement has to add exactly one.
            const size_t asked = app.dialogs.Asked.size();
            Run(console, c.sql);
            if (c.rows >= 0) {
                QCOMPARE(app.dialogs.Asked.size(), asked);
                // Checked first because the following lines use the result's pointer.
                QVERIFY2(console.Result(), c.sql);
                QCOMPARE(console.Result()->RecordCount(), c.rows);
                QCOMPARE(Control<QTableView>(console, "gridRes")->model()->rowCount(), c.rows);
                QCOMPARE(Resultado(console), QString("Registros: %1").arg(c.rows));
                // The log holds the text without its outer blanks: the case that begins with two
                // spaces is looked for from its dashes on.
                QVERIFY(Logged(*w, "ManttoDB: " + QString(c.sql).trimmed().toStdString()));
            } else {
                QCOMPARE(app.dialogs.Asked.size(), asked + 1);
                QCOMPARE(app.dialogs.Asked.back(),
                         "Mantenimiento|Esta sentencia no es una consulta: puede cambiar o borrar "
                         "datos.\r\n\r\n" +
                             std::string(c.sql) + "\r\n\r\n¿Ejecutarla?");
            }
        }
        // Every "No" left the database as it was.
        QCOMPARE(Value(app, "SELECT COUNT(*) FROM ventas"), std::string("4"));
        QCOMPARE(Value(app, "PRAGMA user_version"), std::string("0"));
    }

    void AChangeAnsweredYesRunsAndRefreshesBothWindows() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        // Leaves a result open on purpose, so that the change below has something to release.
        Run(console, "SELECT * FROM ventas");
        QVERIFY(console.Result());
        // One answer for the DELETE and one for the CREATE TABLE further down, used in that order.
        app.dialogs.Answers = {true, true};
        Run(console, "DELETE FROM clientes WHERE codigo = 2");
        QVERIFY(!console.Result());  // released before the statement ran
        QCOMPARE(Resultado(console), QString("Sentencia ejecutada: 1 fila(s) afectada(s)."));
        QVERIFY(Logged(*w,
                       "Sentencia ejecutada (1 fila(s) afectadas): DELETE FROM clientes WHERE "
                       "codigo = 2"));
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
        // The sample has two rows in clientes and the DELETE took one, so a count of 1 means that
        // the main window read the table again.
        QCOMPARE(w->RowsShown(), 1);  // the main window shows the change
        // A name with a blank and a letter outside ASCII; it has to appear in the list of tables
        // while the console stays open.
        Run(console, "CREATE TABLE \"año 2024\" (mes, total)");
        auto* tablas = Control<QComboBox>(console, "cmbTablas");
        QVERIFY(tablas->findText("año 2024") >= 0);
    }

    void AutomaticTextAndNamesAtTheCaret() {
        TAppFolder app;
        FillSample(app);
        // Inside a quoted SQL name a double quote is written twice, so the table is really called
        // di "hola". It is created before the window opens, to be in the list from the start.
        app.Sql("CREATE TABLE \"di \"\"hola\"\"\" (x)");
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        QPlainTextEdit* editor = Editor(console);
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM \"clientes\""));
        // focusWidget gives a widget only while a window of the program is active, so the focus
        // cannot be checked before this wait.
        QVERIFY(QTest::qWaitForWindowActive(&console));
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(Control<QLabel>(console, "lblCampos")->text(), QString("Campos (2):"));
        // Tables one after another replace the automatic text each time.
        Choose(console, "ventas");
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM \"ventas\""));
        QCOMPARE(Control<QLabel>(console, "lblCampos")->text(), QString("Campos (4):"));
        QCOMPARE(Control<QListWidget>(console, "lstCampos")->currentRow(), -1);
        Choose(console, "di \"hola\"");
        // The list shows the plain name and the editor gets it quoted again, with the inner quotes
        // doubled; without that the proposed statement would not parse.
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM \"di \"\"hola\"\"\""));
        Choose(console, "ventas");
        // Once the user writes, names go in at the caret.
        editor->setPlainText("SELECT  FROM t");
        QTextCursor cursor = editor->textCursor();
        // Position 7 lies right after "SELECT " and before the second blank, so the inserted name
        // ends up with one blank on each side.
        cursor.setPosition(7);
        editor->setTextCursor(cursor);
        ClickField(console, "nombre");
        QCOMPARE(editor->toPlainText(), QString("SELECT \"nombre\" FROM t"));
        cursor = editor->textCursor();
        cursor.movePosition(QTextCursor::End);
        editor->setTextCursor(cursor);
        // The text now ends in a comma typed at the caret. Choosing a table must add only its
        // quoted name there and keep what the user wrote, unlike the automatic text above.
        editor->insertPlainText(", ");
        Choose(console, "clientes");
        QCOMPARE(editor->toPlainText(), QString("SELECT \"nombre\" FROM t, \"clientes\""));
        // Clearing forgets everything.
        QTest::mouseClick(Control<QPushButton>(console, "btnLimpiar"), Qt::LeftButton);
        QCOMPARE(editor->toPlainText(), QString());
        QCOMPARE(Resultado(console), QString("Sin resultados todavía."));
        // After clearing, the editor counts as untouched again: the table brings its whole SELECT
        // and not just its name.
        Choose(console, "ventas");
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM \"ventas\""));
    }

    void F5AndCtrlEnterRun() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        QPlainTextEdit* editor = Editor(console);
        editor->setPlainText("SELECT * FROM ventas");
        // The key goes to the editor, which has the focus while a user writes, and not to the
        // console.
        QTest::keyClick(editor, Qt::Key_F5);
        QVERIFY(console.Result());
        QCOMPARE(console.Result()->RecordCount(), 4);
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM ventas"));
        editor->setPlainText("SELECT * FROM clientes");
        QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
        // This table has 2 rows against the 4 of the query before, so an old result left in place
        // would be noticed.
        QCOMPARE(console.Result()->RecordCount(), 2);
        QCOMPARE(editor->toPlainText(), QString("SELECT * FROM clientes"));  // no line break added
        // Enter alone is a line break in the editor.
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(editor->toPlainText().count('\n'), 1);
    }

    void TheStructureScriptGetsAFileNameOfTheTable() {
        TAppFolder app;
        // The slash is legal in a quoted table name but not in a file name, and the index gives
        // the script a second statement.
        app.Sql("CREATE TABLE \"a/b\" (x INTEGER, y TEXT); CREATE INDEX ix ON \"a/b\" (y);");
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        const QString file = app.dir.filePath("estructura.sql");
        app.dialogs.Files = {file};
        QTest::mouseClick(Control<QPushButton>(console, "btnEstructura"), Qt::LeftButton);
        // The file question proposes the table's name with the slash turned into an underscore:
        // "a/b" gives a_b_estructura.sql.
        QVERIFY(AskedContains(app, "destino|Guardar la estructura de la tabla|a_b_estructura.sql"));
        QFile saved(file);
        // Opened without QIODevice::Text, which could turn the line ends into plain "\n" and spoil
        // the comparison with "\r\n" below.
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const std::string script = saved.readAll().toStdString();
        QVERIFY(script.find("CREATE TABLE \"a/b\" (x INTEGER, y TEXT);\r\n\r\nCREATE INDEX ix") !=
                std::string::npos);
        QCOMPARE(Resultado(console), "Estructura de \"a/b\" guardada en " + file);
        QCOMPARE(app.dialogs.Asked.back(),
                 "Estructura de la tabla|Estructura de la tabla \"a/b\" guardada en:\r\n" +
                     file.toStdString());
        QVERIFY(Logged(*w, "Estructura de la tabla \"a/b\" guardada en " + file.toStdString()));
        // A target that cannot be written is reported in the label.
        app.dialogs.Files = {app.dir.filePath("no/existe/x.sql")};
        // The folder no/existe was never created, so the file cannot be opened for writing.
        QTest::mouseClick(Control<QPushButton>(console, "btnEstructura"), Qt::LeftButton);
        QVERIFY(Resultado(console).startsWith("ERROR: "));
        QVERIFY(Logged(*w, "ERROR al guardar la estructura: "));
    }

    void AnSqlErrorIsShownInTheResultLabel() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        Run(console, "SELECT * FROM falta");
        QCOMPARE(Resultado(console),
                 QString("ERROR: Error en la sentencia SQL: no such table: falta"));
        QVERIFY(Logged(*w, "ERROR en ManttoDB: Error en la sentencia SQL: no such table: falta"));
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Mantenimiento|Error en la sentencia SQL: no such table: falta"));
        app.dialogs.Answers = {true};
        // SQLite refuses a VALUES list whose rows differ in length, here two terms and one, before
        // running anything. Not even row 3 goes in and the count stays at 2.
        Run(console, "INSERT INTO clientes VALUES (3, 'Bogotá'), (1)");
        QVERIFY(Resultado(console).startsWith("ERROR: "));
        QCOMPARE(Value(app, "SELECT COUNT(*) FROM clientes"), std::string("2"));
        QVERIFY(w->HasOpenTable());  // the main window shows its table again
        Run(console, "   ");
        QCOMPARE(app.dialogs.Asked.back(), std::string("Mantenimiento|Escriba una sentencia SQL."));
    }

    void CancellingALongStatementLeavesTheDatabaseAsItWas() {
        TAppFolder app;
        FillSample(app);
        // Adds ids 5 to 200000, that is 199996 rows, to the 4 of the sample: 200000 in all, the
        // count expected at the end.
        app.Sql(
            "WITH RECURSIVE n(i) AS (SELECT 5 UNION ALL SELECT i + 1 FROM n WHERE i < 200000) "
            "INSERT INTO ventas (id, nombre, importe) SELECT i, 'x', i FROM n");
        // The sum serves as a fingerprint: a half-done update that was kept would change it.
        const std::string before = Value(app, "SELECT SUM(importe) FROM ventas");
        auto w = app.Open();
        TfrmMantto console(*w);
        console.show();
        int pressed = 0;
        // Armed before Run, because Run does not come back until the statement has ended or been
        // cancelled.
        CancelProgressAfter(150, pressed);
        Run(console, kEndless);
        QCOMPARE(pressed, 1);
        QCOMPARE(Resultado(console), QString("Sentencia cancelada por el usuario."));
        QVERIFY(!console.Result());
        app.dialogs.Answers = {true};
        CancelProgressAfter(150, pressed);
        // The subquery slows down each row and raises most sums: for id 56, 56 % 50 is 6 and at
        // least id 5 lies below it, so importe grows by 1 or more. Rows changed before the cancel
        // must be undone for the sum to match.
        Run(console,
            "UPDATE ventas SET importe = importe + (SELECT COUNT(*) FROM ventas v WHERE v.id < "
            "ventas.id % 50)");
        QCOMPARE(pressed, 2);
        QCOMPARE(Resultado(console), QString("Sentencia cancelada por el usuario."));
        QCOMPARE(Value(app, "SELECT SUM(importe) FROM ventas"), before);
        QVERIFY(w->HasOpenTable());
        // The console goes on working.
        Run(console, "SELECT COUNT(*) FROM ventas");
        QCOMPARE(console.Result()->Cell(0, 0), std::string_view("200000"));
    }

    void TheMenuOpensItAndKeepsItsPlace() {
        TAppFolder app;
        FillSample(app);
        // Written before the window opens, so that the stored menu setting and console position
        // are there when they are read.
        app.WriteSettings(
            "[General]\nManttoDB=1\n[Ventana.ManttoDB]\nLeft=20\nTop=30\nWidth=800\n"
            "Height=640\n");
        auto w = app.Open();
        QAction* item = w->findChild<QAction*>("mnuManttoDB");
        QVERIFY(item->isVisible());
        QSize shown;
        // trigger() below returns only after the console is closed, so this work is queued
        // beforehand and runs inside the console's own event loop. It must end by closing the
        // console.
        QTimer::singleShot(0, [&] {
            auto* console = w->findChild<TfrmMantto*>();
            QVERIFY(console && console->isVisible());
            shown = console->size();
            console->resize(900, 700);
            QTest::mouseClick(Control<QPushButton>(*console, "btnCerrar"), Qt::LeftButton);
        });
        item->trigger();
        QCOMPARE(shown, QSize(800, 640));
        // Closing also destroys the console, so no child of that type remains in the main window.
        QVERIFY(!w->findChild<TfrmMantto*>());
        const TIEIniFile ini(app.paths.SettingsFile);
        // 900 and 700 are the size given by hand before closing, not the 800 and 640 read at the
        // start, so the file was written on the way out.
        QCOMPARE(ini.ReadInteger("Ventana.ManttoDB", "Width", 0), 900);
        QCOMPARE(ini.ReadInteger("Ventana.ManttoDB", "Height", 0), 700);
    }
};

QTEST_MAIN(ManttoTest)
#include "umantto_test.moc"
