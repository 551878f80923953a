/*
 * Asks in a modal dialog which field a set of rows is broken down by. Elegir runs the dialog
 * between restoring and saving its placement and hands the choice out only on acceptance. The
 * constructor fills the visible list and listados_ in step, so an item's row is also the index of
 * its field name. The button and the double click both end in Aceptar, which closes the dialog
 * only when a field is chosen.
 */
#include "app/udrillcampo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/uprogreso.h"
#include "app/uventanas.h"

namespace {

constexpr const char* kVentana = "DrillCampo";

// One value gets the singular, 12 give "campo   (12 valores)". Both texts go into a single arg
// call, so a field name that itself contains "%2" is not expanded.
QString TextoCampo(const std::string& campo, int32_t conteo) {
    const QString nombre = QString::fromStdString(campo);
    if (conteo == 1) return nombre + "   (1 valor)";
    return QString("%1   (%2 valores)").arg(nombre, ThousandsText(conteo));
}

}  // namespace

TfrmDrillCampo::TfrmDrillCampo(QWidget* parent, const std::string& descripcion, int64_t filas,
                               const TIEStringArray& campos, const TIEConteos& conteos)
    : QDialog(parent) {
    setObjectName("frmDrillCampo");
    setWindowTitle("Drill-down: elegir el campo");
    auto* layout = new QVBoxLayout(this);
    auto* lblRuta = new QLabel("Entrar en:  " + QString::fromStdString(descripcion), this);
    lblRuta->setObjectName("lblRuta");
    lblRuta->setWordWrap(true);
    auto* lblFilas = new QLabel(
        ThousandsText(filas) + QString::fromUtf8(" fila(s). ¿Por qué campo se desglosan?"), this);
    lblFilas->setObjectName("lblFilas");
    lstCampos_ = new QListWidget(this);
    lstCampos_->setObjectName("lstCampos");
    lstCampos_->setToolTip(QString::fromUtf8(
        "Doble clic en un campo para desglosar por él. Entre paréntesis, cuántos valores "
        "distintos tiene en lo que se ha pulsado."));
    // A field without values on the rows (gone from the data) is no choice.
    for (size_t i = 0; i < campos.size() && i < conteos.size(); ++i) {
        // A skipped field gets neither an item nor an entry in listados_, which keeps the two
        // aligned: counts 3, 0, 5 leave rows 0 and 1 for the first and third fields.
        if (conteos[i] <= 0) continue;
        listados_.push_back(campos[i]);
        lstCampos_->addItem(TextoCampo(campos[i], conteos[i]));
    }
    auto* botones = new QDialogButtonBox(this);
    btnAceptar_ = botones->addButton("Desglosar", QDialogButtonBox::AcceptRole);
    btnAceptar_->setObjectName("btnAceptar");
    btnAceptar_->setDefault(true);
    QPushButton* cancelar = botones->addButton("Cancelar", QDialogButtonBox::RejectRole);
    cancelar->setObjectName("btnCancelar");
    layout->addWidget(lblRuta);
    layout->addWidget(lblFilas);
    layout->addWidget(lstCampos_, 1);
    layout->addWidget(botones);

    connect(lstCampos_, &QListWidget::itemSelectionChanged, this,
            &TfrmDrillCampo::AlCambiarSeleccion);
    connect(lstCampos_, &QListWidget::itemDoubleClicked, this, &TfrmDrillCampo::Aceptar);
    connect(btnAceptar_, &QPushButton::clicked, this, &TfrmDrillCampo::Aceptar);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    if (lstCampos_->count() > 0) lstCampos_->setCurrentRow(0);
    // An empty list sends no selection signal, so the button is brought to its first state by
    // hand.
    AlCambiarSeleccion();
}

// Goes through the row number to listados_, because the item's text also carries the count and is
// no longer the plain field name.
std::string TfrmDrillCampo::CampoElegido() const {
    const QList<QListWidgetItem*> elegidos = lstCampos_->selectedItems();
    if (elegidos.isEmpty()) return std::string();
    const int fila = lstCampos_->row(elegidos.front());
    return fila >= 0 ? listados_[static_cast<size_t>(fila)] : std::string();
}

void TfrmDrillCampo::AlCambiarSeleccion() {
    btnAceptar_->setEnabled(!lstCampos_->selectedItems().isEmpty());
}

// A double click does not pass through the button's enabled state, so the choice is checked again
// here.
void TfrmDrillCampo::Aceptar() {
    if (!CampoElegido().empty()) accept();
}

bool TfrmDrillCampo::Elegir(QWidget* parent, const std::string& settingsFile,
                            const std::string& descripcion, int64_t filas,
                            const TIEStringArray& campos, const TIEConteos& conteos,
                            std::string& campo) {
    TfrmDrillCampo dialogo(parent, descripcion, filas, campos, conteos);
    RestorePlacement(&dialogo, settingsFile, kVentana);
    const int resultado = dialogo.exec();
    // Saved whatever the outcome, so a cancelled dialog also keeps its new place.
    SavePlacement(&dialogo, settingsFile, kVentana);
    const std::string elegido = dialogo.CampoElegido();
    // On cancel the caller's campo keeps the value it had.
    if (resultado != QDialog::Accepted || elegido.empty()) return false;
    campo = elegido;
    return true;
}
