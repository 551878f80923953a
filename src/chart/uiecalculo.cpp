// The chart computation: one pass over the dataset grouping rows into
// categories, then ordering, limiting and folding the rest into "Otros".
#include <algorithm>
#include <charconv>
#include <cmath>

#include "chart/uiecalculo.h"
#include "chart/uielimite.h"
#include "chart/uierecorrido.h"
#include "chart/uieruta.h"
#include "core/uieformato.h"
#include "core/uieparseo.h"

namespace {

// Starting size of the series' arrays; from there AbrirCategoria doubles it.
constexpr size_t kCapacidadMinima = 64;
constexpr const char* kAvisoDesborde =
    "AVISO: la suma de \"%s\" pasa del mayor entero de 64 bits; sus cifras se dan redondeadas.";
// Number of rows CamposNumericos reads at most to judge the text fields.
constexpr int kMuestraCampos = 300;

// Decides on the database type, not on the contents: a text column full of digits is not numeric
// here and goes through LeerNumero instead.
bool EsTipoNumerico(TIEDataType t) {
    return t == dtInteger || t == dtLargeInt || t == dtFloat;
}

// Integers whose every value a double holds exactly: up to 2^53.
constexpr double kEnteroExactoDouble = 9007199254740992.0;

// Value of a field of a numeric database type: read straight from its text;
// a text that is not a plain number (a typeless column may hold one) is read
// as any other text.
bool ValorNumerico(std::string_view text, double& value) {
    // The fast path holds only when the whole text was consumed: "12.5" is taken here, while "12.5
    // " stops before the blank and goes on to LeerNumero. from_chars also accepts "inf" and "nan",
    // hence the test for a finite value.
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec == std::errc() && r.ptr == text.data() + text.size() && !text.empty())
        return std::isfinite(value);
    return LeerNumero(text, value) && std::isfinite(value);
}

// The exact integer of a whole number x read from text. Below 2^53 x is
// exact itself; beyond, only the text of an integer is, the double having
// rounded it (9223372036854775807 reads as 2^63).
bool EnteroExacto(double x, std::string_view text, int64_t& entero) {
    if (x != std::trunc(x)) return false;
    if (std::fabs(x) < kEnteroExactoDouble) {
        entero = static_cast<int64_t>(x);
        return true;
    }
    text = TrimView(text);
    const auto r = std::from_chars(text.data(), text.data() + text.size(), entero);
    const bool leido = r.ec == std::errc() && r.ptr == text.data() + text.size();
    // The integer must round back to x, or the two readings of the text disagree.
    // "9007199254740993" reads as the double 9007199254740992; the integer keeps the final 3 and
    // rounds to that same double, so it is accepted.
    return (leido || TryParseInteger(text, entero)) && static_cast<double>(entero) == x;
}

// Where a value field is found in each row and how to read it. Columna is a position in the list
// of fields given to OpenWalk, not the field's index in the dataset.
struct TCampoValor {
    int Columna;  // in the walk
    TIEFieldKind Kind;
    bool Numerico;  // numeric database type
};

// The current row's value of a value field, as the number its text reads
// (a number the walk holds as one is taken without its text, unless it is a
// whole number too large for the double to hold exactly). The exact integer
// is looked for only when asked: once a series has met a value that is no
// integer, its figures are doubles whatever comes.
TIEValorY ValorDeCampo(const RowCursor& fila, const TCampoValor& v, std::string& buffer,
                       bool entero) {
    TIEValorY valor;
    // A null is returned as a value that is not numeric, so AgregarFila adds it to no figure.
    if (fila.IsNull(v.Columna)) return valor;
    std::string_view text;
    if (!v.Numerico) {
        text = TextoDeCampo(fila, v.Columna, v.Kind, buffer);
        valor.Numerico = LeerNumero(text, valor.Real);
    } else if (fila.Number(v.Columna, valor.Real)) {
        valor.Numerico = true;
        // Beyond 2^53 only an integer's own text is exact; a float's text
        // (an exponent, 15 digits) reads as no integer.
        if (!entero) return valor;
        // Below 2^53 the text stays empty on purpose, because EnteroExacto takes the integer from
        // the double there and never looks at it.
        if (std::fabs(valor.Real) >= kEnteroExactoDouble) text = fila.Text(v.Columna);
    } else {
        text = fila.Text(v.Columna);
        valor.Numerico = ValorNumerico(text, valor.Real);
    }
    valor.EsEntero = entero && valor.Numerico && EnteroExacto(valor.Real, text, valor.Entero);
    return valor;
}

// Aggregations whose figures are values read, or their sum: exact for integers.
bool AgregacionEntera(TIEAgregacion agregacion) {
    // Averages and counts are left out: an average need not be whole, and counts are kept apart
    // from the values.
    return agregacion == agSuma || agregacion == agNinguna || agregacion == agMinimo ||
           agregacion == agMaximo;
}

// Text comparison for ordering: bytes, ASCII letters taken as capitals.
int CompararTexto(std::string_view a, std::string_view b) {
    // Bytes are compared as unsigned, so UTF-8 letters with accents, which begin above 127, come
    // after the plain ones. "casa" equals "CASA", and "Ana" goes before "Anabel" because the
    // shorter of two equal beginnings is the lesser.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]);
        unsigned char y = static_cast<unsigned char>(b[i]);
        if (x >= 'a' && x <= 'z') x = static_cast<unsigned char>(x - 32);
        if (y >= 'a' && y <= 'z') y = static_cast<unsigned char>(y - 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

// Sorts by text for ogCategoria and by value for any other order. Exact integers are compared
// before the doubles, since two large ones may differ and still round to the same double.
void Ordenar(TParesOrden& pares, TIEOrdenGrafica orden, bool descendente) {
    auto comparar = [orden](const TParOrden& a, const TParOrden& b) {
        int c = 0;
        if (orden == ogCategoria)
            c = CompararTexto(a.Texto, b.Texto);
        else if (a.Entero != b.Entero)  // 0 in both but for an exact series
            c = a.Entero < b.Entero ? -1 : 1;
        else if (a.Valor != b.Valor)
            c = a.Valor < b.Valor ? -1 : 1;
        if (c == 0) c = a.Indice < b.Indice ? -1 : (a.Indice > b.Indice ? 1 : 0);
        return c;
    };
    // Equal keys fall back on Indice, so the order is total and the
    // descending order is the exact reverse of the ascending one.
    std::stable_sort(pares.begin(), pares.end(), [&](const TParOrden& a, const TParOrden& b) {
        const int c = comparar(a, b);
        return descendente ? c > 0 : c < 0;
    });
}

}  // namespace

// Reads a number from free text, blanks around it ignored. False for an empty text or one that
// neither parser accepts.
bool LeerNumero(std::string_view text, double& value) {
    text = TrimView(text);
    if (text.empty()) return false;
    if (TryParseNumber(text, value)) return true;
    int64_t i = 0;
    if (!TryParseInteger(text, i)) return false;
    value = static_cast<double>(i);
    return true;
}

// ---- Accumulator ----

TIEAcumGrafica::TIEAcumGrafica(const TIEChartSpec& definition, const TIEStringArray& campos,
                               TIEDestinoCalculo destino)
    : definition_(definition),
      datos_(std::make_unique<TIEChartDatos>()),
      contarFilas_(campos.empty()),
      destino_(destino),
      tope_(TopeDeCategorias(definition, destino)) {
    // Without value fields the chart has a single series, "Filas", that counts the rows of each
    // category.
    if (contarFilas_)
        datos_->AgregarSerie("Filas");
    else
        for (const auto& c : campos)
            datos_->AgregarSerie(c);
    const size_t n = datos_->Series.size();
    suma_.assign(n, 0);
    minimo_.assign(n, 0);
    maximo_.assign(n, 0);
    sumaEntera_.assign(n, 0);
    minimoEntero_.assign(n, 0);
    maximoEntero_.assign(n, 0);
    numericas_.assign(n, 0);
    valores_.assign(n, {});
    desbordadas_.assign(n, 0);
    // Exactness is granted at the start and can only be lost, at the first value that is no
    // integer or the first sum that does not fit in 64 bits.
    for (auto& s : datos_->Series)
        s->Exacta = !contarFilas_ && AgregacionEntera(definition.Agregacion);
}

TIEAcumGrafica::~TIEAcumGrafica() = default;

// Adds a category at the end and returns its index. The series' arrays grow by doubling, 64, 128,
// 256, so they are usually longer than the list of categories until Terminar cuts them.
int32_t TIEAcumGrafica::AbrirCategoria(std::string_view texto, bool sinValor) {
    const int32_t index = static_cast<int32_t>(datos_->Categorias.size());
    datos_->Categorias.emplace_back(texto);
    datos_->SinValor.push_back(sinValor);
    if (static_cast<size_t>(index) >= capacidad_) {
        capacidad_ = std::max(kCapacidadMinima, capacidad_ * 2);
        for (auto& s : datos_->Series)
            s->Redimensionar(capacidad_);
    }
    return index;
}

// Finds or opens the category of a text. exactas_ answers for spellings already met; a new
// spelling is looked up in sinCaso_, which may place it in an existing category. The label shown
// is the spelling that came first.
int32_t TIEAcumGrafica::Categoria(std::string_view texto) {
    // Without aggregation each row is a category of its own, repeated texts included.
    if (definition_.Agregacion == agNinguna) return AbrirCategoria(texto, false);
    if (const auto it = exactas_.find(texto); it != exactas_.end()) return it->second;
    int32_t index = sinCaso_.Buscar(texto);
    if (index < 0) {
        index = AbrirCategoria(texto, false);
        sinCaso_.Agregar(texto, index);
    }
    // Remembered even when the category already existed, so the next row with this spelling is
    // settled by the first lookup.
    exactas_.emplace(std::string(texto), index);
    return index;
}

// Apart from the texts: a real text "(sin valor)" is not the empty rows.
int32_t TIEAcumGrafica::CategoriaSinValor() {
    if (definition_.Agregacion == agNinguna) return AbrirCategoria(kEtiquetaSinValor, true);
    if (sinValor_ < 0) sinValor_ = AbrirCategoria(kEtiquetaSinValor, true);
    return sinValor_;
}

// Adds one row to its category, using the values FijarValor stored for it; those must be set
// before this call. A text of blanks alone counts as no value.
void TIEAcumGrafica::AgregarFila(std::string_view texto) {
    if (contando_) return Contar(texto);
    const int32_t cat = TrimView(texto).empty() ? CategoriaSinValor() : Categoria(texto);
    // The row's category is already in the list here, so EmpezarRecuento counts it with the others
    // and the row must not be counted again.
    if (PasaDelTope()) return EmpezarRecuento();
    ++datos_->FilasLeidas;
    for (size_t i = 0; i < datos_->Series.size(); ++i) {
        TIEChartSerie& serie = *datos_->Series[i];
        if (contarFilas_) {
            serie.Acumular(cat, 1, agCuenta);
            ++numericas_[i];
        } else if (valores_[i].Numerico) {
            // Must run before the doubles are updated, because AcumularEntero recognises the first
            // value by numericas_[i] still being 0.
            if (serie.Exacta) AcumularEntero(i, cat, valores_[i]);
            const double v = valores_[i].Real;
            serie.Acumular(cat, v, definition_.Agregacion);
            suma_[i] += v;
            // The arrays start at 0, so the first value has to be taken whatever it is. Otherwise
            // the minimum of 5 and 8 would stay at 0, and so would the maximum of -5 and -8.
            if (numericas_[i] == 0 || v < minimo_[i]) minimo_[i] = v;
            if (numericas_[i] == 0 || v > maximo_[i]) maximo_[i] = v;
            ++numericas_[i];
        } else if (i == 0) {
            // Counted for the first series only, so a row adds at most one however many value
            // fields it lacks.
            ++datos_->FilasSinValor;
        }
    }
}

// The exact figures of series i, before its doubles take the value; a value
// that is no integer, or a sum beyond 64 bits, leaves the doubles alone.
void TIEAcumGrafica::AcumularEntero(size_t i, int32_t categoria, const TIEValorY& valor) {
    TIEChartSerie& serie = *datos_->Series[i];
    // One value that is no integer ends exactness for the whole series, not just for its category.
    if (!valor.EsEntero) return serie.DejarDeSerExacta();
    const int64_t x = valor.Entero;
    const bool primero = numericas_[i] == 0;
    // Minima and maxima never overflow: only sums (and the total of
    // ungrouped values, which is one) are checked.
    bool cabe = true;
    if (definition_.Agregacion == agMinimo) {
        if (primero || x < minimoEntero_[i]) minimoEntero_[i] = x;
    } else if (definition_.Agregacion == agMaximo) {
        if (primero || x > maximoEntero_[i]) maximoEntero_[i] = x;
    } else {
        cabe = !__builtin_add_overflow(sumaEntera_[i], x, &sumaEntera_[i]);
    }
    // Either sum can be the one that fails. Two categories of 5000000000000000000 each fit in 64
    // bits, but their total of 10000000000000000000 does not, so the series goes on in doubles.
    if (!cabe || !serie.AcumularEntero(categoria, x, definition_.Agregacion)) Desbordar(i);
}

// An exact series' doubles are its integers rounded once, not sums of
// rounded terms.
void TIEAcumGrafica::FijarExactos(TIEChartSerie& serie, size_t i) {
    for (size_t k = 0; k < serie.Enteros.size(); ++k)
        serie.ValoresY[k] = static_cast<double>(serie.Enteros[k]);
    // Minimum and maximum have totals of their own; for the other exact aggregations the total is
    // the sum of all the values.
    serie.TotalEntero = definition_.Agregacion == agMinimo   ? minimoEntero_[i]
                        : definition_.Agregacion == agMaximo ? maximoEntero_[i]
                                                             : sumaEntera_[i];
    serie.Total = static_cast<double>(serie.TotalEntero);
}

// Only marks the series. The warning is given once, in Terminar, however many values came after
// the overflow.
void TIEAcumGrafica::Desbordar(size_t i) {
    datos_->Series[i]->DejarDeSerExacta();
    desbordadas_[i] = 1;
}

// Past the limit with no limit of the chart's own to bring it back under:
// the chart will be refused whatever the rows left hold.
bool TIEAcumGrafica::PasaDelTope() const {
    // With tope_ at 1000, a MaxCategorias of 0 or 5000 stops at category 1001. A MaxCategorias of
    // 20 never does, because OrdenarYLimitar will cut the chart to 20 anyway.
    const int64_t limite = definition_.MaxCategorias;
    return tope_ > 0 && datos_->CategoriaCount() > tope_ && (limite < 1 || limite > tope_);
}

// From here on only the number of categories matters: what was kept is
// freed and the categories are counted by their hashes, a few bytes each.
void TIEAcumGrafica::EmpezarRecuento() {
    contando_ = true;
    // The empty category is passed as an empty text, not by its label, so that it is counted apart
    // from a real text with the same words.
    for (int i = 0; i < datos_->CategoriaCount(); ++i)
        Contar(datos_->EsSinValor(i) ? std::string_view() : datos_->Categorias[size_t(i)]);
    // Released only after the loop above, which still reads the categories from it.
    datos_ = std::make_unique<TIEChartDatos>();
    exactas_ = {};
}

// Counts a row as AgregarFila would have grouped it: each row when there is no aggregation, the
// empty ones once, and the other texts once for each different hash.
void TIEAcumGrafica::Contar(std::string_view texto) {
    if (definition_.Agregacion == agNinguna)
        ++filasContadas_;
    else if (TrimView(texto).empty())
        sinValorContado_ = true;
    else
        huellas_.insert(sinCaso_.Huella(texto));
}

// The categories the chart would show, as OrdenarYLimitar would cut them.
void TIEAcumGrafica::RechazarExceso() {
    int64_t n = definition_.Agregacion == agNinguna
                    ? filasContadas_
                    : static_cast<int64_t>(huellas_.size()) + (sinValorContado_ ? 1 : 0);
    // With MaxCategorias at 5000 and 8000 counted, the chart would show 5000, or 5001 when the
    // rest is folded into one more.
    if (definition_.MaxCategorias > 0 && n > definition_.MaxCategorias)
        n = definition_.MaxCategorias + (definition_.AgruparResto ? 1 : 0);
    throw EIEExcesoGrafica(ExcesoDeGrafica(definition_, n, destino_));
}

// Closes the computation: cuts the arrays to size, finishes each series, sets its total and hands
// the data to OrdenarYLimitar. The data is moved out, so the accumulator takes no more rows
// afterwards. In counting mode it throws instead.
std::unique_ptr<TIEChartDatos> TIEAcumGrafica::Terminar(const TIELogEvent& onAviso) {
    if (contando_) RechazarExceso();
    const size_t n = datos_->Categorias.size();
    for (size_t i = 0; i < datos_->Series.size(); ++i) {
        TIEChartSerie& serie = *datos_->Series[i];
        serie.Redimensionar(n);
        serie.ValoresY.shrink_to_fit();
        serie.Cuentas.shrink_to_fit();
        serie.Enteros.shrink_to_fit();
        serie.Finalizar(definition_.Agregacion);
        const double cuenta = static_cast<double>(numericas_[i]);
        if (contarFilas_ || definition_.Agregacion == agCuenta)
            serie.Total = cuenta;
        else if (definition_.Agregacion == agPromedio)
            serie.Total = numericas_[i] > 0 ? suma_[i] / cuenta : 0;
        else if (definition_.Agregacion == agMinimo)
            serie.Total = minimo_[i];
        else if (definition_.Agregacion == agMaximo)
            serie.Total = maximo_[i];
        else
            serie.Total = suma_[i];
        // Comes after the doubles have been set, as it overwrites both the values and the total
        // with the exact figures.
        if (serie.Exacta) FijarExactos(serie, i);
        if (desbordadas_[i] && onAviso) onAviso(Format(kAvisoDesborde, serie.Nombre));
    }
    exactas_.clear();
    sinCaso_.Clear();
    return OrdenarYLimitar(std::move(datos_), definition_, onAviso);
}

// ---- Computation ----

std::unique_ptr<TIEChartDatos> CalcularGrafica(TIEDataset* dataset, const TIEChartSpec& definition,
                                               const TIELogEvent& onAviso,
                                               const TIEProgressEvent& onProgreso,
                                               const TIERutaDrill& ruta,
                                               TIEDestinoCalculo destino) {
    // Both a missing dataset and a closed one are refused here, before any field is looked up.
    if (!dataset || !dataset->Active()) throw EIEError("El origen de datos no está abierto.");
    TIEDataset& ds = *dataset;
    int campoX = ds.FieldIndex(definition.CampoX);
    // A category field that no longer exists gives way to the first field. Only a dataset without
    // fields leaves -1, and then rows are labelled by their number.
    if (campoX < 0 && ds.FieldCount() > 0) campoX = 0;
    const TIEFieldKind kindX =
        campoX >= 0 ? FieldKindFromDataType(ds.Field(campoX).DataType) : fkText;

    std::vector<int> campos;  // the fields the walk reads
    // From here on fields are known by their column in the walk; ColumnaDe turns a dataset index
    // into that column.
    const int columnaX = campoX >= 0 ? ColumnaDe(campos, campoX) : -1;
    std::vector<TCampoValor> valores;
    TIEStringArray nombres;
    for (const auto& nombre : definition.CamposY) {
        const int f = ds.FieldIndex(nombre);
        if (f < 0) {
            if (onAviso)
                onAviso(Format("El campo \"%s\" no existe en los datos; se omite.", nombre));
            continue;
        }
        const TIEDataType t = ds.Field(f).DataType;
        valores.push_back({ColumnaDe(campos, f), FieldKindFromDataType(t), EsTipoNumerico(t)});
        nombres.push_back(ds.Field(f).Name);
    }
    // Checked after the missing fields have been dropped, so a chart whose value fields are all
    // gone is refused too. Counting needs none.
    if (valores.empty() && definition.Agregacion != agCuenta)
        throw EIEError("Elija al menos un campo numérico para el eje de valores.");

    std::unique_ptr<TIEFiltroRuta> filtro;
    if (!ruta.empty()) {
        // Bound before OpenWalk, because the filter works on the same list of fields that the walk
        // is opened with.
        filtro = std::make_unique<TIEFiltroRuta>(ruta);
        filtro->Enlazar(ds, campos);
    }
    TIEAcumGrafica acum(definition, nombres, destino);
    const int64_t total = ds.RecordCount();
    const std::unique_ptr<RowCursor> fila = ds.OpenWalk(campos);
    std::string bufferX, bufferY;
    for (int64_t n = 0; fila->Next(); ++n) {
        // Asked before the filter, so progress moves and cancelling works even through a long run
        // of rejected rows. A cancel leaves by exception and no partial chart is returned.
        if (onProgreso) {
            bool cancel = false;
            onProgreso(n, total, cancel);
            if (cancel) throw EIECancelado("Gráfica cancelada por el usuario.");
        }
        if (filtro && !filtro->Acepta(*fila)) continue;
        // Once a series is no longer exact, the search for an integer is skipped for each row
        // left.
        for (size_t i = 0; i < valores.size(); ++i)
            acum.FijarValor(i, ValorDeCampo(*fila, valores[i], bufferY, acum.Exacta(i)));
        if (columnaX < 0) {
            char digits[24];
            // Rows are numbered from 1, so the labels read 1, 2, 3.
            const auto r = std::to_chars(digits, digits + sizeof digits, n + 1);
            acum.AgregarFila(std::string_view(digits, static_cast<size_t>(r.ptr - digits)));
        } else if (fila->IsNull(columnaX)) {
            acum.AgregarFila("");
        } else {
            acum.AgregarFila(TextoDeCampo(*fila, columnaX, kindX, bufferX));
        }
    }
    std::unique_ptr<TIEChartDatos> datos = acum.Terminar(onAviso);
    // The last word on size, on the categories left after limiting. It catches what the
    // accumulator let through because the chart's own limit was still to be applied.
    if (const TIEExceso exceso = ExcesoDeGrafica(definition, *datos, destino); exceso.Hay())
        throw EIEExcesoGrafica(exceso);
    return datos;
}

// Orders the categories and keeps the first MaxCategorias, folding the others into one if asked.
// Takes ownership of the data and returns either the same object or a new one; null or empty data
// comes back as it is.
std::unique_ptr<TIEChartDatos> OrdenarYLimitar(std::unique_ptr<TIEChartDatos> datos,
                                               const TIEChartSpec& definition,
                                               const TIELogEvent& onAviso) {
    if (!datos) return datos;
    const int n = datos->CategoriaCount();
    if (n == 0) return datos;
    TParesOrden pares(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        pares[static_cast<size_t>(i)].Indice = i;
        // Only the first series decides the order by value; the others follow it. Without series
        // the values tie at 0 and the original position decides.
        pares[static_cast<size_t>(i)].Valor =
            datos->SerieCount() > 0 ? datos->Serie(0).ValorEn(i) : 0;
        pares[static_cast<size_t>(i)].Texto = datos->Categorias[static_cast<size_t>(i)];
        pares[static_cast<size_t>(i)].Entero =
            datos->SerieCount() > 0 ? datos->Serie(0).EnteroEn(i) : 0;
    }
    if (definition.Orden != ogOrigen) Ordenar(pares, definition.Orden, definition.Descendente);
    // A limit below 1 means no limit, as does one above the number of categories.
    const int limite = (definition.MaxCategorias < 1 || definition.MaxCategorias > n)
                           ? n
                           : definition.MaxCategorias;
    // Origin order with a limit would otherwise keep whichever categories came first. Sorting by
    // value, descending, keeps the largest ones instead.
    if (limite < n && definition.Orden == ogOrigen) Ordenar(pares, ogValor, true);
    // Nothing to order or cut, so the data is returned without a copy.
    if (limite == n && definition.Orden == ogOrigen) return datos;

    auto nuevos = std::make_unique<TIEChartDatos>();
    nuevos->FilasLeidas = datos->FilasLeidas;
    nuevos->FilasSinValor = datos->FilasSinValor;
    const bool otros = limite < n && definition.AgruparResto;
    // With 12 categories, a limit of 10 and AgruparResto, each series gets 11 places and the last
    // one is labelled "Otros (2)".
    const size_t tam = static_cast<size_t>(limite) + (otros ? 1 : 0);
    for (int i = 0; i < limite; ++i) {
        nuevos->Categorias.push_back(std::move(pares[static_cast<size_t>(i)].Texto));
        nuevos->SinValor.push_back(datos->EsSinValor(pares[static_cast<size_t>(i)].Indice));
    }
    for (const auto& s : datos->Series) {
        TIEChartSerie& d = nuevos->AgregarSerie(s->Nombre);
        // The total is carried over as it was: it covers all the categories, including those cut
        // or folded here.
        d.Total = s->Total;
        d.Exacta = s->Exacta;
        d.TotalEntero = s->TotalEntero;
        d.Redimensionar(tam);
        for (int i = 0; i < limite; ++i) {
            // Values are fetched through Indice, the position before sorting. The series
            // themselves are never reordered, only read in the new order.
            const size_t from = static_cast<size_t>(pares[static_cast<size_t>(i)].Indice);
            d.ValoresY[static_cast<size_t>(i)] = s->ValoresY[from];
            d.Cuentas[static_cast<size_t>(i)] = s->Cuentas[from];
            if (d.Exacta) d.Enteros[static_cast<size_t>(i)] = s->Enteros[from];
        }
        if (otros) {
            double resto = 0;
            int64_t restoEntero = 0, cuentas = 0;
            bool desborde = false;
            for (int i = limite; i < n; ++i) {
                const size_t from = static_cast<size_t>(pares[static_cast<size_t>(i)].Indice);
                resto += s->ValoresY[from];
                cuentas += s->Cuentas[from];
                // The addition stands before the || so that it always runs, and an overflow seen
                // once stays noted to the end of the loop.
                if (d.Exacta)
                    desborde =
                        __builtin_add_overflow(restoEntero, s->Enteros[from], &restoEntero) ||
                        desborde;
            }
            d.ValoresY[static_cast<size_t>(limite)] = resto;
            // Added up in 64 bits and capped, since the counts themselves are kept in 32.
            d.Cuentas[static_cast<size_t>(limite)] =
                static_cast<int32_t>(std::min<int64_t>(cuentas, INT32_MAX));
            if (d.Exacta && !desborde) {
                d.Enteros[static_cast<size_t>(limite)] = restoEntero;
                d.ValoresY[static_cast<size_t>(limite)] = static_cast<double>(restoEntero);
            } else if (desborde) {
                // The whole series gives up its integers because one place could not have its own.
                // The sum in doubles stored above stays as the figure of the folded categories.
                d.DejarDeSerExacta();
                if (onAviso) onAviso(Format(kAvisoDesborde, d.Nombre));
            }
        }
    }
    if (otros) {
        nuevos->Categorias.push_back(Format("Otros (%d)", n - limite));
        nuevos->SinValor.push_back(false);
        nuevos->HayOtros = true;
    }
    if (limite < n && onAviso) onAviso(Format("Se muestran %d de %d categorías.", limite, n));
    return nuevos;
}

// ---- Field lists and the first proposal ----

void TodosLosCampos(TIEDataset* dataset, TIEStringArray& lista) {
    lista.clear();
    if (!dataset || !dataset->Active()) return;
    for (int i = 0; i < dataset->FieldCount(); ++i)
        lista.push_back(dataset->Field(i).Name);
}

// Lists the fields that can serve as values: those of a numeric type, and the text fields whose
// sample reads as numbers often enough. Null and blank texts count neither for nor against.
void CamposNumericos(TIEDataset* dataset, TIEStringArray& lista) {
    lista.clear();
    if (!dataset || !dataset->Active()) return;
    TIEDataset& ds = *dataset;
    const int nf = ds.FieldCount();
    std::vector<TIEFieldKind> kinds(static_cast<size_t>(nf));
    for (int i = 0; i < nf; ++i)
        kinds[static_cast<size_t>(i)] = FieldKindFromDataType(ds.Field(i).DataType);
    std::vector<int> llenos(static_cast<size_t>(nf), 0), numericos(static_cast<size_t>(nf), 0);
    std::vector<int> textos;  // the text fields, which the sample reads
    for (int i = 0; i < nf; ++i)
        if (kinds[static_cast<size_t>(i)] == fkText || kinds[static_cast<size_t>(i)] == fkMemo)
            textos.push_back(i);
    // Without text fields there is nothing to sample, and the dataset is not walked at all.
    if (!textos.empty()) {
        const std::unique_ptr<RowCursor> fila = ds.OpenWalk(textos);
        for (int n = 0; n < kMuestraCampos && fila->Next(); ++n)
            for (size_t c = 0; c < textos.size(); ++c) {
                // The walk numbers its columns by their place in textos, while the counters are
                // indexed by the field's place in the dataset.
                const int col = static_cast<int>(c);
                if (fila->IsNull(col)) continue;
                const std::string_view text = TrimView(fila->Text(col));
                if (text.empty()) continue;
                ++llenos[static_cast<size_t>(textos[c])];
                double v = 0;
                if (LeerNumero(text, v)) ++numericos[static_cast<size_t>(textos[c])];
            }
    }
    for (int i = 0; i < nf; ++i) {
        const TIEFieldKind k = kinds[static_cast<size_t>(i)];
        const int lleno = llenos[static_cast<size_t>(i)];
        const bool numero = k == fkInteger || k == fkLargeInt || k == fkFloat;
        // At least a quarter of the filled texts must be numbers: with 200 filled, 50 are enough
        // (5000 >= 5000) and 49 are not (4900 < 5000). A column with nothing filled would pass as
        // 0 >= 0, hence the test on lleno.
        const bool texto = (k == fkText || k == fkMemo) && lleno > 0 &&
                           numericos[static_cast<size_t>(i)] * 100 >= lleno * 25;
        if (numero || texto) lista.push_back(ds.Field(i).Name);
    }
}

// Proposes a first chart: the first field of a text, logical, date or time type as the category,
// and one numeric field as the value. Without an open dataset the definition is not touched.
void ConfiguracionInicial(TIEDataset* dataset, TIEChartSpec& definition) {
    if (!dataset || !dataset->Active()) return;
    definition.CampoX.clear();
    definition.CamposY.clear();
    for (int i = 0; i < dataset->FieldCount() && definition.CampoX.empty(); ++i) {
        const TIEFieldKind k = FieldKindFromDataType(dataset->Field(i).DataType);
        if (k == fkText || k == fkMemo || k == fkBool || k == fkDate || k == fkDateTime ||
            k == fkTime)
            definition.CampoX = dataset->Field(i).Name;
    }
    // With nothing but other types, the first field serves as the category.
    if (definition.CampoX.empty() && dataset->FieldCount() > 0)
        definition.CampoX = dataset->Field(0).Name;
    TIEStringArray numericos;
    CamposNumericos(dataset, numericos);
    // The category is skipped, because a text field holding numbers can appear in both roles. Only
    // the first of the remaining fields is taken.
    for (const auto& n : numericos)
        if (n != definition.CampoX) {
            definition.CamposY.push_back(n);
            break;
        }
    // CalcularGrafica refuses any other aggregation when there is no value field, so the proposal
    // falls back on counting rows.
    if (definition.CamposY.empty()) definition.Agregacion = agCuenta;
}
