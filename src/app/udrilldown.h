// A drill-down tab of the main page control: the chart of the rows behind
// one bar, point or slice (and the steps before it), with its own
// definition, data, summary, PDF and data table, and a button that
// closes it. A double click on its chart drills on from it.
#pragma once

#include <QWidget>
#include <memory>
#include <string>

#include "chart/uiechartdata.h"
#include "chart/uieruta.h"

class QLabel;
class QPushButton;
class ChartHost;
class TIEVistaGrafica;

class TIEPestanaDrill : public QWidget {
    Q_OBJECT
public:
    // Takes over definition and datos; the caption is the path with the new
    // category field after it. The top panel is altoPanel high, that of the
    // chart tab, so that switching tabs does not move the charts.
    TIEPestanaDrill(ChartHost& host, std::unique_ptr<TIEChartSpec> definition,
                    std::unique_ptr<TIEChartDatos> datos, TIERutaDrill ruta, std::string titulo,
                    int altoPanel);
    ~TIEPestanaDrill() override;

    const std::string& Caption() const { return caption_; }
    const TIEChartSpec& Definition() const { return *definition_; }
    const TIEChartDatos& Datos() const { return *datos_; }
    const TIERutaDrill& Ruta() const { return ruta_; }
    // The title of the chart the first step was taken on.
    const std::string& Titulo() const { return titulo_; }
    TIEVistaGrafica* Vista() const { return chart_; }
    std::string TextoResumen() const;

    void ExportarPdf();
    void VerTablaDatos();

signals:
    // A double click on the tab's chart, in the view's coordinates.
    void DrillPedido(const QPoint& pos);
    // "Cerrar pestaña" clicked.
    void CierrePedido();

private:
    void AlDobleClic(const QPoint& pos);

    ChartHost& host_;
    std::unique_ptr<TIEChartSpec> definition_;
    std::unique_ptr<TIEChartDatos> datos_;
    TIERutaDrill ruta_;
    std::string titulo_;
    std::string caption_;
    TIEVistaGrafica* chart_ = nullptr;
    QLabel* lblResumen_ = nullptr;
};
