// The chart part of the main window: the chart's definition and the data
// computed from it, the "Gráfica" tab that shows them, the drill-down tabs
// and the analysis window. The window owns it and tells it when the grid's
// rows or the open table change; the chart forms tell it what the user did.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/uanalisis.h"
#include "app/uvistas.h"
#include "chart/uiechartdata.h"
#include "chart/uieruta.h"

class QPoint;
class QWidget;
class TfrmGrafica;
class ChartHost;
class TIEIniFile;
class TIEPestanaDrill;
class TIEVistaGrafica;
class TPageControl;

class ChartController : public QObject, public ChartTarget, public AnalysisTarget {
    Q_OBJECT
public:
    // Adds the "Gráfica" tab to paginas, which must outlive the controller.
    ChartController(ChartHost& host, TPageControl& paginas);
    ~ChartController() override;

    // ---- The chart of the tab ----
    TIEChartSpec& Definition() override { return definition_; }
    const TIEChartDatos* Datos() const override { return datos_.get(); }
    bool HayGrafica() const override;
    void Graficar() override;
    void Redibujar() override;
    void ExportarPdf() override;
    void VerTablaDatos() override;
    // The grid's rows changed: the chart and its data are dropped.
    void InvalidarGrafica(const std::string& motivo);
    // A recalculation after the current event, when there is no chart yet
    // and a table is open.
    void PedirRecalculo();
    TIEVistaGrafica* Vista() const;
    // Where the saved-chart row goes.
    QWidget* PanelGuardadas() const;

    // ---- What the window tells it ----
    // InvalidarGrafica and, on the chart tab, a recalculation after the
    // current event, or once the window's work has ended.
    void DatosCambiados();
    // The window's work ended: the recalculation that waited for it.
    void LanzarRecalculoPendiente();
    // While one lives, a change of the grid's rows computes nothing: the
    // chart waits for the user to ask for it.
    class RecalculationPause {
    public:
        explicit RecalculationPause(ChartController& c) : c_(c) { ++c_.sinRecalculo_; }
        ~RecalculationPause() { --c_.sinRecalculo_; }
        RecalculationPause(const RecalculationPause&) = delete;
        RecalculationPause& operator=(const RecalculationPause&) = delete;

    private:
        ChartController& c_;
    };
    // Keeps the chart of the table left and takes the one remembered for table.
    void CambiarDeTabla(const std::string& table);
    // The grouping and the value format last chosen for the chart's
    // category and first value field in the open table.
    void RecuperarMemorias();
    // No category and no value fields (they named a table now gone).
    void OlvidarCampos();
    // The chart of the table it holds, into the settings.
    void GuardarAjustes(TIEIniFile& ini) const;
    // The highlight of the value under the mouse, on every chart.
    void SetResaltar(bool on);
    bool Resaltar() const { return resaltar_; }
    void SetTamanoResaltado(int points);
    int TamanoResaltado() const { return tamanoResaltado_; }

    // ---- The analysis window ----
    // The chart tab and the window, computed when there is no chart yet.
    void MostrarAnalisis();
    // The window, when it exists: filled again, or only its state.
    void RefrescarAnalisis(bool cargar);
    TfrmAnalisis* Analisis() const { return frmAnalisis_; }

    // ---- The saved-chart row ----
    TIEChartSpec* ChartSpec() override { return &definition_; }
    void ChartSpecApplied() override;

    // ---- Drill-down tabs (ucontroladordrill.cpp) ----
    // A double click at pos on vista, which shows definition and datos after the
    // steps of ruta: the field choice and then a new tab right after origen
    // for the rows of the clicked element.
    void Drill(TIEVistaGrafica* vista, const TIEChartSpec& definition, const TIEChartDatos& datos,
               const TIERutaDrill& ruta, const std::string& titulo, QWidget* origen,
               const QPoint& pos);
    // Every drill-down tab, last first; the reason, when given, is logged.
    void CerrarPestanasDrill(const std::string& motivo);
    void CerrarPestanaDrill(TIEPestanaDrill* pestana);
    void ActualizarBotonCerrar();
    // In opening order.
    const std::vector<TIEPestanaDrill*>& PestanasDrill() const { return drills_; }

private:
    bool EnPantalla() const;
    // False when the chart was too big and the user chose not to draw it.
    bool Dibujar();
    void ActualizarResumen();
    QString TextoResumen() const;
    // The title, or the open table's name when it has none.
    std::string Titulo() const;
    void AlMostrarse();
    void AlDobleClic(const QPoint& pos);
    void PreguntarCerrarDrills();
    void AgregarPestana(TIEPestanaDrill* pestana, QWidget* origen);

    ChartHost& host_;
    TPageControl& paginas_;
    TIEChartSpec definition_;
    std::unique_ptr<TIEChartDatos> datos_;
    std::string graficaDe_;  // the table whose chart definition_ holds
    QWidget* tab_ = nullptr;
    TfrmGrafica* frm_ = nullptr;
    std::vector<TIEPestanaDrill*> drills_;
    TfrmAnalisis* frmAnalisis_ = nullptr;
    bool resaltar_ = true;
    int tamanoResaltado_ = 36;
    bool enCola_ = false;
    bool recalculoPendiente_ = false;
    int sinRecalculo_ = 0;
};
