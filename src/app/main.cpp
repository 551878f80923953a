// The program: one instance, the splash window, the main window.
#include <QApplication>

#include "app/udialogos.h"
#include "app/uinstancia.h"
#include "app/umain.h"
#include "app/usplash.h"
#include "app/utraduccion.h"
#include "formats/uieregistro.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    app.setApplicationName("Korvane");
    InstalarTraduccionQt(app);
    TIEInstanciaUnica instance(qEnvironmentVariable("KORVANE_INSTANCE", "Korvane"));
    // A second start ends here, before any format is registered or the main window is built.
    if (!instance.Acquire()) {
        TIEDialogosQt(nullptr).Informacion(
            "Korvane",
            "La aplicación ya está abierta.\r\nSe ha traído al frente la ventana que ya estaba.");
        return 0;
    }
    RegisterAllFormats();
    // Only the variable's presence counts: even an empty value turns the splash off.
    const bool splash = !qEnvironmentVariableIsSet("KORVANE_SIN_SPLASH");
    std::unique_ptr<TIESplash> window;
    if (splash) {
        window = std::make_unique<TIESplash>();
        window->show();
        // The event loop is not running yet, so pending events are handled here to let the splash
        // appear before the main window is constructed.
        app.processEvents();
    }
    TfrmMain main(TIERutasApp::Defaults());
    QObject::connect(&instance, &TIEInstanciaUnica::ActivationRequested, &main,
                     &TfrmMain::BringToFront);
    if (window) {
        window->WaitUntil(5000);
        // The splash is destroyed before the main window is shown, so the two don't overlap.
        window.reset();
    }
    if (main.StartMaximized())
        main.showMaximized();
    else
        main.show();
    return app.exec();
}
