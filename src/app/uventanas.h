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

// False, and the window left alone, when there is no window, no settings
// file or no saved size.
bool RestorePlacement(QWidget* window, const std::string& settingsFile, const std::string& name);
void SavePlacement(QWidget* window, const std::string& settingsFile, const std::string& name);
