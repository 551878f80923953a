// Display names, the definition's and the data's own operations, and the
// ordering and limiting of computed categories.
#include "chart/uiechartdata.h"

#include <algorithm>

const char* const NombresTipoGrafica[kChartKindCount] = {
    "Barras", "Barras horizontales", "Líneas", "Área", "Puntos", "Pastel",
};
const char* const NombresAgregacion[kAgregacionCount] = {
    "Sin agrupar (una por fila)", "Suma", "Promedio", "Cuenta", "Mínimo", "Máximo",
};
const char* const NombresOrden[kOrdenGraficaCount] = {
    "Como vienen",
    "Por categoría",
    "Por valor",
};
const char* const NombresFormato[kFormatoValorCount] = {
    "Automático", "Numérico",   "Numérico con miles", "Moneda",
    "Entero",     "Porcentaje", "Personalizado...",
};

// ---- Series and data ----

double TIEChartSerie::ValorEn(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(ValoresY.size())) return 0;
    return ValoresY[static_cast<size_t>(i)];
}

int64_t TIEChartSerie::EnteroEn(int64_t i) const {
    if (i < 0 || i >= static_cast<int64_t>(Enteros.size())) return 0;
    return Enteros[static_cast<size_t>(i)];
}

// Shrinks as well as grows. Enteros follows only while Exacta holds, so a series that gave up its
// integers keeps that array empty.
void TIEChartSerie::Redimensionar(size_t n) {
    ValoresY.resize(n, 0.0);
    Cuentas.resize(n, 0);
    if (Exacta) Enteros.resize(n, 0);
}

bool TIEChartSerie::AcumularEntero(int64_t i, int64_t x, TIEAgregacion agregacion) {
    // An index out of range is ignored and reported as true, because false means only that a sum
    // overflowed.
    if (i < 0 || i >= static_cast<int64_t>(Enteros.size()) ||
        i >= static_cast<int64_t>(Cuentas.size()))
        return true;
    int64_t& v = Enteros[static_cast<size_t>(i)];
    // The count is still the one before this value, since Acumular raises it. Called after
    // Acumular, a first minimum of 5 would lose to the initial 0.
    const bool primero = Cuentas[static_cast<size_t>(i)] == 0;
    switch (agregacion) {
        case agNinguna:
            v = x;
            return true;
        case agMinimo:
            if (primero || x < v) v = x;
            return true;
        case agMaximo:
            if (primero || x > v) v = x;
            return true;
        default:
            // On overflow the wrapped result is still stored: 9223372036854775807 plus 1 leaves
            // the lowest int64_t in v. After false, this entry no longer holds the sum.
            return !__builtin_add_overflow(v, x, &v);
    }
}

void TIEChartSerie::DejarDeSerExacta() {
    Exacta = false;
    Enteros.clear();
    Enteros.shrink_to_fit();
    TotalEntero = 0;
}

void TIEChartSerie::Acumular(int64_t i, double x, TIEAgregacion agregacion) {
    if (i < 0 || i >= static_cast<int64_t>(ValoresY.size()) ||
        i >= static_cast<int64_t>(Cuentas.size()))
        return;
    double& v = ValoresY[static_cast<size_t>(i)];
    int32_t& n = Cuentas[static_cast<size_t>(i)];
    switch (agregacion) {
        case agNinguna:
            v = x;
            break;
        // The value of x is ignored; each call counts as one.
        case agCuenta:
            v += 1;
            break;
        case agMinimo:
            if (n == 0 || x < v) v = x;
            break;
        case agMaximo:
            if (n == 0 || x > v) v = x;
            break;
        // An average is held as a plain sum until Finalizar divides it.
        default:  // agSuma, agPromedio
            v += x;
            break;
    }
    // Counted in every mode: minimum and maximum use it to spot the first value, and Finalizar
    // divides by it.
    ++n;
}

void TIEChartSerie::Finalizar(TIEAgregacion agregacion) {
    if (agregacion != agPromedio) return;
    const size_t n = std::min(ValoresY.size(), Cuentas.size());
    // Call once, after the last Acumular: 10 and 20 give 30 / 2 = 15, and a second call would give
    // 7.5. Categories without values stay 0, which avoids dividing by zero.
    for (size_t i = 0; i < n; ++i)
        if (Cuentas[i] > 0) ValoresY[i] /= Cuentas[i];
}

TIEChartSerie& TIEChartDatos::AgregarSerie(const std::string& nombre) {
    // Each series has its own heap object, so the returned reference survives later additions to
    // Series.
    Series.push_back(std::make_unique<TIEChartSerie>());
    Series.back()->Nombre = nombre;
    return *Series.back();
}
