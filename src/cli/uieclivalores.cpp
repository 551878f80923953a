/*
 * Reads the values that follow an option and checks them before they reach the arguments. Each
 * reader takes its words through a TValorCli, which moves the one shared position of the command
 * line forward, so the order of Texto calls is the order of the words. A value that fails its
 * check raises EUsoIncorrecto with the option's name. Enumerated values are looked up in the word
 * tables, which also feed the lists in messages and usage text.
 */
#include "cli/uieclivalores.h"

#include <charconv>
#include <cstdio>

#include "core/uiecodificacion.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "formats/uiepdfpaginas.h"

namespace {

// How many values an operator takes after its name.
int ValueCount(TIEOperadorFiltro op) {
    // Filtro and OperadoresDeFiltro both count through here, so the usage text agrees with what is
    // read.
    if (SinValor(op)) return 0;
    return OperadorBase(op) == ofRango ? 2 : 1;
}

// The whole of text as a number; false for anything else.
bool WholeNumber(std::string_view text, int32_t& n) {
    const auto r = std::from_chars(text.data(), text.data() + text.size(), n);
    // The ptr test refuses trailing text such as "12x"; ec covers an empty text, one that does not
    // start with a number and one too large for 32 bits.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

}  // namespace

std::string TLineaCli::Valor(const std::string& option) {
    // Toma indexes without a check of its own, so the end has to be tested first.
    if (Fin()) throw EUsoIncorrecto(Format("Falta el valor de %s.", option));
    return Toma();
}

void ValorNoValido(const std::string& option, const std::string& text, const std::string& list) {
    // Must always throw: Palabra ends with a call to this and has no return after it.
    throw EUsoIncorrecto(Format("Valor no válido para %s: \"%s\" (%s).", option, text, list));
}

int32_t Entero(const TValorCli& v, int32_t minimum) {
    const std::string text = v.Texto();
    int32_t n = 0;
    if (!WholeNumber(text, n) || n < minimum)
        throw EUsoIncorrecto(Format("Valor no válido para %s: \"%s\".", v.Opcion(), text));
    return n;
}

char Caracter(const TValorCli& v) {
    const std::string text = v.Texto();
    // The second form is the two characters backslash and t, as a shell passes them on.
    if (text == "tab" || text == "\\t") return '\t';
    // The size is in bytes, so a character that takes several in UTF-8, such as ñ, is refused.
    if (text.size() != 1)
        throw EUsoIncorrecto(
            Format("%s espera un solo carácter o \"tab\", no \"%s\".", v.Opcion(), text));
    return text[0];
}

TIEFormat FormatoDeArchivo(const TValorCli& v) {
    const std::string text = v.Texto();
    if (const auto f = PalabraDe(text, kFormatos)) return *f;
    throw EUsoIncorrecto(Format("Formato desconocido en %s: \"%s\".", v.Opcion(), text));
}

std::vector<std::string> Columnas(const TValorCli& v) {
    const std::string text = v.Texto();
    TIEStringArray names = SplitList(text);
    if (names.empty())
        throw EUsoIncorrecto(Format("%s espera COLUMNA,..., no \"%s\".", v.Opcion(), text));
    return names;
}

std::pair<std::string, TIEFieldKind> TipoDeColumna(const TValorCli& v) {
    const std::string text = v.Texto();
    // The last = divides, so a column name may hold one: a=b=fecha gives the column "a=b" the type
    // fecha. The name is trimmed, the type must match its word exactly.
    const size_t eq = text.rfind('=');
    if (eq == std::string::npos || TrimView(text.substr(0, eq)).empty())
        throw EUsoIncorrecto(Format("%s espera COLUMNA=TIPO, no \"%s\".", v.Opcion(), text));
    return {Trim(text.substr(0, eq)), Palabra(v.Opcion(), text.substr(eq + 1), kTiposColumna)};
}

std::string Codificacion(const TValorCli& v) {
    std::string text = v.Texto();
    if (!KnownEncoding(text))
        throw EUsoIncorrecto(Format("Codificación desconocida en %s: \"%s\".", v.Opcion(), text));
    return text;
}

std::string OperadoresDeFiltro() {
    const auto those = [](int count) {
        std::string list;
        // Goes through the table once per count, so a new operator there shows up in the usage
        // text without a change here.
        for (const auto& [word, op] : kOperadores)
            if (ValueCount(op) == count) list += (list.empty() ? "" : ", ") + std::string(word);
        return list;
    };
    return those(1) + " (un valor); " + those(2) + " (dos; \"\" deja libre un extremo); " +
           those(0) + " (ninguno)";
}

TArgumentosCli::Filtro Filtro(const TValorCli& v) {
    TArgumentosCli::Filtro f;
    f.Campo = v.Texto();
    const std::string name = v.Texto();
    const auto op = PalabraDe(name, kOperadores);
    if (!op) throw EUsoIncorrecto(Format("Operador desconocido en %s: \"%s\".", v.Opcion(), name));
    f.Operador = *op;
    // Shares the position on the line and changes only the name in messages: a missing bound is
    // reported for "--filter rango", not just for "--filter".
    const TValorCli values = v.Como(v.Opcion() + " " + name);
    const int n = ValueCount(f.Operador);
    // For rango the first word goes to Valor and the second to Hasta; an operator without values,
    // such as vacio, takes no word, and the next one is left for the following option.
    if (n >= 1) f.Valor = values.Texto();
    if (n >= 2) f.Hasta = values.Texto();
    return f;
}

void FormatoDeValor(const TValorCli& v, TArgumentosGrafica& g) {
    const std::string text = v.Texto();
    // Names are tried first, so "miles" is always the named format and never a mask.
    if (const auto f = PalabraDe(text, kFormatosValor)) {
        g.Formato = *f;
        return;
    }
    if (TrimView(text).empty())
        throw EUsoIncorrecto(Format("%s espera un formato o una máscara.", v.Opcion()));
    g.Formato = fvPersonal;
    g.Mascara = text;
}

TIEPasoRuta PasoDeRuta(const TValorCli& v) {
    const std::string text = v.Texto();
    // The first = divides here, unlike in TipoDeColumna, so the value may hold more: Zona=a=b is
    // the field "Zona" with the value "a=b".
    const size_t eq = text.find('=');
    if (eq == std::string::npos || TrimView(text.substr(0, eq)).empty())
        throw EUsoIncorrecto(Format("%s espera CAMPO=VALOR, no \"%s\".", v.Opcion(), text));
    // An empty VALUE is the category of rows without a value, and any other
    // VALUE the category of that text, "(sin valor)" included: a table may
    // hold that text too, so the label cannot stand for the empty rows.
    TIEPasoRuta paso;
    paso.Campo = Trim(text.substr(0, eq));
    // Kept as typed, spaces included; only the field name is trimmed.
    paso.Valor = text.substr(eq + 1);
    // This is a notice, not an error: the step is still returned with that text as its value.
    if (paso.Valor == kEtiquetaSinValor)
        std::fprintf(stderr, "%s\n",
                     Format("%s %s=\"%s\" toma ese texto; las filas sin valor son %s %s=.",
                            v.Opcion(), paso.Campo, paso.Valor, v.Opcion(), paso.Campo)
                         .c_str());
    return paso;
}

std::pair<int, int> Tamano(const TValorCli& v) {
    const std::string text = v.Texto();
    const size_t x = text.find_first_of("xX");
    int32_t w = 0, h = 0;
    // The npos test has to come first: x + 1 would wrap to 0 and "800" would pass as 800 by 800.
    // In "800x600x2" the second part is "600x2", which is not a whole number.
    const bool ok = x != std::string::npos && WholeNumber(std::string_view(text).substr(0, x), w) &&
                    WholeNumber(std::string_view(text).substr(x + 1), h) && w >= 1 && h >= 1 &&
                    w <= 10000 && h <= 10000;
    if (!ok)
        throw EUsoIncorrecto(
            Format("%s espera ANCHOxALTO en píxeles, no \"%s\".", v.Opcion(), text));
    return {w, h};
}

void SetViewChange(TArgumentosCli& r, TCambioVista change, const TValorCli& v) {
    // Refuses a second change before anything is overwritten, even when the same option is
    // repeated.
    if (r.CambioVista != TCambioVista::Ninguno)
        throw EUsoIncorrecto("Indique solo una de --save-filter, --save-chart y --delete.");
    r.CambioVista = change;
    r.NombreVista = v.Texto();
}

std::string PageRange(const TValorCli& v) {
    const std::string text = v.Texto();
    // Only the text is looked at, so whether the document has those pages is not known yet.
    if (!IsPageRange(text))
        throw EUsoIncorrecto(Format(
            "Valor no válido para %s: \"%s\" (por ejemplo 2-5, 3, 4- o -3).", v.Opcion(), text));
    return text;
}
