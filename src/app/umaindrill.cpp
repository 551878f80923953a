// The main window's drill-down: from a double click on a chart element to
// the field choice, the computation under the progress window and the new
// tab; and the closing of the tabs.
#include <QChart>
#include <QPushButton>
#include <algorithm>

#include "app/udialogos.h"
#include "app/udrillcampo.h"
#include "app/udrilldown.h"
#include "app/ugrafica.h"
#include "app/umain.h"
#include "app/upestanas.h"
#include "chartview/uiechartview.h"
#include "chartview/uievistagrafica.h"
#include "core/uieformato.h"
#include "store/uiestore.h"

namespace {

// Turns a double click on a chart element into a new tab that breaks down the rows behind it, and
// closes such tabs again. Drill runs in stages, each of which can end it early: find the element,
// extend the path, count the values of the candidate fields, let the user choose one, compute the
// chart. The window's state changes only after the last stage, when the tab is inserted and
// recorded in drills_. Opening and closing both finish through ActualizarBotonCerrar, which keeps
// the close button in step with that list.
constexpr const char* kDrill = "Drill-down";
// How far from a data point a double click still means that point.
constexpr double kRadioDrill = 32;

// The fields to break the path's rows down by: every field of the data
// except those the path already fixed and the chart's value fields.
TIEStringArray Candidatos(const TIEDataset& datos, const TIERutaDrill& ruta,
                          const TIEChartSpec& ajustes) {
    // With the fields Region, Mes and Ventas, a path step on Region and Ventas among CamposY, only
    // Mes is left as a candidate.
    auto usado = [&](const std::string& nombre) {
        for (const TIEPasoRuta& paso : ruta)
            if (SameTextAscii(paso.Campo, nombre)) return true;
        for (const std::string& y : ajustes.CamposY)
            if (SameTextAscii(y, nombre)) return true;
        return false;
    };
    TIEStringArray campos;
    for (int i = 0; i < datos.FieldCount(); ++i)
        if (!usado(datos.Field(i).Name)) campos.push_back(datos.Field(i).Name);
    return campos;
}

// The returned callback holds progreso by reference, so it must not outlive the work function that
// received it.
TIEProgressEvent AvisoDe(TIEProgreso& progreso) {
    return [&progreso](int64_t current, int64_t total, bool& cancel) {
        progreso.Progress(current, total, cancel);
    };
}

}  // namespace

void TfrmMain::Drill(TIEVistaGrafica* vista, const TIEChartSpec& ajustes,
                     const TIEChartDatos& datos, const TIERutaDrill& ruta,
                     const std::string& titulo, QWidget* origen, const QPoint& pos) {
    if (!vista || vista->chart()->series().isEmpty() || !HasOpenTable()) return;
    vista->OcultarResaltado();
    // The click arrives in the view's coordinates and is converted to the chart's before the
    // search. A negative index means no point lies within kRadioDrill, and the click is ignored.
    const int indice = PuntoCercano(vista->chart(), vista->AGrafica(pos), kRadioDrill);
    if (indice < 0) return;
    TIEPasoRuta paso;
    try {
        paso = PasoDeElemento(&datos, ajustes, indice);
    } catch (const std::exception& e) {
        dialogs_->Informacion(kDrill, e.what());
        return;
    }
    // The path received stays as it was; the extended copy drives the description, both
    // computations and the new tab.
    const TIERutaDrill nueva = AgregarPaso(ruta, paso);
    const std::string descripcion = DescribirRutaLarga(nueva);
    TIEDataset* query = &store_->Query();
    // Uses the extended path, so the field just clicked is excluded along with the earlier steps.
    const TIEStringArray campos = Candidatos(*query, nueva, ajustes);
    if (campos.empty()) {
        dialogs_->Informacion(kDrill, descripcion +
                                          "\r\n\r\nNo quedan campos por los que "
                                          "desglosar: es el final de los datos.");
        return;
    }

    // Errors of both computations are logged and shown alike.
    auto fallo = [this](const std::exception& e) {
        Log(std::string("ERROR en el drill-down: ") + e.what());
        dialogs_->Error(kDrill, e.what());
    };
    TIEConteos conteos;
    int64_t filas = 0;
    try {
        const bool contado = ejecutor_->RunWithProgress(
            kDrill, descripcion, "Valores de cada campo", [&](TIEProgreso& progreso) {
                progreso.SetStatus("Contando los valores de cada campo...");
                filas = ContarValores(query, nueva, campos, conteos, AvisoDe(progreso));
            });
        // False means the user stopped the count; conteos may then be incomplete, so the choice is
        // not offered.
        if (!contado) return;
    } catch (const std::exception& e) {
        fallo(e);
        return;
    }
    if (filas <= 1) {
        dialogs_->Informacion(kDrill, descripcion + "\r\n\r\n" +
                                          Format("Es %d fila: no hay más que desglosar.", filas));
        return;
    }
    std::string campo;
    if (!TfrmDrillCampo::Elegir(this, paths_.SettingsFile, descripcion, filas, campos, conteos,
                                campo))
        return;

    // A copy of the source chart's settings, so that chart keeps its own. The value fields carry
    // over, while the X field, its axis title, the grouping of the rest and the title are
    // replaced.
    auto nuevoSpec = std::make_unique<TIEChartSpec>();
    nuevoSpec->Assign(&ajustes);
    nuevoSpec->CampoX = campo;
    nuevoSpec->TituloEjeX = campo;
    nuevoSpec->AgruparResto = true;
    nuevoSpec->Titulo = titulo + "  ·  " + descripcion;
    std::unique_ptr<TIEChartDatos> nuevosDatos;
    try {
        const bool calculado = ejecutor_->RunWithProgress(
            kDrill, descripcion, "Gráfica por " + campo, [&](TIEProgreso& progreso) {
                progreso.SetStatus("Calculando la gráfica del drill-down...");
                // Passing nueva limits the calculation to the rows of the clicked element.
                nuevosDatos = CalcularGrafica(
                    query, *nuevoSpec, [this](const std::string& text) { Log(text); },
                    AvisoDe(progreso), nueva);
            });
        if (!calculado) {
            Log("Drill-down cancelado por el usuario.");
            return;
        }
    } catch (const std::exception& e) {
        fallo(e);
        return;
    }

    // Both figures are read here because the next statement moves nuevosDatos into the tab, and
    // the log line at the end still needs them.
    const int categorias = nuevosDatos->CategoriaCount();
    const int leidas = nuevosDatos->FilasLeidas;
    auto* pestana =
        new TIEPestanaDrill(*this, std::move(nuevoSpec), std::move(nuevosDatos), nueva, titulo);
    // An origin at index 1 puts the new tab at 2; if origen is not a page of the control, indexOf
    // gives -1 and the tab goes last.
    const int despues = pcCentro_->indexOf(origen);
    pcCentro_->insertTab(despues < 0 ? pcCentro_->count() : despues + 1, pestana,
                         QString::fromStdString(pestana->Caption()));
    drills_.push_back(pestana);
    ActualizarBotonCerrar();
    pcCentro_->setCurrentWidget(pestana);
    Log(Format("Drill-down %s: %d fila(s), %d categoría(s).", pestana->Caption(), leidas,
               categorias));
}

void TfrmMain::CerrarPestanaDrill(TIEPestanaDrill* pestana) {
    const auto it = std::find(drills_.begin(), drills_.end(), pestana);
    // A pointer that is not in the list is ignored, so only tabs recorded by Drill are deleted
    // here.
    if (it == drills_.end()) return;
    drills_.erase(it);
    // Logged before the delete because the caption comes from the tab itself.
    Log("Pestaña de drill-down cerrada: " + pestana->Caption());
    delete pestana;
    ActualizarBotonCerrar();
}

void TfrmMain::CerrarPestanasDrill(const std::string& motivo) {
    if (!drills_.empty()) {
        // Taken before the loop empties the list, since the message reports how many were closed.
        const int n = static_cast<int>(drills_.size());
        while (!drills_.empty()) {
            delete drills_.back();
            drills_.pop_back();
        }
        if (!motivo.empty()) Log(Format("Se cierran %d pestaña(s) de drill-down: %s.", n, motivo));
    }
    ActualizarBotonCerrar();
}

void TfrmMain::ActualizarBotonCerrar() {
    // Does nothing while the chart tab or its button does not exist.
    QPushButton* boton = grafica_ ? grafica_->BotonCerrarDrills() : nullptr;
    if (!boton) return;
    boton->setEnabled(!drills_.empty());
    boton->setText(drills_.empty()
                       ? QString::fromUtf8("Cerrar pestañas")
                       : QString::fromStdString(
                             Format("Cerrar pestañas (%d)", static_cast<int>(drills_.size()))));
}
