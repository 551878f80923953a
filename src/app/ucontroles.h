// Small pieces the window's forms are built with.
#pragma once

#include <QString>
#include <string>

// widget with its control name (objectName) set, so that a form builds and
// names a control in one expression.
template <class W>
W* Named(const char* name, W* widget) {
    widget->setObjectName(name);
    return widget;
}

// A text of the engine (UTF-8) as a Qt string.
inline QString ToQt(const std::string& text) {
    return QString::fromStdString(text);
}
