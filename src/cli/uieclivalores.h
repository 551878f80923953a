// The values of korvane-cli's options: the words of the command line, read
// only when an option asks, and the checks every option's row shares. Each
// check names its option in the EUsoIncorrecto it raises.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "chart/uiechartdata.h"
#include "chart/uieruta.h"
#include "cli/uiecliargs.h"

// The command line's words, in order.
class TLineaCli {
public:
    explicit TLineaCli(const std::vector<std::string>& args) : args_(args) {}
    bool Fin() const { return at_ >= args_.size(); }
    std::string Toma() { return args_[at_++]; }
    // The next word as the value of option; "Falta el valor de ..." when none is left.
    std::string Valor(const std::string& option);

private:
    const std::vector<std::string>& args_;
    size_t at_ = 0;
};

// What the row of one option reads: the words after it, every message naming it.
class TValorCli {
public:
    TValorCli(TLineaCli& linea, std::string option) : linea_(linea), option_(std::move(option)) {}
    const std::string& Opcion() const { return option_; }
    std::string Texto() const { return linea_.Valor(option_); }
    // The same words, named otherwise: the values after --filter's operator.
    TValorCli Como(const std::string& name) const { return TValorCli(linea_, name); }

private:
    TLineaCli& linea_;
    std::string option_;
};

// A word of an enumerated value and what it stands for.
template <class E>
using TPalabraCli = std::pair<const char*, E>;

inline constexpr TPalabraCli<TIEFormat> kFormatos[] = {
    {"csv", ifCsv}, {"xlsx", ifExcel}, {"xls", ifXls}, {"dbf", ifDbf}, {"access", ifAccess},
    {"xml", ifXml}, {"html", ifHtml},  {"sql", ifSql}, {"pdf", ifPdf}, {"json", ifJson},
};
inline constexpr TPalabraCli<TIEFieldKind> kTiposColumna[] = {
    {"texto", fkText},         {"entero", fkInteger}, {"decimal", fkFloat}, {"fecha", fkDate},
    {"fechahora", fkDateTime}, {"hora", fkTime},      {"logico", fkBool},
};
inline constexpr TPalabraCli<TIEModoCarga> kModos[] = {{"replace", mcReemplazar},
                                                       {"append", mcAnadir},
                                                       {"new", mcNueva},
                                                       {"replace-file", mcReemplazarArchivo}};
inline constexpr TPalabraCli<TSalidaSql> kSalidasSql[] = {
    {"tsv", TSalidaSql::Tsv}, {"csv", TSalidaSql::Csv}, {"markdown", TSalidaSql::Markdown}};
inline constexpr TPalabraCli<ProfileOutput> kProfileOutputs[] = {
    {"tsv", ProfileOutput::Tsv},
    {"markdown", ProfileOutput::Markdown},
    {"json", ProfileOutput::Json}};
inline constexpr TPalabraCli<TIEOperadorFiltro> kOperadores[] = {
    {"contiene", ofContiene},
    {"empieza", ofEmpiezaCon},
    {"igual", ofIgual},
    {"rango", ofRango},
    {"lista", ofLista},
    {"nocontiene", ofNoContiene},
    {"noempieza", ofNoEmpiezaCon},
    {"diferente", ofDiferente},
    {"norango", ofNoRango},
    {"nolista", ofNoLista},
    {"vacio", ofVacio},
    {"novacio", ofNoVacio},
    {"coincide", ofCoincide},
    {"nocoincide", ofNoCoincide},
};
inline constexpr TPalabraCli<TIEAgregacion> kAgregaciones[] = {
    {"ninguna", agNinguna}, {"suma", agSuma},     {"promedio", agPromedio},
    {"cuenta", agCuenta},   {"minimo", agMinimo}, {"maximo", agMaximo},
};
inline constexpr TPalabraCli<TIEOrdenGrafica> kOrdenesGrafica[] = {
    {"origen", ogOrigen}, {"categoria", ogCategoria}, {"valor", ogValor}};
inline constexpr TPalabraCli<TIEChartKind> kTiposGrafica[] = {
    {"barras", ckBarras}, {"barrash", ckBarrasH}, {"lineas", ckLineas},
    {"area", ckArea},     {"puntos", ckPuntos},   {"pastel", ckPastel},
};
// Any other text of the chart's --format is a mask of its own.
inline constexpr TPalabraCli<TIEFormatoValor> kFormatosValor[] = {
    {"auto", fvAuto},     {"numero", fvNumero}, {"miles", fvMiles},
    {"moneda", fvMoneda}, {"entero", fvEntero}, {"porcentaje", fvPorcentaje},
};

template <class E, size_t N>
std::optional<E> PalabraDe(const std::string& text, const TPalabraCli<E> (&words)[N]) {
    for (const auto& [word, value] : words)
        if (text == word) return value;
    return std::nullopt;
}

// The words joined by separator, the last two by last: what a message lists.
template <class E, size_t N>
std::string ListaDe(const TPalabraCli<E> (&words)[N], const char* separator, const char* last) {
    std::string list;
    for (size_t i = 0; i < N; ++i)
        list += (i == 0 ? "" : i + 1 == N ? last : separator) + std::string(words[i].first);
    return list;
}

// "a|b|c": the placeholder of an enumerated value in the usage text.
template <class E, size_t N>
std::string Alternativas(const TPalabraCli<E> (&words)[N]) {
    return ListaDe(words, "|", "|");
}

[[noreturn]] void ValorNoValido(const std::string& option, const std::string& text,
                                const std::string& list);

// One of words; else "Valor no válido para OPTION: "TEXT" (LIST).", the
// words listed with ", " between them and last before the final one.
template <class E, size_t N>
E Palabra(const std::string& option, const std::string& text, const TPalabraCli<E> (&words)[N],
          const char* last = ", ") {
    if (const auto value = PalabraDe(text, words)) return *value;
    ValorNoValido(option, text, ListaDe(words, ", ", last));
}
template <class E, size_t N>
E Palabra(const TValorCli& v, const TPalabraCli<E> (&words)[N], const char* last = ", ") {
    return Palabra(v.Opcion(), v.Texto(), words, last);
}

// A whole number of at least minimum.
int32_t Entero(const TValorCli& v, int32_t minimum);
// One character, or "tab" (also "\t") for the tab.
char Caracter(const TValorCli& v);
TIEFormat FormatoDeArchivo(const TValorCli& v);
// The comma list of --columns (quotes keep a comma in a name); not empty.
std::vector<std::string> Columnas(const TValorCli& v);
// COLUMNA=TIPO of --type: a column's name and the kind it is given.
std::pair<std::string, TIEFieldKind> TipoDeColumna(const TValorCli& v);
// The name of a text encoding, as given: any name of one that ICU knows.
std::string Codificacion(const TValorCli& v);
// The operators of --filter by how many values they take, for the usage text.
std::string OperadoresDeFiltro();
// CAMPO OPERADOR and as many values as the operator takes.
TArgumentosCli::Filtro Filtro(const TValorCli& v);
// The chart's value format: a named one, else the text is a mask of its own.
void FormatoDeValor(const TValorCli& v, TArgumentosGrafica& g);
// CAMPO=VALOR of --drill; an empty VALOR is the category of rows without a value.
TIEPasoRuta PasoDeRuta(const TValorCli& v);
// ANCHOxALTO of --size: each side 1 to 10000 pixels.
std::pair<int, int> Tamano(const TValorCli& v);
// A PDF page range, checked before the file is opened so that a mistyped
// one stops the command first.
std::string PageRange(const TValorCli& v);
// views: the one change of its saved views the line asks for, and its name.
void SetViewChange(TArgumentosCli& r, TCambioVista change, const TValorCli& v);
