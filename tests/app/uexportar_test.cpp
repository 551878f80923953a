/*
 * Works the export dialog through its controls over a five-row table, with the test bench standing
 * in for the user, the save dialog and the executor. The form asks for its source through one
 * callback and hands the export to another, which runs the real export and keeps each result.
 * Answers and file names are queued before the click that uses them. After a change in the store
 * or the filter, RefreshSource has to be called for the form to see it. The tests then read the
 * files, the log and the questions asked.
 */
#include "app/uexportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "banco_flujo.h"
#include "qtcontrols.h"

class ExportarTest : public QObject {
    Q_OBJECT

    // The export dialog over a table "ventas" of five rows, open in the grid.
    struct Dialogo {
        BancoFlujo bench;
        // Grows by one for each export really started, cancelled ones included; it stays empty
        // when the dialog stops earlier.
        std::vector<TIEResultadoExportacion> results;
        // The form takes the bench's dialogs, and its callbacks use bench and results through
        // this. Both are declared before it, so they exist when it is built and outlive it.
        TfrmExportar form{
            nullptr, bench.dialogs, [this] { return Source(); },
            [this](const std::string& f, TIEFormat fmt, const TIEOptions& o, bool onlyFiltered) {
                results.push_back(ExportarTabla(bench.ctx, f, fmt, o, onlyFiltered));
            }};

        explicit Dialogo(bool openTable = true) {
            bench.store.ExecSQL(
                "CREATE TABLE ventas (Id INTEGER, Zona TEXT, Importe INTEGER);"
                "INSERT INTO ventas VALUES (1,'Norte',10),(2,'Sur',20),(3,'Norte',30),"
                "(4,'Este',40),(5,'Norte',50);");
            if (openTable) bench.ctx.RefreshAndOpen("ventas");
            // The form was built before the table was opened, so it has to be told to read its
            // source again.
            form.RefreshSource();
        }
        TIEOrigenExportacion Source() const {
            TIEOrigenExportacion s;
            // With no table open the default origin is returned, which the form takes as nothing
            // to export.
            if (bench.ctx.TablaAbierta.empty()) return s;
            s.Tabla = bench.ctx.TablaAbierta;
            // Rows and fields are counted on the grid's query, so after the search for "Norte"
            // this gives 3 and not the 5 of the table.
            s.Filas = bench.store.Query().RecordCount();
            s.Campos = bench.store.Query().FieldCount();
            s.BaseDatos = bench.store.FileName();
            s.FiltroActivo = bench.ctx.FiltroActivo;
            return s;
        }
        // What the grid shows after a search for "Norte", sorted by amount downwards.
        void FilterNorteDescending() {
            bench.store.OpenSQL("SELECT * FROM ventas WHERE Zona = 'Norte' ORDER BY Importe DESC");
            // Opening the filtered query does not set this flag; both are needed for the form to
            // offer the filtered export.
            bench.ctx.FiltroActivo = true;
            form.RefreshSource();
        }
        template <class W>
        W* Get(const char* name) {
            return Control<W>(form, name);
        }
        void SelectFormat(TIEFormat format) {
            auto* combo = Get<QComboBox>("cmbFormato");
            combo->setCurrentIndex(combo->findText(FormatNames[format]));
        }
        // Clicks "Exportar tabla..." with name typed in the save dialog.
        TIEResultadoExportacion Export(const std::string& name) {
            bench.dialogs.Files.push_back(QString::fromStdString(bench.Path(name)));
            // Comparing sizes keeps an earlier result from being taken for this click's. If no
            // export took place, a default result is returned.
            const size_t before = results.size();
            QTest::mouseClick(Get<QPushButton>("btnExportar"), Qt::LeftButton);
            return results.size() > before ? results.back() : TIEResultadoExportacion();
        }
        // The lines of a CSV export without its header.
        static QStringList DataLines(const std::string& path) {
            QStringList lines =
                QString::fromStdString(BancoFlujo::Read(path)).split("\r\n", Qt::SkipEmptyParts);
            // The first line is dropped without looking at it, so this suits files written with
            // the header row.
            if (!lines.isEmpty()) lines.removeFirst();
            return lines;
        }
    };

private slots:
    void ControlsStartAsDesigned() {
        Dialogo d;
        QCOMPARE(d.form.windowTitle(), QString("Exportar"));
        // The designed size, or wider where the font needs it for the captions.
        QVERIFY(d.form.width() >= 700 && d.form.height() >= 330);
        // Equal minimum and maximum sizes mean that the window can't be resized.
        QCOMPARE(d.form.minimumSize(), d.form.maximumSize());
        TIEStringArray names;
        ExportFilter(&names);
        auto* formats = d.Get<QComboBox>("cmbFormato");
        QCOMPARE(formats->count(), int(names.size()));
        // The combo must keep the order of the export list, since the position is what ties an
        // entry to its format.
        for (int i = 0; i < formats->count(); ++i)
            QCOMPARE(formats->itemText(i).toStdString(), names[i]);
        // Access has a name in the table of formats but is not offered as a destination.
        QCOMPARE(formats->findText(FormatNames[ifAccess]), -1);
        QCOMPARE(formats->currentIndex(), 0);
        QCOMPARE(d.form.SelectedFormat(), ifCsv);
        auto* separators = d.Get<QComboBox>("cmbSeparador");
        QCOMPARE(separators->count(), 4);
        QCOMPARE(separators->itemText(0), QString("Punto y coma  ;"));
        QCOMPARE(separators->itemText(3), QString("Barra vertical  |"));
        const struct {
            const char* name;
            const char* text;
        } checks[] = {{"chkEncabezados", "Incluir fila de encabezados"},
                      {"chkCrearTabla", "SQL: incluir CREATE TABLE"},
                      {"chkApaisado", "PDF: hoja apaisada"}};
        for (const auto& c : checks) {
            QCOMPARE(d.Get<QCheckBox>(c.name)->text(), QString(c.text));
            QVERIFY(d.Get<QCheckBox>(c.name)->isChecked());
        }
        QCOMPARE(d.Get<QLineEdit>("edtTitulo")->placeholderText(), QString("Para HTML y PDF"));
        QCOMPARE(d.Get<QPushButton>("btnExportar")->text(), QString("Exportar tabla..."));
        QCOMPARE(d.Get<QLabel>("lblOrigen")->text(), QString("Origen:"));
    }

    void SourceDescriptionAndTitleFollowTheOpenTable() {
        Dialogo d;
        QCOMPARE(d.Get<QLabel>("lblTablaActual")->text(),
                 QString("ventas   (5 fila(s), 3 campo(s))  ·  datos.sqlite"));
        QCOMPARE(d.Get<QLineEdit>("edtTitulo")->text(), QString("ventas"));
        QVERIFY(d.Get<QPushButton>("btnExportar")->isEnabled());
        // A typed title is kept when the dialog is shown again.
        d.Get<QLineEdit>("edtTitulo")->setText("Informe");
        // Showing the dialog refreshes it, and that must not put the table's name over a title the
        // user has typed.
        d.form.show();
        QCOMPARE(d.Get<QLineEdit>("edtTitulo")->text(), QString("Informe"));
    }

    void WithoutAnOpenTableNothingIsExported() {
        Dialogo d(false);
        QCOMPARE(d.Get<QLabel>("lblTablaActual")->text(),
                 QString("Ninguna tabla abierta: abra una tabla antes de exportar."));
        QVERIFY(!d.Get<QPushButton>("btnExportar")->isEnabled());
        // Called directly because the button is disabled; the method makes its own check and
        // explains itself with a message.
        d.form.ChooseAndExport();
        QCOMPARE(d.bench.dialogs.Asked.back(),
                 std::string("Exportar|No hay ninguna tabla abierta."));
        QVERIFY(d.results.empty());
    }

    void OnlyFilteredBoxFollowsTheFilter() {
        Dialogo d;
        auto* box = d.Get<QCheckBox>("chkSoloFiltrado");
        QVERIFY(!box->isEnabled());
        QVERIFY(!box->isChecked());
        QCOMPARE(
            box->text(),
            QString("Exportar sólo lo que se ve filtrado en la rejilla (ahora no hay filtro)"));
        d.FilterNorteDescending();
        QVERIFY(box->isEnabled());
        QCOMPARE(box->text(),
                 QString("Exportar sólo lo que se ve filtrado en la rejilla (3 fila(s))"));
        // Unchecked again each time the dialog is shown.
        box->setChecked(true);
        d.form.show();
        QVERIFY(!box->isChecked());
    }

    void ExportsTheWholeTableOrOnlyTheGridRowsInGridOrder() {
        Dialogo d;
        d.FilterNorteDescending();
        // The filter is on but the box is not checked, so all five rows come out, in the table's
        // order and not the grid's.
        QCOMPARE(d.Export("todo.csv").Fin, ffCompletado);
        QCOMPARE(Dialogo::DataLines(d.bench.Path("todo.csv")),
                 QStringList({"1;Norte;10", "2;Sur;20", "3;Norte;30", "4;Este;40", "5;Norte;50"}));
        d.Get<QCheckBox>("chkSoloFiltrado")->setChecked(true);
        QCOMPARE(d.Export("norte.csv").Fin, ffCompletado);
        // The three rows for Norte, by falling amount as the grid shows them: 50, 30, 10.
        QCOMPARE(Dialogo::DataLines(d.bench.Path("norte.csv")),
                 QStringList({"5;Norte;50", "3;Norte;30", "1;Norte;10"}));
        QVERIFY(
            d.bench.Logged("Exportando \"ventas\" (sólo lo filtrado: 3 fila(s)) a CSV / texto..."));
    }

    void AnSqlResultInTheGridIsWhatIsExported() {
        Dialogo d;
        d.bench.store.OpenSQL("SELECT Zona, SUM(Importe) AS Total FROM ventas GROUP BY Zona");
        // Marks the grid as showing a statement's result. The export then takes those rows even
        // with the filter box unchecked: Norte is 10 + 30 + 50 = 90.
        d.bench.ctx.RejillaEsConsulta = true;
        d.form.RefreshSource();
        QVERIFY(!d.Get<QCheckBox>("chkSoloFiltrado")->isChecked());
        QCOMPARE(d.Export("totales.csv").Fin, ffCompletado);
        QCOMPARE(Dialogo::DataLines(d.bench.Path("totales.csv")),
                 QStringList({"Este;40", "Norte;90", "Sur;20"}));
    }

    void OptionsComeFromTheControls() {
        Dialogo d;
        d.Get<QCheckBox>("chkEncabezados")->setChecked(false);
        d.Get<QCheckBox>("chkApaisado")->setChecked(false);
        d.Get<QComboBox>("cmbSeparador")->setCurrentIndex(2);
        d.Get<QLineEdit>("edtTitulo")->setText("  Ventas del año  ");
        TIEOptions o = d.form.Options("ventas");
        QCOMPARE(o.WriteHeader, false);
        QCOMPARE(o.Landscape, false);
        QCOMPARE(o.CreateTable, true);
        // The third entry of the separator list stands for a tab character.
        QCOMPARE(o.Delimiter, '\t');
        QCOMPARE(o.Title, std::string("Ventas del año"));
        QCOMPARE(o.TableName, std::string("ventas"));
        // An empty title exports under the table's name.
        d.Get<QLineEdit>("edtTitulo")->setText("   ");
        // A title of blanks is trimmed to nothing and so counts as empty.
        QCOMPARE(d.form.Options("ventas").Title, std::string("ventas"));
        // The second entry is the comma. Headers are still switched off from above, so the first
        // line of the file is already a data row.
        d.Get<QComboBox>("cmbSeparador")->setCurrentIndex(1);
        QCOMPARE(d.Export("sin_cabecera.csv").Fin, ffCompletado);
        QCOMPARE(QString::fromStdString(BancoFlujo::Read(d.bench.Path("sin_cabecera.csv")))
                     .split("\r\n", Qt::SkipEmptyParts)
                     .first(),
                 QString("1,Norte,10"));
    }

    void SaveDialogProposesTheNameAndTheExtensionIsCompleted_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("other extension") << "informe.csv"
                                         << "informe.xlsx";
        QTest::newRow("no extension") << "informe"
                                      << "informe.xlsx";
        QTest::newRow("right extension") << "informe.xlsx"
                                         << "informe.xlsx";
    }
    void SaveDialogProposesTheNameAndTheExtensionIsCompleted() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        Dialogo d;
        // A folder that does not exist, so the later check can tell that the dialog has taken the
        // folder of the file chosen.
        d.form.SetWorkFolder("/nowhere");
        d.SelectFormat(ifExcel);
        QCOMPARE(d.form.SelectedFormat(), ifExcel);
        QCOMPARE(d.Export(typed.toStdString()).Fin, ffCompletado);
        QCOMPARE(d.bench.dialogs.Asked[0], std::string("destino|Archivo de destino|ventas.xlsx"));
        QVERIFY(QFileInfo::exists(QString::fromStdString(d.bench.Path(written.toStdString()))));
        // The file must exist under the completed name alone: "informe.csv" becomes
        // "informe.xlsx", and nothing is written as typed.
        if (typed != written)
            QVERIFY(!QFileInfo::exists(QString::fromStdString(d.bench.Path(typed.toStdString()))));
        QCOMPARE(d.form.WorkFolder(), d.bench.dir.path());
        QVERIFY(d.bench.Logged("Archivo generado: " + d.bench.Path(written.toStdString())));
    }

    void ACompletedNameThatExistsIsReplacedOnlyWhenConfirmed() {
        Dialogo d;
        d.SelectFormat(ifExcel);
        // The user types informe.csv, but the file to be written is informe.xlsx. The save dialog
        // knows just the typed name, so the form has to ask about the completed one itself.
        const std::string older = d.bench.Write("informe.xlsx", "older report");
        d.bench.dialogs.Answers.push_back(false);
        d.Export("informe.csv");
        // Refusing stops before the export callback is called, so the older file is untouched.
        QVERIFY(d.results.empty());
        QCOMPARE(d.bench.dialogs.Asked.back(),
                 "Exportar|El archivo \"" + older + "\" ya existe.\r\n¿Desea reemplazarlo?");
        QCOMPARE(BancoFlujo::Read(older), std::string("older report"));
        d.bench.dialogs.Answers.push_back(true);
        QCOMPARE(d.Export("informe.csv").Fin, ffCompletado);
        QVERIFY(BancoFlujo::Read(older) != "older report");
    }

    void CancelledSaveDialogExportsNothing() {
        Dialogo d;
        // No file name has been queued, which the bench treats as a cancelled save dialog.
        QTest::mouseClick(d.Get<QPushButton>("btnExportar"), Qt::LeftButton);
        QVERIFY(d.results.empty());
    }

    void CancellingTheExportLeavesNoFileButWritesTheProcessLog() {
        Dialogo d;
        // The export is the first run on this executor, so run 1 is the one to cancel.
        d.bench.runner.CancelRun = 1;
        QCOMPARE(d.Export("ventas.csv").Fin, ffCancelado);
        QVERIFY(!QFileInfo::exists(QString::fromStdString(d.bench.Path("ventas.csv"))));
        const std::string line =
            "Exportación cancelada por el usuario. No se ha dejado ningún archivo a medias.";
        QVERIFY(d.bench.Logged(line));
        // The process log is written for a cancelled export too, with its heading and the reason
        // it ended.
        QVERIFY(d.bench.ProcessFileHas("=== Exportación: ventas -> ventas.csv ==="));
        QVERIFY(d.bench.ProcessFileHas(line));
        QVERIFY(d.bench.dialogs.Opened.empty());
    }

    void AnsweringYesOpensTheFile() {
        Dialogo d;
        // Answers the question put after a finished export, whether to open the file.
        d.bench.dialogs.Answers.push_back(true);
        QCOMPARE(d.Export("ventas.csv").Fin, ffCompletado);
        QCOMPARE(d.bench.dialogs.Opened, std::vector<std::string>{d.bench.Path("ventas.csv")});
        QVERIFY(d.bench.ProcessFileHas("Archivo generado: " + d.bench.Path("ventas.csv")));
    }
};

QTEST_MAIN(ExportarTest)
#include "uexportar_test.moc"
