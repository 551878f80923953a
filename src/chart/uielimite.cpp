// The bounds of what a chart may become: checked on the categories counted,
// before the chart view draws a slice or the PDF writer a row.
#include "chart/uiechartdata.h"
#include "core/uieformato.h"

namespace {

// The limit of categories to ask for, "Otros" being one more when folded.
TIEExceso Exceso(std::string motivo, int maximo, const TIEChartSpec& ajustes) {
    return {std::move(motivo), maximo - (ajustes.AgruparResto ? 1 : 0)};
}

bool TablaEnPdf(const TIEChartSpec& ajustes, TIEDestinoCalculo destino) {
    return destino == dcPdf && ajustes.TablaDatos;
}

}  // namespace

TIEExceso ExcesoDeGrafica(const TIEChartSpec& ajustes, int64_t categorias,
                          TIEDestinoCalculo destino) {
    if (destino != dcDatos && ajustes.Tipo == ckPastel && categorias > kMaxPorcionesPastel)
        return Exceso(Format("El pastel tendría %d porciones y el máximo es %d.", categorias,
                             kMaxPorcionesPastel),
                      kMaxPorcionesPastel, ajustes);
    if (TablaEnPdf(ajustes, destino) && categorias > kMaxFilasTablaPdf)
        return Exceso(Format("La tabla de datos del PDF tendría %d filas y el máximo es %d.",
                             categorias, kMaxFilasTablaPdf),
                      kMaxFilasTablaPdf, ajustes);
    return {};
}

TIEExceso ExcesoDeGrafica(const TIEChartSpec& ajustes, const TIEChartDatos& datos,
                          TIEDestinoCalculo destino) {
    return ExcesoDeGrafica(ajustes, datos.CategoriaCount(), destino);
}

int64_t TopeDeCategorias(const TIEChartSpec& ajustes, TIEDestinoCalculo destino) {
    if (destino != dcDatos && ajustes.Tipo == ckPastel) return kMaxPorcionesPastel;
    return TablaEnPdf(ajustes, destino) ? kMaxFilasTablaPdf : 0;
}
