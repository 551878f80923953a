// The start-up window: borderless, on top, centred, the program's picture
// on a dark blue-grey background. A click ends the wait for it.
#pragma once

#include <QElapsedTimer>
#include <QWidget>

class QScreen;

class TIESplash : public QWidget {
    Q_OBJECT
public:
    explicit TIESplash(QWidget* parent = nullptr);
    // The picture's 480 x 320 at 96 dpi scaled to the screen, plus 4 pixels,
    // kept within two thirds of the screen.
    static QSize SizeFor(const QSize& screen, double dpi);
    // Waits until msecs have passed since the window appeared or it was
    // clicked, letting events run meanwhile.
    void WaitUntil(qint64 msecs);

signals:
    void Clicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QPixmap picture_;
    QElapsedTimer shown_;
    bool clicked_ = false;
};
