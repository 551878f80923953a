// Value masks: numbers shown to the user with the user's regional settings.
//
// Every figure goes through a decimal digit string taken from the shortest
// text that reads back as the same double, capped at 15 significant digits;
// an exact integer keeps all its digits.
// Rounding works on those digits, half away from zero, so 2.675 shows as
// 2.68 and 0.125 as 0.13, as written, not as the nearest binary value
// happens to fall.
#include <charconv>
#include <cmath>
#include <string>
#include <string_view>
#include <vector>

#include "chart/uiemascara.h"

namespace {

// A double's shortest text can need 17 digits, so 0.1 + 0.2 arrives as 30000000000000004 and this
// cap brings it back to 3, shown as 0.3. It is also the longest integer part a double shows before
// its general text turns scientific.
constexpr int kDigitosSignificativos = 15;
constexpr int kDigitosEntero = 19;  // all of a 64-bit integer's

// A non-negative decimal: the value is 0.Digitos x 10^Punto, Digitos without
// leading zeros (empty for zero).
struct TDecimal {
    // Holds the magnitude alone; the sign travels beside it as a separate flag. 1234.5678 is
    // "12345678" with Punto 4, 0.05 is "5" with Punto -1, and 1200 is "12" with Punto 4.
    std::string Digitos;
    int Punto = 0;
};

// Keeps the first keep digits, rounding half away from zero on the digit
// after them.
void RedondearEn(TDecimal& d, int keep) {
    if (keep >= static_cast<int>(d.Digitos.size())) return;
    // The cut falls at least one place before the first digit, so the value is below a tenth of
    // the rounding unit and becomes zero: 0.04 to no decimals has Punto -1 and keep -1.
    if (keep < 0) {
        d = {};
        return;
    }
    // keep may be 0 here: 0.6 to no decimals tests its first digit, is left with no digits, and
    // the carry below turns it into "1" with Punto 1.
    const bool up = d.Digitos[static_cast<size_t>(keep)] >= '5';
    d.Digitos.resize(static_cast<size_t>(keep));
    if (up) {
        int i = keep - 1;
        while (i >= 0 && d.Digitos[static_cast<size_t>(i)] == '9')
            d.Digitos[static_cast<size_t>(i--)] = '0';
        if (i >= 0)
            ++d.Digitos[static_cast<size_t>(i)];
        else {
            // The carry ran off the front: 9.99 kept to two digits becomes "00", then "100" with
            // Punto raised from 1 to 2, which is 10.
            d.Digitos.insert(d.Digitos.begin(), '1');
            ++d.Punto;
        }
    }
    // Zeros left by the cut or the carry add nothing to the value, and dropping them lets an empty
    // Digitos be the test for zero that the callers use.
    while (!d.Digitos.empty() && d.Digitos.back() == '0')
        d.Digitos.pop_back();
    if (d.Digitos.empty()) d.Punto = 0;
}

// Takes the magnitude apart from its scientific text: 1234.5678 prints as 1.2345678e+03, giving
// the digits 12345678 and Punto 4. Infinities and NaN come out as zero, so the public functions
// answer those through NoFinito first.
TDecimal DecimalDe(double x) {
    TDecimal d;
    x = std::fabs(x);
    if (x == 0 || !std::isfinite(x)) return d;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    const std::string_view text(buf, static_cast<size_t>(r.ptr - buf));
    const size_t e = text.find('e');
    for (char c : text.substr(0, e))
        if (c != '.') d.Digitos += c;
    int exponent = 0;
    // from_chars accepts a minus sign but not a plus, so a "+" after the "e" has to be stepped
    // over or the exponent would stay 0.
    std::from_chars(text.data() + e + (text[e + 1] == '+' ? 2 : 1), text.data() + text.size(),
                    exponent);
    // Scientific text has one digit before the point, while Punto counts from 0.Digitos, hence the
    // one more.
    d.Punto = exponent + 1;
    RedondearEn(d, kDigitosSignificativos);
    return d;
}

TDecimal DecimalExacto(int64_t x) {
    TDecimal d;
    // Negating in unsigned arithmetic also works for the lowest 64-bit integer, whose magnitude
    // does not fit in int64_t.
    const uint64_t magnitud = x < 0 ? uint64_t(0) - uint64_t(x) : uint64_t(x);
    if (magnitud == 0) return d;
    d.Digitos = std::to_string(magnitud);
    d.Punto = static_cast<int>(d.Digitos.size());
    // Punto is taken before the zeros go, so 1200 keeps its size as "12" with Punto 4. The loop
    // stops because a nonzero number has a nonzero first digit.
    while (d.Digitos.back() == '0')
        d.Digitos.pop_back();
    return d;
}

// Integer digits (empty when below 1) and exactly `decimales` decimal digits.
void Partes(const TDecimal& d, int decimales, std::string& entero, std::string& fraccion) {
    TDecimal r = d;
    // Counting from the first digit, the last decimal wanted is number Punto + decimales.
    // 1234.5678 with two decimals keeps six digits, 123457, and splits into "1234" and "57".
    RedondearEn(r, r.Punto + decimales);
    entero.clear();
    fraccion.clear();
    const int n = static_cast<int>(r.Digitos.size());
    for (int i = 0; i < r.Punto; ++i)
        entero += i < n ? r.Digitos[static_cast<size_t>(i)] : '0';
    for (int i = 0; i < decimales; ++i) {
        // k is negative for the zeros between the point and the first digit, and n or more past
        // the last one: 0.05 has Punto -1, so its decimals read k = -1 as '0' and k = 0 as '5'.
        const int k = r.Punto + i;
        fraccion += (k >= 0 && k < n) ? r.Digitos[static_cast<size_t>(k)] : '0';
    }
}

std::string NoFinito(double x) {
    // NaN must be tested first: it compares false with 0 and would otherwise show as the infinity
    // sign.
    if (std::isnan(x)) return "NaN";
    return x < 0 ? "-∞" : "∞";
}

// ---- Masks ----

enum TTipoPieza { tpCero, tpAlmohadilla, tpPunto, tpLiteral, tpExponente };

struct TPieza {
    TTipoPieza Tipo;
    std::string Texto;          // literal text; for the exponent "E" or "e"
    bool SignoSiempre = false;  // exponent "E+": "+" shown too
    int Minimo = 0;             // exponent digits always shown
};

// One parsed section of a mask. The counters are filled while reading, because Aplicar must know
// how many digits to round to, and how many integer places there are, before it writes the first
// piece.
struct TSeccion {
    std::vector<TPieza> Piezas;
    bool Miles = false;
    int Enteros = 0;       // digit placeholders before the decimal point
    int Decimales = 0;     // after it
    int DecimalesMin = 0;  // up to the last "0" after it
    bool Cientifica = false;
    bool Vacia() const { return Piezas.empty(); }
};

// Splits at ";" outside quotes, at most three sections.
std::vector<std::string_view> Secciones(std::string_view mask) {
    // The result is never empty, even for an empty mask, so ConMascara can take the first section
    // unchecked. The views point into mask, which must outlive them.
    std::vector<std::string_view> out;
    size_t start = 0;
    char quote = 0;
    for (size_t i = 0; i < mask.size(); ++i) {
        const char c = mask[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ';' && out.size() < 2) {
            out.push_back(mask.substr(start, i - start));
            start = i + 1;
        }
    }
    out.push_back(mask.substr(start));
    return out;
}

void AgregarLiteral(TSeccion& s, std::string_view text) {
    if (text.empty()) return;
    // Plain characters arrive one byte at a time; joining them keeps a multibyte UTF-8 character
    // whole in a single piece.
    if (!s.Piezas.empty() && s.Piezas.back().Tipo == tpLiteral)
        s.Piezas.back().Texto += text;
    else
        s.Piezas.push_back({tpLiteral, std::string(text)});
}

TSeccion LeerSeccion(std::string_view text) {
    TSeccion s;
    bool trasPunto = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"' || c == '\'') {
            const size_t end = text.find(c, i + 1);
            // A quote that is never closed runs to the end of the section.
            const size_t stop = end == std::string_view::npos ? text.size() : end;
            AgregarLiteral(s, text.substr(i + 1, stop - i - 1));
            // An empty quoted text still makes the section non-empty.
            if (stop == i + 1) s.Piezas.push_back({tpLiteral, ""});
            i = stop;
        } else if ((c == '0' || c == '#') && !s.Cientifica) {
            s.Piezas.push_back({c == '0' ? tpCero : tpAlmohadilla, ""});
            if (trasPunto) {
                ++s.Decimales;
                if (c == '0') s.DecimalesMin = s.Decimales;
            } else {
                ++s.Enteros;
            }
        } else if (c == '.' && !trasPunto && !s.Cientifica) {
            trasPunto = true;
            s.Piezas.push_back({tpPunto, ""});
        } else if (c == ',' && !s.Cientifica) {
            // A comma before the point switches grouping on wherever it stands; one after the
            // point is dropped without showing.
            if (!trasPunto) s.Miles = true;
        } else if ((c == 'E' || c == 'e') && !s.Cientifica && i + 2 < text.size() &&
                   (text[i + 1] == '+' || text[i + 1] == '-') &&
                   (text[i + 2] == '0' || text[i + 2] == '#')) {
            TPieza p{tpExponente, std::string(1, c), text[i + 1] == '+'};
            i += 2;
            for (; i < text.size() && (text[i] == '0' || text[i] == '#'); ++i)
                if (text[i] == '0') ++p.Minimo;
            // The loop stopped on the character after the exponent's digits; stepping back lets
            // the outer loop's increment land on it.
            --i;
            s.Piezas.push_back(p);
            s.Cientifica = true;
        } else {
            // Whatever is not a placeholder is shown as it stands, including "%", a second point,
            // or a "0" after the exponent.
            AgregarLiteral(s, std::string_view(&text[i], 1));
        }
    }
    return s;
}

// Writes the magnitude d through the section's pieces; signo goes before
// the first digit.
std::string Aplicar(const TSeccion& s, const TDecimal& d, std::string_view signo,
                    const TIERegional& regional) {
    TDecimal mantisa = d;
    int exponente = 0;
    if (s.Cientifica && !d.Digitos.empty()) {
        // The mantissa takes as many integer digits as the mask has integer placeholders, at least
        // one. 1234.5678 under "0.0E+00" gets exponent 4 - 1 = 3 and shows as 1,2E+03 with Spanish
        // settings.
        const int enteros = std::max(s.Enteros, 1);
        exponente = d.Punto - enteros;
        mantisa.Punto = enteros;
        RedondearEn(mantisa, mantisa.Punto + s.Decimales);
        if (mantisa.Punto > enteros) {  // 9.99 rounded up to 10.0
            mantisa.Punto = enteros;
            ++exponente;
        }
    }
    std::string entero, fraccion;
    Partes(mantisa, s.Decimales, entero, fraccion);
    // Partes gives the full count of decimals; those beyond the last "0" placeholder are optional,
    // so 1234.5 under "0.##" loses the final zero of "50".
    while (static_cast<int>(fraccion.size()) > s.DecimalesMin && fraccion.back() == '0')
        fraccion.pop_back();

    std::string out;
    bool signoPuesto = signo.empty();
    auto ponerSigno = [&] {
        if (!signoPuesto) out += signo;
        signoPuesto = true;
    };
    const int largo = static_cast<int>(entero.size());
    // Digit at position p from the right (0 = units), with its separator.
    auto digito = [&](int p, char c) {
        ponerSigno();
        out += c;
        // The separator follows the digit whose position is a multiple of three, so padding zeros
        // are grouped too: 5 under "0,000" gives 0.005 with Spanish settings.
        if (s.Miles && p > 0 && p % 3 == 0) out += regional.Miles;
    };
    int placeholder = 0;  // integer placeholders met so far
    size_t decimal = 0;   // decimal placeholders met so far
    auto enteroSinPlaceholders = [&] {
        for (int p = largo - 1; p >= 0; --p)
            digito(p, entero[static_cast<size_t>(largo - 1 - p)]);
    };
    // A mask such as ".00" has no integer placeholder to carry the integer digits, so they are
    // written on reaching the point or the exponent: 12.5 gives 12,50.
    bool enteroPuesto = s.Enteros > 0;
    for (const TPieza& pz : s.Piezas) {
        switch (pz.Tipo) {
            case tpCero:
            case tpAlmohadilla:
                if (placeholder < s.Enteros) {
                    const int p = s.Enteros - 1 - placeholder;
                    // Under "#,##0" the first placeholder stands for position 3, so 1234567 writes
                    // its positions 6 to 4 here before it. No integer digit is lost when the mask
                    // is too short.
                    if (placeholder == 0)  // digits beyond the placeholders
                        for (int q = largo - 1; q > p; --q)
                            digito(q, entero[static_cast<size_t>(largo - 1 - q)]);
                    if (p < largo)
                        digito(p, entero[static_cast<size_t>(largo - 1 - p)]);
                    else if (pz.Tipo == tpCero)
                        digito(p, '0');
                    ++placeholder;
                } else if (decimal < fraccion.size()) {
                    ponerSigno();
                    out += fraccion[decimal++];
                }
                break;
            case tpPunto:
                if (!enteroPuesto) {
                    enteroSinPlaceholders();
                    enteroPuesto = true;
                }
                // With the optional decimals gone the point goes as well: 5 under "0.##" is "5".
                // When no integer digit was written the sign comes out here, as in "-,5" for -0.5
                // under "#.##".
                if (!fraccion.empty()) {
                    ponerSigno();
                    out += regional.Decimal;
                }
                break;
            case tpExponente: {
                if (!enteroPuesto) {
                    enteroSinPlaceholders();
                    enteroPuesto = true;
                }
                out += pz.Texto;
                if (exponente < 0)
                    out += '-';
                else if (pz.SignoSiempre)
                    out += '+';
                std::string digits = std::to_string(exponente < 0 ? -exponente : exponente);
                if (static_cast<int>(digits.size()) < pz.Minimo)
                    digits.insert(0, static_cast<size_t>(pz.Minimo) - digits.size(), '0');
                out += digits;
                break;
            }
            case tpLiteral:
                out += pz.Texto;
                break;
        }
    }
    // A section without any digit placeholder shows only its text.
    return out;
}

}  // namespace

TIERegional RegionalEspanol() {
    return TIERegional{",", ".", "€", pmDetrasEspacio, nmSignoDelante};
}

TIERegional RegionalIngles() {
    return TIERegional{".", ",", "$", pmDelante, nmSignoDelante};
}

namespace {

// Shortest general text of d; beyond maxEnteros integer digits, scientific.
std::string GeneralDe(const TDecimal& d, bool negativo, int maxEnteros,
                      const TIERegional& regional) {
    if (d.Digitos.empty()) return "0";
    std::string out = negativo ? "-" : "";
    const int n = static_cast<int>(d.Digitos.size());
    // Plain text covers Punto from -4 to maxEnteros: 0.00001234 has Punto -4 and is written out,
    // 0.000001234 has -5 and becomes 1,234E-6.
    if (d.Punto > maxEnteros || d.Punto < -4) {
        out += d.Digitos[0];
        if (n > 1) out += regional.Decimal + d.Digitos.substr(1);
        out += "E" + std::to_string(d.Punto - 1);
        return out;
    }
    std::string entero, fraccion;
    Partes(d, std::max(0, n - d.Punto), entero, fraccion);
    out += entero.empty() ? "0" : entero;
    if (!fraccion.empty()) out += regional.Decimal + fraccion;
    return out;
}

std::string ConMascara(const TDecimal& d, bool negativo, std::string_view mascara,
                       const TIERegional& regional) {
    const std::vector<std::string_view> partes = Secciones(mascara);
    std::vector<TSeccion> secciones;
    for (std::string_view p : partes)
        secciones.push_back(LeerSeccion(p));
    const TSeccion& positiva = secciones[0];
    // A value that rounds to zero in the positive section is zero: no
    // "-0" and the zero section when there is one.
    std::string entero, fraccion;
    // Zero is judged on the rounded digits of the first section, so -0.004 under "0.00" counts as
    // zero. A scientific section keeps its significant digits at any size, so there only a true
    // zero does.
    Partes(d, positiva.Decimales, entero, fraccion);
    const bool cero = positiva.Cientifica
                          ? d.Digitos.empty()
                          : entero.find_first_not_of('0') == std::string::npos &&
                                fraccion.find_first_not_of('0') == std::string::npos;
    if (cero) {
        if (secciones.size() > 2 && !secciones[2].Vacia())
            return Aplicar(secciones[2], {}, "", regional);
        return Aplicar(positiva, {}, "", regional);
    }
    if (negativo) {
        // A negative section gets no sign because its own text marks the value: -25.5 under
        // "0.00;(0.00)" is (25,50). An empty section falls back to the first one with a minus.
        if (secciones.size() > 1 && !secciones[1].Vacia())
            return Aplicar(secciones[1], d, "", regional);
        return Aplicar(positiva, d, "-", regional);
    }
    return Aplicar(positiva, d, "", regional);
}

std::string MonedaDe(TDecimal d, bool negativo, const TIERegional& regional) {
    RedondearEn(d, d.Punto + 4);
    // The digits with grouping and two decimals, then the currency layout.
    RedondearEn(d, d.Punto + 2);
    std::string numero = Aplicar(LeerSeccion("#,##0.00"), d, "", regional);
    // Tested after the rounding, so that -0.004 shows as 0,00 € without a sign.
    negativo = negativo && !d.Digitos.empty();
    const std::string& sim = regional.Moneda;
    const bool delante =
        regional.PosicionMoneda == pmDelante || regional.PosicionMoneda == pmDelanteEspacio;
    const std::string espacio =
        (regional.PosicionMoneda == pmDelanteEspacio || regional.PosicionMoneda == pmDetrasEspacio)
            ? " "
            : "";
    // This layout puts the minus next to the digits, so it must go in before the symbol is joined:
    // "$-1.00" rather than "-$1.00". The switch below then adds nothing for it.
    if (negativo && regional.NegativoMoneda == nmSignoNumero) numero = "-" + numero;
    std::string texto = delante ? sim + espacio + numero : numero + espacio + sim;
    if (!negativo) return texto;
    switch (regional.NegativoMoneda) {
        case nmParentesis:
            return "(" + texto + ")";
        case nmSignoDetras:
            return texto + "-";
        case nmSignoNumero:
            return texto;
        default:
            return "-" + texto;
    }
}

}  // namespace

std::string TextoGeneral(double x, const TIERegional& regional) {
    if (!std::isfinite(x)) return NoFinito(x);
    return GeneralDe(DecimalDe(x), x < 0, kDigitosSignificativos, regional);
}

std::string FormatearConMascara(double x, std::string_view mascara, const TIERegional& regional) {
    if (!std::isfinite(x)) return NoFinito(x);
    return ConMascara(DecimalDe(x), x < 0, mascara, regional);
}

std::string TextoMoneda(double x, const TIERegional& regional) {
    if (!std::isfinite(x)) return NoFinito(x);
    return MonedaDe(DecimalDe(x), x < 0, regional);
}

std::string MascaraDeFormato(const TIEChartSpec* definition) {
    if (!definition) return "";
    switch (definition->FormatoValores) {
        case fvNumero:
            return "0.##";
        case fvMiles:
            return "#,##0.##";
        case fvEntero:
            return "#,##0";
        case fvPorcentaje:
            // The percent sign is plain text and nothing is multiplied by 100: 12.5 shows as 12,5
            // %.
            return "#,##0.# %";
        case fvPersonal:
            // A blank custom mask trims to empty, which FormatearDecimal treats as the general
            // format.
            return std::string(TrimView(definition->FormatoPersonal));
        default:  // fvAuto, fvMoneda
            return "";
    }
}

namespace {

// d, negative when negativo, in the format definition names; the general text
// turns scientific beyond maxEnteros integer digits.
std::string FormatearDecimal(const TDecimal& d, bool negativo, int maxEnteros,
                             const TIEChartSpec* definition, const TIERegional& regional) {
    // Currency has to be caught before the mask is asked for, since its mask is empty and would
    // lead to the general text.
    if (definition && definition->FormatoValores == fvMoneda)
        return MonedaDe(d, negativo, regional);
    const std::string mask = MascaraDeFormato(definition);
    return mask.empty() ? GeneralDe(d, negativo, maxEnteros, regional)
                        : ConMascara(d, negativo, mask, regional);
}

}  // namespace

std::string FormatearValor(double x, const TIEChartSpec* definition, const TIERegional& regional) {
    if (!std::isfinite(x)) return NoFinito(x);
    return FormatearDecimal(DecimalDe(x), x < 0, kDigitosSignificativos, definition, regional);
}

std::string FormatearEntero(int64_t x, const TIEChartSpec* definition,
                            const TIERegional& regional) {
    // Skipping the double keeps digits it could not hold: 9007199254740993 stays exact, and with a
    // limit of 19 the general text of a 64-bit integer is never scientific.
    return FormatearDecimal(DecimalExacto(x), x < 0, kDigitosEntero, definition, regional);
}

std::string EjemploFormato(const TIEChartSpec* definition, const TIERegional& regional) {
    // The three samples show decimals and grouping, the negative layout, and zero. With no
    // definition and Spanish settings they read 1234,5678, -25,5 and 0.
    return FormatearValor(1234.5678, definition, regional) + "   ·   " +
           FormatearValor(-25.5, definition, regional) + "   ·   " +
           FormatearValor(0, definition, regional);
}
