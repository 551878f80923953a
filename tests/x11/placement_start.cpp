// One start of the main window under a real X server and window manager:
// opens with the settings of the folder given, optionally moves the window's
// frame to a place, prints where the frame is once the window manager has
// placed it, and closes the window the way "Salir" does (which saves).
#include <QApplication>
#include <QTest>
#include <cstdio>
#include <cstdlib>

#include "app/umain.h"
#include "dialogos_script.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: placement_start FOLDER [X Y]\n");
        return 2;
    }
    QApplication app(argc, argv);
    const std::string root = argv[1];
    TIERutasApp paths;
    paths.SettingsFile = root + "/korvane.ini";
    paths.DatabaseFile = root + "/korvane.sqlite";
    paths.LogsFolder = root + "/logs";
    paths.ProgramFolder = root;
    TIEDialogosGuion dialogs;
    dialogs.Answers = {true};  // "¿Cerrar la aplicación?"
    TfrmMain window(paths, &dialogs);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window, 5000)) {
        std::fprintf(stderr, "the window was never shown\n");
        return 1;
    }
    QTest::qWait(300);  // the window manager adds its frame
    if (argc >= 4) {
        window.move(std::atoi(argv[2]), std::atoi(argv[3]));
        QTest::qWait(300);
    }
    std::printf("%d %d\n", window.frameGeometry().x(), window.frameGeometry().y());
    window.close();
    return window.isVisible() ? 1 : 0;
}
