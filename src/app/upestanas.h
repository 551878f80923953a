// The page control of the program's windows: the active tab's caption in
// bold red, and a menu listing every visible tab, opened by clicking the
// active tab or right-clicking any tab.
#pragma once

#include <QTabBar>
#include <QTabWidget>

class QMenu;

class TIEBarraPestanas : public QTabBar {
    Q_OBJECT
public:
    explicit TIEBarraPestanas(QWidget* parent = nullptr);
    // The menu is rebuilt each time it opens; tests read it through this.
    QMenu* BuildTabMenu();

signals:
    void TabMenuRequested(const QPoint& globalPos);

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize tabSizeHint(int index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool pressedOnActive_ = false;
    QMenu* menu_ = nullptr;
};

class TPageControl : public QTabWidget {
    Q_OBJECT
public:
    explicit TPageControl(QWidget* parent = nullptr);
    TIEBarraPestanas* Barra() const { return barra_; }
    // Opens the tab list at a screen position.
    void ShowTabMenu(const QPoint& globalPos);

private:
    TIEBarraPestanas* barra_;
};

// content inside a scroll area of its own, to be laid out in a page: a row
// of buttons wider than the window scrolls sideways instead of holding the
// window wide.
QWidget* ScrollsWhenNarrow(QWidget* content);
