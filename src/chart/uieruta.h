// The drill-down path that restricts the rows of a chart: its steps, the
// test of a row against them, and their texts.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "chart/uiechartdata.h"

struct TIEPasoRuta {
    std::string Campo;       // category field of the chart clicked
    std::string Valor;       // the clicked category's text; blank: the rows without a value
    bool EsOtros = false;    // the clicked category was the folded rest
    TIEStringArray Excluir;  // with EsOtros: every other category shown, texts as Valor's
};
using TIERutaDrill = std::vector<TIEPasoRuta>;
using TIEConteos = std::vector<int32_t>;

// Decides whether the dataset's current record belongs to a path: per step
// its field's text (as the chart's categories form it) must be one of the
// step's texts, or for an "Otros" step none of them.
class TIEFiltroRuta {
public:
    explicit TIEFiltroRuta(const TIERutaDrill& ruta);
    ~TIEFiltroRuta();
    TIEFiltroRuta(const TIEFiltroRuta&) = delete;
    TIEFiltroRuta& operator=(const TIEFiltroRuta&) = delete;

    // Binds each step to its field of dataset, entering the field in the
    // fields a walk is to read (campos, each once); EIEError when a field is
    // gone.
    void Enlazar(const TIEDataset& dataset, std::vector<int>& campos);
    // Whether the walk's current row (a walk over campos) is on the path.
    bool Acepta(const RowCursor& fila) const;

private:
    struct Paso;
    std::vector<std::unique_ptr<Paso>> pasos_;
    bool enlazado_ = false;
};

TIEPasoRuta PasoDeElemento(const TIEChartDatos* datos, const TIEChartSpec& definition, int indice);
TIERutaDrill AgregarPaso(const TIERutaDrill& ruta, const TIEPasoRuta& paso);
std::string TextoPaso(const TIEPasoRuta& paso);
// Campo(Valor)->Campo(Valor)[->extra], for tab captions.
std::string DescribirRuta(const TIERutaDrill& ruta, const std::string& extra);
// Campo = Valor  ·  Campo = Valor
std::string DescribirRutaLarga(const TIERutaDrill& ruta);
// Records on the path; conteos gets, per name of campos, the number of
// distinct values (letter case ignored) on the path. A missing field counts 0.
int64_t ContarValores(TIEDataset* dataset, const TIERutaDrill& ruta, const TIEStringArray& campos,
                      TIEConteos& conteos, const TIEProgressEvent& onProgreso);
