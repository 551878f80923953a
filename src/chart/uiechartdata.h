// What a chart is made of before anything is drawn: the chart definition (what
// to chart and how it should look) and the computed categories and series.
// The walk that computes them is uiecalculo, the drill-down path uieruta,
// the value masks uiemascara, the data table texts uietabladatos.
//
// No Qt here. The user's regional settings are a plain parameter
// (TIERegional, uiemascara); the GUI fills it from its locale, the command
// line from the machine's locale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"
#include "engine/uiedataset.h"
#include "engine/uieengine.h"

// ---- Enumerations, each with its display names indexed by the ordinal ----

enum TIEChartKind : int {
    ckBarras = 0,
    ckBarrasH = 1,
    ckLineas = 2,
    ckArea = 3,
    ckPuntos = 4,
    ckPastel = 5,
};
constexpr int kChartKindCount = 6;
extern const char* const NombresTipoGrafica[kChartKindCount];

enum TIEAgregacion : int {
    agNinguna = 0,  // every row a category of its own
    agSuma = 1,
    agPromedio = 2,
    agCuenta = 3,  // numeric values, or rows when there are no value fields
    agMinimo = 4,
    agMaximo = 5,
};
constexpr int kAgregacionCount = 6;
extern const char* const NombresAgregacion[kAgregacionCount];

enum TIEOrdenGrafica : int {
    ogOrigen = 0,  // order of first appearance
    ogCategoria = 1,
    ogValor = 2,
};
constexpr int kOrdenGraficaCount = 3;
extern const char* const NombresOrden[kOrdenGraficaCount];

enum TIEFormatoValor : int {
    fvAuto = 0,
    fvNumero = 1,
    fvMiles = 2,
    fvMoneda = 3,
    fvEntero = 4,
    fvPorcentaje = 5,
    fvPersonal = 6,
};
constexpr int kFormatoValorCount = 7;
extern const char* const NombresFormato[kFormatoValorCount];

// ---- Chart definition ----

class TIEChartSpec {
public:
    TIEChartKind Tipo = ckBarras;
    std::string CampoX;      // field whose values are the categories
    TIEStringArray CamposY;  // value fields, one series each
    TIEAgregacion Agregacion = agSuma;
    TIEOrdenGrafica Orden = ogOrigen;
    bool Descendente = true;
    int32_t MaxCategorias = 20;  // 0 or less: no limit
    bool AgruparResto = true;    // fold the surplus into "Otros (%d)"
    std::string Titulo;
    std::string TituloEjeX;  // empty hides the axis title
    std::string TituloEjeY;
    bool Leyenda = true;
    bool Valores = false;
    bool Rejilla = true;
    bool Apilado = false;     // areas only
    bool TablaDatos = false;  // the chart's PDF carries the data table
    TIEFormatoValor FormatoValores = fvMiles;
    std::string FormatoPersonal = "#,##0.00";

    // Copies every field of other; nothing when other is null.
    void Assign(const TIEChartSpec* other) {
        if (other && other != this) *this = *other;
    }
};

// ---- Computed data ----

class TIEChartSerie {
public:
    std::string Nombre;            // the field as the dataset spells it, or "Filas"
    std::vector<double> ValoresY;  // one per category
    std::vector<int32_t> Cuentas;  // values that went into each category
    double Total = 0;              // over every row read, before any limit
    // A sum, minimum or maximum of whole numbers only is also held as exact
    // 64-bit integers: a double keeps 53 bits, so 2^53 + 1 and
    // 9223372036854775807 would show rounded.
    bool Exacta = false;
    std::vector<int64_t> Enteros;  // with Exacta: one per category, as ValoresY
    int64_t TotalEntero = 0;       // with Exacta: Total

    double ValorEn(int64_t i) const;
    int64_t EnteroEn(int64_t i) const;
    void Redimensionar(size_t n);  // grown entries are 0
    void Acumular(int64_t i, double x, TIEAgregacion agregacion);
    // The exact figure of category i, called before Acumular with the same
    // value; false when a sum would pass the 64-bit range.
    bool AcumularEntero(int64_t i, int64_t x, TIEAgregacion agregacion);
    void DejarDeSerExacta();                   // the doubles alone from now on
    void Finalizar(TIEAgregacion agregacion);  // averages divided out
};

// The label of the category of rows whose field is null or blank. A real
// text that reads the same is a category of its own: that category is known
// by TIEChartDatos::SinValor, never by its label.
inline constexpr const char* kEtiquetaSinValor = "(sin valor)";

class TIEChartDatos {
public:
    TIEStringArray Categorias;   // in display order
    std::vector<bool> SinValor;  // per category: the rows without a value
    std::vector<std::unique_ptr<TIEChartSerie>> Series;
    int32_t FilasLeidas = 0;    // rows that passed the path filter
    int32_t FilasSinValor = 0;  // of those, without a numeric first value
    bool HayOtros = false;      // the last category is the folded rest

    TIEChartSerie& AgregarSerie(const std::string& nombre);
    TIEChartSerie& Serie(int i) const { return *Series.at(static_cast<size_t>(i)); }
    int SerieCount() const { return static_cast<int>(Series.size()); }
    int CategoriaCount() const { return static_cast<int>(Categorias.size()); }
    bool EsSinValor(int i) const {
        return i >= 0 && static_cast<size_t>(i) < SinValor.size() && SinValor[size_t(i)];
    }
};

// One category while ordering.
struct TParOrden {
    int32_t Indice = 0;  // index before ordering
    double Valor = 0;    // first series' value, 0 without series
    std::string Texto;
    int64_t Entero = 0;  // the first series' exact value, when it is exact
};
using TParesOrden = std::vector<TParOrden>;
