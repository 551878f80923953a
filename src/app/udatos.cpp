/*
 * Runs the data view of the window: a search box, record buttons and a row of filter editors above
 * a grid that shows the store's current query. Searches go through ApplySearch, which reads the
 * editors, opens the rows, and on success records the search state, refreshes the grid and saves
 * the filters. The entries of editors_ stand in field order, so an editor's position is also its
 * column's logical index in the grid. Two flags keep the code's own changes from looking like the
 * user's: placing_ while columns are sized, loadingFilters_ while editors are filled. Filters and
 * column widths are kept per table in the settings file, and a failure there is logged without
 * stopping the work.
 */
#include "app/udatos.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/udialogos.h"
#include "app/uespera.h"
#include "app/umodelo.h"
#include "app/uprogreso.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uieparseo.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"
#include "views/uievistas.h"

namespace {

// Caps the fitted columns, the editors and the widening of range columns alike. A column the user
// drags to 600 keeps that width, but its editor stops at 420.
constexpr int kMaxEditorWidth = 420;
constexpr int kEditorHeight = 30;
constexpr int kMinFittedWidth = 90;

// Surrounding blanks never count as a value, so a box holding only spaces is treated as empty.
std::string Trimmed(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

// The keypad modifier is not tested, so Enter on the numeric keypad counts as plain too.
bool IsPlainEnter(const QKeyEvent* key) {
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    return (key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0;
}

// A negative size is taken as "no such file"; an empty file, with size 0, does exist.
bool FileExists(const std::string& path) {
    return !path.empty() && FileSizeOf(path) >= 0;
}

}  // namespace

// The order matters: BuildSearchPanel also creates the error label that the layout places, and
// UpdateRecordsLabel touches the search buttons, so it comes last. It already asks the host for
// its store, which may still be null at this point.
TfrmDatos::TfrmDatos(DataFormHost& host, QWidget* parent) : QWidget(parent), host_(host) {
    setObjectName("frmDatos");
    BuildSearchPanel();
    BuildNavPanel();
    pnlFiltros_ = new QWidget(this);
    pnlFiltros_->setObjectName("pnlFiltros");
    pnlFiltros_->setFixedHeight(68);
    // Lets eventFilter place the editors again when this row is resized or shown; they sit at
    // computed positions, not in a layout.
    pnlFiltros_->installEventFilter(this);
    BuildGrid();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlBuscar_);
    layout->addWidget(lblErrorBusqueda_);
    layout->addWidget(pnlNav_);
    layout->addWidget(pnlFiltros_);
    layout->addWidget(grid_, 1);
    UpdateRecordsLabel();
}

void TfrmDatos::BuildSearchPanel() {
    pnlBuscar_ = new QWidget(this);
    pnlBuscar_->setObjectName("pnlBuscar");
    pnlBuscar_->setMinimumHeight(44);
    lblBuscarPor_ = new QLabel("Buscar por:", pnlBuscar_);
    lblBuscarPor_->setObjectName("lblBuscarPor");
    buscarPor_ = new QLineEdit(pnlBuscar_);
    buscarPor_->setObjectName("BuscarPor");
    buscarPor_->setPlaceholderText("texto a buscar en todos los campos");
    buscarPor_->setMinimumWidth(160);
    buscarPor_->setMaximumWidth(390);
    buscarPor_->setFixedHeight(28);
    // Enter in the box is handled in eventFilter, not through a signal of the box.
    buscarPor_->installEventFilter(this);
    btnBuscar_ = new QPushButton("Buscar", pnlBuscar_);
    btnBuscar_->setObjectName("btnBuscar");
    btnQuitarFiltro_ = new QPushButton("Quitar filtro", pnlBuscar_);
    btnQuitarFiltro_->setObjectName("btnQuitarFiltro");
    for (QPushButton* b : {btnBuscar_, btnQuitarFiltro_}) {
        b->setFixedHeight(28);
        b->setMinimumWidth(88);
    }
    lblRegistros_ = new QLabel("Registros: 0 totales · 0 filtrados", pnlBuscar_);
    lblRegistros_->setObjectName("lblRegistros");
    // A long search text goes on a second line rather than out of sight.
    lblRegistros_->setWordWrap(true);
    lblRegistros_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* row = new QHBoxLayout(pnlBuscar_);
    row->setContentsMargins(8, 4, 8, 4);
    row->addWidget(lblBuscarPor_);
    row->addWidget(buscarPor_, 1);
    // This call also creates lblErrorBusqueda_, which belongs to the form and not to this row.
    row->addWidget(BuildRegexSwitch());
    row->addWidget(btnBuscar_);
    row->addWidget(btnQuitarFiltro_);
    row->addSpacing(6);
    row->addWidget(lblRegistros_, 2);
    connect(btnBuscar_, &QPushButton::clicked, this, [this] { ApplySearch(buscarPor_->text()); });
    // The column filters are cleared without a search of their own, so that the final ApplySearch
    // runs a single query for both changes.
    connect(btnQuitarFiltro_, &QPushButton::clicked, this, [this] {
        buscarPor_->clear();
        ClearColumnFilters(false);
        ApplySearch(QString());
    });
}

void TfrmDatos::BuildNavPanel() {
    pnlNav_ = new QWidget(this);
    pnlNav_->setObjectName("pnlNav");
    pnlNav_->setFixedHeight(40);
    auto* row = new QHBoxLayout(pnlNav_);
    row->setContentsMargins(8, 4, 8, 4);
    auto* nav = new QWidget(pnlNav_);
    nav->setObjectName("nav");
    // The buttons keep their size whether or not the saved filters beside
    // them are shown.
    nav->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* buttons = new QHBoxLayout(nav);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(2);
    struct TBoton {
        const char* name;
        const char* caption;
        const char* hint;
    };
    const TBoton kBotones[] = {{"navPrimero", "|◀", "Primer registro"},
                               {"navAnterior", "◀", "Registro anterior"},
                               {"navSiguiente", "▶", "Registro siguiente"},
                               {"navUltimo", "▶|", "Último registro"},
                               {"navRefrescar", "↻", "Refrescar"}};
    for (const auto& b : kBotones) {
        auto* button = new QToolButton(nav);
        button->setObjectName(b.name);
        button->setText(QString::fromUtf8(b.caption));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setFixedSize(32, 28);
        buttons->addWidget(button);
        // Held as a std::string so that the comparisons in the handler compare the text and not
        // the addresses of two literals.
        const std::string name = b.name;
        connect(button, &QToolButton::clicked, this, [this, name] {
            const int rows = model_->rowCount();
            // Refreshing repeats the last search that worked, not the text now in the box, while
            // the column filters are read as they stand. After an SQL result it brings the table
            // back, since ApplySearch leaves SQL mode.
            if (name == "navRefrescar") {
                if (GridOpen()) ApplySearch(searchText_);
                return;
            }
            if (rows == 0) return;
            const QModelIndex current = grid_->currentIndex();
            const int column = current.isValid() ? current.column() : 0;
            // Without a current cell the move starts from row 0. The targets are clamped to the
            // rows there are: with 10 rows and row 9 current, "next" gives min(9, 10) = 9 and
            // stays put.
            int target = current.isValid() ? current.row() : 0;
            if (name == "navPrimero") target = 0;
            if (name == "navAnterior") target = std::max(0, target - 1);
            if (name == "navSiguiente") target = std::min(rows - 1, target + 1);
            if (name == "navUltimo") target = rows - 1;
            grid_->setCurrentIndex(model_->index(target, column));
        });
    }
    row->addWidget(nav);
    // The saved-filter controls live here; the row is shown or hidden by
    // "Ver Filtros Guardados".
    pnlFiltrosGuardados_ = new QWidget(pnlNav_);
    pnlFiltrosGuardados_->setObjectName("pnlFiltrosGuardados");
    row->addWidget(pnlFiltrosGuardados_, 1);
    row->addStretch(0);
}

void TfrmDatos::BuildGrid() {
    grid_ = new QTableView(this);
    grid_->setObjectName("grid");
    // The grid is the model's parent, so the model is deleted along with it.
    model_ = new TIEModeloRejilla(grid_);
    grid_->setModel(model_);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setSelectionBehavior(QAbstractItemView::SelectItems);
    grid_->setWordWrap(false);
    grid_->setTextElideMode(Qt::ElideRight);
    grid_->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    QHeaderView* header = grid_->horizontalHeader();
    header->setSectionsMovable(true);
    header->setHighlightSections(false);
    // Fitting to the content looks at the first rows only.
    header->setResizeContentsPrecision(200);
    grid_->verticalHeader()->setDefaultSectionSize(22);
    grid_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid_->verticalHeader()->setFixedWidth(14);
    // Makes a right click emit customContextMenuRequested, which ShowGridMenu answers.
    grid_->setContextMenuPolicy(Qt::CustomContextMenu);
    popGrid_ = new QMenu(grid_);
    popGrid_->setObjectName("popGrid");
    QAction* cell = popGrid_->addAction("Copiar &celda");
    cell->setObjectName("popCopiarCelda");
    QAction* row = popGrid_->addAction("Copiar &fila");
    row->setObjectName("popCopiarFila");
    connect(cell, &QAction::triggered, this, &TfrmDatos::CopyCell);
    connect(row, &QAction::triggered, this, &TfrmDatos::CopyRow);
    connect(grid_, &QWidget::customContextMenuRequested, this, &TfrmDatos::ShowGridMenu);
    BuildTitleMenu();
    BuildSortHeader();
    // Widths set by the code itself arrive here with placing_ on and are neither saved nor
    // answered with another layout. The column is the logical index, so it names the same field
    // after the user has moved columns.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (placing_) return;
        LayoutFilterBar();
        SaveColumnWidth(host_.OpenTableName(), column, width);
    });
    // Moves and scrolls can come in bursts; queueing turns those of one round of the event loop
    // into a single placement.
    connect(header, &QHeaderView::sectionMoved, this, [this] { QueueLayout(); });
    connect(grid_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { QueueLayout(); });
}

// The tests run from left to right, so the query is touched only on a connected store. A query
// with fields but no rows still counts as open. Code that reads host_.Store()->Query() relies on
// this check having passed.
bool TfrmDatos::GridOpen() const {
    TIEStore* store = host_.Store();
    return store && store->Connected() && store->Query().Active() &&
           store->Query().FieldCount() > 0;
}

int64_t TfrmDatos::RowsShown() const {
    return GridOpen() ? host_.Store()->Query().RecordCount() : 0;
}

// ---- Search ----

void TfrmDatos::ApplySearch(const QString& text) {
    // An empty text is a valid search: with no column filters either, it brings back the whole
    // table. The search state changes only once the rows are open, so after a cancelled or failed
    // search "Refrescar" still repeats the last one that worked.
    TIEStore* store = host_.Store();
    if (!store || !store->Connected()) return;
    const std::string table = host_.OpenTableName();
    if (table.empty()) {
        host_.Dialogs().Informacion("Buscar", "No hay ninguna tabla abierta.");
        return;
    }
    const QString trimmed = text.trimmed();
    const TIEFiltrosColumna filters = CollectFilters();
    host_.BeginBusy();
    try {
        std::string sql;
        {
            // The inner block ends the wait before the grid is refreshed. If opening throws, the
            // wait is likewise destroyed before a handler runs, so an error dialog does not appear
            // on top of it.
            TIEEsperaCancelable wait(this, *store, "Buscar", QString::fromStdString(table));
            OpenGridRows(sql, table, trimmed.toStdString(), filters);
        }
        // Only a search that worked clears the pattern error; a cancelled one leaves the message
        // in place.
        ShowPatternError(QString());
        // These three fields describe the rows now shown and are set before the calls below, which
        // depend on them: the records label, for one, words its text from them.
        searchText_ = trimmed;
        activeFilters_ = CountActiveFilters(filters);
        showingSql_ = false;
        GridReset();
        if (HasActiveFilter())
            host_.Log(Format("Filtro en %s: %d fila(s). %s", table.c_str(),
                             static_cast<long long>(store->Query().RecordCount()), sql.c_str()));
        else
            host_.Log("Filtro quitado: se muestra la tabla completa.");
        // Saved after success only, so a filter that fails or is cancelled does not replace the
        // stored one.
        SaveFilterState(table);
        host_.GridDataChanged();
    } catch (const EIECancelado&) {
        // The grid still shows the previous result; cells it could not read
        // while the count ran are read again.
        host_.Log("Búsqueda cancelada por el usuario.");
        grid_->viewport()->update();
    } catch (const std::exception& e) {
        host_.Log(std::string("ERROR en la búsqueda: ") + e.what());
        // Gives the model the query again, in whatever state the failure left it.
        GridReset();
        // With a pattern in play the error goes under the search box, where the text can be
        // corrected; otherwise it opens a dialog.
        if (UsesPatterns(filters))
            ShowPatternError(QString::fromUtf8(e.what()));
        else
            host_.Dialogs().Error("Buscar", e.what());
    }
    // Reached after success, cancellation and error alike, as neither handler leaves the function;
    // this is what pairs it with BeginBusy.
    host_.EndBusy();
    host_.UpdateStatus();
}

// Takes the text now in the box, even if it was never searched, unlike the refresh button, which
// uses searchText_.
void TfrmDatos::ReapplySearch() {
    ApplySearch(buscarPor_->text());
}

// Resets the state only: no query runs, and the grid and the column editors stay as they are.
void TfrmDatos::ForgetSearch() {
    searchText_.clear();
    buscarPor_->clear();
    activeFilters_ = 0;
    showingSql_ = false;
}

// The model is updated even when nothing is open, so that it does not keep showing old rows. After
// that the order counts: fitted widths first, the user's saved widths over them, and the editors
// placed last on the final widths.
void TfrmDatos::GridReset() {
    TIEStore* store = host_.Store();
    model_->SetDataset(store ? &store->Query() : nullptr);
    if (!GridOpen()) return;
    FitColumns();
    RestoreColumnWidths(host_.OpenTableName());
    ShowSortIndicator();
    LayoutFilterBar();
    HighlightFilteredTitles();
}

// For example, a column whose content needs 1000 pixels gets 420, and one that needs 30 gets 90.
// With placing_ on, these widths are not saved as if the user had chosen them.
void TfrmDatos::FitColumns() {
    placing_ = true;
    grid_->resizeColumnsToContents();
    QHeaderView* header = grid_->horizontalHeader();
    // Wide enough for a readable filter editor below, narrow enough to see
    // several columns.
    for (int i = 0; i < header->count(); ++i)
        header->resizeSection(i,
                              std::clamp(header->sectionSize(i), kMinFittedWidth, kMaxEditorWidth));
    placing_ = false;
}

// Gives the "totales" figure, where shown is the number of rows in the grid. With 5000 rows and a
// filter that leaves 40, the first call counts 5000 and keeps it; later filters reuse it until the
// table or ChangeCount differs. It uses the store unchecked, so the grid must be open.
int64_t TfrmDatos::TableTotal(int64_t shown) {
    TIEStore* store = host_.Store();
    const std::string table = host_.OpenTableName();
    // An SQL result has no table total to compare with, so the rows shown stand for it.
    if (table.empty() || showingSql_) return shown;
    // Counting a large table takes a while: the figure holds as long as
    // nothing changed, and an unfiltered grid shows the whole table anyway.
    if (!HasActiveFilter()) {
        total_ = {table, store->ChangeCount(), shown};
        return shown;
    }
    if (total_.Table == table && total_.Changes == store->ChangeCount()) return total_.Rows;
    try {
        total_ = {table, store->ChangeCount(), store->CountRows(table)};
        return total_.Rows;
    } catch (const std::exception&) {
        // A failed count does not spoil the label: the total falls back to the rows shown, and
        // total_ keeps its earlier entry.
        return shown;
    }
}

// With no grid open the search controls are disabled as well, and the count of active filters is
// dropped.
void TfrmDatos::UpdateRecordsLabel() {
    if (!GridOpen()) {
        activeFilters_ = 0;
        lblRegistros_->setText("Registros: ninguna tabla abierta");
        btnBuscar_->setEnabled(false);
        buscarPor_->setEnabled(false);
        btnQuitarFiltro_->setEnabled(false);
        return;
    }
    btnBuscar_->setEnabled(true);
    buscarPor_->setEnabled(true);
    // Enabled only while there is something to remove.
    btnQuitarFiltro_->setEnabled(HasActiveFilter());
    const int64_t shown = RowsShown();
    const int64_t total = TableTotal(shown);
    QString text;
    if (showingSql_) {
        text = QString("Registros: %1 (resultado de la consulta SQL)").arg(ThousandsText(shown));
    } else {
        text = QString("Registros: %1 totales · %2 filtrados")
                   .arg(ThousandsText(total), ThousandsText(shown));
        // The search text is appended after the figures have been put in, so a "%1" or "%2" typed
        // by the user is not mistaken for a place to fill.
        if (!searchText_.isEmpty()) text += QString(" por \"%1\"").arg(searchText_);
        if (activeFilters_ == 1) text += " · 1 filtro de columna";
        if (activeFilters_ > 1) text += QString(" · %1 filtros de columna").arg(activeFilters_);
    }
    lblRegistros_->setText(text);
}

// ---- Filter editors ----

void TfrmDatos::RemoveEditors() {
    // Deleting a widget also removes its connections, whose handlers hold an index into editors_.
    // The table name is cleared too, so that BuildFilterBar does not take the empty list for a
    // finished one.
    for (auto& e : editors_) {
        delete e.Operador;
        delete e.Valor;
        delete e.Hasta;
    }
    editors_.clear();
    editorsTable_.clear();
}

// Makes the editors match the open query. It may be called after any change of data, because
// nothing is rebuilt when the editors already fit.
void TfrmDatos::BuildFilterBar() {
    if (!GridOpen()) {
        const bool had = !editors_.empty();
        RemoveEditors();
        model_->SetFilteredColumns({});
        // Announced only if there were editors to lose, so repeated calls on a closed grid stay
        // silent.
        if (had) emit FilterEditorsChanged();
        return;
    }
    const TIEDataset& query = host_.Store()->Query();
    const std::string table = host_.OpenTableName();
    // The editors are kept if the table, the number of fields, their order, names and kinds are
    // all the same. That way a search on the same table does not wipe what the user has typed.
    bool same = static_cast<int>(editors_.size()) == query.FieldCount() && editorsTable_ == table;
    for (int i = 0; same && i < query.FieldCount(); ++i)
        same = editors_[i].Campo == query.Field(i).Name &&
               editors_[i].Tipo == FieldKindFromDataType(query.Field(i).DataType);
    if (same) return;
    RemoveEditors();
    for (int i = 0; i < query.FieldCount(); ++i)
        AddEditor(i, query.Field(i).Name, FieldKindFromDataType(query.Field(i).DataType));
    // SaveFilterState compares this name with the table searched, so the filters of one table are
    // not stored under another.
    editorsTable_ = table;
    LayoutFilterBar();
    // Needs the editors in place, since the saved values are looked up by each editor's field
    // name.
    LoadFilterState(table);
    emit FilterEditorsChanged();
}

// The index must equal the size of editors_ at the time of the call: the handlers connected here
// use it to find their entry, and the layout uses it as the column.
void TfrmDatos::AddEditor(int index, const std::string& field, TIEFieldKind kind) {
    TEditorFiltro e;
    e.Campo = field;
    e.Tipo = kind;
    const QString qfield = QString::fromStdString(field);
    e.Operador = new QComboBox(pnlFiltros_);
    e.Operador->setObjectName(QString("cbFiltro%1").arg(index));
    // The items go in by operator number, so the current index of the box can be cast to
    // TIEOperadorFiltro throughout. NombresOperador must keep the order of that type.
    for (int op = 0; op < kOperadorCount; ++op)
        e.Operador->addItem(QString::fromUtf8(NombresOperador[op]));
    e.Operador->setCurrentIndex(0);
    e.Operador->setToolTip("Filtro de la columna " + qfield);
    e.Valor = new QLineEdit(pnlFiltros_);
    e.Valor->setObjectName(QString("edFiltro%1").arg(index));
    e.Hasta = new QLineEdit(pnlFiltros_);
    e.Hasta->setObjectName(QString("edHasta%1").arg(index));
    e.Hasta->setPlaceholderText("hasta");
    e.Hasta->setToolTip("Extremo superior del rango (se puede dejar vacio)");
    // Hidden until LayoutFilterBar has given them a place; otherwise they could show up in the
    // corner of the row.
    for (QWidget* w : {static_cast<QWidget*>(e.Operador), static_cast<QWidget*>(e.Valor),
                       static_cast<QWidget*>(e.Hasta)}) {
        w->setProperty("tag", index);
        w->hide();
    }
    e.Valor->installEventFilter(this);
    e.Hasta->installEventFilter(this);
    connect(e.Operador, &QComboBox::currentIndexChanged, this,
            [this, index] { OperatorChanged(index); });
    // Typing runs no search; it only updates the marked titles and, for a range, the column width.
    // The query waits for Enter.
    for (QLineEdit* edit : {e.Valor, e.Hasta})
        connect(edit, &QLineEdit::textChanged, this, [this, index] {
            if (loadingFilters_) return;
            HighlightFilteredTitles();
            if (OperadorBase(static_cast<TIEOperadorFiltro>(
                    editors_[index].Operador->currentIndex())) == ofRango)
                QueueLayout();  // a longer range widens its column
        });
    // Added before the hints are set, because UpdateFilterHints reads the entry through its index.
    editors_.push_back(e);
    UpdateFilterHints(index);
}

// Two boxes share a "Rango" column: it is widened until each shows its text
// (or its hint, "dd/mm/aaaa" for dates) whole. The user's own width of the
// column is left alone in the settings.
void TfrmDatos::WidenRangeColumns() {
    // Call it with placing_ on, or the resizes would be saved as the user's widths. With a widest
    // text of 100 pixels, the column needs 2 * (100 + 16) = 232, so one of 150 grows to 232 while
    // one of 300 is left as it is.
    QHeaderView* header = grid_->horizontalHeader();
    for (size_t i = 0; i < editors_.size(); ++i) {
        const TEditorFiltro& e = editors_[i];
        const auto op = static_cast<TIEOperadorFiltro>(e.Operador->currentIndex());
        if (OperadorBase(op) != ofRango || header->isSectionHidden(static_cast<int>(i))) continue;
        const bool dated = e.Tipo == fkDate || e.Tipo == fkDateTime || e.Tipo == fkTime;
        int box = 0;
        // Both boxes are measured against the date hint of the first, because a date typed in the
        // second takes the same room although its own hint is just "hasta".
        for (const QLineEdit* edit : {e.Valor, e.Hasta})
            for (const QString& text : {edit->text(), dated ? e.Valor->placeholderText() : ""})
                box = std::max(box, edit->fontMetrics().horizontalAdvance(text));
        const int needed = std::min(2 * (box + 16), kMaxEditorWidth);
        if (header->sectionSize(static_cast<int>(i)) < needed)
            header->resizeSection(static_cast<int>(i), needed);
    }
}

// Puts each editor under its column's title. Nothing is done while the row is not on screen; the
// Show event brings it back here later. The placing_ test also stops the resizes made below from
// entering again.
void TfrmDatos::LayoutFilterBar() {
    if (editors_.empty() || !pnlFiltros_->isVisible() || placing_) return;
    placing_ = true;
    WidenRangeColumns();
    QHeaderView* header = grid_->horizontalHeader();
    // Turns a position in the grid's viewport into one in the filter row. If the viewport starts
    // at x 15 of the form and the row at 0, a column at 100 gets its editor at 115.
    const int originX = grid_->viewport()->mapTo(this, QPoint(0, 0)).x() - pnlFiltros_->x();
    const int clientWidth = grid_->viewport()->width();
    for (size_t i = 0; i < editors_.size(); ++i) {
        TEditorFiltro& e = editors_[i];
        const int logical = static_cast<int>(i);
        // Asked by logical index, so an editor follows its column when the user moves it.
        const int pos = header->sectionViewportPosition(logical);
        int w = header->isSectionHidden(logical) ? 0 : header->sectionSize(logical);
        // A column partly scrolled off to the left still counts: 200 wide at -150 leaves 50 in
        // view and keeps its editor, while at -200 it is hidden.
        if (w <= 2 || pos + w <= 0 || pos >= clientWidth) {
            e.Operador->hide();
            e.Valor->hide();
            e.Hasta->hide();
            continue;
        }
        const int x = originX + pos;
        w = std::min(w, kMaxEditorWidth);
        e.Operador->setGeometry(x, 2, w, kEditorHeight);
        e.Operador->show();
        const auto op = static_cast<TIEOperadorFiltro>(e.Operador->currentIndex());
        if (OperadorBase(op) == ofRango) {
            e.Valor->setGeometry(x, 36, w / 2, kEditorHeight);
            // The second box takes the remainder, so an odd width is filled exactly: 151 splits
            // into 75 and 76.
            e.Hasta->setGeometry(x + w / 2, 36, w - w / 2, kEditorHeight);
            e.Hasta->show();
        } else {
            e.Valor->setGeometry(x, 36, w, kEditorHeight);
            e.Hasta->hide();
        }
        e.Valor->show();
    }
    placing_ = false;
}

// One pending placement is enough for many requests, since the positions are read when it runs.
// The flag is cleared before the layout, so a request made during it can queue another.
void TfrmDatos::QueueLayout() {
    if (layoutQueued_) return;
    layoutQueued_ = true;
    // With the form as its context, the timer does not fire once the form is destroyed.
    QTimer::singleShot(0, this, [this] {
        layoutQueued_ = false;
        LayoutFilterBar();
    });
}

// Sets the state of the value box for the operator chosen. The operator is looked at first, and
// the hint by field kind is reached only if no operator has claimed its own.
void TfrmDatos::UpdateFilterHints(int index) {
    TEditorFiltro& e = editors_[index];
    const auto op = static_cast<TIEOperadorFiltro>(e.Operador->currentIndex());
    const QString field = QString::fromStdString(e.Campo);
    if (SinValor(op)) {
        // An operator that needs no value also erases what was typed. Callers that fill an editor
        // therefore call this before setting the text.
        e.Valor->setEnabled(false);
        e.Valor->clear();
        e.Valor->setPlaceholderText("(no hace falta valor)");
        e.Valor->setToolTip("Este filtro mira la celda, no lo que se escriba");
        return;
    }
    e.Valor->setEnabled(true);
    if (OperadorBase(op) == ofCoincide) {
        e.Valor->setPlaceholderText("expresión regular");
        e.Valor->setToolTip(
            "Expresión regular que se busca en el valor, sin distinguir mayúsculas; (?-i) al "
            "principio las distingue. (Entrar para aplicar)");
        return;
    }
    if (OperadorBase(op) == ofLista) {
        e.Valor->setPlaceholderText("valor, valor, ...");
        e.Valor->setToolTip(
            "Lista de valores separados por comas: vale cualquiera de ellos. Si un valor lleva "
            "coma, se "
            "escribe entre comillas dobles. (Entrar para aplicar)");
        return;
    }
    switch (e.Tipo) {
        case fkDate:
            e.Valor->setPlaceholderText("dd/mm/aaaa");
            break;
        case fkDateTime:
            e.Valor->setPlaceholderText("dd/mm/aaaa hh:nn");
            break;
        case fkTime:
            e.Valor->setPlaceholderText("hh:nn");
            break;
        default:
            e.Valor->setPlaceholderText("filtrar y Entrar");
            break;
    }
    e.Valor->setToolTip("Valor del filtro de " + field + " (Entrar para aplicar)");
}

// While filters are being loaded this does nothing, so whoever loads them has to refresh the
// hints, layout and titles afterwards.
void TfrmDatos::OperatorChanged(int index) {
    if (loadingFilters_ || index >= static_cast<int>(editors_.size())) return;
    // Shows or hides the second box, which only a range uses.
    LayoutFilterBar();
    UpdateFilterHints(index);
    HighlightFilteredTitles();
    const auto op = static_cast<TIEOperadorFiltro>(editors_[index].Operador->currentIndex());
    // Removing the filter, or choosing one that needs no value, is complete and is applied at
    // once. Any other operator waits for a value, so the cursor goes to its box.
    if (op == ofNinguno || SinValor(op))
        ApplySearch(buscarPor_->text());
    else
        editors_[index].Valor->setFocus();
}

// Tells whether an editor holds a usable filter: an operator, plus a value unless it needs none.
// It decides which titles are marked and which entries are saved.
bool TfrmDatos::EntryFilters(const TEditorFiltro& e) const {
    const auto op = static_cast<TIEOperadorFiltro>(e.Operador->currentIndex());
    if (op == ofNinguno) return false;
    return SinValor(op) || !Trimmed(e.Valor).empty() || !Trimmed(e.Hasta).empty();
}

// Reflects the editors as they are now, so a title can be marked before its filter has been
// applied.
void TfrmDatos::HighlightFilteredTitles() {
    std::vector<bool> filtered(editors_.size());
    for (size_t i = 0; i < editors_.size(); ++i)
        filtered[i] = EntryFilters(editors_[i]);
    model_->SetFilteredColumns(std::move(filtered));
}

// An entry with an operator but no value yet is collected too; AnyFilterCondition is the one that
// asks whether a condition comes out of it. The row is tested with isHidden, because isVisible
// would also be false while the whole form is out of view and would drop the filters.
TIEFiltrosColumna TfrmDatos::CollectFilters() const {
    TIEFiltrosColumna filters;
    // A hidden filter row suspends the column filters without clearing them.
    if (pnlFiltros_->isHidden()) return filters;
    for (const auto& e : editors_) {
        if (e.Operador->currentIndex() <= 0) continue;
        TIEFiltroColumna f;
        f.Campo = e.Campo;
        f.Operador = static_cast<TIEOperadorFiltro>(e.Operador->currentIndex());
        f.Valor = Trimmed(e.Valor);
        f.Hasta = Trimmed(e.Hasta);
        f.Tipo = e.Tipo;
        filters.push_back(std::move(f));
    }
    return filters;
}

bool TfrmDatos::AnyFilterCondition() const {
    for (const auto& f : CollectFilters())
        if (!FilterToSQL(f).empty()) return true;
    return false;
}

// Leaves the search box alone. Pass false for reapply when the caller runs the search itself.
void TfrmDatos::ClearColumnFilters(bool reapply) {
    // Without this flag, each operator set back to none would start a search of its own through
    // OperatorChanged.
    loadingFilters_ = true;
    for (size_t i = 0; i < editors_.size(); ++i) {
        editors_[i].Operador->setCurrentIndex(0);
        editors_[i].Valor->clear();
        editors_[i].Hasta->clear();
        // Needed by hand since OperatorChanged is silenced; it also enables value boxes that an
        // operator without value had disabled.
        UpdateFilterHints(static_cast<int>(i));
    }
    loadingFilters_ = false;
    LayoutFilterBar();
    HighlightFilteredTitles();
    if (reapply) ApplySearch(buscarPor_->text());
}

// Compares names the same way as PutColumnFilters, so a field found here is also found there.
bool TfrmDatos::HasFilterEditor(const std::string& field) const {
    return std::any_of(editors_.begin(), editors_.end(),
                       [&](const TEditorFiltro& e) { return SameTextAscii(e.Campo, field); });
}

// Replaces the contents of the editors and clears the search box, but runs no query: that is left
// to the caller. With three filters, one of them on a field the table lacks, it returns 2 and sets
// skipped to 1. Two filters on one field both count, and the later one remains.
int TfrmDatos::PutColumnFilters(const TIEFiltrosColumna& filters, int& skipped) {
    buscarPor_->clear();
    int put = 0;
    skipped = 0;
    loadingFilters_ = true;
    for (auto& e : editors_) {
        e.Operador->setCurrentIndex(0);
        e.Valor->clear();
        e.Hasta->clear();
    }
    for (const auto& f : filters) {
        auto e = std::find_if(editors_.begin(), editors_.end(), [&](const TEditorFiltro& x) {
            return SameTextAscii(x.Campo, f.Campo);
        });
        if (e == editors_.end()) {
            ++skipped;
            continue;
        }
        e->Operador->setCurrentIndex(static_cast<int>(f.Operador));
        UpdateFilterHints(static_cast<int>(e - editors_.begin()));
        e->Valor->setText(QString::fromStdString(f.Valor));
        e->Hasta->setText(QString::fromStdString(f.Hasta));
        ++put;
    }
    // Covers the editors that were only reset above and still show old hints. It also clears again
    // any text given to an operator that takes no value.
    for (size_t i = 0; i < editors_.size(); ++i)
        UpdateFilterHints(static_cast<int>(i));
    loadingFilters_ = false;
    LayoutFilterBar();
    HighlightFilteredTitles();
    return put;
}

// ---- Regular expressions in the search and the filters ----

QCheckBox* TfrmDatos::BuildRegexSwitch() {
    chkBusquedaRegex_ = new QCheckBox("Expresión regular", pnlBuscar_);
    chkBusquedaRegex_->setObjectName("chkBusquedaRegex");
    chkBusquedaRegex_->setToolTip(
        "Busca el texto como expresión regular en todos los campos, sin distinguir mayúsculas");
    // Changing the switch searches again only if there is text, since an empty search means the
    // same either way.
    connect(chkBusquedaRegex_, &QCheckBox::toggled, this, [this] {
        if (!buscarPor_->text().trimmed().isEmpty()) ApplySearch(buscarPor_->text());
    });
    // Under the search box: what is wrong with a pattern, until the next
    // search that works.
    lblErrorBusqueda_ = new QLabel(this);
    lblErrorBusqueda_->setObjectName("lblErrorBusqueda");
    lblErrorBusqueda_->setWordWrap(true);
    lblErrorBusqueda_->setContentsMargins(8, 0, 8, 4);
    lblErrorBusqueda_->setStyleSheet("color: #b00020;");
    lblErrorBusqueda_->hide();
    return chkBusquedaRegex_;
}

bool TfrmDatos::SearchIsRegex() const {
    return chkBusquedaRegex_->isChecked();
}

// A ticked switch with an empty search box uses no pattern; a column filter based on ofCoincide
// does, whatever the switch says.
bool TfrmDatos::UsesPatterns(const TIEFiltrosColumna& filters) const {
    if (SearchIsRegex() && !buscarPor_->text().trimmed().isEmpty()) return true;
    for (const TIEFiltroColumna& f : filters)
        if (OperadorBase(f.Operador) == ofCoincide) return true;
    return false;
}

// An empty message hides the label, so it takes no room in the layout.
void TfrmDatos::ShowPatternError(const QString& message) {
    lblErrorBusqueda_->setText(message);
    lblErrorBusqueda_->setVisible(!message.isEmpty());
}

// ---- Saved state ----

void TfrmDatos::SaveFilterState(const std::string& table) {
    // Goes through the editors and not through CollectFilters, so filters suspended by a hidden
    // row are saved as well.
    if (editors_.empty() || editorsTable_ != table || table.empty()) return;
    try {
        TIEIniFile ini(host_.SettingsPath());
        const std::string section = "Filtros." + table;
        // Emptied first, so that columns no longer filtered do not keep an old entry.
        ini.EraseSection(section);
        for (const auto& e : editors_) {
            if (!EntryFilters(e)) continue;
            // Stored as operator, value and upper end, for example "5|10|20". The operator is
            // saved by number, so reordering the operators would change the meaning of settings
            // already written.
            ini.WriteString(section, e.Campo,
                            Format("%d|%s|%s", e.Operador->currentIndex(),
                                   EscapeViewValue(Trimmed(e.Valor)).c_str(),
                                   EscapeViewValue(Trimmed(e.Hasta)).c_str()));
        }
        ini.UpdateFile();
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo guardar el estado de los filtros: ") + e.what());
    }
}

// Removes only the stored copy; the editors and the rows shown do not change.
void TfrmDatos::EraseFilterState(const std::string& table) {
    try {
        TIEIniFile ini(host_.SettingsPath());
        ini.EraseSection("Filtros." + table);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo guardar el estado de los filtros: ") + e.what());
    }
}

void TfrmDatos::LoadFilterState(const std::string& table) {
    // Comes before the early returns, so the saved order is loaded even for a table without saved
    // filters.
    LoadSortState(table);
    if (editors_.empty() || !FileExists(host_.SettingsPath())) return;
    bool anySet = false;
    try {
        TIEIniFile ini(host_.SettingsPath());
        const std::string section = "Filtros." + table;
        if (!ini.SectionExists(section)) return;
        // Setting an operator below would otherwise start a search for each column restored.
        loadingFilters_ = true;
        for (size_t i = 0; i < editors_.size(); ++i) {
            const std::string value = ini.ReadString(section, editors_[i].Campo, "");
            const size_t bar = value.find('|');
            if (value.empty() || bar == std::string::npos) continue;
            int64_t op = 0;
            // Accepts 1 up to the last operator; 0 means no filter and is not worth restoring. An
            // entry out of range or not a number is skipped, and the other columns still load.
            if (!TryParseInteger(value.substr(0, bar), op) || op < 1 || op > kOperadorCount - 1)
                continue;
            const std::string rest = value.substr(bar + 1);
            // From "5|10|20", rest is "10|20", which gives the value 10 and the upper end 20. With
            // "5|10" there is no second bar and the upper end stays empty. The escaping is undone
            // only after the split.
            const size_t second = rest.find('|');
            const std::string valor = second == std::string::npos ? rest : rest.substr(0, second);
            const std::string hasta = second == std::string::npos ? "" : rest.substr(second + 1);
            editors_[i].Operador->setCurrentIndex(static_cast<int>(op));
            UpdateFilterHints(static_cast<int>(i));
            editors_[i].Valor->setText(QString::fromStdString(UnescapeViewValue(valor)));
            editors_[i].Hasta->setText(QString::fromStdString(UnescapeViewValue(hasta)));
            anySet = true;
        }
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo leer el estado de los filtros: ") + e.what());
    }
    // Placed after the handler, so that an error while reading does not leave the operator boxes
    // silenced.
    loadingFilters_ = false;
    LayoutFilterBar();
    HighlightFilteredTitles();
    if (anySet) QueueFilterReapply();
}

// The search waits for the event loop, so the call that built the editors can finish first. The
// conditions are tested when the timer fires, since the table or the filters may have changed by
// then.
void TfrmDatos::QueueFilterReapply() {
    QTimer::singleShot(0, this, [this] {
        // An SQL result the user asked for is not replaced by the filtered table.
        if (!showingSql_ && !host_.OpenTableName().empty() && AnyFilterCondition())
            ApplySearch(buscarPor_->text());
    });
}

// Only a width the user set is remembered: widths fitted to the rows a filter
// leaves would otherwise replace it and cut the texts of the whole table.
void TfrmDatos::SaveColumnWidth(const std::string& table, int column, int width) {
    if (table.empty() || !GridOpen() || column < 0 || column >= model_->columnCount()) return;
    try {
        TIEIniFile ini(host_.SettingsPath());
        // Stored under the field's name, so the width still finds its column if the fields later
        // come in another order.
        ini.WriteInteger("Columnas." + table, host_.Store()->Query().Field(column).Name, width);
        ini.UpdateFile();
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudieron guardar los anchos de columna: ") + e.what());
    }
}

void TfrmDatos::RestoreColumnWidths(const std::string& table) {
    if (table.empty() || !GridOpen() || model_->columnCount() == 0 ||
        !FileExists(host_.SettingsPath()))
        return;
    try {
        TIEIniFile ini(host_.SettingsPath());
        const std::string section = "Columnas." + table;
        if (!ini.SectionExists(section)) return;
        const TIEDataset& query = host_.Store()->Query();
        // Keeps the widths being restored from being written straight back by the resize handler.
        placing_ = true;
        for (int i = 0; i < model_->columnCount(); ++i) {
            const int64_t width = ini.ReadInteger(section, query.Field(i).Name, 0);
            // A missing entry reads as 0 and falls outside the range, so the column keeps its
            // fitted width. A stored 2500 is ignored in the same way.
            if (width >= 9 && width <= 1999) grid_->setColumnWidth(i, static_cast<int>(width));
        }
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudieron leer los anchos de columna: ") + e.what());
    }
    // Cleared after the handler, so it is reset on an error too; LayoutFilterBar would return at
    // once with it still on.
    placing_ = false;
    LayoutFilterBar();
}

// ---- Clipboard ----

void TfrmDatos::CopyCell() {
    // Copies the text as the grid displays it. An open table is required, so with only a query
    // result and no table name nothing is copied.
    if (!GridOpen() || host_.OpenTableName().empty()) {
        host_.Log("Copiar: no hay ninguna tabla abierta.");
        return;
    }
    const QModelIndex index = grid_->currentIndex();
    if (!index.isValid()) {
        host_.Log("Copiar: no hay ninguna celda seleccionada.");
        return;
    }
    const QString text = model_->DisplayText(index.row(), index.column());
    QApplication::clipboard()->setText(text);
    host_.Log(Format("Celda copiada al portapapeles: %s = %s",
                     host_.Store()->Query().Field(index.column()).Name.c_str(),
                     text.toStdString().c_str()));
}

// Copies two lines separated by tabs, the field names and then the values. They follow the order
// of the fields in the query, not the order the user has dragged the columns into.
void TfrmDatos::CopyRow() {
    if (!GridOpen() || host_.OpenTableName().empty()) {
        host_.Log("Copiar: no hay ninguna tabla abierta.");
        return;
    }
    const QModelIndex index = grid_->currentIndex();
    // With no cell selected, the first row is copied.
    const int row = index.isValid() ? index.row() : 0;
    QStringList names, values;
    const TIEDataset& query = host_.Store()->Query();
    for (int i = 0; i < query.FieldCount(); ++i) {
        names << QString::fromStdString(query.Field(i).Name);
        values << model_->DisplayText(row, i);
    }
    QApplication::clipboard()->setText(names.join('\t') + "\r\n" + values.join('\t'));
    host_.Log("Fila copiada al portapapeles.");
}

// Makes the cell under the pointer current first, because the copy actions work on the current
// cell. A click outside the cells leaves the selection as it was.
void TfrmDatos::ShowGridMenu(const QPoint& pos) {
    const QModelIndex index = grid_->indexAt(pos);
    if (index.isValid() && GridOpen()) grid_->setCurrentIndex(index);
    popGrid_->popup(grid_->viewport()->mapToGlobal(pos));
}

// ---- Ver switches ----

void TfrmDatos::SetSearchBarVisible(bool visible) {
    // "Quitar filtro" and the record count stay in view, as they also serve the column filters.
    lblBuscarPor_->setVisible(visible);
    buscarPor_->setVisible(visible);
    chkBusquedaRegex_->setVisible(visible);
    btnBuscar_->setVisible(visible);
    // Hiding the box ends the search in force, so the rows are not limited by a text nobody can
    // see. Text typed but never searched is left in the box.
    if (!visible && !searchText_.isEmpty()) {
        buscarPor_->clear();
        ApplySearch(QString());
    }
}

// Pass false for reapply to change the row without running a query. The visibility is set before
// any search, because CollectFilters looks at it.
void TfrmDatos::SetFilterRowVisible(bool visible, bool reapply) {
    if (visible == !pnlFiltros_->isHidden()) return;
    pnlFiltros_->setVisible(visible);
    if (!reapply) {
        LayoutFilterBar();
        HighlightFilteredTitles();
    } else if (visible) {
        LayoutFilterBar();
        HighlightFilteredTitles();
        // Showing the row needs a query only if some editor yields a condition. Hiding it always
        // searches again on an open table, to bring back the rows the filters were holding out.
        if (AnyFilterCondition()) ApplySearch(buscarPor_->text());
    } else if (GridOpen() && !host_.OpenTableName().empty()) {
        ApplySearch(buscarPor_->text());
    }
}

void TfrmDatos::SetSavedFiltersVisible(bool visible) {
    pnlFiltrosGuardados_->setVisible(visible);
}
// The switches are read with isHidden, so they give the setting itself even while the form is not
// on screen.
bool TfrmDatos::SearchBarVisible() const {
    return !buscarPor_->isHidden();
}
bool TfrmDatos::FilterRowVisible() const {
    return !pnlFiltros_->isHidden();
}
bool TfrmDatos::SavedFiltersVisible() const {
    return !pnlFiltrosGuardados_->isHidden();
}

// Returning false lets the widget handle the event as usual; returning true ends it here. Only
// Enter is ever taken over, and only in the search box and the value boxes.
bool TfrmDatos::eventFilter(QObject* watched, QEvent* event) {
    // Placed again when the row is resized or comes back into view (the
    // columns may have changed while the tab was hidden).
    if (watched == pnlFiltros_ &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show)) {
        LayoutFilterBar();
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) return false;
    if (watched == buscarPor_) {
        // Enter with Shift, Ctrl or Alt is swallowed in the search box without searching. The
        // filter boxes make no such difference.
        if (!IsPlainEnter(key)) return true;
        ApplySearch(buscarPor_->text());
        return true;
    }
    for (auto& e : editors_)
        if (watched == e.Valor || watched == e.Hasta) {
            // Has to come before the search, since CollectFilters passes over an editor that still
            // has no operator.
            if (watched == e.Valor) ChooseOperatorForEnteredValue(e);
            ApplySearch(buscarPor_->text());
            return true;
        }
    return false;
}

void TfrmDatos::ChooseOperatorForEnteredValue(TEditorFiltro& e) {
    // A value entered under "(sin filtro)" asks for the filter that the
    // placeholder promises: "contiene" for texts, "igual" for the rest.
    if (e.Operador->currentIndex() != ofNinguno || e.Valor->text().trimmed().isEmpty()) return;
    // So "12" entered in a number column becomes "igual", and "ana" in a text or memo column
    // "contiene". Setting the index fires OperatorChanged, which updates the hints and the marked
    // titles.
    const bool text = e.Tipo == fkText || e.Tipo == fkMemo;
    e.Operador->setCurrentIndex(text ? ofContiene : ofIgual);
}
