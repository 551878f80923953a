/*
 * Builds the import dialog and converts between its controls and a TIEOptions value: SetOptions
 * fills the controls, and Options reads them back with unusable numbers replaced by defaults. The
 * import button picks one or more files and hands them to the callback with the current options.
 * The preview button picks one file, keeps it with its format and the kinds chosen per column, and
 * redraws both tables whenever a kind changes. Importing the previewed file sends the same options
 * plus those kinds. Both ways share the working folder, which follows the last choice made.
 */
#include "app/uimportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/udialogos.h"
#include "core/uietexto.h"
#include "engine/uievistaprevia.h"

// The place in this array is the entry's index in cmbSeparador_, so it must keep the order of
// kSeparatorCaptions. Choosing "Tabulador", for example, gives index 3 and so '\t'.
const char kImportSeparators[5] = {0, ';', ',', '\t', '|'};

namespace {

const char* const kSeparatorCaptions[5] = {"Automático", "Punto y coma  ;", "Coma  ,", "Tabulador",
                                           "Barra vertical  |"};

// The encodings offered for text files: the caption and the name the
// engine takes ("" detects it).
const std::pair<const char*, const char*> kEncodings[] = {
    {"Automática", ""},       {"UTF-8", "UTF-8"},       {"Windows-1252", "windows-1252"},
    {"DOS 850", "ibm-850"},   {"DOS 437", "ibm-437"},   {"ISO-8859-15", "ISO-8859-15"},
    {"UTF-16LE", "UTF-16LE"}, {"UTF-16BE", "UTF-16BE"},
};

// The comparison is exact, upper and lower case included: "ibm-850" gives 3. A name that is not in
// the table falls back to 0, so the dialog shows it as automatic and Options no longer returns it.
int EncodingPosition(const std::string& encoding) {
    for (int i = 0; i < int(std::size(kEncodings)); ++i)
        if (encoding == kEncodings[i].second) return i;
    return 0;
}

// The kinds a column may be given in the preview, after "Automático".
constexpr TIEFieldKind kChoosableKinds[] = {fkText,     fkInteger, fkFloat, fkDate,
                                            fkDateTime, fkTime,    fkBool};

// '|' gives 4. A delimiter outside the list gives 0, so it is shown as automatic and is read back
// that way.
int SeparatorPosition(char delimiter) {
    for (int i = 0; i < 5; ++i)
        if (kImportSeparators[i] == delimiter) return i;
    return 0;
}

// The entry as an integer, or fallback when it is not one.
int IntegerOr(const QLineEdit* edit, int fallback) {
    bool ok = false;
    // toInt also fails on an empty text and on a number too large for an int, so the fallback
    // covers those cases as well as letters.
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

// The box belongs to parent; the layout only places it. The object name is what findChild and
// style sheets can look it up by.
QCheckBox* AddCheck(QWidget* parent, QLayout* layout, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

// The label is owned by parent but is in no layout yet; the caller has to add it to one.
QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

// A position outside 0 to 4, such as the -1 of a combo box with nothing selected, gives an empty
// text instead of a read beyond the table.
const char* SeparatorCaption(int position) {
    return position >= 0 && position < 5 ? kSeparatorCaptions[position] : "";
}

// The order matters: BuildControls makes the controls that sizeHint measures and that SetOptions
// fills. dialogs is kept by reference and must outlive this dialog. The callback may be empty; it
// is tested before each call.
TfrmImportar::TfrmImportar(QWidget* parent, TIEDialogosApp& dialogs, TIEImportarArchivo importFile)
    : QDialog(parent), dialogs_(dialogs), importFile_(std::move(importFile)) {
    setObjectName("frmImportar");
    setWindowTitle("Importar");
    BuildControls();
    // Wide enough for every caption in the user's font.
    setFixedSize(QSize(820, 416).expandedTo(sizeHint()));
    // Starts from the default options, so Options gives a complete answer even if the caller never
    // calls SetOptions.
    SetOptions(TIEOptions());
}

// Creates the controls that the other methods reach through members, then stacks the options
// group, the preview group and the bottom row. Everything made here gets this dialog or one of its
// groups as parent, so nothing has to be deleted by hand.
void TfrmImportar::BuildControls() {
    auto* group = new QGroupBox(" Opciones de importación ", this);
    group->setObjectName("grpOpciones");
    auto* left = new QVBoxLayout;
    chkEncabezado_ = AddCheck(group, left, "chkEncabezado", "La primera fila son los encabezados");
    chkInferir_ = AddCheck(group, left, "chkInferir", "Deducir tipos de los campos");

    auto* fields = new QGridLayout;
    cmbSeparador_ = new QComboBox(group);
    cmbSeparador_->setObjectName("cmbSeparador");
    for (const char* caption : kSeparatorCaptions)
        cmbSeparador_->addItem(caption);
    cmbCodificacion_ = new QComboBox(group);
    cmbCodificacion_->setObjectName("cmbCodificacion");
    // Entries go in by table order, because Options uses the combo's index directly as an index
    // into kEncodings. The separator combo above relies on the same rule.
    for (const auto& [caption, name] : kEncodings)
        cmbCodificacion_->addItem(caption);
    edtHoja_ = new QLineEdit(group);
    edtHoja_->setObjectName("edtHoja");
    edtHoja_->setPlaceholderText("1ª hoja / tabla");
    edtTablaHtml_ = new QLineEdit(group);
    edtTablaHtml_->setObjectName("edtTablaHtml");
    edtMaxFilas_ = new QLineEdit(group);
    edtMaxFilas_->setObjectName("edtMaxFilas");
    edtPaginas_ = new QLineEdit(group);
    edtPaginas_->setObjectName("edtPaginas");
    edtPaginas_->setPlaceholderText("todas; p. ej. 2-5");
    edtSaltarFilas_ = new QLineEdit(group);
    edtSaltarFilas_->setObjectName("edtSaltarFilas");
    edtSaltarFilas_->setPlaceholderText("Automático");
    const std::pair<const char*, QWidget*> rows[] = {{"Separador CSV:", cmbSeparador_},
                                                     {"Codificación:", cmbCodificacion_},
                                                     {"Hoja / tabla:", edtHoja_},
                                                     {"Tabla HTML nº:", edtTablaHtml_},
                                                     {"Máx. filas (0 = todas):", edtMaxFilas_},
                                                     {"Páginas (PDF):", edtPaginas_},

                                                     {"Saltar filas:", edtSaltarFilas_}};
    int row = 0;
    for (const auto& [caption, editor] : rows) {
        auto* label = new QLabel(caption, group);
        // The buddy link ties the caption to its editor, which lets accessibility tools name the
        // field.
        label->setBuddy(editor);
        fields->addWidget(label, row, 0);
        // row grows only in this second call, so a caption and its editor land on the same grid
        // row.
        fields->addWidget(editor, row++, 1);
    }
    left->addLayout(fields);
    left->addWidget(
        NamedLabel(group, "lblAyudaOpc", "Se aplican al archivo que se importe a continuación."));
    left->addStretch();

    auto* right = new QVBoxLayout;
    right->addWidget(
        NamedLabel(group, "lblDerivadas", "Columnas que se añaden a la tabla importada:"));
    chkFechas_ = AddCheck(group, right, "chkFechas",
                          "Por cada fecha: Año, Periodo, Mes, Día (y Hora/Minuto si la trae)");
    chkLogicos_ = AddCheck(group, right, "chkLogicos", "Por cada lógico: campo alterno con 1/0");
    chkOrigen_ = AddCheck(group, right, "chkOrigen",
                          "El archivo de origen de cada fila (campo Archivo_Origen)");
    right->addWidget(
        NamedLabel(group, "lblAcumular", "Acumular varios archivos en una misma tabla:"));
    chkAcumular_ = AddCheck(
        group, right, "chkAcumular",
        "Añadir a la tabla que está abierta, sin preguntar (exige que tenga la misma estructura)");
    right->addStretch();

    // Given the group as parent, this layout becomes the group's own; the two columns share its
    // width equally.
    auto* columns = new QHBoxLayout(group);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* importButton = new QPushButton("Importar archivo...", this);
    importButton->setObjectName("btnImportar");
    QFont bold = importButton->font();
    bold.setBold(true);
    importButton->setFont(bold);
    // As the default button, it is also clicked by Enter in one of the line edits.
    importButton->setDefault(true);
    connect(importButton, &QPushButton::clicked, this, &TfrmImportar::ChooseAndImport);
    auto* closeButton = new QPushButton("Cerrar", this);
    closeButton->setObjectName("btnCerrar");
    // Closing is a reject, yet the main window reads the controls after exec whatever its result,
    // so the options set here are kept.
    connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* destino =
        NamedLabel(this, "lblDestino",
                   "Se creará una tabla en la base de datos con la estructura del archivo.");
    auto* sql =
        NamedLabel(this, "lblSql",
                   "Las acciones sobre la tabla ya abierta (Consulta SQL y Eliminar tabla)\n"
                   "están en el menú Análisis → Cambio de Datos.");
    for (QLabel* note : {destino, sql})
        note->setStyleSheet("color: grey");

    auto* bottom = new QHBoxLayout;
    auto* notes = new QVBoxLayout;
    notes->addWidget(importButton, 0, Qt::AlignLeft);
    notes->addWidget(destino);
    notes->addWidget(sql);
    bottom->addLayout(notes, 1);
    bottom->addWidget(closeButton, 0, Qt::AlignBottom);

    auto* main = new QVBoxLayout(this);
    // The stretch factors 1 and 2 give the preview twice the share of spare height that the
    // options get.
    main->addWidget(group, 1);
    main->addWidget(BuildPreview(), 2);
    main->addLayout(bottom);
}

// Returns the group for the caller to place. The tables start without rows, and RefreshPreview
// sets their size from what it reads.
QWidget* TfrmImportar::BuildPreview() {
    auto* group = new QGroupBox(" Vista previa ", this);
    group->setObjectName("grpVistaPrevia");
    auto* previewButton = new QPushButton("Vista previa...", group);
    previewButton->setObjectName("btnVistaPrevia");
    connect(previewButton, &QPushButton::clicked, this, &TfrmImportar::ChooseAndPreview);
    btnImportarVista_ = new QPushButton("Importar este archivo", group);
    btnImportarVista_->setObjectName("btnImportarVista");
    // Stays disabled until a preview has been read without error; RefreshPreview switches it both
    // ways.
    btnImportarVista_->setEnabled(false);
    connect(btnImportarVista_, &QPushButton::clicked, this, &TfrmImportar::ImportPreviewed);
    lblVistaPrevia_ = NamedLabel(group, "lblVistaPrevia",
                                 "Nada se escribe hasta importar; se muestran las 200 primeras "
                                 "filas tal como se guardarían.");
    lblVistaPrevia_->setWordWrap(true);
    tblColumnas_ = new QTableWidget(0, 3, group);
    tblColumnas_->setObjectName("tblColumnas");
    tblColumnas_->setHorizontalHeaderLabels({"Columna", "Tipo", "Motivo"});
    tblColumnas_->horizontalHeader()->setStretchLastSection(true);
    tblVistaPrevia_ = new QTableWidget(0, 0, group);
    tblVistaPrevia_->setObjectName("tblVistaPrevia");
    // The cells only mirror the preview. A kind is changed through the combo box that
    // RefreshPreview puts in column 1, not by typing.
    for (QTableWidget* table : {tblColumnas_, tblVistaPrevia_})
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(previewButton);
    buttons->addWidget(btnImportarVista_);
    buttons->addWidget(lblVistaPrevia_, 1);
    auto* tables = new QHBoxLayout;
    tables->addWidget(tblColumnas_, 1);
    tables->addWidget(tblVistaPrevia_, 2);
    auto* layout = new QVBoxLayout(group);
    layout->addLayout(buttons);
    layout->addLayout(tables, 1);
    return group;
}

// The reverse of Options. It touches the option controls only: the previewed file and the kinds
// chosen for it stay as they are.
void TfrmImportar::SetOptions(const TIEOptions& options) {
    chkEncabezado_->setChecked(options.HasHeader);
    chkInferir_->setChecked(options.InferTypes);
    cmbSeparador_->setCurrentIndex(SeparatorPosition(options.Delimiter));
    cmbCodificacion_->setCurrentIndex(EncodingPosition(options.Encoding));
    edtHoja_->setText(QString::fromStdString(options.SheetName));
    // The engine counts HTML tables from 0 and the user from 1: index 0 is shown as 1, and Options
    // takes the 1 off again.
    edtTablaHtml_->setText(QString::number(options.HtmlTableIndex + 1));
    edtMaxFilas_->setText(QString::number(options.MaxRows));
    edtPaginas_->setText(QString::fromStdString(options.Paginas));
    // A negative count means automatic and is shown as an empty field, so that the placeholder
    // appears. Zero is shown as "0", because skipping no lines is not the same as detecting how
    // many to skip.
    edtSaltarFilas_->setText(options.SkipRows < 0 ? QString() : QString::number(options.SkipRows));
    chkFechas_->setChecked(options.DeriveDates);
    chkLogicos_->setChecked(options.DeriveLogicals);
    chkOrigen_->setChecked(options.AddSourceColumn);
    chkAcumular_->setChecked(false);
}

// Starts from a default TIEOptions, so a field without a control here keeps its default. The kinds
// chosen in the preview are left out; PreviewOptions adds them.
TIEOptions TfrmImportar::Options() const {
    TIEOptions o;
    o.HasHeader = chkEncabezado_->isChecked();
    o.InferTypes = chkInferir_->isChecked();
    // currentIndex is -1 when nothing is selected; the maximum with 0 turns that into the
    // automatic entry and keeps the index inside the array.
    o.Delimiter = kImportSeparators[std::max(0, cmbSeparador_->currentIndex())];
    o.Encoding = kEncodings[std::max(0, cmbCodificacion_->currentIndex())].second;
    o.SheetName = edtHoja_->text().trimmed().toStdString();
    // Table numbers start at 1; anything else means the first table.
    o.HtmlTableIndex = std::max(1, IntegerOr(edtTablaHtml_, 1)) - 1;
    // Zero means all rows, so an empty field, a word or "-5" all end as no limit.
    o.MaxRows = std::max(0, IntegerOr(edtMaxFilas_, 0));
    o.Paginas = edtPaginas_->text().trimmed().toStdString();
    // Empty (or not a count): the lines above the table are found.
    o.SkipRows = std::max(-1, IntegerOr(edtSaltarFilas_, -1));
    o.DeriveDates = chkFechas_->isChecked();
    o.DeriveLogicals = chkLogicos_->isChecked();
    o.AddSourceColumn = chkOrigen_->isChecked();
    o.AppendToOpen = chkAcumular_->isChecked();
    return o;
}

// On cancel it returns an empty name and leaves both format and the working folder untouched. The
// format comes from the filter entry selected in the dialog, not from the file's extension.
std::string TfrmImportar::ChooseFile(TIEFormat& format) {
    int filterIndex = 1;  // "Todos los soportados"
    const QString file =
        dialogs_.ElegirArchivo("Seleccione el archivo a importar", workFolder_,
                               QString::fromStdString(ImportFilter()), filterIndex);
    if (file.isEmpty()) return {};
    workFolder_ = QFileInfo(file).absolutePath();
    format = FormatAtPosition(filterIndex, false);
    return file.toStdString();
}

void TfrmImportar::ChooseAndPreview() {
    TIEFormat format = ifUnknown;
    const std::string file = ChooseFile(format);
    // A cancelled choice returns before any member changes, so the former preview stays on show
    // and can still be imported.
    if (file.empty()) return;
    previewFile_ = file;
    previewFormat_ = format;
    // Kinds are stored by column name. Without this, a choice made for one file would be applied
    // to a column of the same name in the next.
    chosenKinds_.clear();
    RefreshPreview();
}

// Reads the controls at the moment of the call. Preview and import both come through here, so they
// apply the same rules to the file.
TIEOptions TfrmImportar::PreviewOptions() const {
    TIEOptions o = Options();
    o.ForcedKinds = chosenKinds_;
    return o;
}

void TfrmImportar::RefreshPreview() {
    try {
        // Runs before any control is changed, so a file that cannot be read leads straight to the
        // handler below, with no table half filled.
        const ImportPreview preview = PreviewImport(previewFile_, previewFormat_, PreviewOptions());
        btnImportarVista_->setEnabled(true);
        lblVistaPrevia_->setText(QString::fromStdString(JoinText(preview.Log, "\n")));
        // clear drops the cells and headers but keeps the table's size, hence the new counts right
        // after it.
        tblVistaPrevia_->clear();
        tblVistaPrevia_->setColumnCount(int(preview.Columns.size()));
        tblVistaPrevia_->setRowCount(int(preview.Rows.size()));
        tblColumnas_->setRowCount(int(preview.Columns.size()));
        QStringList names;
        for (size_t c = 0; c < preview.Columns.size(); ++c) {
            const ColumnPreview& column = preview.Columns[c];
            names << QString::fromStdString(column.Name);
            tblColumnas_->setItem(int(c), 0, new QTableWidgetItem(names.back()));
            tblColumnas_->setItem(int(c), 2,
                                  new QTableWidgetItem(QString::fromStdString(column.Reason)));
            // A combo box left from the former preview would cover the plain text that a column
            // not taken from the file gets next.
            tblColumnas_->removeCellWidget(int(c), 1);
            // A column that does not come from the file has its kind shown as plain text: there is
            // nothing to choose for it.
            if (!column.FromFile) {
                tblColumnas_->setItem(int(c), 1, new QTableWidgetItem(NombresTipo[column.Kind]));
                continue;
            }
            auto* kinds = new QComboBox(tblColumnas_);
            kinds->setObjectName(QString("cmbTipo_%1").arg(c + 1));
            kinds->addItem(QString("Automático (%1)").arg(NombresTipo[column.Kind]));
            for (const TIEFieldKind kind : kChoosableKinds)
                kinds->addItem(NombresTipo[kind]);
            // The combo boxes are built anew on every refresh, so the earlier choice for this
            // column is looked up by name and selected again. Entry 0 is the automatic one, which
            // shifts the kinds by one: fkFloat is at 2 in kChoosableKinds and so at entry 3.
            const auto chosen = std::find_if(chosenKinds_.begin(), chosenKinds_.end(),
                                             [&](const auto& k) { return k.first == column.Name; });
            if (chosen != chosenKinds_.end())
                kinds->setCurrentIndex(int(std::find(std::begin(kChoosableKinds),
                                                     std::end(kChoosableKinds), chosen->second) -
                                           std::begin(kChoosableKinds)) +
                                       1);
            // Connected only after the selection above. Otherwise restoring a choice would itself
            // ask for a refresh, which would restore it again without end. The name is captured by
            // value because preview is gone when the handler runs.
            connect(kinds, &QComboBox::currentIndexChanged, this,
                    [this, name = column.Name](int i) {
                        // The old choice goes first, so a name has at most one entry. Index 0 adds
                        // nothing back, which returns the column to automatic.
                        std::erase_if(chosenKinds_, [&](const auto& k) { return k.first == name; });
                        if (i > 0) chosenKinds_.emplace_back(name, kChoosableKinds[i - 1]);
                        // Queued: the combo that calls is one of those the refresh replaces.
                        QMetaObject::invokeMethod(this, &TfrmImportar::RefreshPreview,
                                                  Qt::QueuedConnection);
                    });
            tblColumnas_->setCellWidget(int(c), 1, kinds);
        }
        tblVistaPrevia_->setHorizontalHeaderLabels(names);
        for (size_t r = 0; r < preview.Rows.size(); ++r)
            for (size_t c = 0; c < preview.Rows[r].size(); ++c) {
                // A cell without a value is written as NULL to tell it apart from an empty text.
                const auto& cell = preview.Rows[r][c];
                tblVistaPrevia_->setItem(
                    int(r), int(c),
                    new QTableWidgetItem(cell ? QString::fromStdString(*cell) : QString("NULL")));
            }
    } catch (const EIEError& e) {
        // After a failed read no rows of the former preview remain and the import button is off;
        // the label carries the reason.
        btnImportarVista_->setEnabled(false);
        tblColumnas_->setRowCount(0);
        tblVistaPrevia_->setRowCount(0);
        lblVistaPrevia_->setText(QString::fromStdString(e.what()));
    }
}

void TfrmImportar::ImportPreviewed() {
    // Does nothing before a file has been previewed or when the dialog was given no callback.
    if (previewFile_.empty() || !importFile_) return;
    importFile_({previewFile_}, previewFormat_, PreviewOptions());
}

void TfrmImportar::ChooseAndImport() {
    int filterIndex = 1;  // "Todos los soportados"
    // Several files may be chosen. They all go to the callback in one call, with one format and
    // one set of options, and the first one decides the working folder.
    const QStringList chosen =
        dialogs_.ElegirArchivos("Seleccione el archivo a importar", workFolder_,
                                QString::fromStdString(ImportFilter()), filterIndex);
    if (chosen.isEmpty()) return;
    workFolder_ = QFileInfo(chosen.first()).absolutePath();
    const TIEFormat format = FormatAtPosition(filterIndex, false);
    TIEStringArray files;
    for (const QString& file : chosen)
        files.push_back(file.toStdString());
    if (importFile_) importFile_(files, format, Options());
}
