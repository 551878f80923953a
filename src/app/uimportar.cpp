#include "app/uimportar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/udialogos.h"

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

int EncodingPosition(const std::string& encoding) {
    for (int i = 0; i < int(std::size(kEncodings)); ++i)
        if (encoding == kEncodings[i].second) return i;
    return 0;
}

int SeparatorPosition(char delimiter) {
    for (int i = 0; i < 5; ++i)
        if (kImportSeparators[i] == delimiter) return i;
    return 0;
}

// The entry as an integer, or fallback when it is not one.
int IntegerOr(const QLineEdit* edit, int fallback) {
    bool ok = false;
    const int value = edit->text().trimmed().toInt(&ok);
    return ok ? value : fallback;
}

QCheckBox* AddCheck(QWidget* parent, QLayout* layout, const char* name, const QString& text) {
    auto* box = new QCheckBox(text, parent);
    box->setObjectName(name);
    layout->addWidget(box);
    return box;
}

QLabel* NamedLabel(QWidget* parent, const char* name, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    return label;
}

}  // namespace

const char* SeparatorCaption(int position) {
    return position >= 0 && position < 5 ? kSeparatorCaptions[position] : "";
}

TfrmImportar::TfrmImportar(QWidget* parent, TIEDialogosApp& dialogs, TIEImportarArchivo importFile)
    : QDialog(parent), dialogs_(dialogs), importFile_(std::move(importFile)) {
    setObjectName("frmImportar");
    setWindowTitle("Importar");
    BuildControls();
    // Wide enough for every caption in the user's font.
    setFixedSize(QSize(820, 416).expandedTo(sizeHint()));
    SetOptions(TIEOptions());
}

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
    for (const auto& [caption, name] : kEncodings)
        cmbCodificacion_->addItem(caption);
    edtHoja_ = new QLineEdit(group);
    edtHoja_->setObjectName("edtHoja");
    edtHoja_->setPlaceholderText("1ª hoja / tabla");
    edtTablaHtml_ = new QLineEdit(group);
    edtTablaHtml_->setObjectName("edtTablaHtml");
    edtMaxFilas_ = new QLineEdit(group);
    edtMaxFilas_->setObjectName("edtMaxFilas");
    edtSaltarFilas_ = new QLineEdit(group);
    edtSaltarFilas_->setObjectName("edtSaltarFilas");
    edtSaltarFilas_->setPlaceholderText("Automático");
    const std::pair<const char*, QWidget*> rows[] = {{"Separador CSV:", cmbSeparador_},
                                                     {"Codificación:", cmbCodificacion_},
                                                     {"Hoja / tabla:", edtHoja_},
                                                     {"Tabla HTML nº:", edtTablaHtml_},
                                                     {"Máx. filas (0 = todas):", edtMaxFilas_},
                                                     {"Saltar filas:", edtSaltarFilas_}};
    int row = 0;
    for (const auto& [caption, editor] : rows) {
        auto* label = new QLabel(caption, group);
        label->setBuddy(editor);
        fields->addWidget(label, row, 0);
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

    auto* columns = new QHBoxLayout(group);
    columns->addLayout(left, 1);
    columns->addLayout(right, 1);

    auto* importButton = new QPushButton("Importar archivo...", this);
    importButton->setObjectName("btnImportar");
    QFont bold = importButton->font();
    bold.setBold(true);
    importButton->setFont(bold);
    importButton->setDefault(true);
    connect(importButton, &QPushButton::clicked, this, &TfrmImportar::ChooseAndImport);
    auto* closeButton = new QPushButton("Cerrar", this);
    closeButton->setObjectName("btnCerrar");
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
    main->addWidget(group, 1);
    main->addLayout(bottom);
}

void TfrmImportar::SetOptions(const TIEOptions& options) {
    chkEncabezado_->setChecked(options.HasHeader);
    chkInferir_->setChecked(options.InferTypes);
    cmbSeparador_->setCurrentIndex(SeparatorPosition(options.Delimiter));
    cmbCodificacion_->setCurrentIndex(EncodingPosition(options.Encoding));
    edtHoja_->setText(QString::fromStdString(options.SheetName));
    edtTablaHtml_->setText(QString::number(options.HtmlTableIndex + 1));
    edtMaxFilas_->setText(QString::number(options.MaxRows));
    edtSaltarFilas_->setText(options.SkipRows < 0 ? QString() : QString::number(options.SkipRows));
    chkFechas_->setChecked(options.DeriveDates);
    chkLogicos_->setChecked(options.DeriveLogicals);
    chkOrigen_->setChecked(options.AddSourceColumn);
    chkAcumular_->setChecked(false);
}

TIEOptions TfrmImportar::Options() const {
    TIEOptions o;
    o.HasHeader = chkEncabezado_->isChecked();
    o.InferTypes = chkInferir_->isChecked();
    o.Delimiter = kImportSeparators[std::max(0, cmbSeparador_->currentIndex())];
    o.Encoding = kEncodings[std::max(0, cmbCodificacion_->currentIndex())].second;
    o.SheetName = edtHoja_->text().trimmed().toStdString();
    // Table numbers start at 1; anything else means the first table.
    o.HtmlTableIndex = std::max(1, IntegerOr(edtTablaHtml_, 1)) - 1;
    o.MaxRows = std::max(0, IntegerOr(edtMaxFilas_, 0));
    // Empty (or not a count): the lines above the table are found.
    o.SkipRows = std::max(-1, IntegerOr(edtSaltarFilas_, -1));
    o.DeriveDates = chkFechas_->isChecked();
    o.DeriveLogicals = chkLogicos_->isChecked();
    o.AddSourceColumn = chkOrigen_->isChecked();
    o.AppendToOpen = chkAcumular_->isChecked();
    return o;
}

void TfrmImportar::ChooseAndImport() {
    int filterIndex = 1;  // "Todos los soportados"
    const QString file =
        dialogs_.ElegirArchivo("Seleccione el archivo a importar", workFolder_,
                               QString::fromStdString(ImportFilter()), filterIndex);
    if (file.isEmpty()) return;
    workFolder_ = QFileInfo(file).absolutePath();
    const TIEFormat format = FormatAtPosition(filterIndex, false);
    if (importFile_) importFile_(file.toStdString(), format, Options());
}
