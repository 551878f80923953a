// The bounds of what a chart may become: checked on the categories counted,
// before the chart view draws a slice or the PDF writer a row.
#include "chart/uielimite.h"
#include "core/uieformato.h"

namespace {

// The limit of categories to ask for, "Otros" being one more when folded.
TIEExceso Exceso(std::string motivo, int maximo, const TIEChartSpec& spec) {
    return {std::move(motivo), maximo - (spec.AgruparResto ? 1 : 0)};
}

bool TablaEnPdf(const TIEChartSpec& spec, TIEDestinoCalculo destino) {
    return destino == dcPdf && spec.TablaDatos;
}

}  // namespace

TIEExceso ExcesoDeGrafica(const TIEChartSpec& spec, int64_t categorias, TIEDestinoCalculo destino) {
    if (destino != dcDatos && spec.Tipo == ckPastel && categorias > kMaxPorcionesPastel)
        return Exceso(Format("El pastel tendría %d porciones y el máximo es %d.", categorias,
                             kMaxPorcionesPastel),
                      kMaxPorcionesPastel, spec);
    if (TablaEnPdf(spec, destino) && categorias > kMaxFilasTablaPdf)
        return Exceso(Format("La tabla de datos del PDF tendría %d filas y el máximo es %d.",
                             categorias, kMaxFilasTablaPdf),
                      kMaxFilasTablaPdf, spec);
    return {};
}

TIEExceso ExcesoDeGrafica(const TIEChartSpec& spec, const TIEChartDatos& datos,
                          TIEDestinoCalculo destino) {
    return ExcesoDeGrafica(spec, datos.CategoriaCount(), destino);
}

int64_t TopeDeCategorias(const TIEChartSpec& spec, TIEDestinoCalculo destino) {
    if (destino != dcDatos && spec.Tipo == ckPastel) return kMaxPorcionesPastel;
    return TablaEnPdf(spec, destino) ? kMaxFilasTablaPdf : 0;
}
