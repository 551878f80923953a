// Controls of the Qt tests found by their names (objectName), the way the
// tests drive the windows: a missing control stops the test, naming it.
#pragma once

#include <QComboBox>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <QTest>

// The control of parent called name.
template <class T>
T* Control(const QObject& parent, const QString& name) {
    T* child = parent.findChild<T*>(name);
    if (!child) qFatal("no control %s", qPrintable(name));
    return child;
}

// A main window's controls by name, with the column filters of its data
// grid; Root() is the window they are looked for in.
class TControlesPorNombre {
public:
    virtual ~TControlesPorNombre() = default;

    template <class T>
    T* Get(const QString& name) {
        return Control<T>(Root(), name);
    }
    // Column i's filter: the operator, the value and the upper bound.
    QComboBox* Op(int i) { return Get<QComboBox>(QString("cbFiltro%1").arg(i)); }
    QLineEdit* Value(int i) { return Get<QLineEdit>(QString("edFiltro%1").arg(i)); }
    QLineEdit* Upper(int i) { return Get<QLineEdit>(QString("edHasta%1").arg(i)); }
    // Sets column field's filter as a user does: operator, value and upper
    // bound, then Enter in the value.
    void Filter(int field, int op, const QString& value, const QString& upper = QString()) {
        Op(field)->setCurrentIndex(op);
        Value(field)->setText(value);
        Upper(field)->setText(upper);
        QTest::keyClick(Value(field), Qt::Key_Return);
    }

protected:
    virtual QObject& Root() = 0;
};
