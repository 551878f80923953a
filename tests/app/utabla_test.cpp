// The table dialog "Cambio de datos" and "Consulta SQL..." against a real
// store, the questions answered by a script.
#include "app/utabla.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/udatos.h"
#include "app/umain.h"
#include "sql_support.h"

namespace {

QString Text(QWidget& parent, const char* label) {
    return Control<QLabel>(parent, label)->text();
}

bool Enabled(QWidget& parent, const char* name) {
    return Control<QWidget>(parent, name)->isEnabled();
}

// Keeps the order of the combo, so comparing the result checks the sorting as well as the names.
QStringList Items(QComboBox* combo) {
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QString PanelText(TfrmMain& w, int i) {
    return w.findChild<QLabel*>(QString("sbPanel%1").arg(i))->text();
}

// The script records a box as its caption, a bar and its text; this builds that record for the
// question asked before a statement that is not a query.
std::string Confirmation(const std::string& caption, const std::string& sql) {
    return caption + "|Esta sentencia no es una consulta: puede cambiar o borrar datos.\r\n\r\n" +
           sql + "\r\n\r\n¿Ejecutarla?";
}

}  // namespace

// The slots share no state: each makes its own folder and window, and those that loop over
// different databases make them anew for each case, so a deleted row or table cannot affect
// another check.
class TablaTest : public QObject {
    Q_OBJECT
private slots:
    // Covers no table, one table and two. The last case creates zeta before alfa, yet alfa must be
    // listed first and be the one opened.
    void SummariesAndEnabledStatesFollowTheTables() {
        const struct {
            const char* sql;
            QStringList tables;
            QString resumen;
            QString actual;
            QStringList fields;
        } cases[] = {
            {"", {}, "La base de datos no tiene ninguna tabla.", "Ninguna tabla abierta", {}},
            {"CREATE TABLE solo (a INTEGER, b TEXT); INSERT INTO solo VALUES (1, 'x');",
             {"solo"},
             "\"solo\" es la tabla que ya está abierta.",
             "solo   (1 fila(s), 2 campo(s))",
             {"a", "b"}},
            {"CREATE TABLE zeta (c); CREATE TABLE alfa (d, e, f);",
             {"alfa", "zeta"},
             "\"alfa\" es la tabla que ya está abierta.",
             "alfa   (0 fila(s), 3 campo(s))",
             {"d", "e", "f"}},
        };
        for (const auto& c : cases) {
            TAppFolder app;
            // With an empty script nothing is run, and the window opens on a database without
            // tables.
            if (*c.sql) app.Sql(c.sql);
            auto w = app.Open();
            TfrmTabla dialog(*w);
            dialog.show();
            auto* tablas = Control<QComboBox>(dialog, "cmbTablas");
            QCOMPARE(Items(tablas), c.tables);
            QCOMPARE(Items(Control<QComboBox>(dialog, "cmbCampos")), c.fields);
            QCOMPARE(Text(dialog, "lblResumen"), c.resumen);
            QCOMPARE(Text(dialog, "lblTablaActual"), c.actual);
            // Everything that acts on a table depends on there being one; only the SQL button is
            // checked apart, as it needs just a connection.
            const bool any = !c.tables.isEmpty();
            QCOMPARE(Enabled(dialog, "btnAceptar"), any);
            QCOMPARE(Enabled(dialog, "btnRefrescar"), any);
            QCOMPARE(Enabled(dialog, "btnEliminarTabla"), any);
            QCOMPARE(Enabled(dialog, "gbBorrar"), any);
            QCOMPARE(Enabled(dialog, "btnEliminarFilas"), any);
            QVERIFY(Enabled(dialog, "btnSql"));  // connected
            // A second table is needed to see the summary change from "already open" to "will be
            // opened"; choosing it opens nothing yet.
            if (c.tables.size() > 1) {
                tablas->setCurrentIndex(1);
                QCOMPARE(Text(dialog, "lblResumen"),
                         QString("\"%1\" se abrirá al aceptar.").arg(c.tables[1]));
            }
        }
    }

    void AcceptingOpensTheChosenTableCancellingDoesNot() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
        for (const char* button : {"btnCancelar", "btnAceptar"}) {
            // trigger() does not return while the dialog is open, so the choice and the click are
            // queued first and run inside the dialog's event loop. Both rounds choose ventas and
            // differ only in the button.
            QTimer::singleShot(0, [&w, button] {
                auto* dialog = w->findChild<TfrmTabla*>();
                QVERIFY(dialog && dialog->isVisible());
                Control<QComboBox>(*dialog, "cmbTablas")->setCurrentText("ventas");
                QTest::mouseClick(Control<QPushButton>(*dialog, button), Qt::LeftButton);
            });
            w->findChild<QAction*>("tbCambioDatos")->trigger();
        }
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        QCOMPARE(w->RowsShown(), 4);
        // The dialog is a child of the window while it lives, so finding none shows that neither
        // round left one behind.
        QVERIFY(!w->findChild<TfrmTabla*>());  // freed after use
    }

    void DroppingTheOpenTableOpensTheNextOne() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        TfrmTabla dialog(*w);
        dialog.show();
        // The first press is answered "No" and the second "Yes". The second finds clientes still
        // there to be dropped, so the refusal left it alone.
        app.dialogs.Answers = {false, true};
        for (int i = 0; i < 2; ++i)
            QTest::mouseClick(Control<QPushButton>(dialog, "btnEliminarTabla"), Qt::LeftButton);
        QCOMPARE(app.dialogs.Asked[0], std::string("Eliminar tabla|¿Eliminar definitivamente la "
                                                   "tabla \"clientes\" y todos sus datos?"));
        QCOMPARE(Value(app, "SELECT COUNT(*) FROM sqlite_master WHERE name = 'clientes'"),
                 std::string("0"));
        // With clientes gone, the window moves to the remaining table by itself, and the dialog's
        // list and label follow without being opened again.
        QCOMPARE(w->OpenTableName(), std::string("ventas"));
        QCOMPARE(Items(Control<QComboBox>(dialog, "cmbTablas")), QStringList{"ventas"});
        QCOMPARE(Text(dialog, "lblTablaActual"), QString("ventas   (4 fila(s), 4 campo(s))"));
        QVERIFY(Logged(*w, "Tabla \"clientes\" eliminada."));
    }

    // Each case names the last box expected: the count after a deletion, or the reason why nothing
    // was deleted.
    void DeletingRowsByValueReportsTheCount() {
        const struct {
            const char* field;
            const char* value;
            QString lastBox;
            int rowsLeft;
            bool emptied;
        } cases[] = {
            {"nombre", "Ana", "Eliminar registros|Eliminada(s) 1 fila(s).", 3, true},
            {"nombre", "Nadie",
             "Eliminar registros|Ninguna fila de \"ventas\" tiene nombre = Nadie.", 4, false},
            // A field with a null cell: the null row is not taken for the value.
            {"importe", "1234", "Eliminar registros|Eliminada(s) 1 fila(s).", 3, true},
            {"fecha", "",
             "Eliminar registros|Elija el campo y escriba el valor por el que se "
             "eliminan las filas.",
             4, false},
        };
        for (const auto& c : cases) {
            TAppFolder app;
            FillSample(app);
            auto w = app.Open();
            w->OpenTable("ventas");
            TfrmTabla dialog(*w);
            dialog.show();
            // The "Yes" is queued for every case, even where no question is due; the folder and
            // its script are new each time, so an unused answer dies with them.
            app.dialogs.Answers = {true};
            Control<QComboBox>(dialog, "cmbCampos")->setCurrentText(c.field);
            Control<QLineEdit>(dialog, "edtValor")->setText(c.value);
            QTest::mouseClick(Control<QPushButton>(dialog, "btnEliminarFilas"), Qt::LeftButton);
            QCOMPARE(QString::fromStdString(app.dialogs.Asked.back()), c.lastBox);
            QCOMPARE(Value(app, "SELECT COUNT(*) FROM ventas"), std::to_string(c.rowsLeft));
            // The box is emptied only after rows were deleted. A value that matched nothing, such
            // as "Nadie", stays there for the user to correct.
            QCOMPARE(Control<QLineEdit>(dialog, "edtValor")->text(),
                     c.emptied ? QString() : QString(c.value));
            // The main window and the dialog's label must both show the new count, 3 after one of
            // the 4 rows is deleted, without a refresh by hand.
            QCOMPARE(w->RowsShown(), c.rowsLeft);
            QCOMPARE(Text(dialog, "lblTablaActual"),
                     QString("ventas   (%1 fila(s), 4 campo(s))").arg(c.rowsLeft));
        }
    }

    void SqlPromptShowsEveryQueryAndAsksBeforeAnythingElse() {
        const struct {
            const char* sql;
            int rows;
        } queries[] = {
            {"SELECT nombre FROM ventas WHERE id < 3", 2},
            {"WITH x AS (SELECT * FROM ventas WHERE importe > 100) SELECT * FROM x", 2},
            {"PRAGMA table_info(ventas)", 4},
            {"VALUES (1), (2), (3)", 3},
        };
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        for (const auto& q : queries) {
            app.dialogs.Names = {q.sql};
            // The input box is itself recorded, so a query adds one entry and a confirmation would
            // make it two.
            const size_t asked = app.dialogs.Asked.size();
            w->RunSqlPrompt();
            QCOMPARE(app.dialogs.Asked.size(), asked + 1);  // the input box only
            QVERIFY2(w->Datos()->ShowingSql(), q.sql);
            QCOMPARE(w->RowsShown(), q.rows);
            QCOMPARE(PanelText(*w, 1), QString("Consulta: %1 fila(s)").arg(q.rows));
            QVERIFY(Logged(*w, std::string("Consulta ejecutada: ") + q.sql));
        }
        // The last query, VALUES with three rows, is still in the grid; the label says that these
        // are not the rows of a table.
        QCOMPARE(w->findChild<QLabel*>("lblRegistros")->text(),
                 QString("Registros: 3 (resultado de la consulta SQL)"));
    }

    void SqlPromptRunsAChangeOnlyAfterYes() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        const std::string update = "UPDATE clientes SET ciudad = 'Cusco'";
        // The same statement is given twice, so that only the answer differs between the two runs.
        app.dialogs.Names = {update, update};
        app.dialogs.Answers = {false, true};
        w->RunSqlPrompt();
        // Checked between the runs, while the refused confirmation is still the last box.
        QCOMPARE(app.dialogs.Asked.back(), Confirmation("Consulta SQL", update));
        QCOMPARE(Value(app, "SELECT COUNT(*) FROM clientes WHERE ciudad = 'Cusco'"),
                 std::string("0"));
        w->RunSqlPrompt();
        // The update has no WHERE, so both rows of clientes change; the same query gave 0 after
        // the "No".
        QCOMPARE(Value(app, "SELECT COUNT(*) FROM clientes WHERE ciudad = 'Cusco'"),
                 std::string("2"));
        QVERIFY(Logged(*w, "Sentencia ejecutada (2 fila(s) afectadas): " + update));
        // The table is open again, showing the change.
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
        // A change gives no rows to show, so the grid goes back to the table and not to a result.
        QVERIFY(!w->Datos()->ShowingSql());
        QCOMPARE(w->RowsShown(), 2);
    }

    void SqlPromptProposalErrorsAndCancel() {
        TAppFolder app;
        // The blank in the name makes the quotes necessary: without them the proposed SELECT would
        // not name this table.
        app.Sql("CREATE TABLE \"mis datos\" (a); INSERT INTO \"mis datos\" VALUES (1);");
        auto w = app.Open();
        // std::nullopt stands for a cancelled input box, which differs from the empty text tried
        // further down; the second entry is misspelt on purpose.
        app.dialogs.Names = {std::nullopt, "SELEC 1"};
        w->RunSqlPrompt();  // cancelled: nothing runs
        // An input box is recorded with a third part, the text it proposes, here the whole open
        // table.
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Consulta SQL|Sentencia a ejecutar (SELECT muestra el resultado en "
                             "la rejilla):|SELECT * FROM \"mis datos\""));
        QVERIFY(!Logged(*w, "Consulta ejecutada"));
        w->RunSqlPrompt();
        QCOMPARE(
            app.dialogs.Asked.back(),
            std::string("Consulta SQL|Error en la sentencia SQL: near \"SELEC\": syntax error"));
        QVERIFY(
            Logged(*w, "ERROR de SQL: Error en la sentencia SQL: near \"SELEC\": syntax error"));
        // After the error the window must have its table open again and not be left with an empty
        // grid.
        QCOMPARE(w->OpenTableName(), std::string("mis datos"));
        QVERIFY(w->HasOpenTable());
        app.dialogs.Names = {""};  // the proposal is the whole table
        w->RunSqlPrompt();
        // An empty text accepted by the user runs nothing: the proposal does not take its place.
        QVERIFY(!Logged(*w, "Consulta ejecutada"));
        // With no names queued, the script accepts the input box with the text it proposes, so
        // this time the query does run.
        app.dialogs.Names.clear();  // the proposal as it stands
        w->RunSqlPrompt();
        QVERIFY(Logged(*w, "Consulta ejecutada: SELECT * FROM \"mis datos\""));
    }

    void CancellingALongQueryBringsTheTableBack() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        w->show();
        app.dialogs.Names = {kEndless};
        int pressed = 0;
        // Set before the prompt, since RunSqlPrompt holds control until the statement ends;
        // pressed counts the presses made and proves that the end came from the button.
        CancelProgressAfter(150, pressed);
        w->RunSqlPrompt();
        QCOMPARE(pressed, 1);
        QVERIFY(Logged(*w, "Sentencia cancelada por el usuario."));
        // The log must tell a cancelled query from a finished one, so only the cancel may appear.
        QVERIFY(!Logged(*w, "Consulta ejecutada"));
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
        QVERIFY(w->HasOpenTable());
        QVERIFY(!w->Datos()->ShowingSql());
        // A widget left with its updates disabled would no longer repaint, and the table brought
        // back would not be seen.
        QVERIFY(w->Datos()->updatesEnabled());
    }
};

QTEST_MAIN(TablaTest)
#include "utabla_test.moc"
