/*
 * Builds the menus and actions of a window from UTF-8 captions. The command, check and tool-button
 * builders all go through NewAction, which creates the action, names it and adds it to its parent
 * widget; each then sets its own properties and connects the handler. The parent owns what is
 * created, so callers must not delete the returned pointers.
 */
#include "app/uacciones.h"

#include <QKeySequence>

#include "app/uiconos.h"

namespace {

QAction* NewAction(QWidget* parent, int icon, const char* caption, const char* name) {
    auto* action = icon ? new QAction(ProgramIcon(icon), QString::fromUtf8(caption), parent)
                        : new QAction(QString::fromUtf8(caption), parent);
    action->setObjectName(name);
    parent->addAction(action);
    return action;
}

}  // namespace

QMenu* AddMenu(QWidget* parent, const char* caption, const char* name) {
    auto* menu = new QMenu(QString::fromUtf8(caption), parent);
    menu->setObjectName(name);
    parent->addAction(menu->menuAction());
    return menu;
}

QAction* AddCommand(QWidget* parent, const TAccion& action, QObject* context,
                    std::function<void()> run) {
    QAction* a = NewAction(parent, action.Icon, action.Caption, action.Name);
    if (action.Shortcut) a->setShortcut(QKeySequence(QString::fromUtf8(action.Shortcut)));
    // The lambda drops the checked flag that triggered carries, since run takes no argument.
    QObject::connect(a, &QAction::triggered, context, [run = std::move(run)] { run(); });
    return a;
}

QAction* AddCheck(QMenu* menu, const char* caption, const char* name, bool checked,
                  QObject* context, std::function<void(bool)> toggled) {
    QAction* a = NewAction(menu, 0, caption, name);
    a->setCheckable(true);
    a->setChecked(checked);
    // Connected after setChecked, so setting the initial state does not call the handler.
    QObject::connect(a, &QAction::toggled, context, std::move(toggled));
    return a;
}

QAction* AddToolButton(QToolBar* bar, int icon, const char* caption, const char* hint,
                       const char* name, QObject* context, std::function<void()> run) {
    QAction* a = NewAction(bar, icon, caption, name);
    a->setToolTip(QString::fromUtf8(hint));
    QObject::connect(a, &QAction::triggered, context, [run = std::move(run)] { run(); });
    return a;
}
