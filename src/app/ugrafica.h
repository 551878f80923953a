// The "Gráfica" tab of the main window: its buttons and summary line, the
// chart computed from the grid's rows under the progress window, drawn again
// when only its looks change, cleared when the grid's rows change, and its
// PDF and data table.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "chart/uiechartdata.h"

class QLabel;
class QPushButton;
class QChart;
class TfrmMain;
class TIEVistaGrafica;

// What the chart tab and the drill-down tabs share: their buttons, the
// summary of a drawn chart, drawing into a view and the data table window.
QPushButton* BotonGrafica(QWidget* parent, int icono, const char* caption, const char* nombre,
                          const char* hint);
// "%s de %s por %s   ·   %d categoría(s), %d serie(s), %d fila(s) leídas"
std::string ResumenDeGrafica(const TIEChartSpec& ajustes, const TIEChartDatos& datos);
// Rebuilds the view's series with the highlight hidden and mouse moves held
// back meanwhile, under the wait cursor. A chart too big to draw is drawn
// only when the user says so: false, and the view left empty, otherwise.
bool DibujarEnVista(TfrmMain& main, TIEVistaGrafica* vista, const TIEChartDatos* datos,
                    const TIEChartSpec& ajustes);
// The data table window of a chart, modal, its place kept.
void MostrarTablaDatos(TfrmMain& main, const TIEChartSpec& ajustes, const TIEChartDatos& datos,
                       const std::string& titulo, const std::string& resumen);

class TfrmGrafica : public QWidget {
    Q_OBJECT
public:
    TfrmGrafica(TfrmMain& main, QWidget* parent = nullptr);
    ~TfrmGrafica() override;

    // Computes the chart from the open table and draws it.
    void Graficar();
    // Builds the series again from the current data (appearance changed).
    void Redibujar();
    void ActualizarResumen();
    // The grid's rows changed: the chart and its data are dropped.
    void InvalidarGrafica(const std::string& motivo);
    // Current data exists and the chart has at least one series.
    bool HayGrafica() const;
    // A recalculation after the current event, when there is no chart yet
    // and a table is open.
    void PedirRecalculo();
    // The tab became the active page.
    void AlMostrarse();

    void ExportarPdf();
    void VerTablaDatos();
    QString TextoResumen() const;

    TIEChartSpec& Spec() { return spec_; }
    const TIEChartDatos* Datos() const { return datos_.get(); }
    TIEVistaGrafica* Vista() const { return chart_; }
    QWidget* PanelGuardadas() const { return pnlGrafGuardadas_; }
    QWidget* PanelSuperior() const { return pnlGrafTop_; }
    // "Cerrar pestañas": closes every drill-down tab.
    QPushButton* BotonCerrarDrills() const { return btnCerrarDrills_; }

private:
    bool Dibujar();
    void AlDobleClic(const QPoint& pos);
    void PreguntarCerrarDrills();

    TfrmMain& main_;
    TIEChartSpec spec_;
    std::unique_ptr<TIEChartDatos> datos_;
    TIEVistaGrafica* chart_ = nullptr;
    QWidget* pnlGrafTop_ = nullptr;
    QWidget* pnlGrafGuardadas_ = nullptr;
    QPushButton* btnConfigGrafica_ = nullptr;
    QPushButton* btnGraficaPdf_ = nullptr;
    QPushButton* btnVerTablaDatos_ = nullptr;
    QPushButton* btnCerrarDrills_ = nullptr;
    QLabel* lblResumenGraf_ = nullptr;
    bool enCola_ = false;
};

// "Gráfica a PDF" for a chart, its settings and data (the main chart or a
// drill-down tab's): asks for the file, writes it, logs it and offers to
// open it.
void ExportarGraficaPdf(TfrmMain& main, QChart* chart, const TIEChartSpec& ajustes,
                        const TIEChartDatos& datos);
