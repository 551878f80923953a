// The bounds of what a chart may become: checked on the computed data, before
// the chart view draws a slice or the PDF writer a row.
#include "chart/uiechartdata.h"
#include "core/uieformato.h"

namespace {

// The limit of categories to ask for, "Otros" being one more when folded.
TIEExceso Exceso(std::string motivo, int maximo, const TIEChartSpec& ajustes) {
    return {std::move(motivo), maximo - (ajustes.AgruparResto ? 1 : 0)};
}

}  // namespace

TIEExceso ExcesoDeGrafica(const TIEChartSpec& ajustes, const TIEChartDatos& datos, bool enPdf) {
    const int categorias = datos.CategoriaCount();
    if (ajustes.Tipo == ckPastel && categorias > kMaxPorcionesPastel)
        return Exceso(Format("El pastel tendría %d porciones y el máximo es %d.", categorias,
                             kMaxPorcionesPastel),
                      kMaxPorcionesPastel, ajustes);
    if (enPdf && ajustes.TablaDatos && categorias > kMaxFilasTablaPdf)
        return Exceso(Format("La tabla de datos del PDF tendría %d filas y el máximo es %d.",
                             categorias, kMaxFilasTablaPdf),
                      kMaxFilasTablaPdf, ajustes);
    return {};
}
