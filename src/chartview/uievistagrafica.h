// The chart control of the chart tab and of the drill-down tabs: a chart view
// with the value highlight, a panel that follows the mouse with the text of
// the nearest data point.
#pragma once

#include <QChartView>

#include "chart/uiechartdata.h"

class QLabel;

class TIEVistaGrafica : public QChartView {
    Q_OBJECT
public:
    explicit TIEVistaGrafica(QWidget* parent = nullptr);

    // The chart definition the chart shows (held, not owned), for the highlight text.
    void SetDefinition(const TIEChartSpec* definition) { definition_ = definition; }
    // The highlight switch and its font size in points.
    void SetResaltar(bool on);
    void SetTamanoResaltado(int points);
    // Set while the chart is being rebuilt: mouse moves are then ignored.
    void SetDibujando(bool dibujando) { dibujando_ = dibujando; }

    // Shows, places or hides the highlight for a mouse position in the
    // view's coordinates.
    void ResaltarValor(const QPoint& pos);
    void OcultarResaltado();
    // Created on first use.
    QLabel* PanelResaltado();

    // View coordinates to chart coordinates and back.
    QPointF AGrafica(const QPoint& pos) const;
    QPoint DeGrafica(const QPointF& pos) const;

signals:
    void DobleClic(const QPoint& pos);

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    const TIEChartSpec* definition_ = nullptr;
    QLabel* panel_ = nullptr;
    bool resaltar_ = true;
    int tamano_ = 36;
    bool dibujando_ = false;
};
