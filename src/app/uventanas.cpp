/*
 * Saves where a window stood in an ini section of its own and puts it back there later. Saving
 * measures with PlacementOf, and restoring fits the stored rectangle into the present screens
 * before applying it, since monitors may have changed. Both sides use the frame's corner with the
 * inner size, matching what move and resize expect.
 */
#include "app/uventanas.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "core/uieini.h"
#include "store/uiestore.h"

// Shrinks first, then moves, so the result always fits. In an area 1920 wide starting at 0, a
// window at 1800 with width 400 ends at 2199 and moves back to left 1520.
QRect FitIntoWorkArea(QRect rect, const QRect& area) {
    rect.setWidth(std::min(rect.width(), area.width()));
    rect.setHeight(std::min(rect.height(), area.height()));
    if (rect.right() > area.right()) rect.moveRight(area.right());
    if (rect.bottom() > area.bottom()) rect.moveBottom(area.bottom());
    if (rect.left() < area.left()) rect.moveLeft(area.left());
    if (rect.top() < area.top()) rect.moveTop(area.top());
    return rect;
}

namespace {

// Without any screen it returns the rectangle itself, so fitting changes nothing.
QRect WorkAreaNear(const QRect& rect) {
    QScreen* screen = QGuiApplication::screenAt(rect.center());
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : rect;
}

// At least 40 x 20 pixels of the strip must show on a single screen. At the right edge of a 1920
// wide area, a wide window at x 1870 shows 50 and passes; at 1890 it shows 30 and fails.
bool TitleBarOnSomeScreen(const QRect& placement) {
    // The strip the title bar takes is what the user needs to reach.
    const QRect strip(placement.topLeft(), QSize(std::min(placement.width(), 200), 30));
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect seen = strip & screen->availableGeometry();
        if (seen.width() >= 40 && seen.height() >= 20) return true;
    }
    return false;
}

}  // namespace

// For a maximized or minimized window this gives the place it returns to. With the inside at (101,
// 131) and pos at (100, 100), the offset is (1, 31), so a normal inside at (51, 81) yields (50,
// 50).
QRect PlacementOf(const QWidget* window) {
    // The frame's offset from the inside is the same in both states.
    const QPoint frameOffset = window->geometry().topLeft() - window->pos();
    const QRect inside = (window->isMaximized() || window->isMinimized()) ? window->normalGeometry()
                                                                          : window->geometry();
    return QRect(inside.topLeft() - frameOffset, inside.size());
}

void ApplyPlacement(QWidget* window, const QRect& placement) {
    const QRect rect = TitleBarOnSomeScreen(placement)
                           ? placement
                           : FitIntoWorkArea(placement, WorkAreaNear(placement));
    window->resize(rect.size());
    window->move(rect.topLeft());
}

bool RestorePlacement(QWidget* window, const std::string& settingsFile, const std::string& name) {
    if (!window || settingsFile.empty() || FileSizeOf(settingsFile) < 0) return false;
    try {
        TIEIniFile ini(settingsFile);
        const std::string section = "Ventana." + name;
        const int64_t width = ini.ReadInteger(section, "Width", 0);
        const int64_t height = ini.ReadInteger(section, "Height", 0);
        // A missing size reads as 0 and ends here with the window untouched. The upper bound keeps
        // the later casts to int within range.
        if (width < 1 || height < 1 || width > 100000 || height > 100000) return false;
        const int64_t top = ini.ReadInteger(section, "Top", window->y());
        const int64_t left = ini.ReadInteger(section, "Left", window->x());
        const bool maximized = ini.ReadBool(section, "Maximizada", false);
        const QRect wanted(static_cast<int>(std::clamp<int64_t>(left, -100000, 100000)),
                           static_cast<int>(std::clamp<int64_t>(top, -100000, 100000)),
                           static_cast<int>(width), static_cast<int>(height));
        ApplyPlacement(window, FitIntoWorkArea(wanted, WorkAreaNear(wanted)));
        // Maximized only after the normal place is set, so leaving that state has a rectangle to
        // return to.
        if (maximized) window->setWindowState(window->windowState() | Qt::WindowMaximized);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

void SavePlacement(QWidget* window, const std::string& settingsFile, const std::string& name) {
    if (!window || settingsFile.empty()) return;
    const bool maximized = window->isMaximized();
    const QRect rect = PlacementOf(window);
    if (rect.width() <= 0 || rect.height() <= 0) return;
    try {
        TIEIniFile ini(settingsFile);
        const std::string section = "Ventana." + name;
        ini.WriteInteger(section, "Left", rect.left());
        ini.WriteInteger(section, "Top", rect.top());
        ini.WriteInteger(section, "Width", rect.width());
        ini.WriteInteger(section, "Height", rect.height());
        ini.WriteBool(section, "Maximizada", maximized);
        ini.UpdateFile();
    } catch (const std::exception&) {
        // A placement that cannot be written is simply not remembered.
    }
}
