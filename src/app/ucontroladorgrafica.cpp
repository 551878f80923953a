/*
 * Keeps one chart definition and the data computed from it in step with the open table. A null
 * datos_ means that the chart must be computed: showing the tab or a queued request then leads to
 * Graficar, which computes under the progress window, draws and refreshes the summary. A change of
 * the grid's rows drops the data and closes the drill-down tabs, whereas a change of looks only
 * draws the existing data again. The forms and the analysis window work on the same definition_,
 * so edits made there need no copying back.
 */
#include "app/ucontroladorgrafica.h"

#include <QChart>
#include <QTimer>
#include <QVBoxLayout>

#include "app/uanfitrion.h"
#include "app/udialogos.h"
#include "app/udrilldown.h"
#include "app/ugrafica.h"
#include "app/upestanas.h"
#include "chart/uiecalculo.h"
#include "chart/uiechartini.h"
#include "chart/uieruta.h"
#include "chartview/uievistagrafica.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uietexto.h"
#include "flujo/uieprogreso.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kSinTabla = "No hay ninguna tabla abierta.";

// An empty string also counts as blank, since the search finds nothing in it.
bool EnBlanco(const std::string& s) {
    return s.find_first_not_of(" \t\r\n") == std::string::npos;
}

}  // namespace

// The form receives definition_ by reference and lives inside tab_. The page is added before
// currentChanged is connected, so adding it cannot start a computation. The summary comes last
// because it needs the finished form.
ChartController::ChartController(ChartHost& host, TPageControl& paginas)
    : host_(host), paginas_(paginas) {
    tab_ = new QWidget;
    tab_->setObjectName("tabGrafica");
    auto* layout = new QVBoxLayout(tab_);
    layout->setContentsMargins(0, 0, 0, 0);
    frm_ = new TfrmGrafica(definition_, tab_);
    layout->addWidget(ScrollsWhenNarrow(frm_));
    paginas_.addTab(tab_, "Gráfica");

    connect(&paginas_, &QTabWidget::currentChanged, this, [this] {
        if (EnPantalla()) AlMostrarse();
    });
    connect(frm_, &TfrmGrafica::ConfigurarPulsado, this, &ChartController::MostrarAnalisis);
    connect(frm_, &TfrmGrafica::PdfPulsado, this, &ChartController::ExportarPdf);
    connect(frm_, &TfrmGrafica::TablaDatosPulsado, this, &ChartController::VerTablaDatos);
    connect(frm_, &TfrmGrafica::CerrarDrillsPulsado, this, &ChartController::PreguntarCerrarDrills);
    connect(frm_, &TfrmGrafica::DobleClic, this, &ChartController::AlDobleClic);
    ActualizarResumen();
}

// The analysis window is deleted here, although its parent is the main window, because it holds a
// reference to this controller. definition_ and datos_ are members and are destroyed after this
// body, so they outlive the views deleted in it.
ChartController::~ChartController() {
    // Freeing the tabs changes the page control's current page, which must
    // not reach a controller on its way out. The charts' formatters point
    // at the definitions: the views go first.
    disconnect(&paginas_, nullptr, this, nullptr);
    for (TIEPestanaDrill* p : drills_)
        delete p;
    drills_.clear();
    delete frmAnalisis_;
    delete tab_;
}

// ---- The chart of the tab ----

bool ChartController::EnPantalla() const {
    return paginas_.currentWidget() == tab_;
}

TIEVistaGrafica* ChartController::Vista() const {
    return frm_->Vista();
}

QWidget* ChartController::PanelGuardadas() const {
    return frm_->PanelGuardadas();
}

bool ChartController::HayGrafica() const {
    // Data alone is not enough: when the user declines to draw a chart that is too big, datos_ is
    // set but nothing is on view to export or drill into.
    return datos_ && !Vista()->chart()->series().isEmpty();
}

std::string ChartController::Titulo() const {
    return EnBlanco(definition_.Titulo) ? host_.OpenTableName() : definition_.Titulo;
}

QString ChartController::TextoResumen() const {
    if (HayGrafica()) return QString::fromStdString(ResumenDeGrafica(definition_, *datos_));
    if (host_.HasOpenTable())
        return QString::fromUtf8(
            "Sin gráfica todavía: pulse Configurar gráfica (menú Análisis → Análisis Gráfico).");
    return kSinTabla;
}

void ChartController::ActualizarResumen() {
    frm_->MostrarResumen(TextoResumen(), HayGrafica());
    // Only the state of the analysis window is refreshed, so its lists are not rebuilt while the
    // user is working in them.
    RefrescarAnalisis(false);
}

bool ChartController::Dibujar() {
    return DibujarEnVista(host_, Vista(), datos_.get(), definition_);
}

// Computes even when there is data already; callers that want a chart only when none exists test
// datos_ first. Each way out after the computation starts refreshes the summary.
void ChartController::Graficar() {
    TIEDialogosApp& dialogs = host_.Dialogs();
    if (!host_.HasOpenTable()) {
        dialogs.Informacion("Gráfica", kSinTabla);
        return;
    }
    TIEDataset* query = &host_.Store()->Query();
    // A count of rows needs no value field, so an empty list is a gap only for the other
    // aggregations.
    const bool sinValores = definition_.CamposY.empty() && definition_.Agregacion != agCuenta;
    if (definition_.CampoX.empty() || sinValores) {
        ConfiguracionInicial(query, definition_);
        if (EnBlanco(definition_.Titulo)) definition_.Titulo = host_.OpenTableName();
    }
    // Tested again because the initial configuration may find no field to use as a value; the user
    // then has to choose.
    if (definition_.CamposY.empty() && definition_.Agregacion != agCuenta) {
        dialogs.Informacion("Gráfica",
                            "Marque al menos un campo numérico en \"Valores\",\r\no elija la "
                            "agrupación \"Cuenta\" para contar filas.\r\n(menú Análisis → "
                            "Análisis Gráfico)");
        return;
    }
    const std::string origen =
        Format("Tabla %s  (%s)", host_.OpenTableName(), ExtractFileName(host_.DatabasePath()));
    const std::string destino =
        Format("Gráfica de %s por %s", JoinText(definition_.CamposY, ", "), definition_.CampoX);
    bool terminado = false;
    try {
        terminado = host_.Ejecutor().RunWithProgress(
            "Calcular la gráfica", origen, destino, [&](TIEProgreso& progreso) {
                progreso.SetStatus("Leyendo los datos y calculando las series...");
                // The old data is released before the new is computed, so the two sets are never
                // held in memory together.
                datos_.reset();
                datos_ = CalcularGrafica(
                    query, definition_, [this](const std::string& text) { host_.Log(text); },
                    [&progreso](int64_t current, int64_t total, bool& cancel) {
                        progreso.Progress(current, total, cancel);
                    });
            });
    } catch (const std::exception& e) {
        datos_.reset();
        host_.Log(std::string("ERROR al calcular la gráfica: ") + e.what());
        dialogs.Error("Gráfica", e.what());
        ActualizarResumen();
        return;
    }
    if (!terminado) {
        // Whatever the cancelled computation left is dropped, so that a partial result is not
        // taken for a chart.
        datos_.reset();
        host_.Log("Gráfica cancelada por el usuario.");
        ActualizarResumen();
        return;
    }
    // The data is kept when drawing is declined. AlMostrarse therefore finds datos_ set and does
    // not compute the same chart again each time the tab is shown.
    if (!Dibujar()) {
        ActualizarResumen();
        return;
    }
    host_.Log(Format("Gráfica %s: %d categoría(s), %d serie(s), %d fila(s) leídas.",
                     NombresTipoGrafica[definition_.Tipo], datos_->CategoriaCount(),
                     datos_->SerieCount(), datos_->FilasLeidas));
    if (datos_->FilasSinValor > 0)
        host_.Log(Format("%d fila(s) sin valor numérico no se han sumado.", datos_->FilasSinValor));
    // If another page was current, this runs AlMostrarse through currentChanged. It must come
    // after datos_ is set, or the chart would be computed a second time.
    paginas_.setCurrentWidget(tab_);
    ActualizarResumen();
}

void ChartController::Redibujar() {
    if (datos_) Dibujar();
    ActualizarResumen();
}

void ChartController::InvalidarGrafica(const std::string& motivo) {
    // The tabs go first, while datos_ is still set. Closing them can bring the chart tab to the
    // front, and with the data already gone AlMostrarse would start a computation in the middle of
    // the invalidation.
    CerrarPestanasDrill(motivo);
    datos_.reset();
    frm_->Vaciar();
    ActualizarResumen();
}

// Several requests made within one event give a single computation: three calls in a row queue one
// timer. The conditions are tested when the timer fires, because by then the chart may exist or
// the table may be closed. The flag is cleared before Graficar so that a request made during it
// can be queued.
void ChartController::PedirRecalculo() {
    if (enCola_) return;
    enCola_ = true;
    QTimer::singleShot(0, this, [this] {
        enCola_ = false;
        if (!datos_ && host_.HasOpenTable()) Graficar();
    });
}

void ChartController::AlMostrarse() {
    // The lists are filled again because the table's fields may have changed while another page
    // was on view.
    RefrescarAnalisis(true);
    if (!datos_ && host_.HasOpenTable()) Graficar();
    ActualizarResumen();
}

void ChartController::ExportarPdf() {
    if (!HayGrafica()) {
        host_.Dialogs().Informacion("Gráfica a PDF", "Genere primero la gráfica.");
        return;
    }
    ExportarGraficaPdf(host_, Vista()->chart(), definition_, *datos_);
}

void ChartController::VerTablaDatos() {
    if (!HayGrafica()) {
        host_.Dialogs().Informacion("Tabla de datos", "Genere primero la gráfica.");
        return;
    }
    MostrarTablaDatos(host_, definition_, *datos_, Titulo(), TextoResumen().toStdString());
}

// A double click on a bar, point or slice drills into its rows.
void ChartController::AlDobleClic(const QPoint& pos) {
    if (!HayGrafica() || !host_.HasOpenTable()) return;
    // The empty path marks the first level, where no field is fixed yet. Passing tab_ as the
    // origin places the new tab right after the chart tab.
    Drill(Vista(), definition_, *datos_, TIERutaDrill(), Titulo(), tab_, pos);
}

// ---- What the window tells it ----

void ChartController::DatosCambiados() {
    InvalidarGrafica("han cambiado los datos de la rejilla");
    // The old chart is dropped even during a pause or on another page; only the recalculation is
    // skipped. For another page, AlMostrarse computes when the user returns to the chart.
    if (sinRecalculo_ > 0 || !EnPantalla()) return;
    // While a table loads or an import runs, the chart waits for its end.
    if (host_.Ocupado())
        recalculoPendiente_ = true;
    else
        PedirRecalculo();
}

void ChartController::LanzarRecalculoPendiente() {
    // While work is still going on the flag stays set, so a later call can launch the
    // recalculation.
    if (!recalculoPendiente_ || host_.Ocupado()) return;
    recalculoPendiente_ = false;
    PedirRecalculo();
}

void ChartController::CambiarDeTabla(const std::string& table) {
    if (table == graficaDe_) return;
    try {
        TIEIniFile ini(host_.SettingsPath());
        // The settings of the table being left must be saved before the load overwrites
        // definition_. They go under graficaDe_, which still names that table. If the title was
        // just "Ventas", the name of that table, moving to "Clientes" makes the title "Clientes".
        GuardarAjustes(ini);
        LoadChartSettings(ini, table, definition_, [this](const std::string& l) { host_.Log(l); });
        // A title that only named the previous table follows the new one.
        if (Trim(definition_.Titulo).empty() || definition_.Titulo == graficaDe_)
            definition_.Titulo = table;
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo leer la gráfica de la tabla: ") + e.what());
    }
    graficaDe_ = table;
}

void ChartController::RecuperarMemorias() {
    if (!host_.HasOpenTable() || (definition_.CampoX.empty() && definition_.CamposY.empty()))
        return;
    const std::string table = host_.OpenTableName();
    try {
        const TIEIniFile ini(host_.SettingsPath());
        if (!definition_.CampoX.empty()) {
            TIEStringArray campos;
            TodosLosCampos(&host_.Store()->Query(), campos);
            LoadCategoryChoice(ini, table, definition_.CampoX, definition_, campos);
        }
        // The format depends on the first value field alone, even when the chart has several.
        if (!definition_.CamposY.empty())
            LoadFieldFormat(ini, table, definition_.CamposY.front(), definition_);
    } catch (const std::exception& e) {
        host_.Log(std::string("AVISO: no se pudo leer la gráfica de la tabla: ") + e.what());
    }
}

// With both empty, the next Graficar builds an initial configuration from the fields of the table
// then open.
void ChartController::OlvidarCampos() {
    definition_.CampoX.clear();
    definition_.CamposY.clear();
}

void ChartController::GuardarAjustes(TIEIniFile& ini) const {
    // Before the first table there is no name to save under, and nothing is written.
    if (!graficaDe_.empty()) SaveChartSettings(ini, graficaDe_, definition_);
}

void ChartController::SetResaltar(bool on) {
    // Remembered as well as applied, because AgregarPestana gives the value to tabs opened later.
    resaltar_ = on;
    Vista()->SetResaltar(on);
    for (TIEPestanaDrill* p : drills_)
        p->Vista()->SetResaltar(on);
}

void ChartController::SetTamanoResaltado(int points) {
    tamanoResaltado_ = points;
    Vista()->SetTamanoResaltado(points);
    for (TIEPestanaDrill* p : drills_)
        p->Vista()->SetTamanoResaltado(points);
}

// ---- The analysis window ----

void ChartController::MostrarAnalisis() {
    paginas_.setCurrentWidget(tab_);
    // The window is created on first use and kept; later calls fill it again and bring it to the
    // front.
    if (!frmAnalisis_) {
        frmAnalisis_ = new TfrmAnalisis(host_, *this, host_.Ventana());
        frmAnalisis_->setWindowFlag(Qt::Window);
    }
    frmAnalisis_->Cargar();
    frmAnalisis_->show();
    frmAnalisis_->raise();
    frmAnalisis_->activateWindow();
    // Queued rather than direct, so the window is shown before the computation begins. It does
    // nothing when there is data already.
    PedirRecalculo();
}

void ChartController::RefrescarAnalisis(bool cargar) {
    if (!frmAnalisis_) return;
    if (cargar)
        frmAnalisis_->Cargar();
    else
        frmAnalisis_->ActualizarEstado();
}

void ChartController::ChartSpecApplied() {
    // An open analysis window shows the configuration just applied.
    if (frmAnalisis_) frmAnalisis_->Cargar();
    // Computes unconditionally: the definition has been replaced through ChartSpec(), so any
    // existing data belongs to the previous configuration.
    Graficar();
}
