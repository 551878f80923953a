// The main window over FillSample's tables with "ventas" open and shown, its
// controls found by name.
#pragma once

#include <QtTest>
#include <memory>

#include "app_fixture.h"
#include "qtcontrols.h"

struct SampleWindow : TControlesPorNombre {
    TAppFolder app;
    std::unique_ptr<TfrmMain> w;
    SampleWindow() {
        FillSample(app);
        app.WriteSettings("[General]\nTabla=ventas\n");
        Start();
    }
    // Opens the window again on the same folder (a restart).
    void Start() {
        w = app.Open();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    }
    QObject& Root() override { return *w; }
};
