/*
 * Builds one drill-down tab and answers its buttons. The constructor takes ownership of the
 * definition and data, lays out the panel and draws the chart once through the shared
 * DibujarEnVista. The summary, the PDF and the data table are made from those same two objects, so
 * they all describe one chart. Drilling further and closing are only signalled: whoever holds the
 * tab has to act on them.
 */
#include "app/udrilldown.h"

#include <QChart>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/ugrafica.h"
#include "app/uiconos.h"
#include "chartview/uievistagrafica.h"

// The pointers are null once moved, so the body must use the members, not the parameters.
TIEPestanaDrill::TIEPestanaDrill(ChartHost& host, std::unique_ptr<TIEChartSpec> definition,
                                 std::unique_ptr<TIEChartDatos> datos, TIERutaDrill ruta,
                                 std::string titulo, int altoPanel)
    : host_(host),
      definition_(std::move(definition)),
      datos_(std::move(datos)),
      ruta_(std::move(ruta)),
      titulo_(std::move(titulo)) {
    setObjectName("tabDrill");
    caption_ = DescribirRuta(ruta_, definition_->CampoX);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto* top = new QWidget(this);
    top->setObjectName("pnlDrillTop");
    top->setMinimumHeight(altoPanel);
    auto* fila = new QHBoxLayout(top);
    fila->setContentsMargins(0, 0, 0, 0);
    auto* pdf =
        BotonGrafica(top, icoPdf, "Gráfica a PDF...", "btnDrillPdf",
                     "Guarda esta gráfica en PDF (con la tabla de datos si la gráfica de la "
                     "que sale la lleva).");
    auto* tabla = BotonGrafica(top, icoTabla, "Ver tabla de datos...", "btnDrillTabla",
                               "Los datos de esta gráfica en una tabla, para verlos o copiarlos.");
    auto* cerrar = BotonGrafica(top, icoCerrarPestana, "Cerrar pestaña", "btnDrillCerrar",
                                "Cierra esta pestaña de drill-down (las demás se quedan).");
    lblResumen_ = new QLabel(top);
    lblResumen_->setObjectName("lblResumenDrill");
    QPalette gris = lblResumen_->palette();
    gris.setColor(QPalette::WindowText, gris.color(QPalette::Disabled, QPalette::WindowText));
    lblResumen_->setPalette(gris);
    fila->addWidget(pdf);
    fila->addWidget(tabla);
    fila->addWidget(cerrar);
    fila->addSpacing(8);
    fila->addWidget(lblResumen_, 1);
    layout->addWidget(top);

    chart_ = new TIEVistaGrafica(this);
    chart_->setObjectName("chartDrill");
    chart_->setToolTip(QString::fromUtf8("Doble clic en un elemento para seguir bajando."));
    // The view gets a raw pointer while definition_ keeps ownership, so the object must outlive
    // the view.
    chart_->SetDefinition(definition_.get());
    layout->addWidget(chart_, 1);

    connect(pdf, &QPushButton::clicked, this, &TIEPestanaDrill::ExportarPdf);
    connect(tabla, &QPushButton::clicked, this, &TIEPestanaDrill::VerTablaDatos);
    connect(cerrar, &QPushButton::clicked, this, &TIEPestanaDrill::CierrePedido);
    connect(chart_, &TIEVistaGrafica::DobleClic, this, &TIEPestanaDrill::AlDobleClic);

    lblResumen_->setText(QString::fromStdString(TextoResumen()));
    // Drawing comes last, once the view has its definition. The result is ignored: if the user
    // declines an oversized chart, the tab stays with its summary and an empty chart.
    DibujarEnVista(host_, chart_, datos_.get(), *definition_);
}

// Members are destroyed before the QWidget base deletes its children, so definition_ would
// otherwise go first. Deleting a child also detaches it from its parent, so it is not deleted
// twice.
TIEPestanaDrill::~TIEPestanaDrill() {
    // The chart's formatter points at definition_: drop the chart first.
    delete chart_;
}

std::string TIEPestanaDrill::TextoResumen() const {
    return DescribirRuta(ruta_, std::string()) + "   ·   " +
           ResumenDeGrafica(*definition_, *datos_);
}

void TIEPestanaDrill::ExportarPdf() {
    ExportarGraficaPdf(host_, chart_->chart(), *definition_, *datos_);
}

void TIEPestanaDrill::VerTablaDatos() {
    MostrarTablaDatos(host_, *definition_, *datos_, definition_->Titulo, TextoResumen());
}

// An empty chart, as left by a declined drawing, has nothing to drill into, so its double clicks
// stop here.
void TIEPestanaDrill::AlDobleClic(const QPoint& pos) {
    if (!chart_->chart()->series().isEmpty()) emit DrillPedido(pos);
}
