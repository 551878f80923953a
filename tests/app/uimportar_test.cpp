/*
 * Drives the import dialog through its own controls and checks what reaches the store, the log and
 * the questions asked. Each test builds a Dialogo, whose form passes the chosen files, format and
 * options to a callback that runs the real import workflow and keeps the results. File choices and
 * answers come from queues in the test bench, so they must be filled before the click that uses
 * them. The first tests cover how controls and options convert into each other; the rest import
 * small files written on the spot and examine tables, rows and messages, including refusals,
 * cancelled runs and process logs.
 */
#include "app/uimportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include "banco_flujo.h"
#include "qtcontrols.h"
#include "salescsv.h"

namespace {

using testsupport::SalesCsv;

// 1-based position of a caption in a "Caption|pattern|..." filter; 0 when absent.
int FilterPosition(const std::string& filter, const QString& caption) {
    // Captions and patterns alternate, so captions sit at even indexes. In "A|*.a|B|*.b" the
    // caption B is at index 2 and its position is 2 / 2 + 1 = 2, the numbering Import() expects as
    // its filter index.
    const QStringList parts = QString::fromStdString(filter).split('|');
    for (int i = 0; i < parts.size(); i += 2)
        if (parts[i] == caption) return i / 2 + 1;
    // 0 can never be a real position, so callers can tell a renamed caption from the first entry.
    return 0;
}

}  // namespace

// Only the private slots are run as tests. A slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once for each row.
class ImportarTest : public QObject {
    Q_OBJECT

    struct Dialogo {
        // Must stay before form: the form takes bench.dialogs and its callback uses both bench and
        // results, so they have to be built earlier and destroyed later.
        BancoFlujo bench;
        std::vector<TIEResultadoImportacion> results;
        // Plays the part of the main window: the dialog only collects choices and hands them over
        // here.
        TfrmImportar form{nullptr, bench.dialogs,
                          [this](const TIEStringArray& files, TIEFormat fmt, const TIEOptions& o) {
                              // One result per file, in the order received, so results can be
                              // compared by index.
                              for (const std::string& f : files)
                                  results.push_back(ImportarArchivo(bench.ctx, f, fmt, o));
                          }};

        template <class W>
        W* Get(const char* name) {
            return Control<W>(form, name);
        }
        // Clicks "Importar archivo..." with file chosen in the open dialog.
        TIEResultadoImportacion Import(const std::string& file, int filterIndex = 1) {
            // Both queues are filled before the click, because the open dialog takes its file and
            // its filter from them.
            bench.dialogs.Files.push_back(QString::fromStdString(file));
            bench.dialogs.FilterIndexes.push_back(filterIndex);
            // If the dialog gives up before calling back, no result is added. The comparison then
            // yields an empty result instead of the one of an earlier import.
            const size_t before = results.size();
            QTest::mouseClick(Get<QPushButton>("btnImportar"), Qt::LeftButton);
            return results.size() > before ? results.back() : TIEResultadoImportacion();
        }
    };

private slots:
    void ControlsStartAsDesigned() {
        Dialogo d;
        QCOMPARE(d.form.windowTitle(), QString("Importar"));
        // The designed size, or wider where the font needs it for the captions.
        QVERIFY(d.form.width() >= 820 && d.form.height() >= 416);
        // Equal minimum and maximum sizes mean that the user cannot resize the window.
        QCOMPARE(d.form.minimumSize(), d.form.maximumSize());
        const struct {
            const char* name;
            const char* text;
            bool checked;
        } checks[] = {
            {"chkEncabezado", "La primera fila son los encabezados", true},
            {"chkInferir", "Deducir tipos de los campos", true},
            {"chkFechas", "Por cada fecha: Año, Periodo, Mes, Día (y Hora/Minuto si la trae)",
             true},
            {"chkLogicos", "Por cada lógico: campo alterno con 1/0", true},
            {"chkOrigen", "El archivo de origen de cada fila (campo Archivo_Origen)", true},
            {"chkAcumular",
             "Añadir a la tabla que está abierta, sin preguntar (exige que tenga la misma "
             "estructura)",
             false},
        };
        // Appending to the open table is the only one of these options that starts off, since it
        // would skip the questions about the destination.
        for (const auto& c : checks) {
            auto* box = d.Get<QCheckBox>(c.name);
            QCOMPARE(box->text(), QString(c.text));
            QCOMPARE(box->isChecked(), c.checked);
        }
        auto* separators = d.Get<QComboBox>("cmbSeparador");
        QCOMPARE(separators->count(), 5);
        const char* items[] = {"Automático", "Punto y coma  ;", "Coma  ,", "Tabulador",
                               "Barra vertical  |"};
        // The order matters as well as the texts, because the delimiter is later checked by the
        // index of the entry.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(separators->itemText(i), QString(items[i]));
        QCOMPARE(separators->currentIndex(), 0);
        QCOMPARE(d.Get<QLineEdit>("edtHoja")->placeholderText(), QString("1ª hoja / tabla"));
        QCOMPARE(d.Get<QLineEdit>("edtHoja")->text(), QString());
        // The table number is shown counting from 1 but kept counting from 0 in the options, so
        // this "1" is index 0.
        QCOMPARE(d.Get<QLineEdit>("edtTablaHtml")->text(), QString("1"));
        // 0 rows means no limit: the other tests leave it untouched and their files are imported
        // whole.
        QCOMPARE(d.Get<QLineEdit>("edtMaxFilas")->text(), QString("0"));
        QCOMPARE(d.Get<QPushButton>("btnImportar")->text(), QString("Importar archivo..."));
        QVERIFY(d.Get<QPushButton>("btnImportar")->font().bold());
        QCOMPARE(d.Get<QPushButton>("btnCerrar")->text(), QString("Cerrar"));
        QCOMPARE(d.Get<QLabel>("lblAyudaOpc")->text(),
                 QString("Se aplican al archivo que se importe a continuación."));
        QCOMPARE(d.Get<QLabel>("lblDestino")->text(),
                 QString("Se creará una tabla en la base de datos con la estructura del archivo."));
    }

    void RememberedOptionsAreShownWithAcumularUnchecked() {
        Dialogo d;
        TIEOptions o;
        o.HasHeader = false;
        o.Delimiter = '\t';
        o.SheetName = "Hoja2";
        o.HtmlTableIndex = 2;
        o.MaxRows = 50;
        o.Paginas = "2-5";
        o.DeriveDates = false;
        o.AddSourceColumn = false;
        // Set on purpose to a value the dialog must not restore: appending without a question has
        // to be chosen anew each time.
        o.AppendToOpen = true;
        d.form.SetOptions(o);
        QVERIFY(!d.Get<QCheckBox>("chkEncabezado")->isChecked());
        QCOMPARE(d.Get<QComboBox>("cmbSeparador")->currentText(), QString("Tabulador"));
        QCOMPARE(d.Get<QLineEdit>("edtHoja")->text(), QString("Hoja2"));
        // Index 2 is the third table, so the control shows 3; reading it back must subtract the
        // one again.
        QCOMPARE(d.Get<QLineEdit>("edtTablaHtml")->text(), QString("3"));
        QCOMPARE(d.Get<QLineEdit>("edtMaxFilas")->text(), QString("50"));
        QCOMPARE(d.Get<QLineEdit>("edtPaginas")->text(), QString("2-5"));
        QVERIFY(!d.Get<QCheckBox>("chkFechas")->isChecked());
        // Not among the values changed above, so it keeps the default of TIEOptions.
        QVERIFY(d.Get<QCheckBox>("chkLogicos")->isChecked());
        QVERIFY(!d.Get<QCheckBox>("chkAcumular")->isChecked());
        // What the next dialog shows is what this one collects.
        const TIEOptions back = d.form.Options();
        // Reading the controls must give back what was set, except AppendToOpen, which went in as
        // true and comes out false.
        QCOMPARE(back.HasHeader, false);
        QCOMPARE(back.Delimiter, '\t');
        QCOMPARE(back.SheetName, std::string("Hoja2"));
        QCOMPARE(back.HtmlTableIndex, 2);
        QCOMPARE(back.MaxRows, 50);
        QCOMPARE(back.Paginas, std::string("2-5"));
        QCOMPARE(back.DeriveDates, false);
        QCOMPARE(back.AddSourceColumn, false);
        QCOMPARE(back.AppendToOpen, false);
    }

    void NumberEntriesAreReadForgivingly_data() {
        QTest::addColumn<QString>("html");
        QTest::addColumn<QString>("maxRows");
        QTest::addColumn<QString>("sheet");
        QTest::addColumn<int>("htmlIndex");
        QTest::addColumn<int>("rowLimit");
        QTest::addColumn<QString>("sheetName");
        // The columns are the three texts typed and the three values expected. The first number
        // drops by one, from "3" to index 2, while the row limit is taken as it is.
        QTest::newRow("numbers") << "3"
                                 << "100"
                                 << "Ventas" << 2 << 100 << "Ventas";
        QTest::newRow("not integers") << "dos"
                                      << "muchas"
                                      << "" << 0 << 0 << "";
        QTest::newRow("blanks around") << " 2 "
                                       << " 7 "
                                       << "  Hoja 1  " << 1 << 7 << "Hoja 1";
        // Values out of range do not become negative: table "0" would be index -1 and is raised to
        // 0, and a limit of -5 becomes 0, that is, none.
        QTest::newRow("below range") << "0"
                                     << "-5"
                                     << "" << 0 << 0 << "";
    }
    void NumberEntriesAreReadForgivingly() {
        QFETCH(QString, html);
        QFETCH(QString, maxRows);
        QFETCH(QString, sheet);
        Dialogo d;
        d.Get<QLineEdit>("edtTablaHtml")->setText(html);
        d.Get<QLineEdit>("edtMaxFilas")->setText(maxRows);
        d.Get<QLineEdit>("edtHoja")->setText(sheet);
        // The texts are interpreted only when the options are collected, so no import is needed to
        // check them.
        const TIEOptions o = d.form.Options();
        // QTEST compares with the column of that name in the current row. The casts give both
        // sides the type declared for the column.
        QTEST(int(o.HtmlTableIndex), "htmlIndex");
        QTEST(int(o.MaxRows), "rowLimit");
        QTEST(QString::fromStdString(o.SheetName), "sheetName");
    }

    void SeparatorEntriesGiveTheirDelimiter() {
        Dialogo d;
        // In the order of the list. 0 is no delimiter at all and leaves the choice to the
        // detection.
        const char expected[] = {0, ';', ',', '\t', '|'};
        for (int i = 0; i < 5; ++i) {
            d.Get<QComboBox>("cmbSeparador")->setCurrentIndex(i);
            QCOMPARE(d.form.Options().Delimiter, expected[i]);
        }
    }

    // "Automática" detects the encoding; any other entry forces its own.
    void EncodingEntriesGiveTheirEncoding() {
        Dialogo d;
        auto* encodings = d.Get<QComboBox>("cmbCodificacion");
        QCOMPARE(encodings->itemText(0), QString("Automática"));
        QCOMPARE(encodings->currentIndex(), 0);
        QCOMPARE(d.form.Options().Encoding, std::string());
        // The caption and the name kept in the options differ for this entry, so the dialog has to
        // translate between them.
        encodings->setCurrentText("DOS 850");
        QCOMPARE(d.form.Options().Encoding, std::string("ibm-850"));
        TIEOptions o;
        o.Encoding = "ISO-8859-15";
        // The opposite direction: a stored encoding name must select its entry.
        d.form.SetOptions(o);
        QCOMPARE(encodings->currentText(), QString("ISO-8859-15"));
    }

    // A DOS file read with the choice forced: the ñ stays an ñ.
    void AForcedEncodingReadsTheFileInIt() {
        Dialogo d;
        d.Get<QComboBox>("cmbCodificacion")->setCurrentText("Windows-1252");
        // Byte A4 is "ñ" in code page 850 and "¤" in Windows-1252. The literal is split because a
        // hexadecimal escape takes in all the hex digits that follow, and the "a" is one.
        const std::string file = d.bench.Write("dos.csv",
                                               "nombre;n\r\nPe\xA4"
                                               "a;1\r\n");
        QCOMPARE(d.Import(file).Fin, ffCompletado);
        d.Get<QComboBox>("cmbCodificacion")->setCurrentText("DOS 850");
        // The same file would propose the name of the table already created, so a different one is
        // typed and both readings stay available for comparison.
        d.bench.dialogs.Names.push_back("dos850");
        QCOMPARE(d.Import(file).Fin, ffCompletado);
        const auto name = [&](const char* table) {
            return std::string(
                d.bench.store.OpenQuery(std::string("SELECT nombre FROM ") + table)->Cell(0, 0));
        };
        // The store holds UTF-8, so the single byte read becomes two: C2 A4 for "¤" here and C3 B1
        // for "ñ" below.
        QCOMPARE(name("dos"), std::string("Pe\xC2\xA4"
                                          "a"));
        QCOMPARE(name("dos850"), std::string("Pe\xC3\xB1"
                                             "a"));
    }

    // "Saltar filas" empty finds the lines above the table; a count forces it.
    void SkipEntryForcesTheLinesLeftOut() {
        Dialogo d;
        auto* skip = d.Get<QLineEdit>("edtSaltarFilas");
        QCOMPARE(skip->text(), QString());
        // -1 asks for detection. It has to differ from 0, which is a real choice: leave out no
        // line.
        QCOMPARE(d.form.Options().SkipRows, -1);
        const std::string file =
            d.bench.Write("informe.csv", "Informe\nZona;Mes\nNorte;1\nSur;2\n");
        // With detection the title line "Informe" is left out and the row "Zona;Mes" gives the
        // field names.
        QCOMPARE(d.Import(file).Fin, ffCompletado);
        // Now the title line itself is taken as the row of headings, so the first field is called
        // Informe.
        skip->setText("0");
        QCOMPARE(d.form.Options().SkipRows, 0);
        d.bench.dialogs.Names.push_back("sin_saltar");
        QCOMPARE(d.Import(file).Fin, ffCompletado);
        // Returns just the first field name, enough to tell which line was used for the headings.
        const auto columns = [&](const char* table) {
            TIEStringArray names;
            d.bench.store.GetFieldNames(table, names);
            return names.front();
        };
        QCOMPARE(columns("informe"), std::string("Zona"));
        QCOMPARE(columns("sin_saltar"), std::string("Informe"));
        skip->setText("");
        QCOMPARE(d.form.Options().SkipRows, -1);
    }

    // The preview shows what the engine would store, writes nothing, and
    // follows a kind chosen for a column; the import takes that kind.
    void PreviewShowsTheRowsAndFollowsAChosenKind() {
        Dialogo d;
        const std::string file = d.bench.Write(
            "caja.csv", "Informe de caja\nZona;Importe;Codigo\nNorte;10,5;007\nSur;N/D;8\n");
        // The preview opens its own file dialog, so the queues are filled by hand; Import() would
        // click the other button.
        d.bench.dialogs.Files.push_back(QString::fromStdString(file));
        d.bench.dialogs.FilterIndexes.push_back(1);
        d.Get<QCheckBox>("chkFechas")->setChecked(false);
        QTest::mouseClick(d.Get<QPushButton>("btnVistaPrevia"), Qt::LeftButton);
        auto* rows = d.Get<QTableWidget>("tblVistaPrevia");
        auto* columns = d.Get<QTableWidget>("tblColumnas");
        // Neither the title nor the headings count: only Norte and Sur are left as rows.
        QCOMPARE(rows->rowCount(), 2);
        QCOMPARE(rows->horizontalHeaderItem(0)->text(), QString("Zona"));
        // Still with its comma, because 'N/D' in the second row keeps the column as text. The
        // explanation in the column list names that value and its row.
        QCOMPARE(rows->item(0, 1)->text(), QString("10,5"));
        QVERIFY(d.Get<QLabel>("lblVistaPrevia")->text().contains("\"Informe de caja\""));
        QVERIFY(columns->item(1, 2)->text().contains("'N/D' en la fila 2"));
        // Looking must not write: the table may appear only after the import.
        QVERIFY(!d.bench.store.TableExists("caja"));
        // The source column is derived: its kind is not for choosing.
        QCOMPARE(columns->item(3, 0)->text(), QString("Archivo_Origen"));
        QCOMPARE(columns->item(3, 2)->text(), QString("columna derivada"));
        // The boxes are numbered from 1, so number 4 would be the source column, the row with
        // index 3. In the same way cmbTipo_2 is Importe.
        QVERIFY(!d.form.findChild<QComboBox*>("cmbTipo_4"));

        Control<QComboBox>(d.form, "cmbTipo_2")->setCurrentText("Decimal");
        // The preview is refreshed some time after the choice, so QTRY_COMPARE repeats the check
        // while events are processed. 'N/D' is no number and turns into NULL, while "10,5" is now
        // read as 10.5.
        QTRY_COMPARE(d.Get<QTableWidget>("tblVistaPrevia")->item(1, 1)->text(), QString("NULL"));
        QCOMPARE(rows->item(0, 1)->text(), QString("10.5"));
        QCOMPARE(columns->item(1, 2)->text(), QString("como se ha indicado"));
        QCOMPARE(Control<QComboBox>(d.form, "cmbTipo_2")->currentText(), QString("Decimal"));

        // Imports the file already previewed: no second file is queued for a dialog.
        QTest::mouseClick(d.Get<QPushButton>("btnImportarVista"), Qt::LeftButton);
        QCOMPARE(d.results.back().Fin, ffCompletado);
        TIEStringArray types;
        d.bench.store.GetFieldTypes("caja", types);
        // Each entry has the form "name=type". The DOUBLE shows that the chosen kind reached the
        // import, as the deduced one was text.
        QCOMPARE(types[1], std::string("Importe=DOUBLE"));
    }

    void ImportsSeveralFilesWhileStayingOpen() {
        Dialogo d;
        // A folder that is not used, so that the check further down can only pass if the folder of
        // the chosen file replaced it.
        d.form.SetWorkFolder("/nowhere");
        d.form.show();
        const auto first = d.Import(d.bench.Write("Ventas 2024.csv", SalesCsv(3)));
        QCOMPARE(first.Fin, ffCompletado);
        // The proposed name comes from the file name, with the blank turned into an underscore.
        QCOMPARE(first.Carga.Tabla, std::string("Ventas_2024"));
        QVERIFY(d.bench.Asked("archivo|Seleccione el archivo a importar"));
        QVERIFY(
            d.bench.Asked("Tabla destino|Nombre de la tabla que se creará en SQLite:|Ventas_2024"));
        QCOMPARE(d.form.WorkFolder(), d.bench.dir.path());
        // A typed name is sanitized by the workflow.
        d.bench.dialogs.Names.push_back("2024 ventas");
        const auto second = d.Import(d.bench.Write("otro.csv", SalesCsv(2)));
        // The typed name begins with a digit, so it gets the prefix "C_", and its blank becomes an
        // underscore.
        QCOMPARE(second.Carga.Tabla, std::string("C_2024_ventas"));
        QCOMPARE(d.bench.store.CountRows("C_2024_ventas"), int64_t(2));
        QVERIFY(d.form.isVisible());
    }

    void NoFileChosenImportsNothing() {
        Dialogo d;
        // Nothing is queued, which the test dialogs treat as closing the file dialog. The callback
        // is then not called, so not even an empty result is added.
        QTest::mouseClick(d.Get<QPushButton>("btnImportar"), Qt::LeftButton);
        QVERIFY(d.results.empty());
        QVERIFY(d.bench.Asked("archivo|"));
    }

    void OptionsOfTheControlsReachTheImport() {
        Dialogo d;
        d.Get<QLineEdit>("edtMaxFilas")->setText("2");
        d.Get<QCheckBox>("chkOrigen")->setChecked(false);
        d.Get<QCheckBox>("chkFechas")->setChecked(false);
        const auto r = d.Import(d.bench.Write("ventas.csv", SalesCsv(5)));
        QCOMPARE(r.Fin, ffCompletado);
        // Five rows in the file and a limit of 2: the limit typed in the control is the one
        // applied.
        QCOMPARE(d.bench.store.CountRows("ventas"), int64_t(2));
        TIEStringArray fields;
        d.bench.store.GetFieldNames("ventas", fields);
        // With both derived options off only the fields of the file remain. The parentheses are
        // needed because the commas inside the braces would otherwise split the macro's arguments.
        QCOMPARE(fields, (TIEStringArray{"Fecha", "Importe", "Cliente"}));
    }

    void ForcedFormatReadsWithThatImporter() {
        Dialogo d;
        const std::string file = d.bench.Write("datos.csv", SalesCsv(3));
        const int xlsx = FilterPosition(ImportFilter(), "Libro de MS Excel (*.xlsx)");
        // Rules out both 0, caption not found, and 1, the entry that detects the format; either
        // would make the test prove nothing.
        QVERIFY(xlsx > 1);
        const auto forced = d.Import(file, xlsx);
        // A forced format is not corrected by detection: the text file is read as a workbook,
        // fails, and leaves no table behind.
        QCOMPARE(forced.Fin, ffError);
        QVERIFY(d.bench.Logged("Formato: " + std::string(FormatNames[ifExcel])));
        QVERIFY(d.bench.Logged("ERROR de importación: "));
        QVERIFY(d.bench.Asked("Importar|" + forced.Error));
        QVERIFY(!d.bench.store.TableExists("datos"));
        // "Todos los soportados" detects the text file.
        const auto detected = d.Import(file, 1);
        // The same file succeeds through the first entry, so the failure above was due to the
        // format chosen.
        QCOMPARE(detected.Fin, ffCompletado);
        QCOMPARE(d.bench.store.CountRows("datos"), int64_t(3));
    }

    void SecondImportOfTheSameFile_data() {
        QTest::addColumn<int>("answer");
        QTest::addColumn<int>("again");  // the answer to "¿Añadirlo otra vez?"; -1: not asked
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("rowsOfVentas");
        QTest::addColumn<int>("fin");
        QTest::newRow("Reemplazar")
            << int(rtReemplazar) << -1 << "ventas" << 3 << int(ffCompletado);
        // The three rows are added to the three already there, giving 6; a "No" to the second
        // question leaves 3 and counts as giving up.
        QTest::newRow("Añadir, otra vez: Sí")
            << int(rtAnadir) << 1 << "ventas" << 6 << int(ffCompletado);
        QTest::newRow("Añadir, otra vez: No") << int(rtAnadir) << 0 << "" << 3 << int(ffDesistido);
        QTest::newRow("Tabla nueva") << int(rtNueva) << -1 << "ventas_2" << 3 << int(ffCompletado);
        // All the rows came from this same file, so replacing them gives 3 again and not 6.
        QTest::newRow("Reemplazar las filas de este archivo")
            << int(rtReemplazarArchivo) << -1 << "ventas" << 3 << int(ffCompletado);
        QTest::newRow("closed") << int(rtNinguna) << -1 << "" << 3 << int(ffDesistido);
    }
    void SecondImportOfTheSameFile() {
        QFETCH(int, answer);
        QFETCH(int, again);
        QFETCH(QString, table);
        QFETCH(int, rowsOfVentas);
        QFETCH(int, fin);
        Dialogo d;
        const std::string file = d.bench.Write("ventas.csv", SalesCsv(3));
        QCOMPARE(d.Import(file).Fin, ffCompletado);
        // The first import meets no table of that name, so the question may appear only in the
        // second.
        QVERIFY(!d.bench.Asked("Tabla existente|"));
        d.bench.dialogs.Tables.push_back(static_cast<TIERespuestaTabla>(answer));
        // Queued only for the cases in which the second question is expected.
        if (again >= 0) d.bench.dialogs.Answers.push_back(again == 1);
        const auto second = d.Import(file);
        QCOMPARE(int(second.Fin), fin);
        QVERIFY(d.bench.Asked("Tabla existente|La tabla \"ventas\" ya existe (3 fila(s))."));
        // Compared as a yes or no, so it fails both when the question is missing and when it
        // appears in a case that should not ask it.
        QCOMPARE(d.bench.Asked("Importar|El archivo \"ventas.csv\" ya se cargó en la tabla "
                               "\"ventas\" el "),
                 again >= 0);
        // Where the import is given up, the result names no table.
        QCOMPARE(QString::fromStdString(second.Carga.Tabla), table);
        QCOMPARE(d.bench.store.CountRows("ventas"), int64_t(rowsOfVentas));
        if (answer == rtNueva) QCOMPARE(d.bench.store.CountRows("ventas_2"), int64_t(3));
        if (answer == rtNinguna) QVERIFY(d.bench.Logged("Importación cancelada por el usuario."));
    }

    void SeveralFilesChosenAreImportedInTheirOrder() {
        Dialogo d;
        // Several files travel as one list, so Import(), which queues a single file, is not used
        // here.
        d.bench.dialogs.FileLists.push_back(
            {QString::fromStdString(d.bench.Write("enero.csv", SalesCsv(3))),
             QString::fromStdString(d.bench.Write("febrero.csv", SalesCsv(2)))});
        QTest::mouseClick(d.Get<QPushButton>("btnImportar"), Qt::LeftButton);
        // One click gives two results, each file with a table of its own name.
        QCOMPARE(d.results.size(), size_t(2));
        QCOMPARE(d.results[0].Carga.Tabla, std::string("enero"));
        QCOMPARE(d.results[1].Carga.Tabla, std::string("febrero"));
        QCOMPARE(d.bench.store.CountRows("febrero"), int64_t(2));
    }

    void AcumularAppendsEqualStructuresAndRefusesOthers() {
        Dialogo d;
        QCOMPARE(d.Import(d.bench.Write("enero.csv", SalesCsv(3))).Fin, ffCompletado);
        // The import leaves its table open, and that is the destination the option uses next.
        QCOMPARE(d.bench.ctx.TablaAbierta, std::string("enero"));
        d.Get<QCheckBox>("chkAcumular")->setChecked(true);
        // Counted after the first import, which did ask for a name, so that only the boxes of the
        // next two are measured.
        const size_t asked = d.bench.dialogs.Asked.size();
        QCOMPARE(d.Import(d.bench.Write("febrero.csv", SalesCsv(4))).Fin, ffCompletado);
        QCOMPARE(d.Import(d.bench.Write("marzo.csv", SalesCsv(5))).Fin, ffCompletado);
        // 3 + 4 + 5 rows, all in the first table.
        QCOMPARE(d.bench.store.CountRows("enero"), int64_t(12));
        // Only the two open dialogs were shown: no name, no "Tabla existente".
        QCOMPARE(d.bench.dialogs.Asked.size(), asked + 2);
        QVERIFY(d.bench.Logged("Acumular: el destino es la tabla abierta \"enero\"."));

        // The extra field Zona makes the structure different. The file is refused as a whole, so
        // the count must still be 12 afterwards.
        const auto wider =
            d.Import(d.bench.Write("abril.csv", SalesCsv(2, "Fecha;Importe;Cliente;Zona")));
        QVERIFY(wider.Fin != ffCompletado);
        QVERIFY(
            d.bench.Logged("La estructura del archivo no coincide con la de la tabla \"enero\"; no "
                           "se importa nada."));
        QVERIFY(d.bench.Asked(
            "Importar|No se puede acumular en \"enero\": la estructura no coincide.\r\n\r\n"));
        QCOMPARE(d.bench.store.CountRows("enero"), int64_t(12));
    }

    void AcumularWithoutAnOpenTableAsksForTheName() {
        Dialogo d;
        d.Get<QCheckBox>("chkAcumular")->setChecked(true);
        QCOMPARE(d.Import(d.bench.Write("ventas.csv", SalesCsv(2))).Fin, ffCompletado);
        // With no table open there is nothing to append to, so the option gives way to the usual
        // question for a name.
        QVERIFY(d.bench.Asked("Tabla destino|"));
    }

    void EmptyFileAsksBeforeCreatingAnEmptyTable() {
        Dialogo d;
        const std::string file = d.bench.Write("vacio.csv", "");
        // The first import answers "No" and must leave no table; the second answers "Sí" to the
        // same question and gets one with no rows.
        d.bench.dialogs.Answers.push_back(false);
        d.Import(file);
        const std::string question =
            "Importar|El archivo no contiene filas de datos.\r\n¿Crear igualmente la tabla vacía?";
        QVERIFY(d.bench.Asked(question));
        QVERIFY(!d.bench.store.TableExists("vacio"));
        d.bench.dialogs.Answers.push_back(true);
        const auto r = d.Import(file);
        QCOMPARE(r.Fin, ffCompletado);
        // The name is taken from the result, so the check looks at the table really created.
        QVERIFY(d.bench.store.TableExists(r.Carga.Tabla));
        QCOMPARE(d.bench.store.CountRows(r.Carga.Tabla), int64_t(0));
    }

    void CancellingWhileReadingOrWritingCreatesNoTable_data() {
        QTest::addColumn<int>("run");
        QTest::addColumn<QString>("line");
        // An import runs in two steps, each a run of its own counted from 1, and each logs a
        // different line when cancelled.
        QTest::newRow("reading") << 1
                                 << "Importación cancelada por el usuario. No se ha creado ninguna "
                                    "tabla.";
        QTest::newRow("writing") << 2 << "Grabación cancelada por el usuario.";
    }
    void CancellingWhileReadingOrWritingCreatesNoTable() {
        QFETCH(int, run);
        QFETCH(QString, line);
        Dialogo d;
        d.bench.runner.CancelRun = run;
        const auto r = d.Import(d.bench.Write("ventas.csv", SalesCsv(3000)));
        QCOMPARE(r.Fin, ffCancelado);
        // Holds for the second row too: cancelling halfway through the writing must not leave a
        // partly filled table.
        QVERIFY(!d.bench.store.TableExists("ventas"));
        QVERIFY(d.bench.Logged(line.toStdString()));
        QVERIFY(d.bench.ProcessFileHas(line.toStdString()));
        // A cancelled import must also close its process log; otherwise it would still count as
        // running.
        QVERIFY(!d.bench.log.ProcessRunning());
    }

    void EachImportWritesItsProcessLog() {
        Dialogo d;
        d.Import(d.bench.Write("ventas.csv", SalesCsv(3)));
        const std::string first = d.bench.LastProcessFile();
        QVERIFY(!first.empty());
        QVERIFY(d.bench.ProcessFileHas("=== Importación: ventas.csv ==="));
        QVERIFY(d.bench.ProcessFileHas("Resultado: tabla \"ventas\", 3 fila(s) insertadas."));
        d.Import(d.bench.Write("mal.csv", SalesCsv(1)),
                 FilterPosition(ImportFilter(), "Libro de MS Excel (*.xlsx)"));
        // A new file name proves that the second import started its own log, although it failed on
        // the forced format.
        QVERIFY(d.bench.LastProcessFile() != first);
        QVERIFY(d.bench.ProcessFileHas("ERROR de importación: "));
        // The search is in the latest process file, so the result line of the first import cannot
        // be found by mistake.
        QVERIFY(!d.bench.ProcessFileHas("Resultado: tabla"));
    }
};

// Runs the private slots in the order they are declared, each _data slot before its test.
QTEST_MAIN(ImportarTest)
#include "uimportar_test.moc"
