/*
 * Lets the user edit the chart definition reached through AnalysisTarget, in a non-modal dialog.
 * Cargar and Refrescar carry the definition to the controls, and Leer carries the controls back. A
 * change by the user goes through OpcionChange, which reads the controls, stores or recalls
 * choices in the settings file, and then has the chart computed again or just redrawn. While code
 * fills the controls actualizando_ is raised, so that their signals are not taken for the user's
 * changes.
 */
#include "app/uanalisis.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/uanfitrion.h"
#include "app/ucontroles.h"
#include "app/uventanas.h"
#include "chart/uiecalculo.h"
#include "chart/uiechartini.h"
#include "chart/uiemascara.h"
#include "chartview/uiechartview.h"
#include "core/uieini.h"
#include "core/uieparseo.h"
#include "store/uiestore.h"

namespace {

bool EnBlanco(const std::string& s) {
    return Trim(s).empty();
}

// Its place is kept like that of the other secondary windows.
constexpr const char* kVentana = "Analisis";

}  // namespace

// Keeps references to host and grafica, so both must outlive the dialog. The controls start with
// fixed defaults; the definition reaches them only when Cargar runs.
TfrmAnalisis::TfrmAnalisis(ChartHost& host, AnalysisTarget& grafica, QWidget* parent)
    : QDialog(parent), host_(host), grafica_(grafica) {
    setObjectName("frmAnalisis");
    setWindowTitle(QString::fromUtf8("Análisis gráfico"));
    setModal(false);
    auto* layout = new QVBoxLayout(this);

    auto* que = new QGroupBox(QString::fromUtf8(" Qué se grafica "), this);
    auto* queForm = new QFormLayout(que);
    cmbTipoGraf_ = Lista("cmbTipoGraf", NombresTipoGrafica, kChartKindCount);
    cmbCampoX_ = new QComboBox(this);
    cmbCampoX_->setObjectName("cmbCampoX");
    clbCamposY_ = new QListWidget(this);
    clbCamposY_->setObjectName("clbCamposY");
    cmbAgregacion_ = Lista("cmbAgregacion", NombresAgregacion, kAgregacionCount);
    cmbOrden_ = Lista("cmbOrden", NombresOrden, kOrdenGraficaCount);
    chkDescendente_ = Casilla("chkDescendente", "Orden descendente", true, orDescendente);
    // No signal of this field is connected: a limit being typed does nothing until Graficar reads
    // it with Leer(true).
    edtMaxCat_ = new QLineEdit("20", this);
    edtMaxCat_->setObjectName("edtMaxCat");
    chkAgruparResto_ = Casilla("chkAgruparResto", "Resto en \"Otros\"", true, orResto);
    queForm->addRow("Tipo:", cmbTipoGraf_);
    queForm->addRow(QString::fromUtf8("Categoría:"), cmbCampoX_);
    queForm->addRow("Valores:", clbCamposY_);
    queForm->addRow("Agrupar:", cmbAgregacion_);
    queForm->addRow("Orden:", cmbOrden_);
    queForm->addRow(QString(), chkDescendente_);
    queForm->addRow(QString::fromUtf8("Máx. categ.:"), edtMaxCat_);
    queForm->addRow(QString(), chkAgruparResto_);

    auto* aspecto = new QGroupBox(" Aspecto ", this);
    auto* aspForm = new QFormLayout(aspecto);
    edtTituloGraf_ = new QLineEdit(this);
    edtTituloGraf_->setObjectName("edtTituloGraf");
    edtTituloGraf_->setPlaceholderText(QString::fromUtf8("Título de la gráfica"));
    chkLeyenda_ = Casilla("chkLeyenda", "Leyenda", true, orOtro);
    chkValores_ = Casilla("chkValores", "Valores", false, orOtro);
    chkRejilla_ = Casilla("chkRejilla", "Rejilla", true, orOtro);
    chkApilado_ = Casilla("chkApilado", "Apilar", false, orOtro);
    cmbFormato_ = Lista("cmbFormato", NombresFormato, kFormatoValorCount);
    edtFormato_ = new QLineEdit(this);
    edtFormato_->setObjectName("edtFormato");
    edtFormato_->setPlaceholderText(
        QString::fromUtf8("Máscara personalizada, p. ej. #,##0.00 \"kg\""));
    lblEjemplo_ = new QLabel(this);
    lblEjemplo_->setObjectName("lblEjemplo");
    lblAyudaFormato_ = new QLabel(
        QString::fromUtf8("Máscaras: #,##0 (miles) · #,##0.00 (dos decimales) · 0.## (sin "
                          "miles) · $ #,##0.00 (moneda)\r\n0.0 % (porcentaje) · #,##0 \"kg\" (con "
                          "texto) · #,##0;(#,##0) (negativos entre paréntesis)"),
        this);
    lblAyudaFormato_->setObjectName("lblAyudaFormato");
    // The disabled text colour is copied into the label's own palette, so the help looks grey even
    // while it is enabled.
    QPalette gris = lblAyudaFormato_->palette();
    gris.setColor(QPalette::WindowText, gris.color(QPalette::Disabled, QPalette::WindowText));
    lblAyudaFormato_->setPalette(gris);
    chkTablaDatos_ = Casilla("chkTablaDatos", "Agregar tabla de datos", false, orTablaDatos);
    chkTablaDatos_->setToolTip(
        QString::fromUtf8("En el PDF de la gráfica, la tabla con sus datos a la izquierda."));
    auto* casillas = new QHBoxLayout;
    for (QCheckBox* c : {chkLeyenda_, chkValores_, chkRejilla_, chkApilado_})
        casillas->addWidget(c);
    aspForm->addRow(QString::fromUtf8("Título:"), edtTituloGraf_);
    aspForm->addRow(casillas);
    aspForm->addRow("Valores:", cmbFormato_);
    aspForm->addRow(QString(), edtFormato_);
    aspForm->addRow(QString(), lblEjemplo_);
    aspForm->addRow(lblAyudaFormato_);
    aspForm->addRow(chkTablaDatos_);

    btnGraficar_ = new QPushButton("Graficar", this);
    btnGraficar_->setObjectName("btnGraficar");
    QFont bold = btnGraficar_->font();
    bold.setBold(true);
    btnGraficar_->setFont(bold);
    btnGraficar_->setDefault(true);
    btnGrafPdf_ = new QPushButton(QString::fromUtf8("Gráfica a PDF..."), this);
    btnGrafPdf_->setObjectName("btnGrafPdf");
    btnTablaDatos_ = new QPushButton("Ver tabla de datos...", this);
    btnTablaDatos_->setObjectName("btnTablaDatos");
    btnTablaDatos_->setToolTip("Muestra la tabla de datos de la gráfica dibujada");
    auto* cerrar = new QPushButton("Cerrar", this);
    cerrar->setObjectName("btnCerrar");
    auto* botones = new QHBoxLayout;
    botones->addWidget(btnGraficar_);
    botones->addWidget(btnTablaDatos_);
    botones->addWidget(btnGrafPdf_);
    botones->addStretch();
    botones->addWidget(cerrar);
    layout->addWidget(que);
    layout->addWidget(aspecto);
    layout->addLayout(botones);

    // activated and textEdited come from the user alone, not from setCurrentIndex or setText.
    // itemChanged here and toggled in Casilla also fire when code changes a mark, and those are
    // the ones actualizando_ has to hold back.
    connect(cmbTipoGraf_, &QComboBox::activated, this, [this] { OpcionChange(orOtro); });
    connect(cmbCampoX_, &QComboBox::activated, this, [this] { OpcionChange(orCampoX); });
    connect(cmbAgregacion_, &QComboBox::activated, this, [this] { OpcionChange(orAgrupar); });
    connect(cmbOrden_, &QComboBox::activated, this, [this] { OpcionChange(orOrden); });
    connect(cmbFormato_, &QComboBox::activated, this, [this] { OpcionChange(orFormato); });
    connect(clbCamposY_, &QListWidget::itemChanged, this, [this] { OpcionChange(orCamposY); });
    connect(edtTituloGraf_, &QLineEdit::textEdited, this, [this] { OpcionChange(orOtro); });
    connect(edtFormato_, &QLineEdit::textEdited, this, [this] { OpcionChange(orFormato); });
    connect(btnGraficar_, &QPushButton::clicked, this, &TfrmAnalisis::Graficar);
    connect(btnGrafPdf_, &QPushButton::clicked, this, [this] { grafica_.ExportarPdf(); });
    connect(btnTablaDatos_, &QPushButton::clicked, this, [this] { grafica_.VerTablaDatos(); });
    // Hides instead of destroying, so the controls keep their contents, and hideEvent stores the
    // placement that the constructor restores.
    connect(cerrar, &QPushButton::clicked, this, &QWidget::hide);
    RestorePlacement(this, host_.SettingsPath(), kVentana);
}

void TfrmAnalisis::hideEvent(QHideEvent* event) {
    SavePlacement(this, host_.SettingsPath(), kVentana);
    QDialog::hideEvent(event);
}

// nombres must hold at least n names in the order of the enumeration: Leer casts the index
// straight to the enumeration and Cargar and Refrescar do the reverse.
QComboBox* TfrmAnalisis::Lista(const char* nombre, const char* const* nombres, int n) {
    auto* c = new QComboBox(this);
    c->setObjectName(nombre);
    // The item index is the enumeration's ordinal.
    for (int i = 0; i < n; ++i)
        c->addItem(QString::fromUtf8(nombres[i]));
    return c;
}

// origen tells OpcionChange what a click on this box affects. The initial state is set before
// connecting; otherwise a box that starts checked would call OpcionChange while later controls do
// not exist yet.
QCheckBox* TfrmAnalisis::Casilla(const char* nombre, const char* caption, bool checked,
                                 TOrigen origen) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(nombre);
    c->setChecked(checked);
    connect(c, &QCheckBox::toggled, this, [this, origen] { OpcionChange(origen); });
    return c;
}

// Sets every item, marking those named in campos and clearing the others; names without an item
// are ignored. Callers must have actualizando_ raised: each changed mark emits itemChanged, and
// Leer would then clear definition.CamposY, the very list Refrescar passes here, in the middle of
// the loop.
void TfrmAnalisis::MarcarValores(const std::vector<std::string>& campos) {
    for (int i = 0; i < clbCamposY_->count(); ++i) {
        QListWidgetItem* item = clbCamposY_->item(i);
        const bool marcado =
            std::find(campos.begin(), campos.end(), item->text().toStdString()) != campos.end();
        item->setCheckState(marcado ? Qt::Checked : Qt::Unchecked);
    }
}

// Rebuilds the field lists for the open table and shows the definition in them. It ends by reading
// the controls back, so the definition keeps only what they can show: with CamposY {"A", "B"} and
// only "B" among the numeric fields, it becomes {"B"}.
void TfrmAnalisis::Cargar() {
    TIEChartSpec& definition = grafica_.Definition();
    actualizando_ = true;
    std::vector<std::string> marcados;
    for (int i = 0; i < clbCamposY_->count(); ++i)
        if (clbCamposY_->item(i)->checkState() == Qt::Checked)
            marcados.push_back(clbCamposY_->item(i)->text().toStdString());
    if (marcados.empty()) marcados = definition.CamposY;
    TIEStringArray todos, numericos;
    // Without an open table query stays null and both field lists end up empty.
    TIEDataset* query = host_.HasOpenTable() ? &host_.Store()->Query() : nullptr;
    if (query) {
        TodosLosCampos(query, todos);
        CamposNumericos(query, numericos);
    }
    cmbCampoX_->clear();
    for (const auto& f : todos)
        cmbCampoX_->addItem(ToQt(f));
    clbCamposY_->clear();
    for (const auto& f : numericos) {
        auto* item = new QListWidgetItem(ToQt(f), clbCamposY_);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
    // An empty CampoX means that nothing has been chosen yet, so the definition gets its starting
    // choice from the data, and the table's name if it has no title.
    if (query && definition.CampoX.empty() && !todos.empty()) {
        ConfiguracionInicial(query, definition);
        if (EnBlanco(definition.Titulo)) definition.Titulo = host_.OpenTableName();
        marcados = definition.CamposY;
    }
    // A category the table lacks falls back to the first column; -1, no selection, is left for an
    // empty list.
    const int x = cmbCampoX_->findText(ToQt(definition.CampoX));
    cmbCampoX_->setCurrentIndex(x >= 0 ? x : (cmbCampoX_->count() > 0 ? 0 : -1));
    MarcarValores(marcados);
    cmbTipoGraf_->setCurrentIndex(definition.Tipo);
    edtMaxCat_->setText(QString::number(definition.MaxCategorias));
    chkAgruparResto_->setChecked(definition.AgruparResto);
    edtTituloGraf_->setText(ToQt(definition.Titulo));
    // The table's name is put only in the text field here; Leer below copies it into the
    // definition.
    if (definition.Titulo.empty() && edtTituloGraf_->text().trimmed().isEmpty())
        edtTituloGraf_->setText(ToQt(host_.OpenTableName()));
    chkLeyenda_->setChecked(definition.Leyenda);
    chkValores_->setChecked(definition.Valores);
    chkRejilla_->setChecked(definition.Rejilla);
    chkApilado_->setChecked(definition.Apilado);
    chkTablaDatos_->setChecked(definition.TablaDatos);
    actualizando_ = false;
    // Refrescar has to come before Leer, which would otherwise overwrite the definition's
    // aggregation, order and format with whatever the controls showed before.
    Refrescar();
    Leer(false);
    ActualizarEstado();
}

// Shows the part of the definition that a recalled choice can change: values, aggregation, order
// and format. The category is not touched.
void TfrmAnalisis::Refrescar() {
    const TIEChartSpec& definition = grafica_.Definition();
    // The earlier flag is put back instead of false, so a call made while the caller has it raised
    // does not lower it too soon.
    const bool antes = actualizando_;
    actualizando_ = true;
    MarcarValores(definition.CamposY);
    cmbAgregacion_->setCurrentIndex(definition.Agregacion);
    cmbOrden_->setCurrentIndex(definition.Orden);
    chkDescendente_->setChecked(definition.Descendente);
    cmbFormato_->setCurrentIndex(definition.FormatoValores);
    edtFormato_->setText(ToQt(definition.FormatoPersonal));
    actualizando_ = antes;
}

// Copies the controls to the definition whatever actualizando_ says. conLimite also takes the
// category limit; without it MaxCategorias stays as it was, so a half-typed number is not used.
void TfrmAnalisis::Leer(bool conLimite) {
    TIEChartSpec& definition = grafica_.Definition();
    // An index of -1 means no selection; the definition then keeps its value instead of receiving
    // a cast of -1.
    if (cmbTipoGraf_->currentIndex() >= 0)
        definition.Tipo = static_cast<TIEChartKind>(cmbTipoGraf_->currentIndex());
    if (cmbAgregacion_->currentIndex() >= 0)
        definition.Agregacion = static_cast<TIEAgregacion>(cmbAgregacion_->currentIndex());
    if (cmbOrden_->currentIndex() >= 0)
        definition.Orden = static_cast<TIEOrdenGrafica>(cmbOrden_->currentIndex());
    if (cmbFormato_->currentIndex() >= 0)
        definition.FormatoValores = static_cast<TIEFormatoValor>(cmbFormato_->currentIndex());
    definition.CampoX = cmbCampoX_->currentText().toStdString();
    definition.CamposY.clear();
    for (int i = 0; i < clbCamposY_->count(); ++i)
        if (clbCamposY_->item(i)->checkState() == Qt::Checked)
            definition.CamposY.push_back(clbCamposY_->item(i)->text().toStdString());
    definition.Descendente = chkDescendente_->isChecked();
    definition.AgruparResto = chkAgruparResto_->isChecked();
    definition.Leyenda = chkLeyenda_->isChecked();
    definition.Valores = chkValores_->isChecked();
    definition.Rejilla = chkRejilla_->isChecked();
    definition.Apilado = chkApilado_->isChecked();
    definition.TablaDatos = chkTablaDatos_->isChecked();
    if (conLimite) {
        int64_t n = 0;
        // Text that is not an integer, or one outside 32 bits such as 3000000000, gives 20. Zero
        // and negative numbers within range pass unchanged.
        definition.MaxCategorias = TryParseInteger(Trim(edtMaxCat_->text().toStdString()), n) &&
                                           n >= INT32_MIN && n <= INT32_MAX
                                       ? static_cast<int32_t>(n)
                                       : 20;
    }
    definition.Titulo = Trim(edtTituloGraf_->text().toStdString());
    definition.FormatoPersonal = Trim(edtFormato_->text().toStdString());
    definition.TituloEjeX = definition.CampoX;
    // The axis takes a field's name only when there is a single one: {"A"} gives "A", while {"A",
    // "B"} leaves it untitled.
    definition.TituloEjeY =
        definition.CamposY.size() == 1 ? definition.CamposY.front() : std::string();
}

// Decides from the definition and not from the controls, so it has to run after Leer.
void TfrmAnalisis::ActualizarEstado() {
    const TIEChartSpec& definition = grafica_.Definition();
    btnGraficar_->setEnabled(host_.HasOpenTable());
    btnGrafPdf_->setEnabled(grafica_.HayGrafica());
    btnTablaDatos_->setEnabled(grafica_.HayGrafica());
    const bool personal = definition.FormatoValores == fvPersonal;
    edtFormato_->setEnabled(personal);
    lblAyudaFormato_->setEnabled(personal);
    const bool areas = definition.Tipo == ckArea;
    // Disabling keeps the check mark, and Leer still reads it: going from areas to another kind
    // and back finds the stacking as it was.
    chkApilado_->setEnabled(areas);
    chkApilado_->setToolTip(areas ? "Suma los valores de cada categoria en una sola area."
                                  : "Solo para areas. Las barras se dibujan siempre una al lado "
                                    "de otra.");
    lblEjemplo_->setText("Ejemplo:   " + ToQt(EjemploFormato(&definition, RegionalDelSistema())));
}

// Answers one change by the user; origen decides what is stored, what is recalled and how much of
// the chart is done again. The definition is read first because all the later steps work from it.
void TfrmAnalisis::OpcionChange(TOrigen origen) {
    if (actualizando_) return;
    Leer(false);
    TIEChartSpec& definition = grafica_.Definition();
    const std::string tabla = host_.OpenTableName();
    // A failure with the settings file is only logged: the change is already in the definition,
    // and the chart is still updated below.
    try {
        TIEIniFile ini(host_.SettingsPath());
        bool escribir = false;
        if (origen == orFormato) {
            // The format is stored under each marked field, so with "A" and "B" marked both get
            // it.
            for (const auto& campo : definition.CamposY)
                SaveFieldFormat(ini, tabla, campo, definition);
            escribir = true;
        }
        // With several fields marked, the first one's stored format serves for the chart.
        // Refrescar runs only if one was found, since otherwise the definition has not changed.
        if (origen == orCamposY && !definition.CamposY.empty() &&
            LoadFieldFormat(ini, tabla, definition.CamposY.front(), definition))
            Refrescar();
        if (origen == orCamposY || origen == orAgrupar || origen == orOrden ||
            origen == orDescendente) {
            // Stored under the current category, from where the orCampoX branch recalls it when
            // that category is picked again.
            SaveCategoryChoice(ini, tabla, definition.CampoX, definition);
            escribir = true;
        }
        if (origen == orCampoX && !definition.CampoX.empty()) {
            TIEStringArray todos;
            if (host_.HasOpenTable()) TodosLosCampos(&host_.Store()->Query(), todos);
            if (LoadCategoryChoice(ini, tabla, definition.CampoX, definition, todos)) {
                // The recalled choice may have brought other value fields, so the format is looked
                // up after it, for the new first field.
                if (!definition.CamposY.empty())
                    LoadFieldFormat(ini, tabla, definition.CamposY.front(), definition);
                // Refrescar first, or Leer would put the old controls over the recalled choice.
                // Leer then drops fields that are not in the list and works out the value axis
                // title for the new ones.
                Refrescar();
                Leer(false);
            }
        }
        // Picking a category only recalls, so it leaves escribir false. Without a table name there
        // is nothing to file the choice under.
        if (escribir && !tabla.empty()) ini.UpdateFile();
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo guardar la configuración: ") + e.what());
    }
    // These options change the figures themselves. The others alter only how they are drawn,
    // except orTablaDatos, which touches neither and so does not even redraw.
    const bool recalcular = origen == orCampoX || origen == orCamposY || origen == orAgrupar ||
                            origen == orOrden || origen == orDescendente || origen == orResto;
    if (recalcular) {
        // Before a first chart exists there is nothing to renew, and the user has to press the
        // button. This is the target's Graficar, not the dialog's, so the limit field is not read.
        if (grafica_.Datos()) grafica_.Graficar();
    } else if (origen != orTablaDatos) {
        grafica_.Redibujar();
    }
    ActualizarEstado();
}

// The one path that reads the category limit. The state is updated afterwards because the PDF and
// data table buttons depend on whether there is now a chart.
void TfrmAnalisis::Graficar() {
    Leer(true);
    grafica_.Graficar();
    ActualizarEstado();
}
