/*
 * Drives the import and export dialogs from the main window and checks what the window keeps
 * afterwards. A test prepares a TAppFolder and queues the file names its scripted dialogs will
 * hand out. It then opens the window and triggers a menu action through DriveModal. The table,
 * store, options and work folder are read back from the window once the modal dialog has closed.
 */
#include "app/umain.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <functional>

#include "app/uexportar.h"
#include "app/uimportar.h"
#include "app_fixture.h"
#include "formats/uieregistro.h"
#include "store/uiestore.h"

namespace {

// Runs drive on the modal dialog that the action opens, then closes it.
template <class Dialog>
bool DriveModal(QAction* action, const std::function<void(Dialog&)>& drive) {
    bool reached = false;
    // Queued before trigger() because that call blocks while the modal dialog runs; the timer then
    // fires inside the dialog's own event loop. Capturing by reference works because this frame is
    // still alive during that loop.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        reached = true;
        drive(*dialog);
        // Closing the dialog ends its modal loop and lets trigger() return to the test.
        QTest::mouseClick(dialog->template findChild<QPushButton*>("btnCerrar"), Qt::LeftButton);
    });
    action->trigger();
    return reached;
}

std::string WriteFile(const QString& path, const std::string& text) {
    QFile f(path);
    if (f.open(QIODevice::WriteOnly)) f.write(text.data(), static_cast<qint64>(text.size()));
    return path.toStdString();
}

}  // namespace

class FlujosMainTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { RegisterAllFormats(); }

    void ImportMenuImportsAndRemembersTheOptionsAndFolder() {
        TAppFolder app;  // an empty database: no table is open
        QTemporaryDir files;
        // Three data rows, one more than the limit typed below, so a count of 2 shows that the
        // limit was applied. The space in the file name becomes an underscore in the table name.
        const std::string csv = WriteFile(files.filePath("Ventas 2024.csv"),
                                          "Zona;Importe\r\nNorte;1\r\nSur;2\r\nEste;3\r\n");
        app.dialogs.Files.push_back(QString::fromStdString(csv));
        auto w = app.Open();
        const bool reached =
            DriveModal<TfrmImportar>(w->findChild<QAction*>("mnuImportar"), [](TfrmImportar& d) {
                d.findChild<QLineEdit*>("edtMaxFilas")->setText("2");
                d.findChild<QCheckBox*>("chkAcumular")->setChecked(true);
                QTest::mouseClick(d.findChild<QPushButton*>("btnImportar"), Qt::LeftButton);
            });
        QVERIFY(reached);
        QCOMPARE(w->OpenTableName(), std::string("Ventas_2024"));
        QCOMPARE(w->Store()->CountRows("Ventas_2024"), int64_t(2));
        QCOMPARE(w->ImportOptions().MaxRows, 2);
        QCOMPARE(QString::fromStdString(w->WorkFolder()), files.path());
        // The next dialog shows the remembered options, "Acumular" unchecked.
        int shownMaxRows = -1;
        // Starts as true, and shownMaxRows as -1, so the checks below fail if the second dialog
        // never appears.
        bool acumular = true;
        DriveModal<TfrmImportar>(w->findChild<QAction*>("tbImportar"), [&](TfrmImportar& d) {
            shownMaxRows = d.findChild<QLineEdit*>("edtMaxFilas")->text().toInt();
            acumular = d.findChild<QCheckBox*>("chkAcumular")->isChecked();
        });
        QCOMPARE(shownMaxRows, 2);
        QVERIFY(!acumular);
    }

    void ExportMenuWritesTheOpenTable() {
        TAppFolder app;
        FillSample(app);
        QTemporaryDir files;
        const QString target = files.filePath("clientes");
        app.dialogs.Files.push_back(target);
        auto w = app.Open();
        QCOMPARE(w->OpenTableName(), std::string("clientes"));
        const bool reached =
            DriveModal<TfrmExportar>(w->findChild<QAction*>("mnuExportar"), [](TfrmExportar& d) {
                QTest::mouseClick(d.findChild<QPushButton*>("btnExportar"), Qt::LeftButton);
            });
        QVERIFY(reached);
        // The chosen name has no extension; the export adds ".csv".
        QFile written(target + ".csv");
        QVERIFY(written.open(QIODevice::ReadOnly));
        // Three lines are the heading and the two rows of "clientes"; SkipEmptyParts drops the
        // empty piece after a final line break.
        QCOMPARE(QString::fromUtf8(written.readAll()).split("\r\n", Qt::SkipEmptyParts).size(), 3);
        QCOMPARE(QString::fromStdString(w->WorkFolder()), files.path());
    }

    void ExportWithoutAnOpenTableOnlyInforms() {
        TAppFolder app;
        auto w = app.Open();
        w->ShowExportDialog();
        // The script records a message as "title|text".
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Exportar|Abra primero una tabla en la pestaña Datos."));
    }
};

QTEST_MAIN(FlujosMainTest)
#include "umenus_flujo_test.moc"
