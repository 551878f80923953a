/*
 * Checks the main window from start to close, along with the splash, the single instance guard,
 * the saved window placement and the log. Most tests make a temporary application folder, put
 * tables or settings into it and only then open the window, because the window reads both while it
 * opens. Results are read from widgets found by object name, from the log and from the list of
 * questions the window asked. Settings are written back when the window is destroyed, so tests
 * that check the saved file first let the window go out of scope. One test starts this same
 * program again to run a single function under another locale.
 */
#include "app/umain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStatusBar>
#include <QToolBar>
#include <QtTest>
#include <filesystem>

#include "app/uinstancia.h"
#include "app/ulog.h"
#include "app/usplash.h"
#include "app/uventanas.h"
#include "app_fixture.h"
#include "core/uieini.h"

namespace {

// Panel 0 shows the database, 1 the open table with its counts, 2 the last log line and 3 the
// build stamp. The index must belong to an existing label, because findChild gives null for an
// unknown name and the result is used at once.
QString PanelText(TfrmMain& w, int i) {
    return w.findChild<QLabel*>(QString("sbPanel%1").arg(i))->text();
}
QAction* Action(TfrmMain& w, const char* name) {
    return w.findChild<QAction*>(name);
}

}  // namespace

class MainTest : public QObject {
    Q_OBJECT
private slots:
    void StartsWithDefaultsAndTheFirstTable() {
        TAppFolder app;
        FillSample(app);
        auto w = app.Open();
        // No settings file was written, so the size and the checked switches are the built-in
        // defaults.
        QCOMPARE(w->size(), QSize(1280, 800));
        for (const char* name : {"mnuVerBarra", "mnuVerEstado", "mnuVerFiltros", "mnuVerFiltrosG",
                                 "mnuVerGrafGuardadas", "mnuVerBuscar"})
            QVERIFY2(Action(*w, name)->isChecked(), name);
        QCOMPARE(w->DatabasePath(), app.paths.DatabaseFile);
        QCOMPARE(w->OpenTableName(), std::string("clientes"));  // first in name order
        QCOMPARE(w->windowTitle(), QString("Korvane: clientes"));
        QCOMPARE(PanelText(*w, 0), "BD: " + QString::fromStdString(app.paths.DatabaseFile));
        QCOMPARE(PanelText(*w, 1), QString("clientes: 2 fila(s), 2 campo(s)"));
        QCOMPARE(PanelText(*w, 3), QString("Construido:261111_1715"));
        QVERIFY(Logged(*w, "Korvane iniciado."));
        QVERIFY(Logged(*w, "Formatos disponibles: "));
        QVERIFY(Action(*w, "mnuExportar")->isEnabled());
        // The maintenance entry is hidden unless the settings hold ManttoDB=1, as the round trip
        // test below does.
        QVERIFY(!Action(*w, "mnuManttoDB")->isVisible());
    }

    void EmptyDatabaseShowsNoTable() {
        TAppFolder app;
        auto w = app.Open();
        QCOMPARE(w->OpenTableName(), std::string());
        QCOMPARE(w->windowTitle(), QString("Korvane"));
        QCOMPARE(PanelText(*w, 1), QString("Ninguna tabla abierta"));
        QCOMPARE(w->findChild<QLabel*>("lblRegistros")->text(),
                 QString("Registros: ninguna tabla abierta"));
        // Export and analysis work on the open table, so both are disabled without one, while
        // mnuCambioDatos stays enabled.
        QVERIFY(!Action(*w, "mnuExportar")->isEnabled());
        QVERIFY(!Action(*w, "tbAnalisis")->isEnabled());
        QVERIFY(Action(*w, "mnuCambioDatos")->isEnabled());
    }

    void SavedTableThatVanishedGivesTheFirst() {
        TAppFolder app;
        FillSample(app);
        app.WriteSettings("[General]\nTabla=borrada\n");
        // The window lives only for this statement. It is gone before the next settings are
        // written, so its own saving cannot overwrite them.
        QCOMPARE(app.Open()->OpenTableName(), std::string("clientes"));
        app.WriteSettings("[General]\nTabla=VENTAS\n");
        // The saved name is matched without regard to case, and the window then reports the name
        // as the database spells it.
        QCOMPARE(app.Open()->OpenTableName(), std::string("ventas"));
    }

    void SettingsRoundTrip() {
        TAppFolder app;
        FillSample(app);
        // The values differ from the defaults wherever possible, so a key that is not read shows
        // up. Some are there to be corrected or ignored: the 200, Pestana and Acumular.
        app.WriteSettings(
            "[Ventana]\nLeft=10\nTop=20\nWidth=900\nHeight=600\nPestana=1\nBarraBuscar="
            "0\nBarraEstado=0\n"
            "ResaltarValorFuente=200\nResaltarValorSerie=0\n"
            "[General]\nManttoDB=1\nTabla=ventas\nCarpeta=/datos/entrada\n"
            "[Opciones]\nEncabezado=0\nSeparadorChar=59\nHoja=Hoja2\nTablaHtml=3\nMaxFilas=50\n"
            "DesglosarFechas=0\nAlternoLogicos=0\nGuardarOrigen=0\nAcumular=1\nDeducirTipos=0\n");
        {
            // The inner block ends the life of the window, and that writes the settings file
            // examined after it.
            auto w = app.Open();
            QCOMPARE(w->size(), QSize(900, 600));
            QCOMPARE(w->OpenTableName(), std::string("ventas"));
            QVERIFY(!Action(*w, "mnuVerBuscar")->isChecked());
            QVERIFY(!Action(*w, "mnuVerEstado")->isChecked());
            QVERIFY(Action(*w, "mnuVerBarra")->isChecked());
            QVERIFY(Action(*w, "mnuManttoDB")->isVisible());
            // The stored 200 is out of range and is brought down to 36; the corrected value is
            // also what gets saved.
            QCOMPARE(w->ResaltarFuente(), 36);
            QVERIFY(!w->ResaltarValor());
            QCOMPARE(w->WorkFolder(), std::string("/datos/entrada"));
            const TIEOptions& o = w->ImportOptions();
            QVERIFY(!o.HasHeader && !o.InferTypes && !o.DeriveDates && !o.DeriveLogicals &&
                    !o.AddSourceColumn);
            // The separator is stored as a character code: 59 is ';'.
            QCOMPARE(o.Delimiter, ';');
            QCOMPARE(o.SheetName, std::string("Hoja2"));
            QCOMPARE(o.HtmlTableIndex, 3);
            QCOMPARE(o.MaxRows, 50);
            // Acumular=1 is in the file but is not taken up, so appending to the open table has to
            // be chosen again in each session.
            QVERIFY(!o.AppendToOpen);
        }
        const std::string saved = app.ReadSettings();
        // Both keys were in the file that was read, so their absence shows that saving does not
        // carry them over.
        QVERIFY(saved.find("Pestana") == std::string::npos);
        QVERIFY(saved.find("Acumular") == std::string::npos);
        TIEIniFile ini(app.paths.SettingsFile);
        QCOMPARE(ini.ReadInteger("Ventana", "ResaltarValorFuente", 0), 36);
        QCOMPARE(ini.ReadString("Ventana", "BarraBuscar", ""), std::string("0"));
        // This key and BaseDatos were not in the file that was read; saving writes the value in
        // use for them too.
        QCOMPARE(ini.ReadString("Ventana", "BarraHerramientas", ""), std::string("1"));
        QCOMPARE(ini.ReadInteger("Ventana", "Width", 0), 900);
        QCOMPARE(ini.ReadString("General", "Tabla", ""), std::string("ventas"));
        QCOMPARE(ini.ReadString("General", "BaseDatos", ""), app.paths.DatabaseFile);
        QCOMPARE(ini.ReadInteger("Opciones", "SeparadorChar", 0), 59);
        QCOMPARE(ini.ReadString("Opciones", "Hoja", ""), std::string("Hoja2"));
        QCOMPARE(ini.ReadInteger("Opciones", "MaxFilas", 0), 50);
        QCOMPARE(ini.ReadString("Opciones", "Encabezado", ""), std::string("0"));
        // No column was widened by hand: no width is remembered.
        QVERIFY(!ini.SectionExists("Columnas.ventas"));
    }

    void UnreadableSettingsAreLeftAlone() {
        TAppFolder app;
        FillSample(app);
        // A folder where the settings file should be: it cannot be read.
        std::filesystem::create_directory(app.paths.SettingsFile);
        {
            auto w = app.Open();
            QCOMPARE(w->OpenTableName(), std::string("clientes"));
            QVERIFY(Logged(*w, "ERROR al leer la configuración: "));
        }
        // The window has been destroyed by now, so this also shows that closing did not replace
        // what it could not read.
        QVERIFY(std::filesystem::is_directory(app.paths.SettingsFile));
    }

    void DatabaseThatCannotOpenLeavesNoConnection() {
        TAppFolder app;
        app.WriteSettings("[General]\nBaseDatos=/no/existe/carpeta/x.sqlite\n");
        auto w = app.Open();
        QVERIFY(!w->IsConnected());
        QCOMPARE(PanelText(*w, 0), QString("Sin conexión"));
        QVERIFY(Logged(*w, "ERROR al abrir la base de datos: "));
        // Checked first because back() on an empty list is undefined; a failed QVERIFY leaves the
        // test at once.
        QVERIFY(!app.dialogs.Asked.empty());
        QVERIFY(app.dialogs.Asked.back().rfind(
                    "Base de datos|No se pudo abrir la base de datos SQLite:", 0) == 0);
    }

    // QtTest runs the slot of the same name without "_data" once for each row added here.
    void PlacementFitsTheWorkArea_data() {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("fitted");
        const QRect area(0, 0, 1920, 1040);
        // The size is cut to the area first, and a window as large as the area fits only at 0, 0.
        QTest::newRow("too big") << QRect(100, 100, 3000, 2000) << area;
        // The size is kept and the window moves back: 1920 - 400 = 1520 across and 1040 - 300 =
        // 740 down.
        QTest::newRow("beyond right and bottom")
            << QRect(1800, 1000, 400, 300) << QRect(1520, 740, 400, 300);
        QTest::newRow("left of and above") << QRect(-50, -20, 400, 300) << QRect(0, 0, 400, 300);
        QTest::newRow("inside") << QRect(10, 10, 400, 300) << QRect(10, 10, 400, 300);
    }
    void PlacementFitsTheWorkArea() {
        QFETCH(QRect, saved);
        QFETCH(QRect, fitted);
        QCOMPARE(FitIntoWorkArea(saved, QRect(0, 0, 1920, 1040)), fitted);
    }

    void PlacementRoundTripAndZeroWidth() {
        TAppFolder app;
        QWidget window;
        QVERIFY(!RestorePlacement(&window, app.paths.SettingsFile, "ManttoDB"));  // no file
        window.setGeometry(40, 50, 300, 200);
        // The name becomes part of the section, "Ventana.ManttoDB", so each window keeps its own
        // placement in the shared file.
        SavePlacement(&window, app.paths.SettingsFile, "ManttoDB");
        QWidget other;
        QVERIFY(RestorePlacement(&other, app.paths.SettingsFile, "ManttoDB"));
        QCOMPARE(other.size(), QSize(300, 200));
        // A width of 0 counts as no saved placement, even with a usable height: the call returns
        // false and the window keeps its 123 by 45.
        app.WriteSettings("[Ventana.TablaDatos]\nWidth=0\nHeight=300\n");
        QWidget third;
        third.resize(123, 45);
        QVERIFY(!RestorePlacement(&third, app.paths.SettingsFile, "TablaDatos"));
        QCOMPARE(third.size(), QSize(123, 45));
    }

    void CloseAsksAndRefusesDuringAProcess() {
        TAppFolder app;
        auto w = app.Open();
        w->show();
        // An open process log is what marks a process as running. Until it is saved, closing is
        // refused with a message and no choice is offered.
        w->Bitacora().BeginProcessLog("Importación", "a.csv");
        QVERIFY(!w->close());
        QCOMPARE(app.dialogs.Asked.back(),
                 std::string("Salir|Hay un proceso en marcha. Espere a que termine o cancélelo."));
        w->Bitacora().SaveProcessLog();
        // Answers holds the replies for the coming questions. With "No" the window ignores the
        // close event, and close() returns false.
        app.dialogs.Answers = {false};
        QVERIFY(!w->close());
        QCOMPARE(app.dialogs.Asked.back(), std::string("Salir|¿Cerrar la aplicación?"));
        app.dialogs.Answers = {true};
        QVERIFY(w->close());
    }

    void SplashSizeFollowsDpiAndScreen_data() {
        QTest::addColumn<QSize>("screen");
        QTest::addColumn<double>("dpi");
        QTest::addColumn<QSize>("size");
        QTest::newRow("96 dpi") << QSize(1920, 1080) << 96.0 << QSize(484, 324);
        // The sizes fit 480 by 320 scaled by dpi / 96 plus a fixed 4 pixels each way: 480 * 2 + 4
        // = 964 and 320 * 2 + 4 = 644.
        QTest::newRow("192 dpi") << QSize(3840, 2160) << 192.0 << QSize(964, 644);
        // 484 by 324 would fit in 600 by 400, yet the splash shrinks to about two thirds of the
        // screen in each direction and keeps its shape.
        QTest::newRow("small screen") << QSize(600, 400) << 96.0 << QSize(398, 266);
    }
    void SplashSizeFollowsDpiAndScreen() {
        QFETCH(QSize, screen);
        QFETCH(double, dpi);
        QFETCH(QSize, size);
        QCOMPARE(TIESplash::SizeFor(screen, dpi), size);
    }

    void SplashClickEndsTheWait() {
        TIESplash splash;
        splash.show();
        QSignalSpy clicked(&splash, &TIESplash::Clicked);
        // The click is set up before the wait because WaitUntil blocks this function; the timer
        // can fire only if the wait keeps handling events.
        QTimer::singleShot(50, &splash, [&] { QTest::mouseClick(&splash, Qt::LeftButton); });
        QElapsedTimer clock;
        clock.start();
        splash.WaitUntil(60000);
        QCOMPARE(clicked.count(), 1);
        QVERIFY(clock.elapsed() < 30000);  // ended by the click, not by the time
    }

    void SecondInstanceRaisesTheFirst() {
        QTemporaryDir dir;
        // The process id keeps the name apart from that of other test runs at the same moment.
        const QString name = QString("KorvaneTest%1").arg(QCoreApplication::applicationPid());
        TIEInstanciaUnica first(name, dir.path());
        QVERIFY(first.Acquire());
        // The spy has to be connected before the second instance tries, or the signal could be
        // missed.
        QSignalSpy spy(&first, &TIEInstanciaUnica::ActivationRequested);
        TIEInstanciaUnica second(name, dir.path());
        QVERIFY(!second.Acquire());
        // The request reaches the first instance through the event loop, so the check is repeated
        // for a while instead of made once.
        QTRY_COMPARE(spy.count(), 1);
    }

    void LogKeepsTheLast5000AndFeedsStatusAndWindow() {
        TAppFolder app;
        auto w = app.Open();
        // Opening the window has already logged some lines; they are removed so that the count
        // starts from zero.
        w->Bitacora().Clear();
        // One line more than the limit: "linea 1" is dropped and "linea 2" becomes the oldest.
        for (int i = 1; i <= 5001; ++i)
            w->Log("linea " + std::to_string(i));
        QCOMPARE(w->Bitacora().Lines().size(), size_t(5000));
        // Text comes before each message, with two spaces between, so only the end of the line is
        // compared.
        QVERIFY(w->Bitacora().Lines().front().ends_with("  linea 2"));
        QCOMPARE(PanelText(*w, 2), QString("linea 5001"));
        // The log window is filled with the lines already kept when it opens, and it follows new
        // ones while it is open.
        Action(*w, "mnuLog")->trigger();
        auto* memo = w->LogWindow()->findChild<QPlainTextEdit*>("memLog");
        QCOMPARE(memo->blockCount(), 5000);
        w->Log("otra");
        QVERIFY(memo->toPlainText().endsWith("  otra"));
        w->LogWindow()->close();
        // Logged while the window is closed, this line must be there on reopening. The memo
        // pointer is used again, so closing has to hide the window and not destroy it.
        w->Log("oculta");
        Action(*w, "mnuLog")->trigger();
        QVERIFY(memo->toPlainText().endsWith("  oculta"));
        // The button empties the kept lines and the status panel too, not just the text on view.
        QTest::mouseClick(w->LogWindow()->findChild<QPushButton*>("btnLimpiar"), Qt::LeftButton);
        QVERIFY(w->Bitacora().Lines().empty());
        QCOMPARE(PanelText(*w, 2), QString());
    }

    void TheLogWindowOpensAtTheLastLinesStart() {
        TAppFolder app;
        auto w = app.Open();
        // 200 lines of over 400 characters overflow the memo both ways. Without a scroll range,
        // the positions checked below would prove nothing.
        for (int i = 0; i < 200; ++i)
            w->Log("linea " + std::to_string(i) + " " + std::string(400, 'x'));
        Action(*w, "mnuLog")->trigger();
        // The scroll ranges are settled by pending layout events, so these are handled before the
        // bars are read.
        QCoreApplication::processEvents();
        auto* memo = w->LogWindow()->findChild<QPlainTextEdit*>("memLog");
        QVERIFY(memo->horizontalScrollBar()->maximum() > 0);  // the lines are wider
        QCOMPARE(memo->horizontalScrollBar()->value(), 0);
        QVERIFY(memo->verticalScrollBar()->maximum() > 0);
        QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
        QCOMPARE(memo->textCursor().blockNumber(), memo->blockCount() - 1);
        w->Log("otra " + std::string(400, 'y'));  // followed, still at the left
        QCOMPARE(memo->horizontalScrollBar()->value(), 0);
        QCOMPARE(memo->verticalScrollBar()->value(), memo->verticalScrollBar()->maximum());
    }

    void TheWindowNarrowsTo800Pixels() {
        TAppFolder app;
        auto w = app.Open();
        w->show();
        w->resize(800, 600);
        QCoreApplication::processEvents();
        // Qt does not let a window go below the minimum of its layout, so one wide bar or page
        // would be enough to keep it over 800.
        QVERIFY(w->minimumSizeHint().width() <= 800);
        QCOMPARE(w->width(), 800);
        // What does not fit scrolls sideways: every button stays reachable.
        auto* datos = w->findChild<QScrollArea*>("frmDatosDesplazable");
        QVERIFY(datos);
        // The page inside the scroll area keeps at least its own minimum width instead of being
        // squeezed.
        QVERIFY(datos->widget()->width() >= datos->widget()->minimumSizeHint().width());
    }

    // QLocale::system() is read once per process: each locale gets a run of
    // its own, the function below under KORVANE_LOCALE_CASE.
    void CountsFollowTheMachinesLocale() {
        const struct {
            const char* locale;
            const char* counts;
        } cases[] = {{"es_ES.UTF-8", "grande: 1.234 fila(s), 1 campo(s)"},
                     {"C.UTF-8", "grande: 1,234 fila(s), 1 campo(s)"}};
        for (const auto& c : cases) {
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("LC_ALL", c.locale);
            env.insert("LANG", c.locale);
            // The variable does two jobs: it lets the function below run instead of being skipped,
            // and it carries the text to expect.
            env.insert("KORVANE_LOCALE_CASE", c.counts);
            child.setProcessEnvironment(env);
            // A function name on the command line makes QtTest run just that test, so the child
            // does not start children of its own.
            child.start(QCoreApplication::applicationFilePath(), {"CountsInTheLocaleOfThisRun"});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAllStandardOutput();
            QVERIFY2(child.exitCode() == 0, output.constData());
            // A skipped test also ends with exit code 0, so the PASS line is needed to know that
            // the check really ran.
            QVERIFY2(output.contains("PASS   : MainTest::CountsInTheLocaleOfThisRun"), c.locale);
        }
    }

    void CountsInTheLocaleOfThisRun() {
        const QString expected = qEnvironmentVariable("KORVANE_LOCALE_CASE");
        if (expected.isEmpty()) QSKIP("run by CountsFollowTheMachinesLocale");
        TAppFolder app;
        // The recursive query counts from 1 to 1234, enough rows for the count to need a thousands
        // separator.
        app.Sql(
            "CREATE TABLE grande (n INTEGER);"
            "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1234) "
            "INSERT INTO grande SELECT x FROM c");
        app.WriteSettings("[General]\nTabla=grande\n");
        auto w = app.Open();
        QCOMPARE(PanelText(*w, 1), expected);
    }

    void ProcessLogFilesTakeSuffixes() {
        TAppFolder app;
        auto w = app.Open();
        TIEBitacora& log = w->Bitacora();
        // The clock is frozen so that the three logs get the same time stamp and compete for one
        // file name.
        log.Now = [] { return std::time_t(1700000000); };
        std::vector<std::string> files;
        for (int i = 0; i < 3; ++i) {
            log.BeginProcessLog("Importación", "a.csv");
            files.push_back(log.ProcessLogFile());
            // Saving ends the process and puts the file on disk, so the next round finds that name
            // taken.
            log.SaveProcessLog();
        }
        // The expected name uses the same StampText function, so the time zone of the machine does
        // not matter.
        const std::string base = app.paths.LogsFolder + "/" + StampText(1700000000);
        QCOMPARE(files[0], base + ".log");
        // The first file has no suffix and counts as number one, so the second gets _2.
        QCOMPARE(files[1], base + "_2.log");
        QCOMPARE(files[2], base + "_3.log");
        QVERIFY(std::filesystem::exists(files[2]));
    }

    void VerSwitchesShowAndHideBars() {
        TAppFolder app;
        auto w = app.Open();
        // The window must be shown first: the children of a hidden window are never visible, and
        // the checks for hidden bars would pass without any switch working.
        w->show();
        Action(*w, "mnuVerBarra")->trigger();
        QVERIFY(!w->findChild<QToolBar*>("tbBarra")->isVisible());
        Action(*w, "mnuVerEstado")->trigger();
        QVERIFY(!w->statusBar()->isVisible());
        Action(*w, "mnuVerBarra")->trigger();
        QVERIFY(w->findChild<QToolBar*>("tbBarra")->isVisible());
    }
};

// The main() made here hands the command line to QtTest, which is how the locale test can ask its
// child for one function.
QTEST_MAIN(MainTest)
#include "umain_test.moc"
