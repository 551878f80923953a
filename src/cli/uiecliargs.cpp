#include "cli/uiecliargs.h"

#include <charconv>

#include "core/uieformato.h"
#include "formats/uiepdfpaginas.h"

namespace {

struct NombreFormato {
    const char* Nombre;
    TIEFormat Formato;
};
constexpr NombreFormato kFormatos[] = {
    {"csv", ifCsv}, {"xlsx", ifExcel}, {"xls", ifXls}, {"dbf", ifDbf}, {"access", ifAccess},
    {"xml", ifXml}, {"html", ifHtml},  {"sql", ifSql}, {"pdf", ifPdf},
};

struct NombreOperador {
    const char* Nombre;
    TIEOperadorFiltro Operador;
};
constexpr NombreOperador kOperadores[] = {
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
};

class Cursor {
public:
    explicit Cursor(const std::vector<std::string>& args) : args_(args) {}
    bool Done() const { return at_ >= args_.size(); }
    std::string Take() { return args_[at_++]; }
    std::string Value(const std::string& option) {
        if (Done()) throw EUsoIncorrecto(Format("Falta el valor de %s.", option));
        return Take();
    }

private:
    const std::vector<std::string>& args_;
    size_t at_ = 0;
};

int32_t IntegerValue(const std::string& option, const std::string& text, int32_t minimum) {
    int32_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < minimum)
        throw EUsoIncorrecto(Format("Valor no válido para %s: \"%s\".", option, text));
    return v;
}

char CharValue(const std::string& option, const std::string& text) {
    if (text == "tab" || text == "\\t") return '\t';
    if (text.size() != 1)
        throw EUsoIncorrecto(
            Format("%s espera un solo carácter o \"tab\", no \"%s\".", option, text));
    return text[0];
}

TIEFormat FormatValue(const std::string& text) {
    for (const auto& f : kFormatos)
        if (text == f.Nombre) return f.Formato;
    throw EUsoIncorrecto(Format("Formato desconocido en --format: \"%s\".", text));
}

TIEModoCarga ModeValue(const std::string& text) {
    if (text == "replace") return mcReemplazar;
    if (text == "append") return mcAnadir;
    if (text == "new") return mcNueva;
    throw EUsoIncorrecto(
        Format("Valor no válido para --mode: \"%s\" (replace, append o new).", text));
}

// Checked here so that a mistyped range stops the command before the file
// is opened.
std::string PageRangeValue(const std::string& text) {
    if (!IsPageRange(text))
        throw EUsoIncorrecto(
            Format("Valor no válido para --pages: \"%s\" (por ejemplo 2-5, 3, 4- o -3).", text));
    return text;
}

// How many values an operator takes after its name.
int ValueCount(TIEOperadorFiltro op) {
    if (SinValor(op)) return 0;
    return OperadorBase(op) == ofRango ? 2 : 1;
}

TArgumentosCli::Filtro FilterValue(Cursor& c) {
    TArgumentosCli::Filtro f;
    f.Campo = c.Value("--filter");
    const std::string name = c.Value("--filter");
    for (const auto& o : kOperadores)
        if (name == o.Nombre) f.Operador = o.Operador;
    if (f.Operador == ofNinguno)
        throw EUsoIncorrecto(Format("Operador desconocido en --filter: \"%s\".", name));
    const int n = ValueCount(f.Operador);
    if (n >= 1) f.Valor = c.Value("--filter " + name);
    if (n >= 2) f.Hasta = c.Value("--filter " + name);
    return f;
}

// Options of one command; false when the option is not one of them.
bool ImportOption(const std::string& a, Cursor& c, TArgumentosCli& r) {
    TIEOptions& o = r.Opciones;
    if (a == "--table")
        r.Tabla = c.Value(a);
    else if (a == "--mode")
        r.Modo = ModeValue(c.Value(a));
    else if (a == "--no-header")
        o.HasHeader = false;
    else if (a == "--no-infer")
        o.InferTypes = false;
    else if (a == "--quote")
        o.QuoteChar = CharValue(a, c.Value(a));
    else if (a == "--max-rows")
        o.MaxRows = IntegerValue(a, c.Value(a), 0);
    else if (a == "--pages")
        o.Paginas = PageRangeValue(c.Value(a));
    else if (a == "--table-index")
        o.HtmlTableIndex = IntegerValue(a, c.Value(a), 1) - 1;
    else if (a == "--source-table")
        o.SourceTable = c.Value(a);
    else if (a == "--no-derive-dates")
        o.DeriveDates = false;
    else if (a == "--no-derive-logicals")
        o.DeriveLogicals = false;
    else if (a == "--no-source-column")
        o.AddSourceColumn = false;
    else
        return false;
    return true;
}

// The rows of the table that the grid would show: export and chart.
bool RowOption(const std::string& a, Cursor& c, TArgumentosCli& r) {
    if (a == "--search")
        r.Busqueda = c.Value(a);
    else if (a == "--filter")
        r.Filtros.push_back(FilterValue(c));
    else if (a == "--view")
        r.Vista = c.Value(a);
    else if (a == "--config" && r.Orden == TOrdenCli::Grafica)
        r.Grafica.Configuracion = c.Value(a);
    else
        return false;
    return true;
}

bool ExportOption(const std::string& a, Cursor& c, TArgumentosCli& r) {
    TIEOptions& o = r.Opciones;
    if (RowOption(a, c, r))
        return true;
    else if (a == "--sql")
        r.Sql = c.Value(a);
    else if (a == "--no-header")
        o.WriteHeader = false;
    else if (a == "--title")
        o.Title = c.Value(a);
    else if (a == "--table-name")
        o.TableName = c.Value(a);
    else if (a == "--no-create-table")
        o.CreateTable = false;
    else if (a == "--rows-per-insert")
        o.RowsPerInsert = IntegerValue(a, c.Value(a), 1);
    else if (a == "--portrait")
        o.Landscape = false;
    else
        return false;
    return true;
}

bool SqlOption(const std::string& a, Cursor& c, TArgumentosCli& r) {
    if (a == "--yes") {
        r.Confirmado = true;
    } else if (a == "--format") {
        const std::string v = c.Value(a);
        if (v == "tsv")
            r.SalidaSql = TSalidaSql::Tsv;
        else if (v == "csv")
            r.SalidaSql = TSalidaSql::Csv;
        else if (v == "markdown")
            r.SalidaSql = TSalidaSql::Markdown;
        else
            throw EUsoIncorrecto(
                Format("Valor no válido para --format de sql: \"%s\" (tsv, csv o markdown).", v));
    } else {
        return false;
    }
    return true;
}

bool SharedOption(const std::string& a, Cursor& c, TArgumentosCli& r) {
    if (a == "--db")
        r.BaseDatos = c.Value(a);
    else if (a == "--quiet")
        r.Silencioso = true;
    else if (a == "--format")
        r.Formato = FormatValue(c.Value(a));
    else if (a == "--delimiter")
        r.Opciones.Delimiter = CharValue(a, c.Value(a));
    else if (a == "--sheet")
        r.Opciones.SheetName = c.Value(a);
    else
        return false;
    return true;
}

TOrdenCli CommandValue(const std::string& word) {
    if (word == "import") return TOrdenCli::Importar;
    if (word == "export") return TOrdenCli::Exportar;
    if (word == "tables") return TOrdenCli::Tablas;
    if (word == "formats") return TOrdenCli::Formatos;
    if (word == "backup") return TOrdenCli::Respaldar;
    if (word == "restore") return TOrdenCli::Restaurar;
    if (word == "compact") return TOrdenCli::Compactar;
    if (word == "reset") return TOrdenCli::Reiniciar;
    if (word == "chart") return TOrdenCli::Grafica;
    if (word == "sql") return TOrdenCli::Sql;
    if (word == "views") return TOrdenCli::Vistas;
    throw EUsoIncorrecto(Format("Orden desconocida: \"%s\".", word));
}

// The words each command takes after its name.
struct Posicionales {
    TOrdenCli Orden;
    size_t Minimo, Maximo;
    const char* Falta;
};
constexpr Posicionales kPosicionales[] = {
    {TOrdenCli::Importar, 1, 1, "el archivo a importar"},
    {TOrdenCli::Exportar, 2, 2, "la tabla y el archivo de destino"},
    {TOrdenCli::Respaldar, 0, 1, ""},
    {TOrdenCli::Restaurar, 1, 1, "el respaldo que se restaura"},
    {TOrdenCli::Sql, 1, 1, "la sentencia SQL"},
    {TOrdenCli::Grafica, 1, 1, "la tabla de la gráfica"},
    {TOrdenCli::Vistas, 1, 1, "la tabla cuyas vistas guardadas se listan"},
};

void CheckPositionals(const TArgumentosCli& r, const std::vector<std::string>& pos) {
    Posicionales p{r.Orden, 0, 0, ""};
    for (const auto& entry : kPosicionales)
        if (entry.Orden == r.Orden) p = entry;
    if (pos.size() < p.Minimo) throw EUsoIncorrecto(Format("Falta %s.", p.Falta));
    if (pos.size() > p.Maximo)
        throw EUsoIncorrecto(Format("Argumento de más: \"%s\".", pos[p.Maximo]));
}

}  // namespace

TArgumentosCli ParseArguments(const std::vector<std::string>& args) {
    TArgumentosCli r;
    std::vector<std::string> positionals;
    Cursor c(args);
    while (!c.Done()) {
        const std::string a = c.Take();
        if (a == "--help" || a == "-h" || a == "--version") {
            TArgumentosCli only;
            only.Orden = a == "--version" ? TOrdenCli::Version : TOrdenCli::Ayuda;
            return only;
        }
        if (a.size() > 1 && a[0] == '-') {
            if (r.Orden == TOrdenCli::Sql && SqlOption(a, c, r)) continue;
            // The chart's --format names a value format, not a file format.
            if (r.Orden == TOrdenCli::Grafica &&
                (RowOption(a, c, r) || ChartOption(
                                           a, [&] { return c.Value(a); }, r.Grafica)))
                continue;
            if (SharedOption(a, c, r)) continue;
            if (r.Orden == TOrdenCli::Importar && ImportOption(a, c, r)) continue;
            if (r.Orden == TOrdenCli::Exportar && ExportOption(a, c, r)) continue;
            if (a == "--yes" &&
                (r.Orden == TOrdenCli::Restaurar || r.Orden == TOrdenCli::Reiniciar)) {
                r.Confirmado = true;
                continue;
            }
            throw EUsoIncorrecto(Format("Opción desconocida o fuera de lugar: \"%s\".", a));
        }
        if (r.Orden == TOrdenCli::Ninguna)
            r.Orden = CommandValue(a);
        else
            positionals.push_back(a);
    }
    if (r.Orden == TOrdenCli::Ninguna) throw EUsoIncorrecto("Falta la orden.");
    CheckPositionals(r, positionals);
    if ((r.Orden == TOrdenCli::Importar || r.Orden == TOrdenCli::Restaurar ||
         r.Orden == TOrdenCli::Respaldar) &&
        !positionals.empty())
        r.Archivo = positionals[0];
    if (r.Orden == TOrdenCli::Sql) r.Sql = positionals[0];
    if (r.Orden == TOrdenCli::Grafica || r.Orden == TOrdenCli::Vistas)
        r.TablaOrigen = positionals[0];
    if (r.Orden == TOrdenCli::Exportar) {
        r.TablaOrigen = positionals[0];
        r.Archivo = positionals[1];
    }
    return r;
}

const char* UsageText() {
    return "Uso:\n"
           "  korvane-cli [--db ARCHIVO] import ARCHIVO [--table NOMBRE]\n"
           "      [--mode replace|append|new] [--format csv|xlsx|xls|dbf|access|xml|html|sql|pdf]\n"
           "      [--no-header] [--no-infer] [--delimiter CAR|tab] [--quote CAR] [--max-rows N]\n"
           "      [--sheet NOMBRE] [--table-index N] [--source-table NOMBRE]\n"
           "      [--no-derive-dates] [--no-derive-logicals] [--no-source-column] [--pages N-M]\n"
           "      [--quiet]\n"
           "  korvane-cli [--db ARCHIVO] export TABLA ARCHIVO [--format ...] [--search TEXTO]\n"
           "      [--view FILTRO_GUARDADO] [--filter CAMPO OPERADOR [VALOR [HASTA]]]...\n"
           "      [--sql SENTENCIA]\n"
           "      [--no-header] [--delimiter CAR|tab] [--title TEXTO] [--sheet NOMBRE]\n"
           "      [--table-name NOMBRE] [--no-create-table] [--rows-per-insert N] [--portrait]\n"
           "      [--quiet]\n"
           "  korvane-cli [--db ARCHIVO] chart TABLA [--x CAMPO] [--y CAMPO]...\n"
           "      [--agg ninguna|suma|promedio|cuenta|minimo|maximo] [--order "
           "origen|categoria|valor]\n"
           "      [--asc|--desc] [--max N] [--no-otros|--otros] [--search TEXTO]\n"
           "      [--filter CAMPO OPERADOR [VALOR [HASTA]]]... [--drill CAMPO=VALOR]...\n"
           "      [--masked|--html] [--format auto|numero|miles|moneda|entero|porcentaje|MASCARA]\n"
           "      [--view FILTRO_GUARDADO] [--config CONFIGURACION_GUARDADA]\n"
           "      [--pdf ARCHIVO [--data-table]] [--png ARCHIVO [--size ANCHOxALTO]]\n"
           "      [--kind barras|barrash|lineas|area|puntos|pastel] [--stacked] [--values]\n"
           "      [--no-legend] [--no-grid] [--title TEXTO]\n"
           "      (sin --x, la gráfica guardada de la tabla; --drill CAMPO= para \"(sin valor)\")\n"
           "  korvane-cli [--db ARCHIVO] tables\n"
           "  korvane-cli views TABLA   (filtros y configuraciones de gráfica guardados)\n"
           "  korvane-cli [--db ARCHIVO] backup [DESTINO]\n"
           "      (sin DESTINO, o con una carpeta: el nombre con fecha y hora junto a la base)\n"
           "  korvane-cli [--db ARCHIVO] restore RESPALDO --yes\n"
           "  korvane-cli [--db ARCHIVO] compact\n"
           "  korvane-cli [--db ARCHIVO] reset --yes\n"
           "  korvane-cli [--db ARCHIVO] sql SENTENCIA [--format tsv|csv|markdown] [--yes]\n"
           "      (una consulta escribe sus filas; otra sentencia pide --yes y escribe las\n"
           "      filas cambiadas)\n"
           "  korvane-cli formats\n"
           "  korvane-cli --help | --version\n"
           "Operadores de --filter: contiene, empieza, igual, lista, nocontiene, noempieza,\n"
           "  diferente, nolista (un valor); rango, norango (dos; \"\" deja libre un extremo);\n"
           "  vacio, novacio (ninguno).\n";
}
