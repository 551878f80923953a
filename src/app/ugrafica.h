// The "Gráfica" tab of the main window as it is shown: its buttons, its
// summary line, the saved-chart panel and the chart itself. What is charted
// and when is the chart controller's; the tab tells it what the user did.
// Beside it, what the chart tab and the drill-down tabs share.
#pragma once

#include <QWidget>
#include <string>

#include "chart/uiechartdata.h"

class QLabel;
class QPushButton;
class QChart;
class ChartHost;
class TIEVistaGrafica;

// What the chart tab and the drill-down tabs share: their buttons, the
// summary of a drawn chart, drawing into a view and the data table window.
QPushButton* BotonGrafica(QWidget* parent, int icono, const char* caption, const char* nombre,
                          const char* hint);
// "%s de %s por %s   ·   %d categoría(s), %d serie(s), %d fila(s) leídas"
std::string ResumenDeGrafica(const TIEChartSpec& definition, const TIEChartDatos& datos);
// Rebuilds the view's series with the highlight hidden and mouse moves held
// back meanwhile, under the wait cursor. A chart too big to draw is drawn
// only when the user says so: false, and the view left empty, otherwise.
bool DibujarEnVista(ChartHost& host, TIEVistaGrafica* vista, const TIEChartDatos* datos,
                    const TIEChartSpec& definition);
// The data table window of a chart, modal, its place kept.
void MostrarTablaDatos(ChartHost& host, const TIEChartSpec& definition, const TIEChartDatos& datos,
                       const std::string& titulo, const std::string& resumen);
// "Gráfica a PDF" for a chart, its chart definition and data (the main chart or a
// drill-down tab's): asks for the file, writes it, logs it and offers to
// open it.
void ExportarGraficaPdf(ChartHost& host, QChart* chart, const TIEChartSpec& definition,
                        const TIEChartDatos& datos);

class TfrmGrafica : public QWidget {
    Q_OBJECT
public:
    // The chart's value formatter reads definition, which must outlive the tab.
    TfrmGrafica(const TIEChartSpec& definition, QWidget* parent = nullptr);

    // Removes every series and axis, the title and the legend.
    void Vaciar();
    // The summary line; the PDF and data-table buttons only with a chart.
    void MostrarResumen(const QString& texto, bool hayGrafica);
    // "Cerrar pestañas" with the number of drill-down tabs open.
    void MostrarPestanasDrill(int abiertas);

    TIEVistaGrafica* Vista() const { return chart_; }
    QWidget* PanelGuardadas() const { return pnlGrafGuardadas_; }
    QWidget* PanelSuperior() const { return pnlGrafTop_; }

signals:
    void ConfigurarPulsado();
    void PdfPulsado();
    void TablaDatosPulsado();
    void CerrarDrillsPulsado();
    // A double click on the chart, in the view's coordinates.
    void DobleClic(const QPoint& pos);

private:
    TIEVistaGrafica* chart_ = nullptr;
    QWidget* pnlGrafTop_ = nullptr;
    QWidget* pnlGrafGuardadas_ = nullptr;
    QPushButton* btnGraficaPdf_ = nullptr;
    QPushButton* btnVerTablaDatos_ = nullptr;
    QPushButton* btnCerrarDrills_ = nullptr;
    QLabel* lblResumenGraf_ = nullptr;
};
