/*
 * Draws tabs with the active caption in bold red and offers the visible tabs as a menu. A press
 * records whether it landed on the tab already active; the release uses that to tell a click
 * asking for the menu from one that switched tabs, and signals the screen position. The page
 * control installs the bar, answers the signal by having the menu rebuilt, and pops it up there.
 */
#include "app/upestanas.h"

#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QStyleOptionTab>
#include <QStylePainter>

TIEBarraPestanas::TIEBarraPestanas(QWidget* parent) : QTabBar(parent) {
    setObjectName("barraPestanas");
}

QSize TIEBarraPestanas::tabSizeHint(int index) const {
    // Measured in bold, so that the active caption always fits.
    QSize size = QTabBar::tabSizeHint(index);
    QFont bold = font();
    bold.setBold(true);
    // A caption 50 pixels wide, 56 in bold, widens the tab by 6 + 4 = 10; a narrower bold adds
    // just the 4.
    const int extra = QFontMetrics(bold).horizontalAdvance(tabText(index)) -
                      fontMetrics().horizontalAdvance(tabText(index));
    return QSize(size.width() + std::max(0, extra) + 4, size.height());
}

void TIEBarraPestanas::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) continue;
        QStyleOptionTab option;
        initStyleOption(&option, i);
        const QString caption = option.text;
        // The text is taken out so that the style draws the tab without it; otherwise the caption
        // would appear twice.
        option.text.clear();
        painter.drawControl(QStyle::CE_TabBarTab, option);
        QFont f = font();
        f.setBold(i == currentIndex());
        painter.setFont(f);
        painter.setPen(i == currentIndex() ? QColor(Qt::red)
                                           : palette().color(QPalette::ButtonText));
        // "&" is shown as it is: no accelerator prefix.
        painter.drawText(option.rect, Qt::AlignCenter | Qt::TextSingleLine, caption);
    }
}

void TIEBarraPestanas::mousePressEvent(QMouseEvent* event) {
    // Read before the base handler, which may switch tabs during the press.
    const int before = currentIndex();
    const int at = tabAt(event->position().toPoint());
    pressedOnActive_ = event->button() == Qt::LeftButton && at >= 0 && at == before;
    QTabBar::mousePressEvent(event);
    if (currentIndex() != before) pressedOnActive_ = false;
}

void TIEBarraPestanas::mouseReleaseEvent(QMouseEvent* event) {
    QTabBar::mouseReleaseEvent(event);
    const int at = tabAt(event->position().toPoint());
    // The right button needs only a tab under the release; the left one also needs its press on
    // the same, already active tab.
    const bool open =
        at >= 0 &&
        (event->button() == Qt::RightButton ||
         (event->button() == Qt::LeftButton && pressedOnActive_ && at == currentIndex()));
    pressedOnActive_ = false;
    if (open) emit TabMenuRequested(event->globalPosition().toPoint());
}

QMenu* TIEBarraPestanas::BuildTabMenu() {
    if (!menu_) {
        menu_ = new QMenu(this);
        menu_->setObjectName("mnuPestanas");
    }
    menu_->clear();
    for (int i = 0; i < count(); ++i) {
        if (!isTabVisible(i)) continue;
        QString caption = tabText(i);
        // A menu takes a single "&" as a mnemonic mark, so "A&B" goes in as "A&&B".
        caption.replace("&", "&&");
        QAction* item = menu_->addAction(caption);
        item->setData(i);
        item->setCheckable(true);
        item->setChecked(i == currentIndex());
        connect(item, &QAction::triggered, this, [this, i] {
            // The index dates from when the menu was built; tabs may have been removed since.
            if (i < count() && i != currentIndex()) setCurrentIndex(i);
        });
    }
    return menu_;
}

TPageControl::TPageControl(QWidget* parent)
    : QTabWidget(parent), barra_(new TIEBarraPestanas(this)) {
    // QTabWidget requires its bar to be set before pages are added.
    setTabBar(barra_);
    connect(barra_, &TIEBarraPestanas::TabMenuRequested, this, &TPageControl::ShowTabMenu);
}

void TPageControl::ShowTabMenu(const QPoint& globalPos) {
    barra_->BuildTabMenu()->popup(globalPos);
}

// The area has no parent yet and takes ownership of content, so the caller must place or delete
// the area.
QWidget* ScrollsWhenNarrow(QWidget* content) {
    auto* area = new QScrollArea;
    area->setObjectName(content->objectName() + "Desplazable");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(content);
    return area;
}
