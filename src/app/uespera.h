// A wait that is usually short (opening a table, a search: the count of the
// rows): the progress window with "Cancelar" appears only once the wait has
// lasted a moment, so quick ones do not flash a window.
#pragma once

#include <QElapsedTimer>
#include <QString>
#include <memory>

#include "engine/uieengine.h"

class QWidget;
class TIEProgresoForm;
class TIEStore;

class TIEEsperaCancelable {
public:
    // Sets the store's OnFetchProgress for its lifetime.
    TIEEsperaCancelable(QWidget* parent, TIEStore& store, QString caption, QString source);
    ~TIEEsperaCancelable();
    TIEEsperaCancelable(const TIEEsperaCancelable&) = delete;
    TIEEsperaCancelable& operator=(const TIEEsperaCancelable&) = delete;

    // How long a wait goes without a window (tests shorten it).
    static inline qint64 DelayMs = 400;

private:
    void Progress(bool& cancel);

    QWidget* parent_;
    TIEStore& store_;
    QString caption_, source_;
    QElapsedTimer clock_;
    std::unique_ptr<TIEProgresoForm> form_;
};
