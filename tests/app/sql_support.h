// Helpers of the table dialog and SQL console tests: an independent look at
// the database file, and "Cancelar" pressed in the progress window once it
// shows.
#pragma once

#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>
#include <string>

#include "app/uprogreso.h"
#include "app_fixture.h"
#include "qtcontrols.h"
#include "store/uiestore.h"

// The first column of the first row of sql, read through a store of its own.
inline std::string Value(TAppFolder& app, const std::string& sql) {
    TIEStore store(app.paths.DatabaseFile);
    auto result = store.OpenQuery(sql);
    return result->RecordCount() > 0 ? std::string(result->Cell(0, 0)) : std::string();
}

// A statement that never ends on its own.
inline constexpr const char* kEndless =
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) SELECT count(*) FROM c";

// Presses "Cancelar" in the first progress window seen after waitMs; counts
// the windows seen in pressed.
inline void CancelProgressAfter(int waitMs, int& pressed) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QElapsedTimer* clock = new QElapsedTimer;
    clock->start();
    QObject::connect(timer, &QTimer::timeout, [timer, clock, waitMs, &pressed] {
        if (clock->elapsed() < waitMs) return;
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* form = qobject_cast<TIEProgresoForm*>(w);
            if (!form || !form->isVisible()) continue;
            ++pressed;
            QTest::mouseClick(form->findChild<QPushButton*>("btnCancelar"), Qt::LeftButton);
            timer->stop();
            timer->deleteLater();
            delete clock;
            return;
        }
    });
    timer->start();
}
