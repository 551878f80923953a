/*
 * Opens the real modal dialogs of TIEDialogosQt and answers them from inside their own event
 * loops. Such a call blocks until its box closes, so a test first schedules what to do with
 * WhenModalShown, then makes the call, and then compares the result with what was clicked, typed
 * or selected. The file dialogs are also checked for leaving this process's database locks alone
 * and for speaking Spanish. The translation test has to run last, since it changes the language
 * for the whole process.
 */
#include "app/udialogos.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/utraduccion.h"
#include "otroprograma.h"
#include "store/uiestore.h"

// Acts on the modal box that the call under test opens, once it is shown.
static void WhenModalShown(const std::function<void(QWidget*)>& act) {
    // The timer fires in the event loop that the dialog starts, and arms itself again as long as
    // no modal box is active. It must therefore be set before the blocking call. The lambda keeps
    // its own copy of act; what act refers to has to live until the dialog closes.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) return WhenModalShown(act);
        act(modal);
    });
}

// The whole text must be equal, because one label can begin with another: "Reemplazar" is also the
// start of "Reemplazar las filas de este archivo".
static void ClickButton(QWidget* box, const QString& text) {
    for (auto* b : box->findChildren<QPushButton*>())
        if (b->text() == text) return b->click();
    QFAIL(qPrintable("no button " + text));
}

// Lets the dialog's model list folder and look at every entry (on a thread
// of its own) before the dialog is closed; the locks this process holds on
// file meanwhile.
static int LocksWhileListed(QWidget* dialog, const QString& folder, const std::string& file) {
    auto* model = dialog->findChild<QFileSystemModel*>();
    QElapsedTimer clock;
    clock.start();
    // Three entries are the database, its log and its shared memory. Events have to be processed
    // meanwhile, as the listing reaches the model through them; after 5 seconds the wait ends
    // anyway.
    while (clock.elapsed() < 5000 && (!model || model->rowCount(model->index(folder)) < 3))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Listing the names is not yet looking at the files, so another half second leaves time for
    // the thread that examines them.
    for (clock.restart(); clock.elapsed() < 500;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Counted while the dialog is still open, before closing it can change anything.
    const int locks = testsupport::LocksHeldOn(file);
    static_cast<QDialog*>(dialog)->reject();
    return locks;
}

class DialogosTest : public QObject {
    Q_OBJECT
private slots:
    void FileDialogsReadNoneOfTheFilesTheyList() {
        // The database open in the folder shown, its log and shared memory
        // beside it: reading any of them would give up this process's locks.
        QTemporaryDir dir;
        // On POSIX systems, closing any descriptor of a file drops all the record locks the
        // process has on it, even those taken through another descriptor. A dialog that merely
        // peeks at the file to guess its type would thus unlock a database in use.
        const std::string db = dir.filePath("korvane.sqlite").toStdString();
        TIEStore store(db);
        store.Connect();
        store.ExecSQL("CREATE TABLE t (x); INSERT INTO t VALUES (1)");
        QCOMPARE(store.CountRows("t"), int64_t(1));
        const int held = testsupport::LocksHeldOn(db);
        // Without a lock to lose, the comparisons below would pass as 0 equal to 0.
        QVERIFY(held > 0);
        TIEDialogosQt dialogs(nullptr);
        const std::function<void()> opens[] = {
            [&] {
                // The three ways of choosing, a file to open, a destination and a folder, open
                // separate dialogs, and each of them lists the same folder.
                int index = 1;
                dialogs.ElegirArchivo("Abrir", dir.path(), "Todos (*.*)|*.*", index);
            },
            [&] { dialogs.ElegirDestino("Guardar", dir.path(), "Todos (*.*)|*.*", "", "x.csv"); },
            [&] { dialogs.ElegirCarpeta("Carpeta", dir.path()); },
        };
        for (const auto& open : opens) {
            // A count that cannot occur: if the dialog was never inspected, the comparison with
            // held fails.
            int during = -1;
            WhenModalShown(
                [&](QWidget* dialog) { during = LocksWhileListed(dialog, dir.path(), db); });
            open();
            QCOMPARE(during, held);
        }
    }

    // The box opens anew for each case. Escape must give the same answer as "Cancelar", so
    // dismissing the question never picks a way to write to the table.
    void ExistingTableQuestionAnswersEachButtonAndEscapeCancels() {
        TIEDialogosQt dialogs(nullptr);
        const struct {
            QString button;  // empty: Escape
            TIERespuestaTabla answer;
        } cases[] = {{"Reemplazar", rtReemplazar},
                     {"Añadir", rtAnadir},
                     {"Tabla nueva", rtNueva},
                     {"Reemplazar las filas de este archivo", rtReemplazarArchivo},
                     {"Cancelar", rtNinguna},
                     {"", rtNinguna}};
        for (const auto& c : cases) {
            // Capturing c by reference is fine here, as TablaExistente does not return before the
            // box has closed.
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

    // The fourth button is looked up by object name, so that name is part of what callers may rely
    // on, apart from its text.
    void ExistingTableQuestionNamesItsFourthButton() {
        TIEDialogosQt dialogs(nullptr);
        QStringList order;
        // The order is noted inside the callback, while the buttons still exist.
        WhenModalShown([&order](QWidget* box) {
            for (auto* b : box->findChildren<QPushButton*>())
                order << b->text();
            auto* ownRows = box->findChild<QPushButton*>("btnReemplazarArchivo");
            QVERIFY(ownRows);
            QCOMPARE(ownRows->text(), QString("Reemplazar las filas de este archivo"));
            ownRows->click();
        });
        QCOMPARE(dialogs.TablaExistente("Tabla existente", "La tabla \"t\" ya existe."),
                 rtReemplazarArchivo);
        // The three of before keep their places, ahead of the new one.
        QCOMPARE(order.mid(0, 3), QStringList({"Reemplazar", "Añadir", "Tabla nueva"}));
    }

    void SeveralFilesChosenAtOnce() {
        TIEDialogosQt dialogs(nullptr);
        QTemporaryDir dir;
        // Empty files will do, but they must exist: the dialog's mode accepts only existing files.
        for (const char* name : {"enero.csv", "febrero.csv"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        WhenModalShown([](QWidget* box) {
            auto* dialog = static_cast<QFileDialog*>(box);
            QCOMPARE(dialog->fileMode(), QFileDialog::ExistingFiles);
            // Several names go in as one text, each in quotes, the way the dialog's own name box
            // writes a multiple selection.
            dialog->selectFile("\"enero.csv\" \"febrero.csv\"");
            // The cast is needed because QFileDialog makes accept() protected, while it is public
            // in QDialog.
            static_cast<QDialog*>(dialog)->accept();
        });
        int index = 1;
        const QStringList files =
            dialogs.ElegirArchivos("Abrir", dir.path(), "Todos (*.*)|*.*", index);
        QCOMPARE(files.size(), 2);
        QStringList names;
        for (const QString& f : files)
            names << QFileInfo(f).fileName();
        // The files may come back in either order, so the names are sorted before they are
        // compared.
        names.sort();
        QCOMPARE(names, QStringList({"enero.csv", "febrero.csv"}));
    }

    // Cancelling gives no value at all, not an empty text and not the suggested "ventas", so a
    // caller can tell it from an accepted name. The button and Escape have to agree on this.
    void NamePromptGivesTheTextOrNothingWhenCancelled() {
        TIEDialogosQt dialogs(nullptr);
        WhenModalShown([](QWidget* box) {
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

    // Last: Qt's translation stays installed for the rest of the process.
    void FileDialogsSpeakSpanishToTheKindsOfTheirEntries() {
        // Without Qt's Spanish catalogue the texts stay in English and there is nothing to check,
        // so the test is skipped instead of failing. Qt Test runs slots in the order they are
        // declared, which is why this one must stay at the end.
        if (!InstalarTraduccionQt(*QCoreApplication::instance()))
            QSKIP("qtbase_es.qm not found (package qt6-translations-l10n)");
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QFile file(dir.filePath("a.csv"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QStringList texts, kinds;
        WhenModalShown([&](QWidget* dialog) {
            auto* model = dialog->findChild<QFileSystemModel*>();
            const QModelIndex root = model->index(dir.path());
            QElapsedTimer clock;
            clock.start();
            // The folder is listed in the background; the loop waits for its two entries, the
            // subfolder and the CSV file.
            while (clock.elapsed() < 5000 && model->rowCount(root) < 2)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            // Column 0 of the file system model is the name and column 2 the kind, so an entry is
            // noted as "sub=Carpeta".
            for (int r = 0; r < model->rowCount(root); ++r)
                kinds << model->index(r, 0, root).data().toString() + "=" +
                             model->index(r, 2, root).data().toString();
            // Visible texts are gathered from labels, buttons with their tooltips, and column
            // titles before reject(), because the dialog's widgets do not outlast the call.
            for (auto* label : dialog->findChildren<QLabel*>())
                texts << label->text();
            for (auto* button : dialog->findChildren<QAbstractButton*>())
                texts << button->text() << button->toolTip();
            for (auto* header : dialog->findChildren<QHeaderView*>())
                for (int i = 0; i < header->count(); ++i)
                    texts << header->model()->headerData(i, header->orientation()).toString();
            static_cast<QDialog*>(dialog)->reject();
        });
        int index = 1;
        TIEDialogosQt(nullptr).ElegirArchivo("Abrir", dir.path(), "Todos (*.*)|*.*", index);
        kinds.sort();
        QCOMPARE(kinds, QStringList({"a.csv=Archivo CSV", "sub=Carpeta"}));
        QVERIFY(texts.contains("Ver en:"));
        QVERIFY(texts.contains("Tipo"));
        // The list is searched for whole texts, so "Name" fails only if some label, button,
        // tooltip or title is exactly that. The "&" marks a shortcut letter and belongs to the
        // text Qt would show untranslated.
        for (const char* english : {"Folder", "Look in:", "Files of type:", "File &name:", "&Open",
                                    "Cancel", "Name", "Size", "Type", "Date Modified", "Back",
                                    "Parent Directory", "Create New Folder", "Detail View"})
            QVERIFY2(!texts.contains(english), english);
    }
};

QTEST_MAIN(DialogosTest)
#include "udialogos_test.moc"
