/*
 * Shows the start-up picture and holds the caller until a time has passed or the user clicks. The
 * constructor takes size and position once from the primary screen, and painting only stretches
 * the stored picture into them. The clock starts at the first show; WaitUntil reads it together
 * with the flag set by the mouse handler.
 */
#include "app/usplash.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "app/uiconos.h"

namespace {
constexpr int kPictureWidth = 480;
constexpr int kPictureHeight = 320;
}  // namespace

// The factor never enlarges. 1920 x 1080 at 192 dpi gives 964 x 644, within the limits of 1280 x
// 720; on 1366 x 768 the height limit of 512 shrinks it to about 766 x 512. A dpi of zero or less
// counts as 96.
QSize TIESplash::SizeFor(const QSize& screen, double dpi) {
    const double scale = dpi > 0 ? dpi / 96.0 : 1.0;
    double w = kPictureWidth * scale + 4;
    double h = kPictureHeight * scale + 4;
    const double factor =
        std::min({1.0, screen.width() * 2.0 / 3.0 / w, screen.height() * 2.0 / 3.0 / h});
    return QSize(static_cast<int>(w * factor), static_cast<int>(h * factor));
}

TIESplash::TIESplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {
    setObjectName("frmSplash");
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    const QSize size = SizeFor(area.size(), screen ? screen->logicalDotsPerInch() : 96.0);
    resize(size);
    // Needs the resize above, because rect() must already have the final size.
    move(area.center() - rect().center());
    picture_ = ProgramPicture(QSize(kPictureWidth, kPictureHeight));
}

void TIESplash::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(48, 64, 80));
    // Stretched proportionally and centred.
    const QSize scaled = picture_.size().scaled(size(), Qt::KeepAspectRatio);
    const QRect target(QPoint((width() - scaled.width()) / 2, (height() - scaled.height()) / 2),
                       scaled);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawPixmap(target, picture_);
}

void TIESplash::mousePressEvent(QMouseEvent*) {
    clicked_ = true;
    emit Clicked();
}

void TIESplash::showEvent(QShowEvent* event) {
    if (!shown_.isValid()) shown_.start();
    QWidget::showEvent(event);
}

// The time counts from the first show, not from this call, so it may return at once. Each round
// runs events for about 30 ms, which is what lets a click set clicked_.
void TIESplash::WaitUntil(qint64 msecs) {
    if (!shown_.isValid()) shown_.start();
    while (!clicked_ && shown_.elapsed() < msecs) {
        QEventLoop loop;
        QTimer::singleShot(30, &loop, &QEventLoop::quit);
        loop.exec();
    }
}
