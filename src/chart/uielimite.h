// The limits of what a chart may draw or write, and the refusal past them.
#pragma once

#include <cstdint>
#include <string>

#include "chart/uiechartdata.h"

// A pie of more slices than this cannot be read, and the chart view spends
// time and memory by the slice; a chart PDF's data table of more rows runs
// to thousands of pages.
constexpr int kMaxPorcionesPastel = 500;
constexpr int kMaxFilasTablaPdf = 100000;

// What a chart is computed for: its data alone, a drawing, or a drawing
// written to the chart PDF (with the data table when definition asks).
enum TIEDestinoCalculo : int { dcDatos = 0, dcDibujo = 1, dcPdf = 2 };

// What makes a chart too big to draw or to write, with the count and the
// limit named in Motivo; empty when nothing does.
struct TIEExceso {
    std::string Motivo;
    int Limite = 0;  // the most categories that would do
    bool Hay() const { return !Motivo.empty(); }
};
// The excess of a chart of that many categories drawn as definition asks (a pie
// of too many slices) or written to the chart PDF (a data table of too many
// rows).
TIEExceso ExcesoDeGrafica(const TIEChartSpec& definition, int64_t categorias,
                          TIEDestinoCalculo destino);
TIEExceso ExcesoDeGrafica(const TIEChartSpec& definition, const TIEChartDatos& datos,
                          TIEDestinoCalculo destino);
// The most categories a chart for destino may show; 0 for no limit.
int64_t TopeDeCategorias(const TIEChartSpec& definition, TIEDestinoCalculo destino);

// Raised by a computation for a drawing when the chart would be too big.
class EIEExcesoGrafica : public EIEError {
public:
    explicit EIEExcesoGrafica(TIEExceso exceso)
        : EIEError(exceso.Motivo), Exceso(std::move(exceso)) {}
    TIEExceso Exceso;
};
