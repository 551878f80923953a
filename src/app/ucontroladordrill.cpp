// The chart controller's drill-down: from a double click on a chart element
// to the field choice, the computation under the progress window and the
// new tab; and the closing of the tabs.
#include <QChart>
#include <QPointer>
#include <algorithm>

#include "app/uanfitrion.h"
#include "app/ucontroladorgrafica.h"
#include "app/udialogos.h"
#include "app/udrillcampo.h"
#include "app/udrilldown.h"
#include "app/ugrafica.h"
#include "app/upestanas.h"
#include "chart/uiecalculo.h"
#include "chart/uieruta.h"
#include "chartview/uiechartview.h"
#include "chartview/uievistagrafica.h"
#include "core/uieformato.h"
#include "flujo/uieprogreso.h"
#include "store/uiestore.h"

namespace {

constexpr const char* kDrill = "Drill-down";
// How far from a data point a double click still means that point.
constexpr double kRadioDrill = 32;

// The fields to break the path's rows down by: every field of the data
// except those the path already fixed and the chart's value fields.
TIEStringArray Candidatos(const TIEDataset& datos, const TIERutaDrill& ruta,
                          const TIEChartSpec& definition) {
    // Names are compared with SameTextAscii against the path's steps and then the value fields.
    // With fields Region, Year and Sales, a path that fixes Region and a chart that adds up Sales,
    // only Year is left. An empty result is how Drill learns that the path cannot go deeper.
    auto usado = [&](const std::string& nombre) {
        for (const TIEPasoRuta& paso : ruta)
            if (SameTextAscii(paso.Campo, nombre)) return true;
        for (const std::string& y : definition.CamposY)
            if (SameTextAscii(y, nombre)) return true;
        return false;
    };
    TIEStringArray campos;
    for (int i = 0; i < datos.FieldCount(); ++i)
        if (!usado(datos.Field(i).Name)) campos.push_back(datos.Field(i).Name);
    return campos;
}

// Adapts the progress window to the callback that the computations take. The callback holds
// progreso by reference, so it must not outlive the RunWithProgress call that supplied it.
TIEProgressEvent AvisoDe(TIEProgreso& progreso) {
    return [&progreso](int64_t current, int64_t total, bool& cancel) {
        progreso.Progress(current, total, cancel);
    };
}

}  // namespace

// Works in stages that can each end the drill: locate the element, extend the path, count the
// values of the remaining fields, ask for one of them, compute, and open the tab. The tab is
// created only after the computation has succeeded, so a cancelled or failed drill leaves the
// existing tabs as they were.
void ChartController::Drill(TIEVistaGrafica* vista, const TIEChartSpec& definition,
                            const TIEChartDatos& datos, const TIERutaDrill& ruta,
                            const std::string& titulo, QWidget* origen, const QPoint& pos) {
    if (!vista || vista->chart()->series().isEmpty() || !host_.HasOpenTable()) return;
    vista->OcultarResaltado();
    // The mouse position is converted to the chart's coordinates before the search. A negative
    // index means that no point lies within kRadioDrill, and the double click is ignored without a
    // message.
    const int indice = PuntoCercano(vista->chart(), vista->AGrafica(pos), kRadioDrill);
    if (indice < 0) return;
    TIEPasoRuta paso;
    // An element that yields no step is reported as information and not logged, unlike the
    // failures of the two computations below.
    try {
        paso = PasoDeElemento(&datos, definition, indice);
    } catch (const std::exception& e) {
        host_.Dialogs().Informacion(kDrill, e.what());
        return;
    }
    // The path received stays as it is, because it belongs to the chart that was clicked; the
    // longer one goes to the new tab.
    const TIERutaDrill nueva = AgregarPaso(ruta, paso);
    const std::string descripcion = DescribirRutaLarga(nueva);
    TIEDataset* query = &host_.Store()->Query();
    const TIEStringArray campos = Candidatos(*query, nueva, definition);
    if (campos.empty()) {
        host_.Dialogs().Informacion(kDrill, descripcion +
                                                "\r\n\r\nNo quedan campos por los que "
                                                "desglosar: es el final de los datos.");
        return;
    }

    // Errors of both computations are logged and shown alike.
    auto fallo = [this](const std::exception& e) {
        host_.Log(std::string("ERROR en el drill-down: ") + e.what());
        host_.Dialogs().Error(kDrill, e.what());
    };
    // Both are declared outside the lambda because it fills them by reference and the field dialog
    // needs them after the progress window has ended.
    TIEConteos conteos;
    int64_t filas = 0;
    try {
        const bool contado = host_.Ejecutor().RunWithProgress(
            kDrill, descripcion, "Valores de cada campo", [&](TIEProgreso& progreso) {
                progreso.SetStatus("Contando los valores de cada campo...");
                filas = ContarValores(query, nueva, campos, conteos, AvisoDe(progreso));
            });
        // A cancelled count ends the drill silently; only cancelling the second computation is
        // logged.
        if (!contado) return;
    } catch (const std::exception& e) {
        fallo(e);
        return;
    }
    // One row, or none, cannot be split by any field, so the user is told so instead of being
    // asked to choose one.
    if (filas <= 1) {
        host_.Dialogs().Informacion(
            kDrill,
            descripcion + "\r\n\r\n" + Format("Es %d fila: no hay más que desglosar.", filas));
        return;
    }
    std::string campo;
    if (!TfrmDrillCampo::Elegir(host_.Ventana(), host_.SettingsPath(), descripcion, filas, campos,
                                conteos, campo))
        return;

    auto nuevoSpec = std::make_unique<TIEChartSpec>();
    // The new chart starts from the settings of the one clicked, and then only the category, its
    // axis title, the grouping of the rest and the title are replaced.
    nuevoSpec->Assign(&definition);
    nuevoSpec->CampoX = campo;
    nuevoSpec->TituloEjeX = campo;
    nuevoSpec->AgruparResto = true;
    // descripcion already covers the whole path, so it is added to the plain titulo. The tab is
    // also given that plain titulo, not this longer text.
    nuevoSpec->Titulo = titulo + "  ·  " + descripcion;
    std::unique_ptr<TIEChartDatos> nuevosDatos;
    try {
        const bool calculado = host_.Ejecutor().RunWithProgress(
            kDrill, descripcion, "Gráfica por " + campo, [&](TIEProgreso& progreso) {
                progreso.SetStatus("Calculando la gráfica del drill-down...");
                // Passing nueva restricts the computation to the rows of the extended path. The
                // definition is only lent here; it is handed to the tab afterwards.
                nuevosDatos = CalcularGrafica(
                    query, *nuevoSpec, [this](const std::string& text) { host_.Log(text); },
                    AvisoDe(progreso), nueva);
            });
        if (!calculado) {
            host_.Log("Drill-down cancelado por el usuario.");
            return;
        }
    } catch (const std::exception& e) {
        fallo(e);
        return;
    }

    // Both counts are read now because the next statement moves nuevosDatos into the tab and
    // leaves this pointer null.
    const int categorias = nuevosDatos->CategoriaCount();
    const int leidas = nuevosDatos->FilasLeidas;
    auto* pestana = new TIEPestanaDrill(host_, std::move(nuevoSpec), std::move(nuevosDatos), nueva,
                                        titulo, frm_->PanelSuperior()->sizeHint().height());
    AgregarPestana(pestana, origen);
    host_.Log(Format("Drill-down %s: %d fila(s), %d categoría(s).", pestana->Caption(), leidas,
                     categorias));
}

// Right after the tab it came from, with the highlight of the other charts.
void ChartController::AgregarPestana(TIEPestanaDrill* pestana, QWidget* origen) {
    // SetResaltar and SetTamanoResaltado reach only the tabs already in drills_, so a new tab has
    // to be given the current values here.
    pestana->Vista()->SetResaltar(resaltar_);
    pestana->Vista()->SetTamanoResaltado(tamanoResaltado_);
    // Drilling from a drill-down tab goes through the same method, with the tab's own path as the
    // starting point. The raw pointer is valid inside the lambda because the connection ends with
    // the tab that emits the signal.
    connect(pestana, &TIEPestanaDrill::DrillPedido, this, [this, pestana](const QPoint& pos) {
        Drill(pestana->Vista(), pestana->Definition(), pestana->Datos(), pestana->Ruta(),
              pestana->Titulo(), pestana, pos);
    });
    // Freed after the click that asked for it has been handled; a tab freed
    // meanwhile asks nothing.
    connect(
        pestana, &TIEPestanaDrill::CierrePedido, this,
        [this, yo = QPointer<TIEPestanaDrill>(pestana)] {
            if (yo) CerrarPestanaDrill(yo.data());
        },
        Qt::QueuedConnection);
    // An origin that is no longer a page gives -1, and the tab goes to the end. An origin at index
    // 2 puts the new tab at index 3.
    const int despues = paginas_.indexOf(origen);
    paginas_.insertTab(despues < 0 ? paginas_.count() : despues + 1, pestana,
                       QString::fromStdString(pestana->Caption()));
    // The tab must be in the list before the button is updated, since the button depends on the
    // list's size.
    drills_.push_back(pestana);
    ActualizarBotonCerrar();
    paginas_.setCurrentWidget(pestana);
}

void ChartController::CerrarPestanaDrill(TIEPestanaDrill* pestana) {
    // Only a tab still in the list is closed, so a repeated request does nothing. It leaves the
    // list before being deleted, because the deletion can change the current page and run the
    // controller's handler. The caption is logged while the tab still exists.
    const auto it = std::find(drills_.begin(), drills_.end(), pestana);
    if (it == drills_.end()) return;
    drills_.erase(it);
    host_.Log("Pestaña de drill-down cerrada: " + pestana->Caption());
    delete pestana;
    ActualizarBotonCerrar();
}

void ChartController::CerrarPestanasDrill(const std::string& motivo) {
    if (!drills_.empty()) {
        // The number is taken before the loop empties the list: closing three tabs with a reason
        // gives a single log line that says 3.
        const int n = static_cast<int>(drills_.size());
        while (!drills_.empty()) {
            delete drills_.back();
            drills_.pop_back();
        }
        if (!motivo.empty())
            host_.Log(Format("Se cierran %d pestaña(s) de drill-down: %s.", n, motivo));
    }
    ActualizarBotonCerrar();
}

void ChartController::ActualizarBotonCerrar() {
    frm_->MostrarPestanasDrill(static_cast<int>(drills_.size()));
}

void ChartController::PreguntarCerrarDrills() {
    if (drills_.empty()) return;
    const std::string pregunta =
        drills_.size() == 1
            ? Format("¿Cerrar la pestaña de drill-down \"%s\"?", drills_[0]->Caption())
            : Format("¿Cerrar las %d pestañas de drill-down?", static_cast<int>(drills_.size()));
    // The last argument makes "No" the default answer, so a hasty Enter keeps the tabs.
    if (!host_.Confirmar(
            "Cerrar pestañas",
            pregunta + "\r\n\r\nSe pueden volver a abrir con doble clic en la gráfica.", true))
        return;
    CerrarPestanasDrill("botón Cerrar pestañas");
    // Closing the tabs leaves the choice of the current page to the page control, so the chart tab
    // is selected explicitly.
    paginas_.setCurrentWidget(tab_);
}
