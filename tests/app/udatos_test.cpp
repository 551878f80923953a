/*
 * Drives the main window over a four-row sample table and checks what the data view shows after
 * searches, column filters, resizing, copying and menu commands. A typical test builds a window
 * through TDatos, works the real controls by their object names, then compares the model's row
 * count and the "Registros" label. State that has to outlive a table or a window is checked in the
 * settings file, which a test can also fill before the window opens. Dialogs are answered and
 * recorded by the fixture, so no box waits for a user.
 */
#include "app/udatos.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/umodelo.h"
#include "app/uprogreso.h"
#include "app_fixture.h"
#include "core/uieini.h"
#include "qtcontrols.h"

namespace {

// Builds the window in the order it needs: the table and the settings exist before Open(), since
// the table to show and any saved filters or widths come from them. Being declared after app, w is
// destroyed first, so the window is gone before its folder.
struct TDatos : TControlesPorNombre {
    TAppFolder app;
    std::unique_ptr<TfrmMain> w;
    // The extra text lands after the [General] lines, so it has to begin with a section header of
    // its own; "[Filtros.ventas]\nfecha=11||\n" is such a text. Without one its keys would belong
    // to [General].
    TDatos(const std::string& settings = std::string()) {
        FillSample(app);
        app.WriteSettings("[General]\nTabla=ventas\n" + settings);
        w = app.Open();
        w->show();
        // Tests below compare widths, positions and isVisible(), which mean something only once
        // the window is really on screen and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    // The object under which the inherited lookups by name start.
    QObject& Root() override { return *w; }
    QString Label() { return Get<QLabel>("lblRegistros")->text(); }
    // Counts the rows in the model after search and filters, not those of the table. It still
    // answers, with 0, once an error has closed the table.
    int Rows() { return w->Datos()->Model()->rowCount(); }
};

}  // namespace

// The expected counts rest on these sample rows: 1 Ana with 1234, 2 Luis with 10.5, 3 Ana María
// with no amount, 4 Pedro with 300. One row has no date. Changing the sample data means working
// the numbers here out again.
class DatosTest : public QObject {
    Q_OBJECT
private slots:
    // With neither search nor filter the label carries no suffix, and the button that removes them
    // is disabled. The operator box is indexed by the enum itself, so its entries must keep the
    // enum's order.
    void OpensWithFullCounts() {
        TDatos t;
        QCOMPARE(t.Rows(), 4);
        QCOMPARE(t.Label(), QString("Registros: 4 totales · 4 filtrados"));
        QVERIFY(!t.Get<QPushButton>("btnQuitarFiltro")->isEnabled());
        QCOMPARE(t.Op(fNombre)->count(), int(kOperadorCount));
        QCOMPARE(t.Op(fNombre)->itemText(ofNoCoincide), QString("No coincide con expresión"));
        QCOMPARE(t.Op(fNombre)->toolTip(), QString("Filtro de la columna nombre"));
    }

    // Typing alone changes nothing, and Shift+Enter is not taken as a search. After the plain
    // Enter, "ana" finds Ana and Ana María, so case does not matter. The clear button has to empty
    // the box as well as bring the rows back.
    void SearchAppliesOnPlainEnterOnly() {
        TDatos t;
        auto* box = t.Get<QLineEdit>("BuscarPor");
        box->setText("ana");
        QTest::keyClick(box, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(t.Rows(), 4);
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 2);
        QCOMPARE(t.Label(), QString("Registros: 4 totales · 2 filtrados por \"ana\""));
        QVERIFY(t.Get<QPushButton>("btnQuitarFiltro")->isEnabled());
        QTest::mouseClick(t.Get<QPushButton>("btnQuitarFiltro"), Qt::LeftButton);
        QCOMPARE(t.Rows(), 4);
        QCOMPARE(box->text(), QString());
    }

    // The switch makes the search text a regular expression; a pattern that
    // does not compile is said under the search box, without a dialog, and
    // leaves the grid as it was until a search that works.
    void RegexSearchAndItsErrors() {
        TDatos t;
        auto* box = t.Get<QLineEdit>("BuscarPor");
        auto* regex = t.Get<QCheckBox>("chkBusquedaRegex");
        auto* error = t.Get<QLabel>("lblErrorBusqueda");
        QVERIFY(!regex->isChecked());
        // Taken literally, this text occurs in no cell, hence 0 rows; as a pattern it matches the
        // whole names Ana and Pedro, hence 2.
        box->setText("^(ana|pedro)$");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 0);
        regex->setChecked(true);  // applies again at once
        QCOMPARE(t.Rows(), 2);
        QVERIFY(error->isHidden());
        // The unclosed group does not compile, so the 2 rows of the last good search must still be
        // there.
        box->setText("(ana");
        QTest::keyClick(box, Qt::Key_Return);
        QVERIFY(!error->isHidden());
        QVERIFY2(error->text().startsWith("La expresión regular \"(ana\" no es válida"),
                 qPrintable(error->text()));
        QCOMPARE(t.Rows(), 2);
        box->clear();
        // A column filter reports its bad pattern through the same label as the search. The range
        // is invalid because it runs backwards, from x to a.
        t.Filter(fNombre, ofCoincide, "[x-a]");
        QVERIFY(error->text().contains("\"[x-a]\""));
        // An empty value takes the bad filter out; otherwise it would still be in force when the
        // next search runs and its error would remain.
        t.Filter(fNombre, ofCoincide, "");
        box->setText("^luis$");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 1);
        QVERIFY(error->isHidden());
    }

    // Qt Test pairs this with the slot of the same name without "_data" and runs that once per
    // row. Only the range operators use the upper column; the others leave it empty.
    void EachOperatorNarrowsTheGrid_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("upper");
        QTest::addColumn<int>("rows");
        QTest::newRow("Contiene") << int(fNombre) << int(ofContiene) << "an"
                                  << "" << 2;
        QTest::newRow("Empieza con") << int(fNombre) << int(ofEmpiezaCon) << "Lu"
                                     << "" << 1;
        QTest::newRow("Igual") << int(fId) << int(ofIgual) << "3"
                               << "" << 1;
        // The comparison has to be numeric: 1234 and 300 are within 100 to 2000, while as text
        // "300" would sort after "2000" and one row would be lost.
        QTest::newRow("Rango") << int(fImporte) << int(ofRango) << "100"
                               << "2000" << 2;
        QTest::newRow("Lista") << int(fId) << int(ofLista) << "1, 4"
                               << "" << 2;
        QTest::newRow("No contiene") << int(fNombre) << int(ofNoContiene) << "an"
                                     << "" << 2;
        QTest::newRow("No empieza con") << int(fNombre) << int(ofNoEmpiezaCon) << "A"
                                        << "" << 2;
        QTest::newRow("Diferente") << int(fId) << int(ofDiferente) << "1"
                                   << "" << 3;
        // Both bounds belong to the range, so leaving out 2 to 3 keeps rows 1 and 4. With
        // exclusive bounds all four would stay.
        QTest::newRow("No rango") << int(fId) << int(ofNoRango) << "2"
                                  << "3" << 2;
        QTest::newRow("No lista") << int(fId) << int(ofNoLista) << "1,2,3"
                                  << "" << 1;
        // The pattern wants a space or the end after "ana", which Ana María and Ana both meet.
        QTest::newRow("Coincide") << int(fNombre) << int(ofCoincide) << "^ana( |$)"
                                  << "" << 2;
        // Here the anchors cover the whole cell: Ana and Luis go, while Ana María stays because of
        // her second word.
        QTest::newRow("No coincide") << int(fNombre) << int(ofNoCoincide) << "^(ana|luis)$"
                                     << "" << 2;
        // The bounds are typed as day/month/year although the cells hold year-month-day, as in
        // 2024-01-05, so they must be converted before they are compared.
        QTest::newRow("Rango de fechas") << int(fFecha) << int(ofRango) << "01/02/2024"
                                         << "31/03/2024" << 2;
    }
    // A fresh window for every data row keeps one operator's filter from narrowing the next one's
    // result.
    void EachOperatorNarrowsTheGrid() {
        QFETCH(int, field);
        QFETCH(int, op);
        QFETCH(QString, value);
        QFETCH(QString, upper);
        QFETCH(int, rows);
        TDatos t;
        t.Filter(field, op, value, upper);
        QCOMPARE(t.Rows(), rows);
        QCOMPARE(t.Label(),
                 QString("Registros: 4 totales · %1 filtrados · 1 filtro de columna").arg(rows));
        QVERIFY(t.w->Datos()->Model()->ColumnFiltered(field));
    }

    // Enter in a value box whose operator is still "none" picks one by the column's kind:
    // "contains" for the text in nombre, "equal" for the number in id. So "an" gives 2 rows and
    // "3" gives 1.
    void EnterUnderNoFilterChoosesTheOperatorOfTheKind() {
        const struct {
            int field;
            const char* value;
            TIEOperadorFiltro op;
            int rows;
        } cases[] = {{fNombre, "an", ofContiene, 2}, {fId, "3", ofIgual, 1}};
        for (const auto& c : cases) {
            TDatos t;
            QCOMPARE(t.Op(c.field)->currentIndex(), int(ofNinguno));
            t.Value(c.field)->setText(c.value);
            QTest::keyClick(t.Value(c.field), Qt::Key_Return);
            QCOMPARE(t.Op(c.field)->currentIndex(), int(c.op));
            QCOMPARE(t.Rows(), c.rows);
        }
        TDatos t;  // nothing typed: nothing chosen
        QTest::keyClick(t.Value(fNombre), Qt::Key_Return);
        QCOMPARE(t.Op(fNombre)->currentIndex(), int(ofNinguno));
        QCOMPARE(t.Rows(), 4);
    }

    // These two operators need no value, so choosing one filters without Enter and disables the
    // value box. Only row 3 lacks an amount, which gives 1 row empty and 3 not empty.
    void EmptyAndNotEmptyApplyAtOnce() {
        TDatos t;
        t.Op(fImporte)->setCurrentIndex(ofVacio);
        QCOMPARE(t.Rows(), 1);
        QVERIFY(!t.Value(fImporte)->isEnabled());
        QCOMPARE(t.Value(fImporte)->placeholderText(), QString("(no hace falta valor)"));
        t.Op(fImporte)->setCurrentIndex(ofNoVacio);
        QCOMPARE(t.Rows(), 3);
        // An operator that needs a value waits for it: the previous result of 3 rows stays on
        // screen until something is entered.
        t.Op(fImporte)->setCurrentIndex(ofContiene);  // only moves the focus
        QCOMPARE(t.Rows(), 3);
        QVERIFY(t.Value(fImporte)->isEnabled());
        QCOMPARE(t.Value(fImporte)->placeholderText(), QString("filtrar y Entrar"));
        QCOMPARE(t.Value(fFecha)->placeholderText(), QString("dd/mm/aaaa"));
    }

    // The second box shares the space of the first. The upper one gets full - full / 2 so that an
    // odd width loses no pixel: 101 splits into 50 and 51, and the two still end at the column's
    // edge.
    void RangeSplitsTheValueBox() {
        TDatos t;
        t.Op(fNombre)->setCurrentIndex(ofRango);
        const int full = t.Op(fNombre)->width();
        QVERIFY(t.Upper(fNombre)->isVisible());
        QCOMPARE(t.Value(fNombre)->width(), full / 2);
        QCOMPARE(t.Upper(fNombre)->width(), full - full / 2);
        QCOMPARE(t.Upper(fNombre)->x(), t.Value(fNombre)->x() + full / 2);
        t.Op(fNombre)->setCurrentIndex(ofIgual);
        QVERIFY(!t.Upper(fNombre)->isVisible());
        QCOMPARE(t.Value(fNombre)->width(), full);
    }

    // The editors are not part of the grid, so both positions are mapped to the window before they
    // are compared. Widening id by 40 shifts the columns after it, and their editors have to move
    // along.
    void EditorsFollowTheColumns() {
        TDatos t;
        QTableView* grid = t.w->Datos()->Grid();
        QHeaderView* header = grid->horizontalHeader();
        auto columnX = [&](int i) {
            return grid->viewport()
                ->mapTo(t.w.get(), QPoint(header->sectionViewportPosition(i), 0))
                .x();
        };
        auto editorX = [&](int i) { return t.Op(i)->mapTo(t.w.get(), QPoint(0, 0)).x(); };
        QCOMPARE(editorX(fImporte), columnX(fImporte));
        header->resizeSection(fId, header->sectionSize(fId) + 40);
        QCOMPARE(editorX(fImporte), columnX(fImporte));
        QCOMPARE(t.Op(fId)->width(), header->sectionSize(fId));
        // The width is in the settings file as soon as the section is resized, without waiting for
        // the window to close.
        QCOMPARE(TIEIniFile(t.app.paths.SettingsFile).ReadInteger("Columnas.ventas", "id", 0),
                 header->sectionSize(fId));
    }

    // The grid also fits columns to their contents by itself, and such widths must not reach the
    // settings. If they did, the narrow fit to "Ana" would come back as if the user had chosen it,
    // and nombre could no longer grow with longer text.
    void OnlyWidthsTheUserSetAreKept() {
        TDatos t;
        QTableView* grid = t.w->Datos()->Grid();
        QHeaderView* header = grid->horizontalHeader();
        t.app.Sql("UPDATE ventas SET nombre = 'Donostia-San Sebastián de Gipuzkoa' WHERE id = 4");
        t.Filter(fId, ofIgual, "4");  // reopens the grid with the long text
        t.Get<QPushButton>("btnQuitarFiltro")->click();
        const int fullWidth = grid->columnWidth(fNombre);
        t.Filter(fNombre, ofIgual, "Ana");
        QVERIFY(grid->columnWidth(fNombre) < fullWidth);                      // fitted to "Ana"
        header->resizeSection(fImporte, header->sectionSize(fImporte) + 30);  // the user drags
        t.Get<QPushButton>("btnQuitarFiltro")->click();
        QCOMPARE(grid->columnWidth(fNombre), fullWidth);
        // A default of -1 tells a missing key from any stored width: nombre has none, importe has
        // the dragged one.
        const TIEIniFile ini(t.app.paths.SettingsFile);
        QCOMPARE(ini.ReadInteger("Columnas.ventas", "nombre", -1), -1);
        QCOMPARE(ini.ReadInteger("Columnas.ventas", "importe", -1), header->sectionSize(fImporte));
        // Closing asks for confirmation, so the answer must be queued beforehand. The file is then
        // read again, because closing is one more moment at which the fitted width might have been
        // written.
        t.app.dialogs.Answers = {true};  // "¿Cerrar la aplicación?"
        QVERIFY(t.w->close());
        QCOMPARE(TIEIniFile(t.app.paths.SettingsFile).ReadInteger("Columnas.ventas", "nombre", -1),
                 -1);
    }

    // An operator with no value, unless it is one of the two that need none, neither narrows the
    // rows nor counts in the label.
    void EmptyValueDoesNotCountAsAFilter() {
        TDatos t;
        t.Filter(fNombre, ofContiene, "");
        QCOMPARE(t.Rows(), 4);
        QCOMPARE(t.Label(), QString("Registros: 4 totales · 4 filtrados"));
        QVERIFY(!t.w->Datos()->Model()->ColumnFiltered(fNombre));
    }

    // The search text is never entered on its own; applying a filter takes it along. "a" leaves
    // Ana and Ana María, id other than 2 keeps both, and a non-empty amount drops Ana María. The
    // label also turns to the plural "filtros".
    void LabelWithSearchAndTwoFilters() {
        TDatos t;
        t.Get<QLineEdit>("BuscarPor")->setText("a");
        t.Filter(fId, ofDiferente, "2");
        t.Filter(fImporte, ofNoVacio, "");
        QCOMPARE(t.Rows(), 1);
        QCOMPARE(t.Label(),
                 QString("Registros: 4 totales · 1 filtrados por \"a\" · 2 filtros de columna"));
    }

    // Hiding the row keeps operators and values but stops applying them, so showing it again
    // restores the 2 rows without typing anything.
    void HidingTheFilterRowSuspendsIt() {
        TDatos t;
        t.Filter(fNombre, ofEmpiezaCon, "Ana");
        QCOMPARE(t.Rows(), 2);
        t.w->findChild<QAction*>("mnuVerFiltros")->trigger();
        QCOMPARE(t.Rows(), 4);
        QCOMPARE(t.Label(), QString("Registros: 4 totales · 4 filtrados"));
        t.w->findChild<QAction*>("mnuVerFiltros")->trigger();
        QCOMPARE(t.Rows(), 2);
    }

    // Unlike the filter row, the search bar does not keep its effect in reserve: hiding it removes
    // the search and all 4 rows return.
    void HidingTheSearchBarDropsTheSearch() {
        TDatos t;
        auto* box = t.Get<QLineEdit>("BuscarPor");
        box->setText("Pedro");
        QTest::keyClick(box, Qt::Key_Return);
        QCOMPARE(t.Rows(), 1);
        t.w->findChild<QAction*>("mnuVerBuscar")->trigger();
        QCOMPARE(t.Rows(), 4);
        QVERIFY(!box->isVisible());
        // What stays moves to the left edge, in order.
        auto* quitar = t.Get<QPushButton>("btnQuitarFiltro");
        QCOMPARE(quitar->x(), 8);
        QVERIFY(t.Get<QLabel>("lblRegistros")->x() > quitar->geometry().right());
    }

    // Filters are stored by table and column as operator|value|upper. A bar inside a value is
    // written as \p and a backslash is doubled, so Lu|is\x becomes Lu\pis\\x; unescaped, its bar
    // would be read as the separator before the upper bound.
    void FiltersComeBackWithTheTable() {
        TDatos t;
        t.Filter(fNombre, ofIgual, "Lu|is\\x");  // escaping survives the round trip
        t.Filter(fId, ofRango, "1", "3");
        QCOMPARE(TIEIniFile(t.app.paths.SettingsFile).ReadString("Filtros.ventas", "nombre", ""),
                 std::string("3|Lu\\pis\\\\x|"));
        t.w->OpenTable("clientes");
        QCOMPARE(t.Rows(), 2);
        t.w->OpenTable("ventas");
        QCOMPARE(t.Op(fNombre)->currentIndex(), int(ofIgual));
        QCOMPARE(t.Value(fNombre)->text(), QString("Lu|is\\x"));
        QCOMPARE(t.Upper(fId)->text(), QString("3"));
        // No name equals that odd text, hence 0 rows, yet both restored filters count. The
        // comparison is retried while events run, so the reload may finish after OpenTable
        // returns.
        QTRY_COMPARE(t.Label(),
                     QString("Registros: 4 totales · 0 filtrados · 2 filtros de columna"));
    }

    // The saved lines fail in different ways: an operator number beyond the list, no bar at all,
    // and an operator that is no number. Each leaves its own column unfiltered and does not stop
    // the valid one for fecha, where 11 is "empty" and finds the one row without a date.
    void MalformedSavedFiltersAreSkipped() {
        TDatos t("[Filtros.ventas]\nid=99|1|\nnombre=sin barra\nimporte=abc|1\nfecha=11||\n");
        QCOMPARE(t.Op(fId)->currentIndex(), 0);
        QCOMPARE(t.Op(fNombre)->currentIndex(), 0);
        QCOMPARE(t.Op(fImporte)->currentIndex(), 0);
        QCOMPARE(t.Op(fFecha)->currentIndex(), int(ofVacio));
        QTRY_COMPARE(t.Rows(), 1);
    }

    // A stored width that is too small or too large is ignored for its column alone, so nombre
    // still gets its 120 while 5 and 2500 are dropped.
    void SavedWidthsWithinLimitsApply() {
        TDatos t("[Columnas.ventas]\nid=5\nnombre=120\nimporte=2500\n");
        QTableView* grid = t.w->Datos()->Grid();
        QCOMPARE(grid->columnWidth(fNombre), 120);
        QVERIFY(grid->columnWidth(fId) != 5);
        QVERIFY(grid->columnWidth(fImporte) != 2500);
    }

    void CopiesCellAndRow() {
        TDatos t;
        QTableView* grid = t.w->Datos()->Grid();
        // Copying depends on where the user is, so the grid gets the focus and a current cell
        // before the menu command runs.
        grid->setFocus();
        grid->setCurrentIndex(t.w->Datos()->Model()->index(0, fImporte));
        t.w->findChild<QAction*>("mnuCopiar")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), ThousandsText(1234));
        // The first ten characters of the log line are left out of the comparison; the rest must
        // name the column and the text as copied.
        QCOMPARE(t.w->Bitacora().Lines().back().substr(10),
                 "Celda copiada al portapapeles: importe = " + ThousandsText(1234).toStdString());
        // The row goes out as two lines, titles and then values, with tabs between cells and CR LF
        // between the lines. The amount is copied as the grid shows it, with its thousands
        // separator.
        t.w->findChild<QAction*>("mnuCopiarFila")->trigger();
        QCOMPARE(QApplication::clipboard()->text(),
                 "id\tnombre\timporte\tfecha\r\n1\tAna\t" + ThousandsText(1234) + "\t2024-01-05");
    }

    void RightClickSelectsTheCellForThePopup() {
        TDatos t;
        QTableView* grid = t.w->Datos()->Grid();
        const QRect cell = grid->visualRect(t.w->Datos()->Model()->index(2, fNombre));
        // The press and the menu request are sent separately, so the test does not depend on
        // whether the platform turns a right click into a context menu event.
        QTest::mousePress(grid->viewport(), Qt::RightButton, {}, cell.center());
        QContextMenuEvent menu(QContextMenuEvent::Mouse, cell.center(),
                               grid->viewport()->mapToGlobal(cell.center()));
        QApplication::sendEvent(grid->viewport(), &menu);
        // sendEvent must return before the test can hide the menu, so the popup may not run a
        // blocking loop of its own.
        QTRY_VERIFY(t.w->Datos()->PopupMenu()->isVisible());
        t.w->Datos()->PopupMenu()->hide();
        QCOMPARE(grid->currentIndex().row(), 2);
        t.w->findChild<QAction*>("popCopiarCelda")->trigger();
        QCOMPARE(QApplication::clipboard()->text(), QString("Ana María"));
    }

    // The grid is read-only, so both commands explain themselves in the log and leave the rows
    // alone. The clipboard is given text first, so that an empty one cannot be the reason for not
    // pasting.
    void PasteAndCutOnTheGridOnlyLog() {
        TDatos t;
        QApplication::clipboard()->setText("x");
        t.w->Datos()->Grid()->setFocus();
        t.w->findChild<QAction*>("mnuPegar")->trigger();
        QVERIFY(t.w->Bitacora().Lines().back().ends_with(
            "Pegar: sólo se puede pegar en un cuadro de texto (la rejilla es de sólo lectura)."));
        t.w->findChild<QAction*>("mnuCortar")->trigger();
        QVERIFY(t.w->Bitacora().Lines().back().ends_with(
            "Cortar: sólo se puede cortar en un cuadro de texto (la rejilla es de sólo lectura)."));
        QCOMPARE(t.Rows(), 4);
    }

    // A failed query leaves no half-open table: the error is logged and shown, the label says that
    // no table is open, the filter editors are gone and the model is empty.
    void SearchErrorClosesTheGridAndSaysSo() {
        TDatos t;
        t.app.Sql("DROP TABLE ventas");  // gone behind the window's back
        QTest::mouseClick(t.Get<QPushButton>("btnBuscar"), Qt::LeftButton);
        QVERIFY(Logged(*t.w, "ERROR en la búsqueda: "));
        // The fixture records a dialog as title|text; rfind from position 0 checks only the
        // beginning, since the rest is the database's own message.
        QVERIFY(t.app.dialogs.Asked.back().rfind("Buscar|", 0) == 0);
        QCOMPARE(t.Label(), QString("Registros: ninguna tabla abierta"));
        QVERIFY(!t.w->findChild<QComboBox*>("cbFiltro0"));
        QCOMPARE(t.Rows(), 0);
    }

    void SearchWithoutTableSaysSo() {
        // TDatos is not used here because it creates a table and opens it, and this case needs a
        // window with none.
        TAppFolder app;
        auto w = app.Open();
        w->Datos()->ApplySearch("x");
        QCOMPARE(app.dialogs.Asked.back(), std::string("Buscar|No hay ninguna tabla abierta."));
    }
};

QTEST_MAIN(DatosTest)
#include "udatos_test.moc"
