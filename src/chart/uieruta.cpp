// Drill-down path: its steps, their descriptions, the record filter and the
// distinct-value counts of the candidate fields.
#include "chart/uiechartdata.h"

#include "core/uieformato.h"

TIERutaDrill AgregarPaso(const TIERutaDrill& ruta, const TIEPasoRuta& paso) {
    TIERutaDrill nueva = ruta;
    nueva.push_back(paso);
    return nueva;
}

std::string TextoPaso(const TIEPasoRuta& paso) {
    return paso.EsOtros ? "Otros" : paso.Valor;
}

std::string DescribirRuta(const TIERutaDrill& ruta, const std::string& extra) {
    std::string text;
    for (size_t i = 0; i < ruta.size(); ++i) {
        if (i > 0) text += "->";
        text += ruta[i].Campo + "(" + TextoPaso(ruta[i]) + ")";
    }
    if (!extra.empty()) text += "->" + extra;
    return text;
}

std::string DescribirRutaLarga(const TIERutaDrill& ruta) {
    std::string text;
    for (size_t i = 0; i < ruta.size(); ++i) {
        if (i > 0) text += "  ·  ";
        text += ruta[i].Campo + " = " + TextoPaso(ruta[i]);
    }
    return text;
}

TIEPasoRuta PasoDeElemento(const TIEChartDatos* datos, const TIEChartSpec& spec, int indice) {
    if (!datos || indice < 0 || indice >= datos->CategoriaCount())
        throw EIEError("No hay ningún elemento de la gráfica en ese punto.");
    TIEPasoRuta paso;
    paso.Campo = spec.CampoX;
    paso.Valor = datos->Categorias[static_cast<size_t>(indice)];
    if (datos->HayOtros && indice == datos->CategoriaCount() - 1) {
        paso.EsOtros = true;
        paso.Excluir.assign(datos->Categorias.begin(), datos->Categorias.end() - 1);
    }
    return paso;
}
