// The options of `korvane-cli chart`: each one given overrides one field of
// the chart definition; what is not given comes from the defaults (with
// --x) or from the table's remembered chart (without it).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "chart/uiechartdata.h"
#include "chart/uieruta.h"

struct TArgumentosGrafica {
    std::optional<std::string> CampoX;
    TIEStringArray CamposY;  // empty: not given
    std::optional<TIEAgregacion> Agregacion;
    std::optional<TIEOrdenGrafica> Orden;
    std::optional<bool> Descendente;  // --asc / --desc
    std::optional<int32_t> MaxCategorias;
    std::optional<bool> AgruparResto;  // --no-otros / --otros
    std::optional<TIEFormatoValor> Formato;
    std::string Mascara;        // with a custom --format
    bool Enmascarado = false;   // --masked: the data table's texts
    bool Html = false;          // --html: the data table as HTML
    TIERutaDrill Ruta;          // --drill FIELD=VALUE, in order
    std::string Configuracion;  // --config: a saved chart configuration of the table

    // The drawn chart, through the chart view: --pdf and --png write files.
    std::optional<TIEChartKind> Tipo;           // --kind
    bool Apilado = false;                       // --stacked
    bool Valores = false;                       // --values
    bool SinLeyenda = false;                    // --no-legend
    bool SinRejilla = false;                    // --no-grid
    std::optional<std::string> Titulo;          // --title
    bool TablaDatos = false;                    // --data-table: the PDF carries the data table
    std::string Pdf;                            // --pdf FILE
    std::string Png;                            // --png FILE
    std::optional<std::pair<int, int>> Tamano;  // --size WxH of the PNG
};
