/*
 * Draws the program's icons and its large picture with QPainter, without loading image files.
 * IconPixmap prepares a transparent pixmap and a scaled painter, and DrawIcon composes the picture
 * for a number by layering the small helpers, base shape first and badge last. Helpers set the pen
 * and brush they need and do not restore them, so whatever is drawn next must set its own.
 * ProgramPicture does not use the icon grid: it places its parts as fractions of the requested
 * size.
 */
#include "app/uiconos.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

// Every picture is drawn on a 24-unit grid and scaled to the wanted size.
void DrawBars(QPainter& p) {
    // y grows downwards, so each bar is placed by its top: 13 + 8, 8 + 13 and 4 + 17 all end at
    // 21, just above the base line at 21.5.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(52, 120, 200));
    p.drawRect(QRectF(3, 13, 4, 8));
    p.setBrush(QColor(230, 140, 40));
    p.drawRect(QRectF(10, 8, 4, 13));
    p.setBrush(QColor(70, 160, 80));
    p.drawRect(QRectF(17, 4, 4, 17));
    p.setPen(QPen(QColor(60, 60, 60), 1.2));
    p.drawLine(QPointF(2, 21.5), QPointF(22, 21.5));
}

// The mouth runs from x 2 to 20 and narrows to a neck between 9 and 13, leaving the lower right
// corner mostly free for a badge. closeSubpath adds the left slope back to the start.
void DrawFunnel(QPainter& p) {
    QPainterPath path;
    path.moveTo(2, 3);
    path.lineTo(20, 3);
    path.lineTo(13, 11);
    path.lineTo(13, 19);
    path.lineTo(9, 21);
    path.lineTo(9, 11);
    path.closeSubpath();
    p.setPen(QPen(QColor(40, 70, 120), 1.2));
    p.setBrush(QColor(120, 170, 230));
    p.drawPath(path);
}

// A badge for the lower right corner. It has to be drawn after the base picture, because over
// DrawBars it crosses the third bar.
void DrawTick(QPainter& p) {
    p.setPen(QPen(QColor(20, 150, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(13, 17), QPointF(16, 20.5), QPointF(22, 12)}));
}

// The two strokes cross at (18, 17), the same centre that DrawCross uses by default.
void DrawPlus(QPainter& p) {
    p.setPen(QPen(QColor(20, 110, 200), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(18, 12), QPointF(18, 22));
    p.drawLine(QPointF(13, 17), QPointF(23, 17));
}

// c is the centre and r half the side of the square that the diagonals span. The defaults cover x
// 13.5 to 22.5; the round caps add half the pen width, 1.3, which ends at 23.8 and stays inside
// the 24 units.
void DrawCross(QPainter& p, QPointF c = QPointF(18, 17), double r = 4.5) {
    p.setPen(QPen(QColor(210, 30, 30), 2.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(c + QPointF(-r, -r), c + QPointF(r, r));
    p.drawLine(c + QPointF(-r, r), c + QPointF(r, -r));
}

// An open line rather than a closed shape: the top side is left out so that the arrow can pass
// through it.
void DrawTray(QPainter& p) {
    p.setPen(QPen(QColor(70, 70, 70), 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(QPolygonF({QPointF(3, 14), QPointF(3, 21), QPointF(21, 21), QPointF(21, 14)}));
}

// Each outline is listed point by point: the down arrow has its tip at (12, 18), the up arrow at
// (12, 1) with its shaft ending at 17. Both stay above the tray's floor at 21.
void DrawArrow(QPainter& p, bool down) {
    p.setPen(Qt::NoPen);
    p.setBrush(down ? QColor(40, 140, 60) : QColor(40, 100, 200));
    QPolygonF arrow =
        down ? QPolygonF({QPointF(9, 2), QPointF(15, 2), QPointF(15, 10), QPointF(19, 10),
                          QPointF(12, 18), QPointF(5, 10), QPointF(9, 10)})
             : QPolygonF({QPointF(12, 1), QPointF(19, 9), QPointF(15, 9), QPointF(15, 17),
                          QPointF(9, 17), QPointF(9, 9), QPointF(5, 9)});
    p.drawPolygon(arrow);
}

void DrawPage(QPainter& p, QRectF r, QColor fill = Qt::white) {
    p.setPen(QPen(QColor(80, 80, 80), 1.2));
    p.setBrush(fill);
    p.drawRect(r);
    p.setPen(QPen(QColor(150, 150, 150), 1));
    // The text lines keep 4 units from the top and more than 2 from the bottom. A page from y 2 to
    // 17 gets lines at 6, 9 and 12; 15 is no longer below the limit.
    for (double y = r.top() + 4; y < r.bottom() - 2; y += 3)
        p.drawLine(QPointF(r.left() + 2.5, y), QPointF(r.right() - 2.5, y));
}

// at is the corner of a box 15 wide and 14 high whose top 2 units stay empty. With at = (1, 4) the
// folder covers x 1 to 16 and y 6 to 18, its tab on the left.
void DrawFolder(QPainter& p, QPointF at) {
    p.setPen(QPen(QColor(150, 110, 20), 1.2));
    p.setBrush(QColor(240, 200, 80));
    QPainterPath path;
    path.moveTo(at + QPointF(0, 2));
    path.lineTo(at + QPointF(5, 2));
    path.lineTo(at + QPointF(7, 4));
    path.lineTo(at + QPointF(15, 4));
    path.lineTo(at + QPointF(15, 14));
    path.lineTo(at + QPointF(0, 14));
    path.closeSubpath();
    p.drawPath(path);
}

void DrawDoor(QPainter& p) {
    p.setPen(QPen(QColor(90, 60, 30), 1.2));
    p.setBrush(QColor(170, 110, 60));
    p.drawRect(QRectF(3, 2, 11, 20));
    p.setBrush(QColor(240, 220, 120));
    p.drawEllipse(QPointF(11.5, 12), 1.2, 1.2);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(210, 40, 40));
    // The arrow starts at the door's right edge, x 14, and points outwards to x 23.
    p.drawPolygon(QPolygonF({QPointF(14, 10), QPointF(18, 10), QPointF(18, 7), QPointF(23, 12),
                             QPointF(18, 17), QPointF(18, 14), QPointF(14, 14)}));
}

// Numbers without a case of their own, icoSalir among them, fall to the door, so an unknown number
// still gives a visible picture.
void DrawIcon(QPainter& p, int number) {
    switch (number) {
        case icoGrafica:
            DrawBars(p);
            p.setPen(QPen(QColor(200, 30, 30), 1.6));
            p.drawPolyline(QPolygonF({QPointF(3, 12), QPointF(12, 7), QPointF(21, 2)}));
            break;
        case icoDispersion:
            p.setPen(QPen(QColor(60, 60, 60), 1.2));
            p.drawLine(QPointF(2.5, 2), QPointF(2.5, 21.5));
            p.drawLine(QPointF(2.5, 21.5), QPointF(22, 21.5));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(52, 120, 200));
            for (QPointF c :
                 {QPointF(7, 17), QPointF(10, 12), QPointF(14, 14), QPointF(16, 8), QPointF(20, 5)})
                p.drawEllipse(c, 1.8, 1.8);
            break;
        case icoImportar:
            DrawTray(p);
            DrawArrow(p, true);
            break;
        case icoExportar:
            DrawTray(p);
            DrawArrow(p, false);
            break;
        case icoCopiar:
            DrawPage(p, QRectF(2, 2, 12, 15));
            // Lies 7 units right of and 5 below the first page, and its white fill hides the
            // corner they share.
            DrawPage(p, QRectF(9, 7, 12, 15));
            break;
        case icoPegar:
            p.setPen(QPen(QColor(110, 80, 40), 1.2));
            p.setBrush(QColor(200, 160, 100));
            p.drawRect(QRectF(3, 4, 15, 18));
            p.setBrush(QColor(160, 160, 160));
            p.drawRect(QRectF(7, 2, 7, 4));
            DrawPage(p, QRectF(10, 9, 11, 13));
            break;
        case icoCortar:
            p.setPen(QPen(QColor(80, 80, 80), 1.8));
            p.drawLine(QPointF(7, 2), QPointF(15, 15));
            p.drawLine(QPointF(17, 2), QPointF(9, 15));
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(QColor(200, 40, 40), 1.8));
            p.drawEllipse(QPointF(7, 18), 3.2, 3.2);
            p.drawEllipse(QPointF(17, 18), 3.2, 3.2);
            break;
        case icoFiltroAplicar:
            DrawFunnel(p);
            DrawTick(p);
            break;
        case icoFiltroGuardar:
            DrawFunnel(p);
            DrawPlus(p);
            break;
        case icoFiltroBorrar:
            DrawFunnel(p);
            DrawCross(p);
            break;
        case icoConfigAplicar:
            DrawBars(p);
            DrawTick(p);
            break;
        case icoConfigGuardar:
            DrawBars(p);
            DrawPlus(p);
            break;
        case icoConfigBorrar:
            DrawBars(p);
            DrawCross(p);
            break;
        // The braces give the font its own scope; without them the jumps to the later cases would
        // cross its initialisation, which C++ does not allow.
        case icoPdf: {
            DrawPage(p, QRectF(4, 1.5, 16, 21));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(200, 30, 30));
            p.drawRect(QRectF(2, 12, 20, 8));
            QFont f;
            // The painter is scaled, so this is in grid units: 7 pixels in the 24-pixel icon and
            // about 4.7 in the 16-pixel one.
            f.setPixelSize(7);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRectF(2, 12, 20, 8), Qt::AlignCenter, "PDF");
            break;
        }
        case icoTabla:
            p.setPen(QPen(QColor(70, 70, 70), 1.2));
            p.setBrush(Qt::white);
            p.drawRect(QRectF(2, 3, 20, 18));
            p.setBrush(QColor(120, 170, 230));
            p.drawRect(QRectF(2, 3, 20, 4.5));
            // The rows are 4.5 units high like the header band: 3 to 7.5, then lines at 12 and
            // 16.5, and the frame ends at 21.
            for (double y : {12.0, 16.5})
                p.drawLine(QPointF(2, y), QPointF(22, y));
            for (double x : {8.5, 15.0})
                p.drawLine(QPointF(x, 3), QPointF(x, 21));
            break;
        case icoCerrarPestana:
            DrawFolder(p, QPointF(1, 4));
            DrawCross(p, QPointF(18, 17), 4);
            break;
        case icoCerrarPestanas:
            // The rear folder comes first so that the front one covers part of it.
            DrawFolder(p, QPointF(5, 1));
            DrawFolder(p, QPointF(1, 6));
            DrawCross(p, QPointF(18, 18), 4);
            break;
        default:
            DrawDoor(p);
            break;
    }
}

}  // namespace

QPixmap IconPixmap(int number, int size) {
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined contents, so it must be cleared before drawing.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // Dividing by 24.0 keeps the fraction: size 16 gives about 0.667, where integer division would
    // give 0.
    p.scale(size / 24.0, size / 24.0);
    DrawIcon(p, number);
    return pixmap;
}

// Each size is drawn afresh instead of shrinking one bitmap, so lines are smoothed for the size in
// which they appear.
QIcon ProgramIcon(int number) {
    QIcon icon;
    icon.addPixmap(IconPixmap(number, 16));
    icon.addPixmap(IconPixmap(number, 24));
    return icon;
}

QPixmap ProgramPicture(const QSize& size) {
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(48, 64, 80));
    sky.setColorAt(1, QColor(22, 34, 48));
    // The gradient covers the whole pixmap, so no earlier fill is needed.
    p.fillRect(pixmap.rect(), sky);
    // A table turning into a chart: the program's two halves.
    const double w = size.width(), h = size.height();
    p.setPen(QPen(QColor(150, 170, 190), 1));
    for (int r = 0; r < 6; ++r)
        p.drawLine(QPointF(w * 0.08, h * (0.35 + r * 0.08)),
                   QPointF(w * 0.42, h * (0.35 + r * 0.08)));
    for (int c = 0; c < 4; ++c)
        p.drawLine(QPointF(w * (0.08 + c * 0.113), h * 0.35),
                   QPointF(w * (0.08 + c * 0.113), h * 0.75));
    const QColor colours[] = {QColor(52, 120, 200), QColor(230, 140, 40), QColor(70, 160, 80),
                              QColor(200, 60, 60)};
    // The bars are 0.12, 0.20, 0.28 and 0.36 of the height and stand on 0.75, level with the
    // bottom of the table. The last one ends at 0.905 of the width.
    for (int i = 0; i < 4; ++i) {
        const double bh = h * (0.12 + 0.08 * i);
        p.fillRect(QRectF(w * (0.55 + i * 0.095), h * 0.75 - bh, w * 0.07, bh), colours[i]);
    }
    QFont f;
    // A height of 300 gives 42 pixels; below 84 the minimum of 12 applies.
    f.setPixelSize(std::max(12, size.height() / 7));
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, h * 0.06, w, h * 0.25), Qt::AlignCenter, "Korvane");
    f.setPixelSize(std::max(8, size.height() / 22));
    f.setBold(false);
    p.setFont(f);
    p.setPen(QColor(200, 210, 220));
    p.drawText(QRectF(0, h * 0.8, w, h * 0.15), Qt::AlignCenter,
               "Datos de archivos a SQLite, rejilla y gráficas");
    return pixmap;
}
