/*
 * Lets the user pick a table and run commands on the open one, as a front for the host passed to
 * the constructor. The controls are built once; each show refills both combo boxes from the host,
 * and the command buttons call host methods and then refresh. Refreshing ends in UpdateSummary,
 * which derives the labels and the enabled buttons from the boxes and the host. Accepting only
 * closes the dialog: the caller reads the choice through SelectedTable().
 */
#include "app/utabla.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ucontroles.h"
#include "app/udialogos.h"
#include "app/uprogreso.h"
#include "core/uieformato.h"

namespace {

QStringList ToQt(const TIEStringArray& list) {
    QStringList out;
    for (const auto& s : list)
        out << QString::fromStdString(s);
    return out;
}

}  // namespace

TfrmTabla::TfrmTabla(TableFormHost& main) : QDialog(main.Ventana()), main_(main) {
    setObjectName("frmTabla");
    setWindowTitle("Cambio de datos");
    BuildControls();
}

void TfrmTabla::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border, not resizable
    auto* row = new QHBoxLayout;
    row->addWidget(Named("lblTabla", new QLabel("Tabla:", this)));
    cmbTablas_ = Named("cmbTablas", new QComboBox(this));
    cmbTablas_->setMinimumWidth(320);
    row->addWidget(cmbTablas_, 1);
    btnRefrescar_ = Named("btnRefrescar", new QPushButton("Refrescar", this));
    row->addWidget(btnRefrescar_);
    layout->addLayout(row);
    lblResumen_ = Named("lblResumen", new QLabel("La base de datos no tiene ninguna tabla.", this));
    layout->addWidget(lblResumen_);
    auto* info =
        Named("lblInfo", new QLabel("La tabla elegida se abre al aceptar: es la que se ve en la "
                                    "rejilla,\nla que se exporta y la que se grafica.\nRefrescar "
                                    "vuelve a leer la lista y los datos de la seleccionada.",
                                    this));
    info->setStyleSheet("color: grey");
    layout->addWidget(info);

    auto* gbTabla = Named("gbTabla", new QGroupBox(" Tabla abierta ", this));
    auto* tablaLayout = new QVBoxLayout(gbTabla);
    lblTablaActual_ = Named("lblTablaActual", new QLabel("Ninguna tabla abierta", gbTabla));
    tablaLayout->addWidget(lblTablaActual_);
    auto* buttons = new QHBoxLayout;
    btnSql_ = Named("btnSql", new QPushButton("Consulta SQL...", gbTabla));
    btnEliminarTabla_ = Named("btnEliminarTabla", new QPushButton("Eliminar tabla", gbTabla));
    buttons->addWidget(btnSql_);
    buttons->addWidget(btnEliminarTabla_);
    buttons->addStretch();
    tablaLayout->addLayout(buttons);
    layout->addWidget(gbTabla);

    gbBorrar_ = Named("gbBorrar", new QGroupBox(" Eliminar registros de la tabla abierta ", this));
    auto* borrar = new QGridLayout(gbBorrar_);
    borrar->addWidget(Named("lblCampo", new QLabel("Campo:", gbBorrar_)), 0, 0);
    cmbCampos_ = Named("cmbCampos", new QComboBox(gbBorrar_));
    borrar->addWidget(cmbCampos_, 0, 1);
    borrar->addWidget(Named("lblValor", new QLabel("=  valor:", gbBorrar_)), 0, 2);
    edtValor_ = Named("edtValor", new QLineEdit(gbBorrar_));
    borrar->addWidget(edtValor_, 0, 3);
    btnEliminarFilas_ = Named("btnEliminarFilas", new QPushButton("Eliminar registros", gbBorrar_));
    borrar->addWidget(btnEliminarFilas_, 0, 4);
    borrar->addWidget(
        Named("lblBorrarAyuda",
              new QLabel("Se eliminan las filas cuyo campo vale exactamente eso.", gbBorrar_)),
        1, 0, 1, 5);
    layout->addWidget(gbBorrar_);

    auto* end = new QHBoxLayout;
    end->addStretch();
    btnAceptar_ = Named("btnAceptar", new QPushButton("Aceptar", this));
    btnAceptar_->setDefault(true);
    auto* cancelar = Named("btnCancelar", new QPushButton("Cancelar", this));
    end->addWidget(btnAceptar_);
    end->addWidget(cancelar);
    layout->addLayout(end);

    // Connected last because UpdateSummary touches controls created after the combo boxes. It also
    // runs midway through a refill, when clear() or addItems() changes the index.
    connect(cmbTablas_, &QComboBox::currentIndexChanged, this, &TfrmTabla::UpdateSummary);
    connect(cmbCampos_, &QComboBox::currentIndexChanged, this, &TfrmTabla::UpdateSummary);
    connect(btnRefrescar_, &QPushButton::clicked, this, &TfrmTabla::btnRefrescarClick);
    connect(btnSql_, &QPushButton::clicked, this, &TfrmTabla::btnSqlClick);
    connect(btnEliminarTabla_, &QPushButton::clicked, this, &TfrmTabla::btnEliminarTablaClick);
    connect(btnEliminarFilas_, &QPushButton::clicked, this, &TfrmTabla::btnEliminarFilasClick);
    connect(btnAceptar_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

QString TfrmTabla::SelectedTable() const {
    // An empty string means no selection; UpdateSummary and btnRefrescarClick test for it.
    return cmbTablas_->currentIndex() >= 0 ? cmbTablas_->currentText() : QString();
}

void TfrmTabla::showEvent(QShowEvent* event) {
    FillLists();
    QDialog::showEvent(event);
}

void TfrmTabla::FillLists() {
    // Fields go first: FillTables ends with UpdateSummary, which then sees both boxes refilled.
    FillFields();
    FillTables();
}

void TfrmTabla::FillFields() {
    // Taken before clear() drops it, so that the chosen field survives a refill when the open
    // table still has it.
    const QString remembered = cmbCampos_->currentText();
    TIEStringArray fields;
    main_.CurrentFieldNames(fields);
    cmbCampos_->clear();
    cmbCampos_->addItems(ToQt(fields));
    const int again = cmbCampos_->findText(remembered, Qt::MatchExactly);
    // If the remembered field was "B", the list A, B, C selects 1, the list A, C falls back to 0,
    // and an empty list gives -1.
    cmbCampos_->setCurrentIndex(again >= 0 ? again : (cmbCampos_->count() > 0 ? 0 : -1));
}

void TfrmTabla::FillTables() {
    TIEStringArray tables;
    main_.GetTableNames(tables);
    cmbTablas_->clear();
    cmbTablas_->addItems(ToQt(tables));
    // The selection follows the host's open table, so a choice not yet accepted is lost on a
    // refill; with no match the first table is taken.
    const int open =
        cmbTablas_->findText(QString::fromStdString(main_.OpenTableName()), Qt::MatchExactly);
    cmbTablas_->setCurrentIndex(open >= 0 ? open : (cmbTablas_->count() > 0 ? 0 : -1));
    // Called explicitly because setCurrentIndex emits nothing when the index stays the same,
    // though the host's state may have changed.
    UpdateSummary();
}

void TfrmTabla::UpdateSummary() {
    const QString selected = SelectedTable();
    // Two independent conditions: chosen is an entry picked in the box, showing below is a table
    // open in the host. A picked table that is not yet open enables Aceptar, while the delete
    // buttons act on the open one.
    const bool chosen = !selected.isEmpty();
    btnAceptar_->setEnabled(chosen);
    btnRefrescar_->setEnabled(chosen);
    const std::string open = main_.OpenTableName();
    if (!chosen)
        lblResumen_->setText("La base de datos no tiene ninguna tabla.");
    else if (selected.toStdString() == open)
        lblResumen_->setText(QString("\"%1\" es la tabla que ya está abierta.").arg(selected));
    else
        lblResumen_->setText(QString("\"%1\" se abrirá al aceptar.").arg(selected));
    // SQL needs only a connection, so it stays available in a database with no tables.
    btnSql_->setEnabled(main_.IsConnected());
    const bool showing = main_.HasOpenTable();
    btnEliminarTabla_->setEnabled(showing);
    gbBorrar_->setEnabled(showing);
    // With a table open but no field to compare, the group stays enabled and only this button is
    // off.
    btnEliminarFilas_->setEnabled(showing && cmbCampos_->currentIndex() >= 0);
    lblTablaActual_->setText(showing && !open.empty() ? QString::fromStdString(Format(
                                                            "%s   (%d fila(s), %d campo(s))", open,
                                                            main_.RowsShown(), main_.FieldsShown()))
                                                      : QString("Ninguna tabla abierta"));
}

void TfrmTabla::btnRefrescarClick() {
    const QString selected = SelectedTable();
    // Opened before the refill, because FillTables selects whatever the host has open. Cancelling
    // the dialog afterwards does not undo this.
    if (!selected.isEmpty()) main_.OpenTable(selected.toStdString());
    FillLists();
}

void TfrmTabla::btnSqlClick() {
    main_.RunSqlPrompt();
    FillLists();
}

void TfrmTabla::btnEliminarTablaClick() {
    // The host returns no outcome, so the lists are read again even if nothing was dropped.
    main_.DeleteCurrentTable();
    FillLists();
}

void TfrmTabla::btnEliminarFilasClick() {
    if (cmbCampos_->currentIndex() < 0) {
        main_.Dialogs().Informacion("Eliminar registros", "Elija el campo por el que se eliminan.");
    } else {
        const int64_t n = main_.DeleteRowsByValue(cmbCampos_->currentText().toStdString(),
                                                  edtValor_->text().toStdString());
        // 0 (no match) and -1 (nothing done) show no message here and leave the typed value in
        // place.
        if (n >= 1) {
            edtValor_->clear();
            main_.Dialogs().Informacion(
                "Eliminar registros",
                ("Eliminada(s) " + ThousandsText(n) + " fila(s).").toStdString());
        }
    }
    // Deleting rows changes the row count in the label but not the tables or fields, so the lists
    // and the chosen field are left alone.
    UpdateSummary();
}
