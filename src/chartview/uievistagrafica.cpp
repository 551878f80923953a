/*
 * Shows the value of the data point nearest the mouse in a panel laid over the chart. A mouse move
 * goes to the base view first and then, unless the chart is being rebuilt, to ResaltarValor, which
 * converts the position to chart coordinates, asks TextoDelPunto for a text and a point, and
 * converts that point back to place the panel. The panel is hidden when the switch is off, the
 * chart has no series, no point is near or the mouse leaves.
 */
#include "chartview/uievistagrafica.h"

#include <QLabel>
#include <QMouseEvent>
#include <algorithm>

#include "chartview/uiechartview.h"

namespace {
constexpr double kRadioResaltado = 48;
}

TIEVistaGrafica::TIEVistaGrafica(QWidget* parent) : QChartView(parent) {
    setRenderHint(QPainter::Antialiasing);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(true);
    viewport()->setMouseTracking(true);
    chart()->setBackgroundBrush(Qt::white);
}

QLabel* TIEVistaGrafica::PanelResaltado() {
    if (!panel_) {
        // The viewport is the parent, so it deletes the panel, and the panel is placed in the same
        // coordinates DeGrafica returns.
        panel_ = new QLabel(viewport());
        panel_->setObjectName("pnlResaltado");
        panel_->hide();
        panel_->setFrameShape(QFrame::Box);
        panel_->setLineWidth(1);
        panel_->setAlignment(Qt::AlignCenter);
        panel_->setAutoFillBackground(true);
        QPalette pal = panel_->palette();
        pal.setColor(QPalette::Window, pal.color(QPalette::ToolTipBase));
        pal.setColor(QPalette::WindowText, pal.color(QPalette::ToolTipText));
        panel_->setPalette(pal);
        QFont font = panel_->font();
        font.setBold(true);
        font.setPointSize(tamano_);
        panel_->setFont(font);
        // Moves and double clicks over the panel reach the chart under it.
        panel_->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    return panel_;
}

void TIEVistaGrafica::SetResaltar(bool on) {
    resaltar_ = on;
    if (!on) OcultarResaltado();
}

void TIEVistaGrafica::SetTamanoResaltado(int points) {
    tamano_ = points;
    // Before the panel exists the size is only stored; PanelResaltado applies it on creation.
    if (panel_) {
        QFont font = panel_->font();
        font.setPointSize(points);
        panel_->setFont(font);
    }
}

void TIEVistaGrafica::OcultarResaltado() {
    if (panel_ && panel_->isVisible()) panel_->hide();
}

QPointF TIEVistaGrafica::AGrafica(const QPoint& pos) const {
    return chart()->mapFromScene(mapToScene(pos));
}

QPoint TIEVistaGrafica::DeGrafica(const QPointF& pos) const {
    return mapFromScene(chart()->mapToScene(pos));
}

void TIEVistaGrafica::ResaltarValor(const QPoint& pos) {
    if (!resaltar_ || chart()->series().isEmpty()) {
        OcultarResaltado();
        return;
    }
    QString texto;
    QPointF punto;
    if (!TextoDelPunto(chart(), AGrafica(pos), definition_, kRadioResaltado, texto, punto)) {
        OcultarResaltado();
        return;
    }
    QLabel* panel = PanelResaltado();
    QFont font = panel->font();
    font.setPointSize(tamano_);
    panel->setFont(font);
    panel->setText(texto);
    const QFontMetrics fm(font);
    panel->resize(fm.horizontalAdvance(texto) + 28, fm.height() + 14);

    const QRect area = viewport()->rect();
    QPoint p = DeGrafica(punto);
    p.setX(std::clamp(p.x(), area.left(), area.right()));
    p.setY(std::clamp(p.y(), area.top(), area.bottom()));
    int left = p.x() - panel->width() / 2;
    int top = p.y() - panel->height() - 14;
    // The panel goes 14 pixels above the point, or 18 below it when there is no room. With a panel
    // 60 high and the point at y 50, top would be -24, so it becomes 68.
    if (top < 14) top = p.y() + 18;
    // std::clamp needs its upper limit not to be under the lower one; the inner max ensures that
    // when the panel is wider than the viewport, and the left edges then coincide.
    left = std::clamp(left, area.left(), std::max(area.left(), area.right() + 1 - panel->width()));
    top = std::clamp(top, area.top(), std::max(area.top(), area.bottom() + 1 - panel->height()));
    panel->move(left, top);
    panel->show();
    panel->raise();
}

void TIEVistaGrafica::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    if (!dibujando_) ResaltarValor(event->position().toPoint());
}

void TIEVistaGrafica::mouseDoubleClickEvent(QMouseEvent* event) {
    QChartView::mouseDoubleClickEvent(event);
    emit DobleClic(event->position().toPoint());
}

void TIEVistaGrafica::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    OcultarResaltado();
}
