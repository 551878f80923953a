#include "app/utabla.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/udialogos.h"
#include "app/umain.h"
#include "core/uieformato.h"

namespace {

template <class T>
T* Named(T* widget, const char* name) {
    widget->setObjectName(name);
    return widget;
}

QStringList ToQt(const TIEStringArray& list) {
    QStringList out;
    for (const auto& s : list)
        out << QString::fromStdString(s);
    return out;
}

}  // namespace

TfrmTabla::TfrmTabla(TfrmMain& main) : QDialog(&main), main_(main) {
    setObjectName("frmTabla");
    setWindowTitle("Cambio de datos");
    BuildControls();
}

void TfrmTabla::BuildControls() {
    auto* layout = new QVBoxLayout(this);
    layout->setSizeConstraint(QLayout::SetFixedSize);  // a dialog border, not resizable
    auto* row = new QHBoxLayout;
    row->addWidget(Named(new QLabel("Tabla:", this), "lblTabla"));
    cmbTablas_ = Named(new QComboBox(this), "cmbTablas");
    cmbTablas_->setMinimumWidth(320);
    row->addWidget(cmbTablas_, 1);
    btnRefrescar_ = Named(new QPushButton("Refrescar", this), "btnRefrescar");
    row->addWidget(btnRefrescar_);
    layout->addLayout(row);
    lblResumen_ = Named(new QLabel("La base de datos no tiene ninguna tabla.", this), "lblResumen");
    layout->addWidget(lblResumen_);
    auto* info = Named(new QLabel("La tabla elegida se abre al aceptar: es la que se ve en la "
                                  "rejilla,\nla que se exporta y la que se grafica.\nRefrescar "
                                  "vuelve a leer la lista y los datos de la seleccionada.",
                                  this),
                       "lblInfo");
    info->setStyleSheet("color: grey");
    layout->addWidget(info);

    auto* gbTabla = Named(new QGroupBox(" Tabla abierta ", this), "gbTabla");
    auto* tablaLayout = new QVBoxLayout(gbTabla);
    lblTablaActual_ = Named(new QLabel("Ninguna tabla abierta", gbTabla), "lblTablaActual");
    tablaLayout->addWidget(lblTablaActual_);
    auto* buttons = new QHBoxLayout;
    btnSql_ = Named(new QPushButton("Consulta SQL...", gbTabla), "btnSql");
    btnEliminarTabla_ = Named(new QPushButton("Eliminar tabla", gbTabla), "btnEliminarTabla");
    buttons->addWidget(btnSql_);
    buttons->addWidget(btnEliminarTabla_);
    buttons->addStretch();
    tablaLayout->addLayout(buttons);
    layout->addWidget(gbTabla);

    gbBorrar_ = Named(new QGroupBox(" Eliminar registros de la tabla abierta ", this), "gbBorrar");
    auto* borrar = new QGridLayout(gbBorrar_);
    borrar->addWidget(Named(new QLabel("Campo:", gbBorrar_), "lblCampo"), 0, 0);
    cmbCampos_ = Named(new QComboBox(gbBorrar_), "cmbCampos");
    borrar->addWidget(cmbCampos_, 0, 1);
    borrar->addWidget(Named(new QLabel("=  valor:", gbBorrar_), "lblValor"), 0, 2);
    edtValor_ = Named(new QLineEdit(gbBorrar_), "edtValor");
    borrar->addWidget(edtValor_, 0, 3);
    btnEliminarFilas_ = Named(new QPushButton("Eliminar registros", gbBorrar_), "btnEliminarFilas");
    borrar->addWidget(btnEliminarFilas_, 0, 4);
    borrar->addWidget(
        Named(new QLabel("Se eliminan las filas cuyo campo vale exactamente eso.", gbBorrar_),
              "lblBorrarAyuda"),
        1, 0, 1, 5);
    layout->addWidget(gbBorrar_);

    auto* end = new QHBoxLayout;
    end->addStretch();
    btnAceptar_ = Named(new QPushButton("Aceptar", this), "btnAceptar");
    btnAceptar_->setDefault(true);
    auto* cancelar = Named(new QPushButton("Cancelar", this), "btnCancelar");
    end->addWidget(btnAceptar_);
    end->addWidget(cancelar);
    layout->addLayout(end);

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
    return cmbTablas_->currentIndex() >= 0 ? cmbTablas_->currentText() : QString();
}

void TfrmTabla::showEvent(QShowEvent* event) {
    FillLists();
    QDialog::showEvent(event);
}

void TfrmTabla::FillLists() {
    FillFields();
    FillTables();
}

void TfrmTabla::FillFields() {
    const QString remembered = cmbCampos_->currentText();
    TIEStringArray fields;
    main_.CurrentFieldNames(fields);
    cmbCampos_->clear();
    cmbCampos_->addItems(ToQt(fields));
    const int again = cmbCampos_->findText(remembered, Qt::MatchExactly);
    cmbCampos_->setCurrentIndex(again >= 0 ? again : (cmbCampos_->count() > 0 ? 0 : -1));
}

void TfrmTabla::FillTables() {
    TIEStringArray tables;
    main_.GetTableNames(tables);
    cmbTablas_->clear();
    cmbTablas_->addItems(ToQt(tables));
    const int open =
        cmbTablas_->findText(QString::fromStdString(main_.OpenTableName()), Qt::MatchExactly);
    cmbTablas_->setCurrentIndex(open >= 0 ? open : (cmbTablas_->count() > 0 ? 0 : -1));
    UpdateSummary();
}

void TfrmTabla::UpdateSummary() {
    const QString selected = SelectedTable();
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
    btnSql_->setEnabled(main_.IsConnected());
    const bool showing = main_.HasOpenTable();
    btnEliminarTabla_->setEnabled(showing);
    gbBorrar_->setEnabled(showing);
    btnEliminarFilas_->setEnabled(showing && cmbCampos_->currentIndex() >= 0);
    lblTablaActual_->setText(showing && !open.empty() ? QString::fromStdString(Format(
                                                            "%s   (%d fila(s), %d campo(s))", open,
                                                            main_.RowsShown(), main_.FieldsShown()))
                                                      : QString("Ninguna tabla abierta"));
}

void TfrmTabla::btnRefrescarClick() {
    const QString selected = SelectedTable();
    if (!selected.isEmpty()) main_.OpenTable(selected.toStdString());
    FillLists();
}

void TfrmTabla::btnSqlClick() {
    main_.RunSqlPrompt();
    FillLists();
}

void TfrmTabla::btnEliminarTablaClick() {
    main_.DeleteCurrentTable();
    FillLists();
}

void TfrmTabla::btnEliminarFilasClick() {
    if (cmbCampos_->currentIndex() < 0) {
        main_.Dialogs().Informacion("Eliminar registros", "Elija el campo por el que se eliminan.");
    } else {
        const int64_t n = main_.DeleteRowsByValue(cmbCampos_->currentText().toStdString(),
                                                  edtValor_->text().toStdString());
        if (n >= 1) {
            edtValor_->clear();
            main_.Dialogs().Informacion("Eliminar registros",
                                        Format("Eliminada(s) %d fila(s).", n));
        }
    }
    UpdateSummary();
}
