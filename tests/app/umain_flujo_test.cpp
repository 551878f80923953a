// The main window's import and export: the workflows run with the window's
// store, log and questions, and the grid follows.
#include <QLabel>
#include <QLineEdit>
#include <QtTest>
#include <filesystem>

#include "app/umodelo.h"
#include "app_fixture.h"
#include "banco_flujo.h"
#include "formats/uieregistro.h"

namespace {

// The stream is a temporary that dies at the end of its statement, so the text is flushed and
// closed before the path is returned and an import can read the whole file. Binary mode keeps each
// "\n" as one byte on every platform.
std::string WriteFile(const TAppFolder& app, const std::string& name, const std::string& text) {
    const std::string path = app.dir.path().toStdString() + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

// A folder that is missing or cannot be opened sets ec, the loop never starts and the count is 0,
// so a test fails on a number and not on an exception.
size_t LogFiles(const TAppFolder& app) {
    std::error_code ec;
    size_t n = 0;
    for (auto it = std::filesystem::directory_iterator(app.paths.LogsFolder, ec);
         !ec && it != std::filesystem::directory_iterator(); ++it)
        ++n;
    return n;
}

// Member order matters: members die in reverse order, so the window goes first, while the runner
// it holds a pointer to and the folder with its dialogs are still alive.
struct TFlujo {
    TAppFolder app;
    EjecutorPrueba runner;
    std::unique_ptr<TfrmMain> w;
    explicit TFlujo(bool sample = true) {
        // The tables must be in the database before Open, because the window chooses its table
        // while it opens.
        if (sample) FillSample(app);
        w = app.Open();
        w->SetEjecutor(&runner);
        w->show();
    }
};

}  // namespace

// Each test builds its own folder and window, so the tests pass in any order; only the format
// registration is shared.
class MainFlujoTest : public QObject {
    Q_OBJECT
private slots:
    // QtTest calls this slot once, before the first test.
    void initTestCase() { RegisterAllFormats(); }

    void ImportOpensTheNewTableAndRemembersOptions() {
        TFlujo t;
        const std::string csv = WriteFile(t.app, "Ventas 2024.csv", "a;b\n1;x\n2;y\n3;z\n");
        TIEOptions options;
        options.Delimiter = ';';
        // The file has three data rows, so the 2 rows expected below show that the limit was
        // applied.
        options.MaxRows = 2;
        t.w->ImportarArchivo(csv, ifUnknown, options);
        // The proposed name comes from the file name: the extension goes and the space becomes
        // "_", so "Ventas 2024.csv" gives Ventas_2024.
        QCOMPARE(
            t.app.dialogs.Asked.front(),
            std::string("Tabla destino|Nombre de la tabla que se creará en SQLite:|Ventas_2024"));
        QCOMPARE(t.w->OpenTableName(), std::string("Ventas_2024"));
        QCOMPARE(t.w->RowsShown(), int64_t(2));
        QCOMPARE(t.w->WorkFolder(), t.app.dir.path().toStdString());
        QCOMPARE(t.w->ImportOptions().Delimiter, ';');
        QCOMPARE(t.w->ImportOptions().MaxRows, 2);
        // a, b and the source column Archivo_Origen
        QCOMPARE(t.w->findChild<QLabel*>("sbPanel1")->text(),
                 QString("Ventas_2024: 2 fila(s), 3 campo(s)"));
        // One import leaves one log file, and the process must be marked as ended, since the
        // window refuses to close while one is running.
        QCOMPARE(LogFiles(t.app), size_t(1));
        QVERIFY(!t.w->Bitacora().ProcessRunning());
    }

    void SecondImportAsksAndMakesANewTable() {
        TFlujo t;
        const std::string csv = WriteFile(t.app, "datos.csv", "a,b\n1,x\n");
        t.w->ImportarArchivo(csv, ifUnknown, TIEOptions());
        // The reply is set after the first import because only the second finds "datos" taken.
        // With rtNueva the existing table is kept and the new one gets the next suffix, datos_2.
        t.app.dialogs.Tables = {rtNueva};
        t.w->ImportarArchivo(csv, ifUnknown, TIEOptions());
        QCOMPARE(t.w->OpenTableName(), std::string("datos_2"));
        // rfind with position 0 can match only at the start, so this is a "starts with" test and
        // the rest of the question may vary.
        QVERIFY(t.app.dialogs.Asked.back().rfind(
                    "Tabla existente|La tabla \"datos\" ya existe (1 fila(s)).", 0) == 0);
    }

    void CancelledReadingCreatesNothing() {
        TFlujo t;
        const std::string csv = WriteFile(t.app, "datos.csv", "a,b\n1,x\n");
        // CancelRun is the number of the run to cancel: in an import, 1 is the reading of the file
        // and 2 the writing into the database.
        t.runner.CancelRun = 1;
        t.w->ImportarArchivo(csv, ifUnknown, TIEOptions());
        QVERIFY(
            Logged(*t.w, "Importación cancelada por el usuario. No se ha creado ninguna tabla."));
        QVERIFY(!t.w->Store()->TableExists("datos"));
        // The table that was open before the import stays open, and the cancelled import still
        // leaves its log file.
        QCOMPARE(t.w->OpenTableName(), std::string("clientes"));
        QCOMPARE(LogFiles(t.app), size_t(1));
    }

    void CancelledWritingReopensTheOpenTable() {
        TFlujo t;
        const std::string csv = WriteFile(t.app, "datos.csv", "a,b\n1,x\n");
        t.runner.CancelRun = 2;
        t.w->ImportarArchivo(csv, ifUnknown, TIEOptions());
        QVERIFY(Logged(*t.w, "Grabación cancelada por el usuario."));
        QCOMPARE(t.w->OpenTableName(), std::string("clientes"));
        // The row count proves that the grid has its data again, not just that the name of the
        // open table was kept.
        QCOMPARE(t.w->Datos()->Model()->rowCount(), 2);
    }

    void SeveralFilesAccumulateIntoTheOpenTableAndAFailureStopsNothing() {
        TFlujo t;
        const std::string enero = WriteFile(t.app, "enero.csv", "a;b\n1;x\n");
        // This import creates and opens "enero" with one row, which makes it the target of the
        // accumulating imports below.
        t.w->ImportarArchivo(enero, ifUnknown, TIEOptions());
        QCOMPARE(t.w->OpenTableName(), std::string("enero"));
        TIEOptions accumulate;
        accumulate.AppendToOpen = true;
        const std::string missing = t.app.dir.path().toStdString() + "/no-esta.csv";
        // The missing file stands between two good ones, so the row from marzo.csv proves that the
        // batch went on after the error.
        t.w->ImportarArchivos({WriteFile(t.app, "febrero.csv", "a;b\n2;y\n3;z\n"), missing,
                               WriteFile(t.app, "marzo.csv", "a;b\n4;w\n")},
                              ifUnknown, accumulate);
        QCOMPARE(t.w->OpenTableName(), std::string("enero"));
        // 1 row from enero, 2 from febrero and 1 from marzo make 4.
        QCOMPARE(t.w->Store()->CountRows("enero"), int64_t(4));
        QVERIFY(Logged(*t.w,
                       "Importación de 3 archivo(s): 2 importado(s), 1 con error: "
                       "no-esta.csv."));
        // enero itself again, into its own table: asked, and "No" adds nothing.
        t.app.dialogs.Answers = {false};
        t.w->ImportarArchivos({enero}, ifUnknown, accumulate);
        QCOMPARE(t.w->Store()->CountRows("enero"), int64_t(4));
        QVERIFY(t.app.dialogs.Asked.back().rfind(
                    "Importar|El archivo \"enero.csv\" ya se cargó en la tabla \"enero\" el ", 0) ==
                0);
    }

    void ImportWithoutConnectionSaysSo() {
        TAppFolder app;
        // SQLite can create a missing file but not a missing folder, so this path makes the
        // opening fail.
        app.WriteSettings("[General]\nBaseDatos=/no/existe/carpeta/x.sqlite\n");
        auto w = app.Open();
        w->ImportarArchivo("/tmp/x.csv", ifUnknown, TIEOptions());
        // The failed opening has already shown a message of its own, so the one about the import
        // is the last in the list.
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Importar|No hay conexión con la base de datos."));
    }

    void ExportWritesTheFilteredRowsOrTheWholeTable() {
        TFlujo t;
        t.w->OpenTable("ventas");
        auto* box = t.w->findChild<QLineEdit*>("BuscarPor");
        box->setText("Ana");
        // Return applies the search text. Two rows match, "Ana" and "Ana María", and Pedro is left
        // out.
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.w->RowsShown(), int64_t(2));
        TIEOptions options;
        options.Delimiter = ';';
        const std::string filtered = t.app.dir.path().toStdString() + "/filtrado.csv";
        // The last argument chooses the rows: true writes those the filter lets through, false the
        // whole table even while the grid is filtered.
        t.w->ExportarTabla(filtered, ifCsv, options, true);
        const std::string text = BancoFlujo::Read(filtered);
        QVERIFY2(text.find("Ana") != std::string::npos && text.find("Pedro") == std::string::npos,
                 text.c_str());
        QVERIFY(text.find("Ana María") > text.find("1;Ana"));  // grid order
        QVERIFY(Logged(*t.w, "(sólo lo filtrado: 2 fila(s))"));
        const std::string whole = t.app.dir.path().toStdString() + "/todo.csv";
        t.w->ExportarTabla(whole, ifCsv, options, false);
        QVERIFY(BancoFlujo::Read(whole).find("Pedro") != std::string::npos);
        QVERIFY(t.app.dialogs.Opened.empty());  // "¿Abrirlo ahora?" answered "No"
        QCOMPARE(t.w->WorkFolder(), t.app.dir.path().toStdString());
        QCOMPARE(t.w->RowsShown(), int64_t(2));  // the grid keeps its filter
    }

    void CancelledExportLeavesNoFile() {
        TFlujo t;
        t.runner.CancelRun = 1;
        const std::string target = t.app.dir.path().toStdString() + "/x.csv";
        t.w->ExportarTabla(target, ifCsv, TIEOptions(), false);
        QVERIFY(Logged(
            *t.w,
            "Exportación cancelada por el usuario. No se ha dejado ningún archivo a medias."));
        // Nothing may remain under the target name after a cancel, yet the log of the attempt is
        // kept.
        QVERIFY(!std::filesystem::exists(target));
        QCOMPARE(LogFiles(t.app), size_t(1));
    }

    void ExportMenuWithoutTableSaysSo() {
        // Without the sample the database has no tables, so none is open and the export stops at a
        // message.
        TFlujo t(false);
        t.w->ShowExportDialog();
        QCOMPARE(t.app.dialogs.Asked.back(),
                 std::string("Exportar|Abra primero una tabla en la pestaña Datos."));
    }
};

// The macro supplies main() with a QApplication, which widgets need. The moc file is included
// below it because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(MainFlujoTest)
#include "umain_flujo_test.moc"
