// One small builder per kind of action of a window: a menu, a command, a
// check item and a tool-bar button. Each gives the action its control name
// (objectName), so tests find it by name, and connects it to what it does.
#pragma once

#include <QAction>
#include <QMenu>
#include <QString>
#include <QToolBar>
#include <functional>

// What a command shows: caption with its & accelerator, control name, and
// optionally one of the program's pictures (uiconos.h) and a shortcut.
struct TAccion {
    const char* Caption;
    const char* Name;
    int Icon = 0;                    // 0: no picture
    const char* Shortcut = nullptr;  // e.g. "Ctrl+C"
};

// A menu in a menu bar or a sub-menu of a menu.
QMenu* AddMenu(QWidget* parent, const char* caption, const char* name);
// A command of a menu bar or a menu; run is called (on context's thread,
// and only while context lives) when it is triggered.
QAction* AddCommand(QWidget* parent, const TAccion& action, QObject* context,
                    std::function<void()> run);
// A check item of a menu; toggled is called with the new state.
QAction* AddCheck(QMenu* menu, const char* caption, const char* name, bool checked,
                  QObject* context, std::function<void(bool)> toggled);
// A tool-bar button with its picture and tool tip.
QAction* AddToolButton(QToolBar* bar, int icon, const char* caption, const char* hint,
                       const char* name, QObject* context, std::function<void()> run);
