/*
 * Draws an already computed chart with Qt and saves it as PDF, PNG or both. DibujarArchivos has
 * two bodies: with KORVANE_CON_GRAFICOS it ensures an application object exists, fills one chart
 * and exports it to each path given; without it, it throws EIEError.
 */
#include "cli/uiecligrafico.h"

#include "core/uieformato.h"

#ifdef KORVANE_CON_GRAFICOS

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <cstdio>
#include <memory>

#include "chart/uiepdfimg.h"
#include "chart/uietabladatos.h"
#include "chartview/uiechartview.h"
#include "chartview/uiegraficapdf.h"
#include "cli/uiecliregional.h"

namespace {

constexpr int kAncho = 900, kAlto = 520;  // the window's chart at its smallest

// Qt's own remarks (a missing runtime folder, say) are not the tool's.
void Callar(QtMsgType type, const QMessageLogContext&, const QString& message) {
    // Fatal messages are still printed because Qt aborts the process after them.
    if (type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(message));
}

// One application object for the process, on the offscreen platform
// whatever the environment says.
void AsegurarAplicacion() {
    if (QCoreApplication::instance()) return;
    // Must come before the QApplication is constructed, which is when Qt chooses its platform.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(Callar);
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char nombre[] = "korvane-cli";
    static char* argv[] = {nombre, nullptr};
    static QApplication app(argc, argv);
}

}  // namespace

void DibujarArchivos(const TIEChartDatos& datos, const TIEChartSpec& definition,
                     const std::string& tabla, const TArgumentosGrafica& opciones,
                     const TIELogEvent& onLog) {
    // Must come first: Qt does not allow a widget such as QChartView without a QApplication.
    AsegurarAplicacion();
    QChartView vista;
    QChart* chart = vista.chart();
    DibujarGrafica(chart, &datos, &definition);
    if (!opciones.Pdf.empty()) {
        // The view is never shown, so the chart is given its size by hand.
        chart->resize(kAncho, kAlto);
        const TIETablaTexto tablaDatos =
            definition.TablaDatos ? TablaDeDatos(&datos, &definition, RegionalDeLaMaquina())
                                  : TIETablaTexto();
        GraficaAPdf(chart, opciones.Pdf, definition.Titulo, PieGraficaPdf(definition.Titulo, tabla),
                    tablaDatos, 3, true);
        if (onLog)
            onLog((definition.TablaDatos ? "Gráfica exportada a PDF, con la tabla de datos: "
                                         : "Gráfica exportada a PDF: ") +
                  opciones.Pdf);
    }
    if (!opciones.Png.empty()) {
        const auto [ancho, alto] = opciones.Tamano.value_or(std::pair{kAncho, kAlto});
        GraficaAPng(chart, opciones.Png, ancho, alto);
        if (onLog) onLog("Gráfica exportada a PNG: " + opciones.Png);
    }
}

#else

void DibujarArchivos(const TIEChartDatos&, const TIEChartSpec&, const std::string&,
                     const TArgumentosGrafica&, const TIELogEvent&) {
    // RunChartCommand does not catch this, and reaches it only after computing the chart.
    throw EIEError("Este korvane-cli se construyó sin Qt: --pdf y --png no están disponibles.");
}

#endif
