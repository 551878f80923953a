/*
 * Takes SQL typed in an editor, has the store classify it and sends it down one of two paths: a
 * query whose dataset feeds the result grid, or a change that the user must confirm first. The
 * host window supplies the store, the progress window, the dialogs and the log. The grid model
 * only points at the dataset this dialog owns, so the two are parted before the next statement, a
 * clear or closing. Filling the table list settles the chosen table, which decides the field list
 * and the structure download.
 */
#include "app/umantto.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

#include "app/ucontroles.h"
#include "app/udialogos.h"
#include "app/umodelo.h"
#include "app/uprogreso.h"
#include "core/uieformato.h"
#include "store/uiecomandos.h"
#include "store/uiesentencia.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kCaption = "Mantenimiento";
constexpr const char* kSinResultados = "Sin resultados todavía.";

// The name goes through QuotedIdent so that the proposed statement can be run as it stands.
QString SelectAll(const QString& table) {
    return "SELECT * FROM " + ToQt(QuotedIdent(table.toStdString()));
}

}  // namespace

// The host is kept by reference and called from the event handlers, so it must outlive the dialog.
// Its window becomes the dialog's parent.
TfrmMantto::TfrmMantto(MaintenanceFormHost& main) : QDialog(main.Ventana()), main_(main) {
    setObjectName("frmMantto");
    setWindowTitle("Mantenimiento de la base de datos");
    setSizeGripEnabled(true);
    setMinimumSize(720, 600);
    BuildControls();
}

// Members are destroyed before QObject deletes the child widgets, so without this call the model
// would for a while point at a dataset already freed.
TfrmMantto::~TfrmMantto() {
    ReleaseResult();
}

void TfrmMantto::BuildControls() {
    auto* layout = new QGridLayout(this);
    layout->addWidget(Named("lblConsulta", new QLabel("Consulta:", this)), 0, 0);
    memSql_ = Named("memSql", new QPlainTextEdit(this));
    memSql_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    memSql_->setLineWrapMode(QPlainTextEdit::NoWrap);
    memSql_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    memSql_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The editor has the focus while the user types and would see the run keys first. The filter
    // takes them before the editor can treat them as input.
    memSql_->installEventFilter(this);
    layout->addWidget(memSql_, 1, 0, 3, 1);

    auto* side = new QVBoxLayout;
    side->addWidget(Named("lblTablas", new QLabel("Tablas:", this)));
    cmbTablas_ = Named("cmbTablas", new QComboBox(this));
    side->addWidget(cmbTablas_);
    lblCampos_ = Named("lblCampos", new QLabel("Campos:", this));
    side->addWidget(lblCampos_);
    lstCampos_ = Named("lstCampos", new QListWidget(this));
    side->addWidget(lstCampos_, 1);
    layout->addLayout(side, 0, 1, 4, 1);

    auto* commands = new QHBoxLayout;
    auto* btnEjecutar = Named("btnEjecutar", new QPushButton("Ejecutar", this));
    btnEjecutar->setDefault(true);
    auto* btnLimpiar = Named("btnLimpiar", new QPushButton("Limpiar consulta", this));
    btnEstructura_ = Named("btnEstructura", new QPushButton("Descargar estructura SQL...", this));
    btnEstructura_->setToolTip(
        "Guarda en un archivo .sql el CREATE TABLE de la tabla elegida, con sus índices y "
        "disparadores.");
    commands->addWidget(btnEjecutar);
    commands->addWidget(btnLimpiar);
    commands->addWidget(btnEstructura_);
    commands->addStretch();
    auto* ayuda = Named("lblAyuda",
                        new QLabel("F5 o Ctrl+Intro ejecutan.\nLa tabla elegida y el campo que\nse "
                                   "pulse se escriben en la consulta.",
                                   this));
    ayuda->setStyleSheet("color: grey");
    commands->addWidget(ayuda);
    layout->addLayout(commands, 4, 0, 1, 2);

    lblResultado_ = Named("lblResultado", new QLabel(kSinResultados, this));
    lblResultado_->setWordWrap(true);
    layout->addWidget(lblResultado_, 5, 0, 1, 2);
    gridRes_ = Named("gridRes", new QTableView(this));
    dsRes_ = new TIEModeloRejilla(this);
    dsRes_->setObjectName("dsRes");
    gridRes_->setModel(dsRes_);
    gridRes_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(gridRes_, 6, 0, 1, 2);
    // Of the height to share out, the result grid's row has twice the weight of the editor's row.
    // The columns below are weighted 3 to 1 for the editor.
    layout->setRowStretch(1, 1);
    layout->setRowStretch(6, 2);
    layout->setColumnStretch(0, 3);
    layout->setColumnStretch(1, 1);

    auto* end = new QHBoxLayout;
    end->addStretch();
    auto* btnCerrar = Named("btnCerrar", new QPushButton("Cerrar", this));
    // A button with auto-default on becomes the default one when it gets the focus. Turning it off
    // here leaves that role to btnEjecutar.
    btnCerrar->setAutoDefault(false);
    end->addWidget(btnCerrar);
    layout->addLayout(end, 7, 0, 1, 2);

    // activated: the user's choice only, not the list being filled.
    connect(cmbTablas_, &QComboBox::activated, this, &TfrmMantto::cmbTablasChange);
    connect(lstCampos_, &QListWidget::itemClicked, this, &TfrmMantto::lstCamposClick);
    connect(btnEjecutar, &QPushButton::clicked, this, &TfrmMantto::btnEjecutarClick);
    connect(btnLimpiar, &QPushButton::clicked, this, &TfrmMantto::btnLimpiarClick);
    connect(btnEstructura_, &QPushButton::clicked, this, &TfrmMantto::btnEstructuraClick);
    // reject() ends in done(), so this way out frees the result too.
    connect(btnCerrar, &QPushButton::clicked, this, &QDialog::reject);
}

// ---- Showing and closing ----

void TfrmMantto::showEvent(QShowEvent* event) {
    // Reading the tables at each show picks up those created or dropped in between. It also
    // settles chosenTable_ before the user can act.
    FillTables();
    // Only a blank editor gets a proposal, so a statement already there is kept. With no table
    // open the proposal is just "SELECT ", ready to be completed.
    if (memSql_->toPlainText().trimmed().isEmpty()) {
        const std::string open = main_.OpenTableName();
        // Written by the console itself: choosing a table replaces it.
        SetAutomaticText(open.empty() ? QString("SELECT ") : SelectAll(ToQt(open)));
    }
    memSql_->setFocus();
    QDialog::showEvent(event);
}

// QDialog brings accept(), reject() and the closing of the window through here, so the console's
// query is gone before exec() returns to the main window.
void TfrmMantto::done(int result) {
    ReleaseResult();
    QDialog::done(result);
}

// The model lets go first because it holds a plain pointer to what result_ owns. Swapping the two
// lines would leave it pointing at freed memory.
void TfrmMantto::ReleaseResult() {
    dsRes_->SetDataset(nullptr);
    result_.reset();
}

// ---- Keys ----

bool TfrmMantto::IsRunKey(const QKeyEvent* event) const {
    // F5 counts with any modifiers, while Return and the keypad's Enter need Ctrl. A plain Enter
    // therefore still starts a new line in the editor.
    if (event->key() == Qt::Key_F5) return true;
    return (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
           (event->modifiers() & Qt::ControlModifier);
}

// The event type is tested before the cast, which holds only for key events. Returning true keeps
// the key from the editor; everything else goes on as usual.
bool TfrmMantto::eventFilter(QObject* watched, QEvent* event) {
    if (watched == memSql_ && event->type() == QEvent::KeyPress &&
        IsRunKey(static_cast<QKeyEvent*>(event))) {
        btnEjecutarClick();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// Serves the run keys when the focus is outside the editor, for example in the field list, and
// that widget leaves them unhandled. Other keys go on to QDialog, which gives Escape its meaning.
void TfrmMantto::keyPressEvent(QKeyEvent* event) {
    if (IsRunKey(event)) {
        event->accept();
        btnEjecutarClick();
        return;
    }
    QDialog::keyPressEvent(event);
}

// ---- Table and field picker ----

void TfrmMantto::FillTables() {
    TIEStringArray tables;
    main_.GetTableNames(tables);
    cmbTablas_->clear();
    for (const auto& t : tables)
        cmbTablas_->addItem(ToQt(t));
    // The earlier choice wins, then the main window's open table, then the first one. If B was
    // chosen and has been dropped, leaving A and C with C open, the first search gives -1 and the
    // second gives 1, so C is selected. An empty list leaves -1 and no chosen table.
    int at = cmbTablas_->findText(chosenTable_, Qt::MatchExactly);
    if (at < 0) at = cmbTablas_->findText(ToQt(main_.OpenTableName()), Qt::MatchExactly);
    if (at < 0 && cmbTablas_->count() > 0) at = 0;
    cmbTablas_->setCurrentIndex(at);
    chosenTable_ = at >= 0 ? cmbTablas_->currentText() : QString();
    // Setting the index from code does not emit activated, so the fields must be loaded here by
    // hand. The editor's text stays as it was.
    FillFields();
}

// Fields are read from the store for the chosen table, which need not be the one open in the main
// window. A failure is only logged, so the picker stays usable without a message box.
void TfrmMantto::FillFields() {
    lstCampos_->clear();
    TIEStringArray fields;
    if (!chosenTable_.isEmpty() && main_.IsConnected()) {
        try {
            main_.Store()->GetFieldNames(chosenTable_.toStdString(), fields);
        } catch (const std::exception& e) {
            main_.Log(std::string("ERROR en ManttoDB: ") + e.what());
        }
    }
    for (const auto& f : fields)
        lstCampos_->addItem(ToQt(f));
    lstCampos_->setCurrentRow(-1);
    lblCampos_->setText(QString("Campos (%1):").arg(lstCampos_->count()));
    btnEstructura_->setEnabled(!chosenTable_.isEmpty());
}

void TfrmMantto::cmbTablasChange() {
    chosenTable_ = cmbTablas_->currentText();
    const QString text = memSql_->toPlainText();
    if (!chosenTable_.isEmpty()) {
        // Text the user typed is kept and gets only the quoted name at the caret. A blank editor,
        // or one still holding exactly what the console wrote, gets a whole new SELECT for the
        // table.
        if (!text.trimmed().isEmpty() && text != automaticText_)
            InsertAtCaret(ToQt(QuotedIdent(chosenTable_.toStdString())));
        else
            SetAutomaticText(SelectAll(chosenTable_));
    }
    FillFields();
    memSql_->setFocus();
}

void TfrmMantto::lstCamposClick(QListWidgetItem* item) {
    if (!item) return;
    InsertAtCaret(ToQt(QuotedIdent(item->text().toStdString())));
    // From here on the text counts as the user's own. Even if the insertion is undone, the next
    // table picked is inserted instead of replacing the statement.
    automaticText_.clear();
    memSql_->setFocus();
}

// textCursor() returns a copy, so the moved cursor is handed back to put the caret behind the new
// text. Selected text is replaced by the insertion.
void TfrmMantto::InsertAtCaret(const QString& text) {
    QTextCursor cursor = memSql_->textCursor();
    cursor.insertText(text);
    memSql_->setTextCursor(cursor);
}

// Remembers the text so that cmbTablasChange can tell it from typed text. setPlainText leaves the
// caret at the start, hence the move to the end, where the user goes on writing.
void TfrmMantto::SetAutomaticText(const QString& text) {
    memSql_->setPlainText(text);
    automaticText_ = text;
    QTextCursor cursor = memSql_->textCursor();
    cursor.movePosition(QTextCursor::End);
    memSql_->setTextCursor(cursor);
}

// The chosen table and its fields stay. As the editor is now blank, picking a table writes a full
// SELECT again.
void TfrmMantto::btnLimpiarClick() {
    memSql_->clear();
    automaticText_.clear();
    ReleaseResult();
    lblResultado_->setText(kSinResultados);
    memSql_->setFocus();
}

// ---- Running a statement ----

void TfrmMantto::btnEjecutarClick() {
    const std::string sql = memSql_->toPlainText().trimmed().toStdString();
    if (sql.empty()) {
        main_.Dialogs().Informacion(kCaption, "Escriba una sentencia SQL.");
        return;
    }
    if (!main_.IsConnected()) {
        main_.Dialogs().Error(kCaption, "No hay conexión con la base de datos.");
        return;
    }
    // Set only just before RunChange, so that an error while classifying or querying does not make
    // the main window reopen its table.
    bool change = false;
    try {
        switch (main_.Store()->ClassifyStatement(sql)) {
            case csVacia:
                main_.Dialogs().Informacion(kCaption, "Escriba una sentencia SQL.");
                return;
            case csConsulta:
                RunQuery(sql);
                return;
            // Whatever is neither empty nor a query is handled as a change, and so needs the
            // user's consent.
            default:
                change = true;
                RunChange(sql);
        }
    } catch (const std::exception& e) {
        lblResultado_->setText(QString("ERROR: ") + e.what());
        main_.Log(std::string("ERROR en ManttoDB: ") + e.what());
        main_.Dialogs().Error(kCaption, e.what());
        // A failed change is rolled back, which also closes the grid's query.
        if (change) main_.RefreshAfterSQL();
    }
}

void TfrmMantto::RunQuery(const std::string& sql) {
    ReleaseResult();
    std::unique_ptr<TIEDataset> result;
    // The dataset is received in a local and becomes result_ only if the statement was not
    // stopped. After "Cancelar" the grid stays empty, since the earlier result is already
    // released.
    if (!main_.RunStatement(kCaption, sql, [&] { result = main_.OpenUserQuery(sql); })) {
        lblResultado_->setText(kSentenciaCancelada);
        return;
    }
    result_ = std::move(result);
    dsRes_->SetDataset(result_.get());
    gridRes_->resizeColumnsToContents();
    // OpenUserQuery gives null without a connection; the grid then shows nothing and the count is
    // 0.
    lblResultado_->setText("Registros: " + ThousandsText(result_ ? result_->RecordCount() : 0));
    main_.Log("ManttoDB: " + sql);
}

void TfrmMantto::RunChange(const std::string& sql) {
    // Asked before the release, so answering no leaves the result on show untouched.
    if (!main_.ConfirmStatement(kCaption, sql)) return;
    ReleaseResult();
    int64_t changed = 0;
    const bool done = main_.RunStatement(kCaption, sql, [&] { changed = main_.ExecLogged(sql); });
    lblResultado_->setText(done ? "Sentencia ejecutada: " + ThousandsText(changed) +
                                      " fila(s) afectada(s)."
                                : QString(kSentenciaCancelada));
    // Done after a cancelled statement too. A change may create, drop or alter tables, so the
    // picker is read again before the main window reopens its own.
    FillTables();
    main_.RefreshAfterSQL();
}

// ---- Structure download ----

void TfrmMantto::btnEstructuraClick() {
    const char* caption = "Estructura de la tabla";
    if (chosenTable_.isEmpty()) {
        main_.Dialogs().Informacion(caption, "Elija primero una tabla.");
        return;
    }
    if (!main_.IsConnected()) {
        main_.Dialogs().Error(caption, "No hay conexión con la base de datos.");
        return;
    }
    const std::string table = chosenTable_.toStdString();
    const QString file =
        main_.Dialogs().ElegirDestino("Guardar la estructura de la tabla", ToQt(main_.WorkFolder()),
                                      "Script SQL (*.sql)|*.sql|Todos los archivos (*.*)|*.*",
                                      ".sql", ToQt(StructureFileName(table)));
    // An empty name means that no destination was chosen, so nothing is written.
    if (file.isEmpty()) return;
    try {
        main_.SaveStructureFile(table, file.toStdString());
        // Passing both values to one arg() call fills them in a single pass, so a "%2" inside a
        // table name is not taken for the second placeholder.
        lblResultado_->setText(
            QString("Estructura de \"%1\" guardada en %2").arg(chosenTable_, file));
        main_.Dialogs().Informacion(
            caption,
            Format("Estructura de la tabla \"%s\" guardada en:\r\n%s", table, file.toStdString()));
    } catch (const std::exception& e) {
        lblResultado_->setText(QString("ERROR: ") + e.what());
        main_.Log(std::string("ERROR al guardar la estructura: ") + e.what());
        main_.Dialogs().Error(caption, e.what());
    }
}
