// The computation of a chart: the rows of a dataset grouped into categories
// and aggregated into series, ordered and limited; and the first chart
// proposed for a dataset.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "chart/uiechartdata.h"
#include "chart/uielimite.h"
#include "chart/uieruta.h"
#include "chart/uiesincaso.h"

// A row's value of a value field: its number when it has one, and the exact
// integer when that number is a whole one.
struct TIEValorY {
    double Real = 0;
    int64_t Entero = 0;
    bool Numerico = false;
    bool EsEntero = false;
};

// Working state of one computation: categories found so far and the running
// figures of every series. Created and freed inside CalcularGrafica.
class TIEAcumGrafica {
public:
    // campos empty: one series "Filas" counting rows. For a drawing, once
    // the categories pass the most it may show, the rest of the rows are
    // only counted, by a hash of each category, and Terminar raises
    // EIEExcesoGrafica naming their number.
    TIEAcumGrafica(const TIEChartSpec& definition, const TIEStringArray& campos,
                   TIEDestinoCalculo destino = dcDatos);
    ~TIEAcumGrafica();
    TIEAcumGrafica(const TIEAcumGrafica&) = delete;
    TIEAcumGrafica& operator=(const TIEAcumGrafica&) = delete;

    // The current row's value of value field i.
    void FijarValor(size_t i, const TIEValorY& valor) { valores_[i] = valor; }
    // Whether series i still keeps exact integers, so that its values are
    // worth reading as such (never while only counting categories).
    bool Exacta(size_t i) const { return !contando_ && datos_->Series[i]->Exacta; }
    void AgregarFila(std::string_view texto);
    // The finished data: arrays cut, averages and totals, then ordered and
    // limited. The accumulator is spent afterwards.
    std::unique_ptr<TIEChartDatos> Terminar(const TIELogEvent& onAviso);

private:
    int32_t Categoria(std::string_view texto);
    int32_t CategoriaSinValor();
    int32_t AbrirCategoria(std::string_view texto, bool sinValor);
    void AcumularEntero(size_t i, int32_t categoria, const TIEValorY& valor);
    void Desbordar(size_t i);
    void FijarExactos(TIEChartSerie& serie, size_t i);
    bool PasaDelTope() const;
    void EmpezarRecuento();
    void Contar(std::string_view texto);
    [[noreturn]] void RechazarExceso();

    const TIEChartSpec& definition_;
    std::unique_ptr<TIEChartDatos> datos_;
    TIEMapaTexto<int32_t> exactas_;
    TIEIndiceSinCaso sinCaso_;
    int32_t sinValor_ = -1;  // the category of rows without a value, once opened
    size_t capacidad_ = 0;
    bool contarFilas_ = false;
    std::vector<double> suma_, minimo_, maximo_;
    std::vector<int64_t> sumaEntera_, minimoEntero_, maximoEntero_;  // of exact series
    std::vector<int64_t> numericas_;
    std::vector<TIEValorY> valores_;
    std::vector<char> desbordadas_;  // exact series whose sum passed 64 bits
    TIEDestinoCalculo destino_;
    int64_t tope_;                        // of categories; 0 for none
    bool contando_ = false;               // past the limit: categories only counted
    std::unordered_set<size_t> huellas_;  // while counting: of the texts seen
    int64_t filasContadas_ = 0;           // while counting one category per row
    bool sinValorContado_ = false;        // while counting: rows without a value seen
};

// Groups the rows of an open dataset (those the path accepts) by CampoX and
// aggregates CamposY; ordered and limited as definition asks. The rows are
// read in order through a walk of the fields used; the dataset's cursor
// does not move.
// For a drawing (destino), a chart too big for it raises EIEExcesoGrafica,
// its categories beyond the limit counted but not kept.
std::unique_ptr<TIEChartDatos> CalcularGrafica(TIEDataset* dataset, const TIEChartSpec& definition,
                                               const TIELogEvent& onAviso,
                                               const TIEProgressEvent& onProgreso,
                                               const TIERutaDrill& ruta = {},
                                               TIEDestinoCalculo destino = dcDatos);
// Returns datos itself when there is nothing to do, else a new ordered and
// limited object (datos is consumed either way).
std::unique_ptr<TIEChartDatos> OrdenarYLimitar(std::unique_ptr<TIEChartDatos> datos,
                                               const TIEChartSpec& definition,
                                               const TIELogEvent& onAviso);
// A trimmed text that reads as a decimal number or an integer.
bool LeerNumero(std::string_view text, double& value);
// Fields usable as values: numeric kinds, and text fields of which a quarter
// or more of the filled sampled values are numbers.
void CamposNumericos(TIEDataset* dataset, TIEStringArray& lista);
void TodosLosCampos(TIEDataset* dataset, TIEStringArray& lista);
// Proposes CampoX, CamposY and Agregacion for a dataset.
void ConfiguracionInicial(TIEDataset* dataset, TIEChartSpec& definition);
