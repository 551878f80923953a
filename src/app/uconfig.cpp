/*
 * Builds the configuration dialog from three boxes and a bottom row of buttons. The two paths only
 * pass through: the caller sets them, the user edits or browses for them, and the caller reads
 * them back after Aceptar. The maintenance buttons run their callbacks from acciones_ at once,
 * with the dialog still open, so Cancelar does not undo them. dialogs_ is kept as a reference and
 * must outlive the dialog.
 */
#include "app/uconfig.h"

#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/udialogos.h"

namespace {

// Label and pattern alternate, separated by '|': this text holds two filters.
constexpr const char* kFiltroBd =
    "Base de datos SQLite (*.sqlite;*.db)|*.sqlite;*.db|Todos los archivos (*.*)|*.*";

QLabel* GreyLabel(const QString& text, const char* name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    // Wrapping lets a long explanation grow downwards instead of widening the dialog.
    label->setWordWrap(true);
    label->setStyleSheet("color: gray;");
    return label;
}

QPushButton* Button(const QString& caption, const char* name, QWidget* parent) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(name);
    // Push buttons in a QDialog are auto-default, so one with the focus would answer Enter.
    // Turning that off leaves Enter to Aceptar, even after a maintenance button was used.
    button->setAutoDefault(false);
    return button;
}

// One maintenance action: its button, its grey explanation and what it runs.
struct TAccion {
    const char* Boton;
    const char* Titulo;
    const char* Etiqueta;
    const char* Explicacion;
    // A pointer to a member, so the constant table can say which callback to run before any
    // TIEAccionesConfig exists.
    std::function<void()> TIEAccionesConfig::*Ejecuta;
};

// The rows appear in this order. BuildMaintenanceBox looks up "btnReiniciarBd" by name, so a new
// name must be changed there too.
const TAccion kAcciones[] = {
    {"btnRespaldo", "Generar respaldo...", "lblInfoRespaldo",
     "Copia la base de datos y el archivo de configuración (.ini) con la fecha y la hora en el "
     "nombre.",
     &TIEAccionesConfig::Respaldo},
    {"btnRestaurar", "Restaurar respaldo...", "lblInfoRestaurar",
     "Sustituye la base de datos por un respaldo; antes guarda una copia de la actual a su lado.",
     &TIEAccionesConfig::Restaurar},
    {"btnCompactar", "Compactar base de datos...", "lblInfoCompactar",
     "Reescribe el archivo para recuperar el espacio de lo borrado. Los datos no cambian.",
     &TIEAccionesConfig::Compactar},
    {"btnReiniciarBd", "Reiniciar base de datos...", "lblInfoReinicio",
     "Elimina todas las tablas de la base de datos. No se puede deshacer.",
     &TIEAccionesConfig::Reiniciar},
};

}  // namespace

TfrmConfig::TfrmConfig(QWidget* parent, TIEDialogosApp& dialogs, TIEAccionesConfig acciones)
    : QDialog(parent), dialogs_(dialogs), acciones_(std::move(acciones)) {
    setObjectName("frmConfig");
    setWindowTitle("Configuración");
    // Removes the "?" button that some platforms put in a dialog's title bar.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(BuildDatabaseBox());
    layout->addWidget(BuildFolderBox());
    layout->addWidget(BuildMaintenanceBox());
    auto* bottom = new QHBoxLayout;
    lblVersion_ = new QLabel(this);
    lblVersion_->setObjectName("lblVersion");
    // The stretch given to the version label pushes both buttons to the right edge.
    bottom->addWidget(lblVersion_, 1);
    QPushButton* aceptar = Button("Aceptar", "btnAceptar", this);
    aceptar->setDefault(true);
    QPushButton* cancelar = Button("Cancelar", "btnCancelar", this);
    connect(aceptar, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    bottom->addWidget(aceptar);
    bottom->addWidget(cancelar);
    layout->addLayout(bottom);
    setMinimumWidth(560);
}

QWidget* TfrmConfig::BuildDatabaseBox() {
    auto* box = new QGroupBox(" Base de datos ", this);
    box->setObjectName("gbBd");
    auto* grid = new QGridLayout(box);
    auto* lbl = new QLabel("Archivo SQLite:", box);
    lbl->setObjectName("lblBd");
    edtBd_ = new QLineEdit(box);
    edtBd_->setObjectName("edtBd");
    QPushButton* examinar = Button("Examinar...", "btnExaminarBd", box);
    connect(examinar, &QPushButton::clicked, this, &TfrmConfig::ExaminarBd);
    grid->addWidget(lbl, 0, 0, 1, 2);
    grid->addWidget(edtBd_, 1, 0);
    grid->addWidget(examinar, 1, 1);
    grid->addWidget(
        GreyLabel("Al aceptar, la aplicación se reconecta a esta base de datos.", "lblInfoBd", box),
        2, 0, 1, 2);
    return box;
}

QWidget* TfrmConfig::BuildFolderBox() {
    auto* box = new QGroupBox(" Carpeta de trabajo ", this);
    box->setObjectName("gbCarpeta");
    auto* grid = new QGridLayout(box);
    edtCarpeta_ = new QLineEdit(box);
    edtCarpeta_->setObjectName("edtCarpeta");
    QPushButton* examinar = Button("Examinar...", "btnExaminarCarpeta", box);
    connect(examinar, &QPushButton::clicked, this, &TfrmConfig::ExaminarCarpeta);
    grid->addWidget(edtCarpeta_, 0, 0);
    grid->addWidget(examinar, 0, 1);
    grid->addWidget(GreyLabel("Es la carpeta que proponen los diálogos de importar y exportar.",
                              "lblInfoCarpeta", box),
                    1, 0, 1, 2);
    return box;
}

QWidget* TfrmConfig::BuildMaintenanceBox() {
    auto* box = new QGroupBox(" Mantenimiento ", this);
    box->setObjectName("gbMantenimiento");
    auto* grid = new QGridLayout(box);
    int row = 0;
    for (const TAccion& a : kAcciones) {
        QPushButton* button = Button(a.Titulo, a.Boton, box);
        QLabel* info = GreyLabel(a.Explicacion, a.Etiqueta, box);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        // The row advances here, once both widgets of the action have been placed in it.
        grid->addWidget(info, row++, 1);
        // The lambda keeps its own copy of the member pointer and looks the callback up at the
        // click; an empty one does nothing.
        const auto run = a.Ejecuta;
        connect(button, &QPushButton::clicked, this, [this, run] {
            if (acciones_.*run) (acciones_.*run)();
        });
        // Comparing the member finds the reset row, whose explanation is replaced later.
        if (run == &TIEAccionesConfig::Reiniciar) lblInfoReinicio_ = info;
    }
    // After a reset the label names the database that was emptied.
    connect(box->findChild<QPushButton*>("btnReiniciarBd"), &QPushButton::clicked, this, [this] {
        // This is the second connection to the same button. Qt runs them in the order they were
        // made, so the text is set after the callback has returned.
        if (acciones_.BaseDatos)
            lblInfoReinicio_->setText("Base de datos: " + acciones_.BaseDatos());
    });
    grid->setColumnStretch(1, 1);
    return box;
}

void TfrmConfig::SetDatabase(const QString& path) {
    edtBd_->setText(path);
}
// The text is returned as typed, spaces included; ExaminarBd trims it just for its own use.
QString TfrmConfig::Database() const {
    return edtBd_->text();
}
void TfrmConfig::SetWorkFolder(const QString& folder) {
    edtCarpeta_->setText(folder);
}
QString TfrmConfig::WorkFolder() const {
    return edtCarpeta_->text();
}
void TfrmConfig::SetVersion(const QString& version) {
    lblVersion_->setText("SQLite " + version);
}

void TfrmConfig::ExaminarBd() {
    // The picker starts in the folder of the path now in the box, if that folder exists, and
    // otherwise gets an empty folder. For "/datos/ventas.db" it is "/datos".
    const QFileInfo current(edtBd_->text().trimmed());
    const QString folder = current.absoluteDir().exists() ? current.absolutePath() : QString();
    int filterIndex = 1;
    const QString chosen =
        dialogs_.ElegirArchivo("Archivo de base de datos SQLite", folder, kFiltroBd, filterIndex);
    if (!chosen.isEmpty()) edtBd_->setText(chosen);
}

void TfrmConfig::ExaminarCarpeta() {
    const QString chosen = dialogs_.ElegirCarpeta("Carpeta de trabajo", edtCarpeta_->text());
    // An empty answer means that nothing was chosen, and the box keeps its text.
    if (chosen.isEmpty()) return;
    // The folder is kept with a final separator, added if it is missing: where the separator is
    // "/", "/datos" becomes "/datos/" and "/" stays as it is.
    edtCarpeta_->setText(chosen.endsWith(QDir::separator()) ? chosen : chosen + QDir::separator());
}
