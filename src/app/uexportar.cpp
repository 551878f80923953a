/*
 * Builds the export dialog and turns its controls into one call of the export callback.
 * RefreshSource asks the source callback what is open and stores the table name, and the button
 * then works on that stored name without asking again. ChooseAndExport goes from format to target
 * file to overwrite check, and hands over only if no step is cancelled. The dialog writes no file
 * itself and remembers the last folder chosen for the next export.
 */
#include "app/uexportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/ucontroles.h"
#include "app/udialogos.h"
#include "app/uimportar.h"
#include "app/uprogreso.h"
#include "core/uieformato.h"
#include "core/uietexto.h"

namespace {

constexpr const char* kSinTabla = "Ninguna tabla abierta: abra una tabla antes de exportar.";

// The font is taken by value, so the widget changes only when the caller passes the result to
// setFont.
QFont Bold(QFont font) {
    font.setBold(true);
    return font;
}

}  // namespace

TfrmExportar::TfrmExportar(QWidget* parent, TIEDialogosApp& dialogs, TIEConsultaOrigen source,
                           TIEExportarTabla exportTable)
    : QDialog(parent),
      dialogs_(dialogs),
      source_(std::move(source)),
      exportTable_(std::move(exportTable)) {
    setObjectName("frmExportar");
    setWindowTitle("Exportar");
    // The controls must exist before the size is fixed, because sizeHint comes from their layout.
    // Each dimension takes the larger value: a hint of 760 x 300 gives 760 x 330.
    BuildControls();
    // Wide enough for every caption in the user's font.
    setFixedSize(QSize(700, 330).expandedTo(sizeHint()));
}

void TfrmExportar::BuildControls() {
    auto* origen = Named("lblOrigen", new QLabel("Origen:", this));
    origen->setFont(Bold(origen->font()));
    lblTablaActual_ = Named("lblTablaActual", new QLabel("Ninguna tabla abierta", this));

    cmbFormato_ = Named("cmbFormato", new QComboBox(this));
    TIEStringArray names;
    // Called here for the names alone. Their order matters: SelectedFormat turns the combo index
    // straight into a format position.
    ExportFilter(&names);
    for (const std::string& name : names)
        cmbFormato_->addItem(QString::fromStdString(name));

    chkEncabezados_ = Named("chkEncabezados", new QCheckBox("Incluir fila de encabezados", this));
    chkEncabezados_->setChecked(true);
    cmbSeparador_ = Named("cmbSeparador", new QComboBox(this));
    // Separator 1 lands at combo index 0 and separator 4 at index 3, which is why Options adds 1
    // to the index.
    for (int i = 1; i < 5; ++i)
        cmbSeparador_->addItem(SeparatorCaption(i));  // no "Automático"
    chkCrearTabla_ = Named("chkCrearTabla", new QCheckBox("SQL: incluir CREATE TABLE", this));
    chkCrearTabla_->setChecked(true);
    chkApaisado_ = Named("chkApaisado", new QCheckBox("PDF: hoja apaisada", this));
    chkApaisado_->setChecked(true);
    edtTitulo_ = Named("edtTitulo", new QLineEdit(this));
    edtTitulo_->setPlaceholderText("Para HTML y PDF");
    chkSoloFiltrado_ = Named("chkSoloFiltrado", new QCheckBox(this));

    btnExportar_ = Named("btnExportar", new QPushButton("Exportar tabla...", this));
    btnExportar_->setFont(Bold(btnExportar_->font()));
    btnExportar_->setDefault(true);
    connect(btnExportar_, &QPushButton::clicked, this, &TfrmExportar::ChooseAndExport);
    auto* ayuda =
        Named("lblAyuda", new QLabel("Sin marcar la casilla se exporta\nla tabla entera.", this));
    ayuda->setStyleSheet("color: grey");
    auto* cerrar = Named("btnCerrar", new QPushButton("Cerrar", this));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);

    auto* grid = new QGridLayout;
    const std::pair<const char*, QWidget*> rows[] = {
        {"Formato:", cmbFormato_}, {"Separador CSV:", cmbSeparador_}, {"Título:", edtTitulo_}};
    int row = 0;
    grid->addWidget(origen, row, 0);
    grid->addWidget(lblTablaActual_, row++, 1);
    // row advances only after the editor is placed, so a label and its editor share a row.
    for (const auto& [caption, editor] : rows) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(editor);
        grid->addWidget(label, row, 0);
        grid->addWidget(editor, row++, 1);
    }
    auto* checks = new QVBoxLayout;
    for (QCheckBox* box : {chkEncabezados_, chkCrearTabla_, chkApaisado_, chkSoloFiltrado_})
        checks->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnExportar_);
    buttons->addWidget(ayuda, 1);
    buttons->addWidget(cerrar);

    // The inner layouts were created without a parent; adding them to this one gives them their
    // owner.
    auto* main = new QVBoxLayout(this);
    main->addLayout(grid);
    main->addLayout(checks);
    main->addStretch();
    main->addLayout(buttons);
    // Last, since it writes to the label, title, check box and button created above.
    RefreshSource();
}

void TfrmExportar::showEvent(QShowEvent* event) {
    RefreshSource();
    QDialog::showEvent(event);
}

void TfrmExportar::RefreshSource() {
    // With no source callback the default structure is used, which has an empty table name and so
    // counts as no open table.
    const TIEOrigenExportacion src = source_ ? source_() : TIEOrigenExportacion();
    table_ = src.Tabla;
    const bool hasTable = !table_.empty();
    if (hasTable) {
        // All four texts go into a single arg call, which substitutes in one pass. With chained
        // calls, a table name containing "%2" would be taken for a placeholder.
        lblTablaActual_->setText(QString::fromUtf8("%1   (%2 fila(s), %3 campo(s))  ·  %4")
                                     .arg(QString::fromStdString(table_), ThousandsText(src.Filas),
                                          ThousandsText(src.Campos),
                                          QString::fromStdString(ExtractFileName(src.BaseDatos))));
        // Only a blank title is filled in, so text already in the box survives a refresh.
        if (edtTitulo_->text().trimmed().isEmpty())
            edtTitulo_->setText(QString::fromStdString(table_));
    } else {
        lblTablaActual_->setText(kSinTabla);
    }
    btnExportar_->setEnabled(hasTable);
    // Cleared before enabling or disabling, so a tick made under an earlier filter cannot reach
    // the next export through a disabled box.
    chkSoloFiltrado_->setChecked(false);
    chkSoloFiltrado_->setEnabled(src.FiltroActivo);
    chkSoloFiltrado_->setText(
        QString::fromUtf8("Exportar sólo lo que se ve filtrado en la rejilla (") +
        (src.FiltroActivo ? ThousandsText(src.Filas) + " fila(s))"
                          : QString("ahora no hay filtro)")));
}

// Combo indexes start at 0 and format positions at 1. An empty selection (-1) asks for position 0,
// and an unknown format falls back to CSV.
TIEFormat TfrmExportar::SelectedFormat() const {
    const TIEFormat format = FormatAtPosition(cmbFormato_->currentIndex() + 1, true);
    return format == ifUnknown ? ifCsv : format;
}

TIEOptions TfrmExportar::Options(const std::string& table) const {
    TIEOptions o;
    o.WriteHeader = chkEncabezados_->isChecked();
    o.CreateTable = chkCrearTabla_->isChecked();
    o.Landscape = chkApaisado_->isChecked();
    // Index 0 picks separator 1 and index 3 picks separator 4. With nothing selected, -1 is raised
    // to 0 and also gives separator 1, so entry 0, which the combo does not offer, is never used.
    o.Delimiter = kImportSeparators[std::max(0, cmbSeparador_->currentIndex()) + 1];
    const std::string title = edtTitulo_->text().trimmed().toStdString();
    o.Title = title.empty() ? table : title;
    o.TableName = table;
    return o;
}

void TfrmExportar::ChooseAndExport() {
    // The button is disabled without a table, but this method is public and can be called
    // directly.
    if (table_.empty()) {
        dialogs_.Informacion("Exportar", "No hay ninguna tabla abierta.");
        return;
    }
    const TIEFormat format = SelectedFormat();
    const QString name = FormatNames[format];
    const QString ext = FormatExtensions[format];
    // The extension is stored without its dot: "csv" gives the pattern "*.csv" here and the
    // default suffix ".csv" below.
    const QString filter = QString("%1|*.%2|Todos los archivos (*.*)|*.*").arg(name, ext);
    const QString chosen =
        dialogs_.ElegirDestino("Archivo de destino", workFolder_, filter, "." + ext,
                               QString::fromStdString(table_) + "." + ext);
    if (chosen.isEmpty()) return;
    // Remembered as soon as a file is chosen, even if the user then refuses to replace an existing
    // one.
    workFolder_ = QFileInfo(chosen).absolutePath();
    const std::string target = EnsureExtension(chosen.toStdString(), format);
    // The save dialog asked about the name as typed; a completed name is
    // another file, which must not be replaced without asking either.
    if (target != chosen.toStdString() && QFileInfo::exists(QString::fromStdString(target)) &&
        !dialogs_.Confirmar("Exportar",
                            Format("El archivo \"%s\" ya existe.\r\n¿Desea reemplazarlo?", target),
                            taAdvertencia, true))
        return;
    // Without an export callback the choice has no effect.
    if (exportTable_) exportTable_(target, format, Options(table_), chkSoloFiltrado_->isChecked());
}
