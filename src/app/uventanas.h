// Where the resizable secondary windows reopen: their last bounds, kept in
// the settings file under "Ventana." + the window's name and fitted into the
// work area of the nearest screen.
#pragma once

#include <QRect>
#include <string>

class QWidget;

// The rectangle moved and cut so that it lies inside area: at most as wide
// and high, pushed left and up off the far edges, then right and down onto
// the near ones.
QRect FitIntoWorkArea(QRect rect, const QRect& area);

// A window's place as it is saved: Left and Top are the corner of its frame
// (what the window manager moves), Width and Height the size of its inside,
// both of the normal, not maximized, state. ApplyPlacement puts a window
// back exactly there, moved onto the nearest screen when its title bar would
// be off every screen.
QRect PlacementOf(const QWidget* window);
void ApplyPlacement(QWidget* window, const QRect& placement);

// False, and the window left alone, when there is no window, no settings
// file or no saved size.
bool RestorePlacement(QWidget* window, const std::string& settingsFile, const std::string& name);
void SavePlacement(QWidget* window, const std::string& settingsFile, const std::string& name);
