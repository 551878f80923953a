/*
 * Drives the real modal boxes of the dialogs object and checks what each call returns. A test
 * first queues an action and then makes the blocking call; the action runs inside the event loop
 * that the box itself starts, so it must be queued beforehand. It presses a button or Escape, the
 * box closes, and the call returns the value to compare.
 */
#include "app/udialogos.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

// Acts on the modal box that the call under test opens, once it is shown.
static void WhenModalShown(const std::function<void(QWidget*)>& act) {
    // A zero timer fires once an event loop runs, here the box's own. If no modal widget is active
    // yet, the action queues itself again.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return WhenModalShown(act);
        act(modal);
    });
}

static void ClickButton(QWidget* box, const QString& text) {
    for (auto* b : box->findChildren<QPushButton*>())
        if (b->text() == text) return b->click();
    QFAIL(qPrintable("no button " + text));
}

class DialogosTest : public QObject {
    Q_OBJECT
private slots:
    void ExistingTableQuestionAnswersEachButtonAndEscapeCancels() {
        TIEDialogosQt dialogs(nullptr);
        const struct {
            QString button;  // empty: Escape
            TIERespuestaTabla answer;
        } cases[] = {{"Reemplazar", rtReemplazar},
                     {"Añadir", rtAnadir},
                     {"Tabla nueva", rtNueva},
                     {"Cancelar", rtNinguna},
                     {"", rtNinguna}};
        for (const auto& c : cases) {
            // Capturing c by reference holds because the call below blocks until the action has
            // run.
            WhenModalShown([&c](QWidget* box) {
                if (c.button.isEmpty())
                    QTest::keyClick(box, Qt::Key_Escape);
                else
                    ClickButton(box, c.button);
            });
            QCOMPARE(dialogs.TablaExistente("Tabla existente", "La tabla \"t\" ya existe."),
                     c.answer);
        }
    }

    void NamePromptGivesTheTextOrNothingWhenCancelled() {
        TIEDialogosQt dialogs(nullptr);
        WhenModalShown([](QWidget* box) {
            // The cast is unchecked, so this relies on Entrada showing a QInputDialog.
            static_cast<QInputDialog*>(box)->setTextValue("ventas 2");
            ClickButton(box, "Aceptar");
        });
        QCOMPARE(dialogs.Entrada("Tabla destino", "Nombre:", "ventas"),
                 std::optional<std::string>("ventas 2"));
        WhenModalShown([](QWidget* box) { ClickButton(box, "Cancelar"); });
        QCOMPARE(dialogs.Entrada("Tabla destino", "Nombre:", "ventas"), std::nullopt);
        WhenModalShown([](QWidget* box) { QTest::keyClick(box, Qt::Key_Escape); });
        QCOMPARE(dialogs.Entrada("Tabla destino", "Nombre:", "ventas"), std::nullopt);
    }
};

QTEST_MAIN(DialogosTest)
#include "udialogos_test.moc"
