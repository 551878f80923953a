// What a chart is made of before anything is drawn: the chart specification,
// the computed categories and series, the walk over a dataset that produces
// them, the value masks that turn their numbers into text, the data table
// texts, and the drill-down path that restricts the rows of a chart.
//
// No Qt here. The user's regional settings are a plain parameter
// (TIERegional); the GUI fills it from its locale, the command line from the
// machine's locale.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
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

// ---- Chart specification ----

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

// ---- Drill-down path ----

struct TIEPasoRuta {
    std::string Campo;       // category field of the chart clicked
    std::string Valor;       // the clicked category's text; blank: the rows without a value
    bool EsOtros = false;    // the clicked category was the folded rest
    TIEStringArray Excluir;  // with EsOtros: every other category shown, texts as Valor's
};
using TIERutaDrill = std::vector<TIEPasoRuta>;
using TIEConteos = std::vector<int32_t>;

// Hash of texts that finds std::string keys from a string_view without a
// copy.
struct TIEHashTexto {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
template <class V>
using TIEMapaTexto = std::unordered_map<std::string, V, TIEHashTexto, std::equal_to<>>;

// Case-blind set of category texts, merging what a reader takes for the same
// word (Norte/NORTE, Ñandú/ÑANDÚ) and keeping accents apart ("a" and "á").
class TIEIndiceSinCaso {
public:
    // Index of text or of a text equal to it but for letter case; -1.
    int32_t Buscar(std::string_view text);
    // Enters text with index; a text already present keeps its first index.
    void Agregar(std::string_view text, int32_t index);
    bool Contiene(std::string_view text) { return Buscar(text) >= 0; }
    size_t Size() const { return folded_.size(); }
    void Clear() { folded_ = {}; }
    // A hash of text that texts equal but for letter case share.
    size_t Huella(std::string_view text) { return TIEHashTexto{}(Fold(text)); }

private:
    std::string_view Fold(std::string_view text);
    TIEMapaTexto<int32_t> folded_;
    std::string buffer_;
};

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

TIEPasoRuta PasoDeElemento(const TIEChartDatos* datos, const TIEChartSpec& spec, int indice);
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

// ---- Limits of what is drawn and written ----

// A pie of more slices than this cannot be read, and the chart view spends
// time and memory by the slice; a chart PDF's data table of more rows runs
// to thousands of pages.
constexpr int kMaxPorcionesPastel = 500;
constexpr int kMaxFilasTablaPdf = 100000;

// What a chart is computed for: its data alone, a drawing, or a drawing
// written to the chart PDF (with the data table when spec asks).
enum TIEDestinoCalculo : int { dcDatos = 0, dcDibujo = 1, dcPdf = 2 };

// What makes a chart too big to draw or to write, with the count and the
// limit named in Motivo; empty when nothing does.
struct TIEExceso {
    std::string Motivo;
    int Limite = 0;  // the most categories that would do
    bool Hay() const { return !Motivo.empty(); }
};
// The excess of a chart of that many categories drawn as spec asks (a pie
// of too many slices) or written to the chart PDF (a data table of too many
// rows).
TIEExceso ExcesoDeGrafica(const TIEChartSpec& spec, int64_t categorias, TIEDestinoCalculo destino);
TIEExceso ExcesoDeGrafica(const TIEChartSpec& spec, const TIEChartDatos& datos,
                          TIEDestinoCalculo destino);
// The most categories a chart for destino may show; 0 for no limit.
int64_t TopeDeCategorias(const TIEChartSpec& spec, TIEDestinoCalculo destino);

// Raised by a computation for a drawing when the chart would be too big.
class EIEExcesoGrafica : public EIEError {
public:
    explicit EIEExcesoGrafica(TIEExceso exceso)
        : EIEError(exceso.Motivo), Exceso(std::move(exceso)) {}
    TIEExceso Exceso;
};

// ---- Computation ----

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
    TIEAcumGrafica(const TIEChartSpec& spec, const TIEStringArray& campos,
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

    const TIEChartSpec& spec_;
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
// aggregates CamposY; ordered and limited as spec asks. The rows are
// read in order through a walk of the fields used; the dataset's cursor
// does not move.
// For a drawing (destino), a chart too big for it raises EIEExcesoGrafica,
// its categories beyond the limit counted but not kept.
std::unique_ptr<TIEChartDatos> CalcularGrafica(TIEDataset* dataset, const TIEChartSpec& spec,
                                               const TIELogEvent& onAviso,
                                               const TIEProgressEvent& onProgreso,
                                               const TIERutaDrill& ruta = {},
                                               TIEDestinoCalculo destino = dcDatos);
// Returns datos itself when there is nothing to do, else a new ordered and
// limited object (datos is consumed either way).
std::unique_ptr<TIEChartDatos> OrdenarYLimitar(std::unique_ptr<TIEChartDatos> datos,
                                               const TIEChartSpec& spec,
                                               const TIELogEvent& onAviso);
// A trimmed text that reads as a decimal number or an integer.
bool LeerNumero(std::string_view text, double& value);
// Fields usable as values: numeric kinds, and text fields of which a quarter
// or more of the filled sampled values are numbers.
void CamposNumericos(TIEDataset* dataset, TIEStringArray& lista);
void TodosLosCampos(TIEDataset* dataset, TIEStringArray& lista);
// Proposes CampoX, CamposY and Agregacion for a dataset.
void ConfiguracionInicial(TIEDataset* dataset, TIEChartSpec& spec);

// ---- Regional settings and value masks ----

enum TIEPosicionMoneda : int {
    pmDelante = 0,         // $1
    pmDetras = 1,          // 1$
    pmDelanteEspacio = 2,  // $ 1
    pmDetrasEspacio = 3,   // 1 $
};

enum TIENegativoMoneda : int {
    nmSignoDelante = 0,  // -$1, -1 €: the sign before the whole text
    nmParentesis = 1,    // ($1), (1 €)
    nmSignoDetras = 2,   // $1-, 1 €-: the sign after the whole text
    nmSignoNumero = 3,   // $-1, -1 €: the sign right before the digits
};

// The user's number conventions for what the chart shows.
struct TIERegional {
    std::string Decimal = ",";
    std::string Miles = ".";
    std::string Moneda = "€";
    TIEPosicionMoneda PosicionMoneda = pmDetrasEspacio;
    TIENegativoMoneda NegativoMoneda = nmSignoDelante;
};
TIERegional RegionalEspanol();  // 1.234,57 and 1.234,50 €
TIERegional RegionalIngles();   // 1,234.57 and $1,234.50

// The mask of the format spec names; empty for fvAuto, fvMoneda and none.
std::string MascaraDeFormato(const TIEChartSpec* spec);
// The one number-to-text routine of the chart subsystem.
std::string FormatearValor(double x, const TIEChartSpec* spec, const TIERegional& regional);
// The same for an exact integer, every digit kept.
std::string FormatearEntero(int64_t x, const TIEChartSpec* spec, const TIERegional& regional);
// x formatted with a mask ("#,##0.00;(#,##0.00);-", "0.0E+00", "0 \"kg\"").
std::string FormatearConMascara(double x, std::string_view mascara, const TIERegional& regional);
// Shortest general text, up to 15 significant digits.
std::string TextoGeneral(double x, const TIERegional& regional);
// Regional currency text with 2 decimals.
std::string TextoMoneda(double x, const TIERegional& regional);
// 1234.5678, -25.5 and 0 formatted, joined by "   ·   ".
std::string EjemploFormato(const TIEChartSpec* spec, const TIERegional& regional);

// ---- Data table texts ----

// Header, one row per category, totals row; empty without datos.
TIETablaTexto TablaDeDatos(const TIEChartDatos* datos, const TIEChartSpec* spec,
                           const TIERegional& regional);
// "Totales (No Registros 1.234)" and its kin.
std::string TextoTotales(TIEAgregacion agregacion, int64_t n, const TIERegional& regional);
// Tab-separated, rows ended by CR LF.
std::string TablaComoTexto(const TIETablaTexto& tabla);
std::string TablaComoHtml(const TIETablaTexto& tabla, bool conTotales);
std::string EscaparHtml(std::string_view texto);
