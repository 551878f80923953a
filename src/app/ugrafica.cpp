#include "app/ugrafica.h"

#include <QApplication>
#include <QChart>
#include <QDateTime>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegend>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/udialogos.h"
#include "app/udrilldown.h"
#include "app/uiconos.h"
#include "app/umain.h"
#include "app/upestanas.h"
#include "app/utabladatos.h"
#include "chart/uiepdfimg.h"
#include "chartview/uiechartview.h"
#include "chartview/uiegraficapdf.h"
#include "chartview/uievistagrafica.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uievalor.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kSinTabla = "No hay ninguna tabla abierta.";

bool EnBlanco(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

// Removes every series and axis, the title and the legend.
void VaciarGrafica(QChart* chart) {
    chart->removeAllSeries();
    for (QAbstractAxis* eje : chart->axes()) {
        chart->removeAxis(eje);
        delete eje;
    }
    chart->setTitle(QString());
    chart->legend()->setVisible(false);
    FormateadorDe(chart, nullptr)->Vaciar();
}

}  // namespace

QPushButton* BotonGrafica(QWidget* parent, int icono, const char* caption, const char* nombre,
                          const char* hint) {
    auto* b = new QPushButton(ProgramIcon(icono), QString::fromUtf8(caption), parent);
    b->setObjectName(nombre);
    b->setToolTip(QString::fromUtf8(hint));
    return b;
}

std::string ResumenDeGrafica(const TIEChartSpec& ajustes, const TIEChartDatos& datos) {
    return Format("%s de %s por %s   ·   %d categoría(s), %d serie(s), %d fila(s) leídas",
                  NombresTipoGrafica[ajustes.Tipo], JoinText(ajustes.CamposY, ", "), ajustes.CampoX,
                  datos.CategoriaCount(), datos.SerieCount(), datos.FilasLeidas);
}

namespace {

// Whether the user, told what makes the chart too big, still wants it.
bool AceptaExceso(TfrmMain& main, const TIEExceso& exceso, const char* caption,
                  const char* pregunta) {
    if (!exceso.Hay()) return true;
    if (main.Confirmar(caption,
                       Format("%s\r\n\r\nPuede tardar mucho y ocupar mucha memoria; con "
                              "\"Máx. categ.\" en %d o menos no pasa.\r\n\r\n%s",
                              exceso.Motivo, exceso.Limite, pregunta),
                       true))
        return true;
    main.Log("No se dibuja: " + exceso.Motivo);
    return false;
}

}  // namespace

bool DibujarEnVista(TfrmMain& main, TIEVistaGrafica* vista, const TIEChartDatos* datos,
                    const TIEChartSpec& ajustes) {
    if (datos && !AceptaExceso(main, ExcesoDeGrafica(ajustes, *datos, dcDibujo), "Gráfica",
                               "¿Dibujarla de todos modos?")) {
        vista->OcultarResaltado();
        VaciarGrafica(vista->chart());
        return false;
    }
    vista->OcultarResaltado();
    vista->SetDibujando(true);
    main.BeginBusy();
    try {
        DibujarGrafica(vista->chart(), datos, &ajustes);
    } catch (...) {
        vista->SetDibujando(false);
        main.EndBusy();
        throw;
    }
    vista->SetDibujando(false);
    main.EndBusy();
    return true;
}

void MostrarTablaDatos(TfrmMain& main, const TIEChartSpec& ajustes, const TIEChartDatos& datos,
                       const std::string& titulo, const std::string& resumen) {
    TfrmTablaDatos ventana(main.SettingsPath(), &main);
    ventana.Mostrar(TablaDeDatos(&datos, &ajustes, RegionalDelSistema()), titulo, resumen, true);
}

TfrmGrafica::TfrmGrafica(TfrmMain& main, QWidget* parent) : QWidget(parent), main_(main) {
    setObjectName("frmGrafica");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    pnlGrafTop_ = new QWidget(this);
    pnlGrafTop_->setObjectName("pnlGrafTop");
    auto* top = new QHBoxLayout(pnlGrafTop_);
    top->setContentsMargins(0, 0, 0, 0);
    btnConfigGrafica_ =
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
    btnCerrarDrills_->setEnabled(false);
    lblResumenGraf_ = new QLabel(pnlGrafTop_);
    lblResumenGraf_->setObjectName("lblResumenGraf");
    top->addWidget(btnConfigGrafica_);
    top->addWidget(btnGraficaPdf_);
    top->addWidget(btnVerTablaDatos_);
    top->addWidget(btnCerrarDrills_);
    top->addSpacing(8);
    top->addWidget(lblResumenGraf_, 1);
    layout->addWidget(pnlGrafTop_);
    pnlGrafGuardadas_ = new QWidget(this);
    pnlGrafGuardadas_->setObjectName("pnlGrafGuardadas");
    layout->addWidget(pnlGrafGuardadas_);
    chart_ = new TIEVistaGrafica(this);
    chart_->setObjectName("chart");
    chart_->SetSpec(&spec_);
    layout->addWidget(chart_, 1);

    connect(btnConfigGrafica_, &QPushButton::clicked, &main_, &TfrmMain::MostrarAnalisis);
    connect(btnGraficaPdf_, &QPushButton::clicked, this, &TfrmGrafica::ExportarPdf);
    connect(btnVerTablaDatos_, &QPushButton::clicked, this, &TfrmGrafica::VerTablaDatos);
    connect(btnCerrarDrills_, &QPushButton::clicked, this, &TfrmGrafica::PreguntarCerrarDrills);
    connect(chart_, &TIEVistaGrafica::DobleClic, this, &TfrmGrafica::AlDobleClic);
    ActualizarResumen();
}

TfrmGrafica::~TfrmGrafica() {
    // The chart's formatter points at spec_: drop the chart first.
    delete chart_;
}

bool TfrmGrafica::HayGrafica() const {
    return datos_ && !chart_->chart()->series().isEmpty();
}

QString TfrmGrafica::TextoResumen() const {
    if (HayGrafica()) return QString::fromStdString(ResumenDeGrafica(spec_, *datos_));
    if (main_.HasOpenTable())
        return QString::fromUtf8(
            "Sin gráfica todavía: pulse Configurar gráfica (menú Análisis → Análisis Gráfico).");
    return kSinTabla;
}

void TfrmGrafica::ActualizarResumen() {
    const bool hay = HayGrafica();
    btnGraficaPdf_->setEnabled(hay);
    btnVerTablaDatos_->setEnabled(hay);
    lblResumenGraf_->setText(TextoResumen());
    main_.RefrescarAnalisis(false);
}

bool TfrmGrafica::Dibujar() {
    return DibujarEnVista(main_, chart_, datos_.get(), spec_);
}

// A double click on a bar, point or slice drills into its rows.
void TfrmGrafica::AlDobleClic(const QPoint& pos) {
    if (!HayGrafica() || !main_.HasOpenTable()) return;
    const std::string titulo = EnBlanco(spec_.Titulo) ? main_.OpenTableName() : spec_.Titulo;
    main_.Drill(chart_, spec_, *datos_, TIERutaDrill(), titulo, main_.TabGrafica(), pos);
}

void TfrmGrafica::PreguntarCerrarDrills() {
    const auto& pestanas = main_.PestanasDrill();
    if (pestanas.empty()) return;
    const std::string pregunta =
        pestanas.size() == 1
            ? Format("¿Cerrar la pestaña de drill-down \"%s\"?", pestanas[0]->Caption())
            : Format("¿Cerrar las %d pestañas de drill-down?", static_cast<int>(pestanas.size()));
    if (!main_.Confirmar(
            "Cerrar pestañas",
            pregunta + "\r\n\r\nSe pueden volver a abrir con doble clic en la gráfica.", true))
        return;
    main_.CerrarPestanasDrill("botón Cerrar pestañas");
    main_.Paginas()->setCurrentWidget(main_.TabGrafica());
}

void TfrmGrafica::Graficar() {
    TIEDialogosApp& dialogs = main_.Dialogs();
    if (!main_.HasOpenTable()) {
        dialogs.Informacion("Gráfica", kSinTabla);
        return;
    }
    TIEDataset* query = &main_.Store()->Query();
    const bool sinValores = spec_.CamposY.empty() && spec_.Agregacion != agCuenta;
    if (spec_.CampoX.empty() || sinValores) {
        ConfiguracionInicial(query, spec_);
        if (EnBlanco(spec_.Titulo)) spec_.Titulo = main_.OpenTableName();
    }
    if (spec_.CamposY.empty() && spec_.Agregacion != agCuenta) {
        dialogs.Informacion("Gráfica",
                            "Marque al menos un campo numérico en \"Valores\",\r\no elija la "
                            "agrupación \"Cuenta\" para contar filas.\r\n(menú Análisis → "
                            "Análisis Gráfico)");
        return;
    }
    const std::string origen =
        Format("Tabla %s  (%s)", main_.OpenTableName(), ExtractFileName(main_.DatabasePath()));
    const std::string destino =
        Format("Gráfica de %s por %s", JoinText(spec_.CamposY, ", "), spec_.CampoX);
    bool terminado = false;
    try {
        terminado = main_.Ejecutor().RunWithProgress(
            "Calcular la gráfica", origen, destino, [&](TIEProgreso& progreso) {
                progreso.SetStatus("Leyendo los datos y calculando las series...");
                datos_.reset();
                datos_ = CalcularGrafica(
                    query, spec_, [this](const std::string& text) { main_.Log(text); },
                    [&progreso](int64_t current, int64_t total, bool& cancel) {
                        progreso.Progress(current, total, cancel);
                    });
            });
    } catch (const std::exception& e) {
        datos_.reset();
        main_.Log(std::string("ERROR al calcular la gráfica: ") + e.what());
        dialogs.Error("Gráfica", e.what());
        ActualizarResumen();
        return;
    }
    if (!terminado) {
        datos_.reset();
        main_.Log("Gráfica cancelada por el usuario.");
        ActualizarResumen();
        return;
    }
    if (!Dibujar()) {
        ActualizarResumen();
        return;
    }
    main_.Log(Format("Gráfica %s: %d categoría(s), %d serie(s), %d fila(s) leídas.",
                     NombresTipoGrafica[spec_.Tipo], datos_->CategoriaCount(), datos_->SerieCount(),
                     datos_->FilasLeidas));
    if (datos_->FilasSinValor > 0)
        main_.Log(Format("%d fila(s) sin valor numérico no se han sumado.", datos_->FilasSinValor));
    main_.Paginas()->setCurrentWidget(main_.TabGrafica());
    ActualizarResumen();
}

void TfrmGrafica::Redibujar() {
    if (datos_) Dibujar();
    ActualizarResumen();
}

void TfrmGrafica::InvalidarGrafica(const std::string& motivo) {
    main_.CerrarPestanasDrill(motivo);
    datos_.reset();
    chart_->OcultarResaltado();
    VaciarGrafica(chart_->chart());
    ActualizarResumen();
}

void TfrmGrafica::PedirRecalculo() {
    if (enCola_) return;
    enCola_ = true;
    QTimer::singleShot(0, this, [this] {
        enCola_ = false;
        if (!datos_ && main_.HasOpenTable()) Graficar();
    });
}

void TfrmGrafica::AlMostrarse() {
    main_.RefrescarAnalisis(true);
    if (!datos_ && main_.HasOpenTable()) Graficar();
    ActualizarResumen();
}

void TfrmGrafica::ExportarPdf() {
    if (!HayGrafica()) {
        main_.Dialogs().Informacion("Gráfica a PDF", "Genere primero la gráfica.");
        return;
    }
    ExportarGraficaPdf(main_, chart_->chart(), spec_, *datos_);
}

void TfrmGrafica::VerTablaDatos() {
    if (!HayGrafica()) {
        main_.Dialogs().Informacion("Tabla de datos", "Genere primero la gráfica.");
        return;
    }
    const std::string titulo = EnBlanco(spec_.Titulo) ? main_.OpenTableName() : spec_.Titulo;
    MostrarTablaDatos(main_, spec_, *datos_, titulo, TextoResumen().toStdString());
}

void ExportarGraficaPdf(TfrmMain& main, QChart* chart, const TIEChartSpec& ajustes,
                        const TIEChartDatos& datos) {
    if (!AceptaExceso(main, ExcesoDeGrafica(ajustes, datos, dcPdf), "Gráfica a PDF",
                      "¿Escribir el PDF de todos modos?"))
        return;
    const QDateTime ahora = QDateTime::currentDateTime();
    const std::string sello = ahora.toString("_yyyyMMdd_HHmmss").toStdString();
    const std::string propuesto =
        EnBlanco(ajustes.Titulo)
            ? "grafica_" + SanitizeIdentifier(main.OpenTableName(), "tabla") + sello + ".pdf"
            : SanitizeIdentifier(ajustes.Titulo, "grafica") + sello + ".pdf";
    const QString elegido = main.Dialogs().ElegirDestino(
        QString::fromUtf8("Guardar la gráfica como PDF"), QString::fromStdString(main.WorkFolder()),
        "Documento PDF (*.pdf)|*.pdf", ".pdf", QString::fromStdString(propuesto));
    if (elegido.isEmpty()) return;
    main.SetWorkFolder(QFileInfo(elegido).absolutePath().toStdString());
    std::string archivo = elegido.toStdString();
    if (QFileInfo(elegido).suffix().compare("pdf", Qt::CaseInsensitive) != 0) archivo += ".pdf";
    main.BeginBusy();
    try {
        const TIETablaTexto tabla = ajustes.TablaDatos
                                        ? TablaDeDatos(&datos, &ajustes, RegionalDelSistema())
                                        : TIETablaTexto();
        GraficaAPdf(chart, archivo, ajustes.Titulo,
                    PieGraficaPdf(ajustes.Titulo, main.OpenTableName()), tabla, 3, true);
        main.EndBusy();
    } catch (const std::exception& e) {
        main.EndBusy();
        main.Log(std::string("ERROR al exportar la gráfica: ") + e.what());
        main.Dialogs().Error("Gráfica a PDF", e.what());
        return;
    }
    main.Log((ajustes.TablaDatos ? "Gráfica exportada a PDF, con la tabla de datos: "
                                 : "Gráfica exportada a PDF: ") +
             archivo);
    if (main.Confirmar("Gráfica a PDF",
                       "Archivo generado:\r\n" + archivo + "\r\n\r\n¿Abrirlo ahora?", false))
        main.Dialogs().AbrirArchivo(archivo);
}
