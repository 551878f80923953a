/*
 * Writes a drawn chart to a PDF or a PNG file. For the PDF the texts are settled first, because
 * the picture's proportion is worked out from them and the table; then the chart is rendered and
 * the page written. The PNG needs only a size.
 */
#include "chartview/uiegraficapdf.h"

#include <QChart>
#include <QImage>

#include "chart/uiepdfimg.h"
#include "chartview/uiechartview.h"
#include "core/uieformato.h"
#include "engine/uieengine.h"

void GraficaAPdf(QChart* chart, const std::string& archivo, const std::string& titulo,
                 const std::string& pie, const TIETablaTexto& tabla, int escala, bool conTotales) {
    const std::string propio = chart ? chart->title().toStdString() : std::string();
    const TTextosPdfGrafica textos = TextosPdfGrafica(titulo.empty() ? propio : titulo, pie, tabla);
    int ancho = 0, alto = 0;
    const std::vector<uint8_t> rgb =
        GraficaARgb(chart, escala, ProporcionImagen(textos, conTotales), ancho, alto);
    // A square picture counts as landscape, and a data table makes the page landscape whatever the
    // picture's shape.
    const bool apaisado = ancho >= alto || !textos.Tabla.empty();
    EscribirPdfGrafica(archivo, rgb, ancho, alto, textos.Titulo, textos.Pie, apaisado, textos.Tabla,
                       conTotales);
}

void GraficaAPng(QChart* chart, const std::string& archivo, int ancho, int alto) {
    if (!chart || ancho < 1 || alto < 1)
        throw EIEError("La gráfica no tiene tamaño; muéstrela antes de exportarla.");
    const QImage imagen = PintarGrafica(chart, ancho, alto, 1);
    // The picture is saved under the temporary name received here, and a failed save leaves by
    // exception.
    ReplaceFileSafely(archivo, false, [&](const std::string& temporal) {
        if (!imagen.save(QString::fromStdString(temporal), "PNG"))
            throw EIEError(Format("No se pudo escribir el archivo \"%s\".", archivo));
    });
}
