// The bounds of what a chart may become: checked on the categories counted,
// before the chart view draws a slice or the PDF writer a row.
#include "chart/uielimite.h"
#include "core/uieformato.h"

namespace {

// The limit of categories to ask for, "Otros" being one more when folded.
TIEExceso Exceso(std::string motivo, int maximo, const TIEChartSpec& definition) {
    return {std::move(motivo), maximo - (definition.AgruparResto ? 1 : 0)};
}

bool TablaEnPdf(const TIEChartSpec& definition, TIEDestinoCalculo destino) {
    return destino == dcPdf && definition.TablaDatos;
}

}  // namespace

TIEExceso ExcesoDeGrafica(const TIEChartSpec& definition, int64_t categorias,
                          TIEDestinoCalculo destino) {
    if (destino != dcDatos && definition.Tipo == ckPastel && categorias > kMaxPorcionesPastel)
        return Exceso(Format("El pastel tendría %d porciones y el máximo es %d.", categorias,
                             kMaxPorcionesPastel),
                      kMaxPorcionesPastel, definition);
    if (TablaEnPdf(definition, destino) && categorias > kMaxFilasTablaPdf)
        return Exceso(Format("La tabla de datos del PDF tendría %d filas y el máximo es %d.",
                             categorias, kMaxFilasTablaPdf),
                      kMaxFilasTablaPdf, definition);
    return {};
}

TIEExceso ExcesoDeGrafica(const TIEChartSpec& definition, const TIEChartDatos& datos,
                          TIEDestinoCalculo destino) {
    return ExcesoDeGrafica(definition, datos.CategoriaCount(), destino);
}

int64_t TopeDeCategorias(const TIEChartSpec& definition, TIEDestinoCalculo destino) {
    if (destino != dcDatos && definition.Tipo == ckPastel) return kMaxPorcionesPastel;
    return TablaEnPdf(definition, destino) ? kMaxFilasTablaPdf : 0;
}
