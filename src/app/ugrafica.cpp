/*
 * Holds the chart tab's widgets and the chart operations it shares with the drill-down tabs:
 * clearing, drawing, summary, data table and PDF. Drawing and PDF export both start with a size
 * check that may ask the user, and only then enter the busy state, which is left again before any
 * message is shown. The shared functions keep no state; they work on the definition and data
 * passed in, which must belong to the same chart. TfrmGrafica decides nothing about the chart: its
 * buttons and double clicks go out as signals, and its methods set what it shows.
 */
#include "app/ugrafica.h"

#include <QChart>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/uanfitrion.h"
#include "app/udialogos.h"
#include "app/uiconos.h"
#include "app/utabladatos.h"
#include "chart/uielimite.h"
#include "chart/uiepdfimg.h"
#include "chart/uietabladatos.h"
#include "chartview/uiechartview.h"
#include "chartview/uiegraficapdf.h"
#include "chartview/uievistagrafica.h"
#include "core/uieformato.h"
#include "core/uienombres.h"
#include "core/uietexto.h"
#include "store/uiestore.h"

namespace {

// An empty string is blank too, since the search finds nothing: "" and " \t" give true, " a" gives
// false.
bool EnBlanco(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The parent owns the button, but the caller still has to put it in a layout and connect it.
QPushButton* BotonGrafica(QWidget* parent, int icono, const char* caption, const char* nombre,
                          const char* hint) {
    auto* b = new QPushButton(ProgramIcon(icono), QString::fromUtf8(caption), parent);
    b->setObjectName(nombre);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

// Names come from the definition and counts from the data. Value fields "A" and "B" appear as "A,
// B". Tipo indexes the name table directly, so it must be a valid chart type.
std::string ResumenDeGrafica(const TIEChartSpec& definition, const TIEChartDatos& datos) {
    return Format("%s de %s por %s   ·   %d categoría(s), %d serie(s), %d fila(s) leídas",
                  NombresTipoGrafica[definition.Tipo], JoinText(definition.CamposY, ", "),
                  definition.CampoX, datos.CategoriaCount(), datos.SerieCount(), datos.FilasLeidas);
}

namespace {

// Removes every series and axis, the title and the legend.
void VaciarGrafica(QChart* chart) {
    // Series go before the axes they are attached to. Qt deletes the removed series itself.
    chart->removeAllSeries();
    // axes() returns a list of its own, so removing while looping does not disturb the loop.
    // removeAxis hands ownership back to the caller, hence the delete.
    for (QAbstractAxis* eje : chart->axes()) {
        chart->removeAxis(eje);
        delete eje;
    }
    chart->setTitle(QString());
    chart->legend()->setVisible(false);
    FormateadorDe(chart, nullptr)->Vaciar();
}

// Whether the user, told what makes the chart too big, still wants it.
bool AceptaExceso(ChartHost& host, const TIEExceso& exceso, const char* caption,
                  const char* pregunta) {
    // A chart within the limits passes without a question.
    if (!exceso.Hay()) return true;
    if (host.Confirmar(caption,
                       Format("%s\r\n\r\nPuede tardar mucho y ocupar mucha memoria; con "
                              "\"Máx. categ.\" en %d o menos no pasa.\r\n\r\n%s",
                              exceso.Motivo, exceso.Limite, pregunta),
                       true))
        return true;
    // A refusal is logged with its reason, so the log explains why nothing was drawn or written.
    host.Log("No se dibuja: " + exceso.Motivo);
    return false;
}

}  // namespace

bool DibujarEnVista(ChartHost& host, TIEVistaGrafica* vista, const TIEChartDatos* datos,
                    const TIEChartSpec& definition) {
    // The question comes before BeginBusy, so the user does not answer it under the wait cursor.
    // Null data skips the check and goes straight to DibujarGrafica.
    if (datos && !AceptaExceso(host, ExcesoDeGrafica(definition, *datos, dcDibujo), "Gráfica",
                               "¿Dibujarla de todos modos?")) {
        // After a refusal the old chart is removed too; otherwise it would stay on screen as if it
        // belonged to the new definition.
        vista->OcultarResaltado();
        VaciarGrafica(vista->chart());
        return false;
    }
    vista->OcultarResaltado();
    // The drawing flag and the busy state are set as a pair and must be undone as a pair on both
    // ways out.
    vista->SetDibujando(true);
    host.BeginBusy();
    try {
        DibujarGrafica(vista->chart(), datos, &definition);
    } catch (...) {
        // Without this, a failed drawing would leave the view holding back mouse moves and the
        // wait cursor on. The exception is passed on, so callers must still handle it.
        vista->SetDibujando(false);
        host.EndBusy();
        throw;
    }
    vista->SetDibujando(false);
    host.EndBusy();
    return true;
}

void MostrarTablaDatos(ChartHost& host, const TIEChartSpec& definition, const TIEChartDatos& datos,
                       const std::string& titulo, const std::string& resumen) {
    // The window lives on the stack, which works because Mostrar is modal and returns only after
    // it closes.
    TfrmTablaDatos ventana(host.SettingsPath(), host.Ventana());
    ventana.Mostrar(TablaDeDatos(&datos, &definition, RegionalDelSistema()), titulo, resumen, true);
}

TfrmGrafica::TfrmGrafica(const TIEChartSpec& definition, QWidget* parent) : QWidget(parent) {
    setObjectName("frmGrafica");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    pnlGrafTop_ = new QWidget(this);
    pnlGrafTop_->setObjectName("pnlGrafTop");
    auto* top = new QHBoxLayout(pnlGrafTop_);
    top->setContentsMargins(0, 0, 0, 0);
    auto* btnConfigGrafica =
        BotonGrafica(pnlGrafTop_, icoGrafica, "Configurar gráfica", "btnConfigGrafica",
                     "Qué campos se grafican y cómo (menú Análisis → Análisis Gráfico).");
    btnGraficaPdf_ =
        BotonGrafica(pnlGrafTop_, icoPdf, "Gráfica a PDF...", "btnGraficaPdf",
                     "Guarda la gráfica en PDF (con la tabla de datos si así se configura).");
    btnVerTablaDatos_ =
        BotonGrafica(pnlGrafTop_, icoTabla, "Ver tabla de datos...", "btnVerTablaDatos",
                     "Los datos de la gráfica en una tabla, para verlos o copiarlos.");
    btnCerrarDrills_ = BotonGrafica(pnlGrafTop_, icoCerrarPestanas, "Cerrar pestañas",
                                    "btnCerrarDrills", "Cierra todas las pestañas de drill-down.");
    // Stays disabled until MostrarPestanasDrill reports at least one open tab.
    btnCerrarDrills_->setEnabled(false);
    lblResumenGraf_ = new QLabel(pnlGrafTop_);
    lblResumenGraf_->setObjectName("lblResumenGraf");
    top->addWidget(btnConfigGrafica);
    top->addWidget(btnGraficaPdf_);
    top->addWidget(btnVerTablaDatos_);
    top->addWidget(btnCerrarDrills_);
    top->addSpacing(8);
    top->addWidget(lblResumenGraf_, 1);
    layout->addWidget(pnlGrafTop_);
    // Created empty; its contents are added from outside through PanelGuardadas.
    pnlGrafGuardadas_ = new QWidget(this);
    pnlGrafGuardadas_->setObjectName("pnlGrafGuardadas");
    layout->addWidget(pnlGrafGuardadas_);
    chart_ = new TIEVistaGrafica(this);
    chart_->setObjectName("chart");
    // Only the address is kept, so later changes to the caller's definition are seen by the view.
    chart_->SetDefinition(&definition);
    layout->addWidget(chart_, 1);

    // These connect signal to signal: the tab passes each click on and does nothing itself.
    connect(btnConfigGrafica, &QPushButton::clicked, this, &TfrmGrafica::ConfigurarPulsado);
    connect(btnGraficaPdf_, &QPushButton::clicked, this, &TfrmGrafica::PdfPulsado);
    connect(btnVerTablaDatos_, &QPushButton::clicked, this, &TfrmGrafica::TablaDatosPulsado);
    connect(btnCerrarDrills_, &QPushButton::clicked, this, &TfrmGrafica::CerrarDrillsPulsado);
    connect(chart_, &TIEVistaGrafica::DobleClic, this, &TfrmGrafica::DobleClic);
}

// The highlight is hidden before its series are removed. The buttons and summary line are not
// touched; MostrarResumen sets those.
void TfrmGrafica::Vaciar() {
    chart_->OcultarResaltado();
    VaciarGrafica(chart_->chart());
}

void TfrmGrafica::MostrarResumen(const QString& texto, bool hayGrafica) {
    btnGraficaPdf_->setEnabled(hayGrafica);
    btnVerTablaDatos_->setEnabled(hayGrafica);
    lblResumenGraf_->setText(texto);
}

// With 0 tabs the button is disabled and has the plain caption; with 3 it reads "Cerrar pestañas
// (3)".
void TfrmGrafica::MostrarPestanasDrill(int abiertas) {
    btnCerrarDrills_->setEnabled(abiertas > 0);
    btnCerrarDrills_->setText(
        abiertas == 0 ? QString::fromUtf8("Cerrar pestañas")
                      : QString::fromStdString(Format("Cerrar pestañas (%d)", abiertas)));
}

void ExportarGraficaPdf(ChartHost& host, QChart* chart, const TIEChartSpec& definition,
                        const TIEChartDatos& datos) {
    // The PDF is checked for its own purpose, dcPdf, so a chart already accepted for drawing can
    // bring up a question again here.
    if (!AceptaExceso(host, ExcesoDeGrafica(definition, datos, dcPdf), "Gráfica a PDF",
                      "¿Escribir el PDF de todos modos?"))
        return;
    const QDateTime ahora = QDateTime::currentDateTime();
    const std::string sello = ahora.toString("_yyyyMMdd_HHmmss").toStdString();
    // The name comes from the title or, when that is blank, from the open table. The time stamp
    // goes down to the second, so repeated exports propose different names.
    const std::string propuesto =
        EnBlanco(definition.Titulo)
            ? "grafica_" + SanitizeIdentifier(host.OpenTableName(), "tabla") + sello + ".pdf"
            : SanitizeIdentifier(definition.Titulo, "grafica") + sello + ".pdf";
    const QString elegido = host.Dialogs().ElegirDestino(
        QString::fromUtf8("Guardar la gráfica como PDF"), QString::fromStdString(host.WorkFolder()),
        "Documento PDF (*.pdf)|*.pdf", ".pdf", QString::fromStdString(propuesto));
    if (elegido.isEmpty()) return;
    // The folder is remembered before writing, so it is kept even if the export fails.
    host.SetWorkFolder(QFileInfo(elegido).absolutePath().toStdString());
    std::string archivo = elegido.toStdString();
    // Case is ignored: "ventas.PDF" stays as it is, while "ventas.v2" becomes "ventas.v2.pdf".
    if (QFileInfo(elegido).suffix().compare("pdf", Qt::CaseInsensitive) != 0) archivo += ".pdf";
    host.BeginBusy();
    try {
        // Built inside the try, so a failure while making the table is reported like a failure
        // while writing. The table stays empty unless the definition asks for one.
        const TIETablaTexto tabla = definition.TablaDatos
                                        ? TablaDeDatos(&datos, &definition, RegionalDelSistema())
                                        : TIETablaTexto();
        GraficaAPdf(chart, archivo, definition.Titulo,
                    PieGraficaPdf(definition.Titulo, host.OpenTableName()), tabla, 3, true);
        host.EndBusy();
    } catch (const std::exception& e) {
        // The busy state ends before the error box opens. Returning here skips the success log and
        // the offer to open the file.
        host.EndBusy();
        host.Log(std::string("ERROR al exportar la gráfica: ") + e.what());
        host.Dialogs().Error("Gráfica a PDF", e.what());
        return;
    }
    host.Log((definition.TablaDatos ? "Gráfica exportada a PDF, con la tabla de datos: "
                                    : "Gráfica exportada a PDF: ") +
             archivo);
    if (host.Confirmar("Gráfica a PDF",
                       "Archivo generado:\r\n" + archivo + "\r\n\r\n¿Abrirlo ahora?", false))
        host.Dialogs().AbrirArchivo(archivo);
}
