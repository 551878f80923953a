// Writes the program's icon for the desktop's menus: the window's own
// picture (the bar chart of uiconos) at every size the icon theme asks for,
// as OUTDIR/<n>x<n>/apps/korvane.png. Run at build time, offscreen.
#include <QDir>
#include <QGuiApplication>
#include <cstdio>

#include "app/uiconos.h"

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "uso: korvane-iconos CARPETA\n");
        return 2;
    }
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QString folder =
            QString("%1/%2x%2/apps").arg(QString::fromLocal8Bit(argv[1])).arg(size);
        if (!QDir().mkpath(folder) || !IconPixmap(icoGrafica, size).save(folder + "/korvane.png")) {
            std::fprintf(stderr, "no se pudo escribir %s/korvane.png\n", qPrintable(folder));
            return 1;
        }
    }
    return 0;
}
