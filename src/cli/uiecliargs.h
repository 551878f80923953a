// The command line of korvane-cli, parsed into what the commands need.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "cli/uieclichartargs.h"
#include "core/uietypes.h"
#include "engine/uieformat.h"
#include "store/uiestore.h"

enum class TOrdenCli {
    Ninguna,
    Importar,
    Exportar,
    Tablas,
    Formatos,
    Ayuda,
    Version,
    Respaldar,
    Restaurar,
    Compactar,
    Reiniciar,
    Sql,
    Grafica,
    Vistas,
};

// Bad usage: the message names the argument; the tool exits with status 2.
class EUsoIncorrecto : public std::runtime_error {
public:
    explicit EUsoIncorrecto(const std::string& m) : std::runtime_error(m) {}
    // The command whose line is wrong, once its name was read: the error
    // then shows that command's usage rather than every command's.
    TOrdenCli Orden = TOrdenCli::Ninguna;
};

// How `sql` prints the rows of a query.
enum class TSalidaSql { Tsv, Csv, Markdown };

struct TArgumentosCli {
    TOrdenCli Orden = TOrdenCli::Ninguna;
    TOrdenCli AyudaDe = TOrdenCli::Ninguna;  // COMMAND --help: that command's usage
    std::string BaseDatos;                   // empty: the GUI's database
    bool Silencioso = false;
    TIEOptions Opciones;
    TIEFormat Formato = ifUnknown;
    // import; the target of backup, the backup of restore
    std::string Archivo;
    std::string Tabla;
    std::optional<TIEModoCarga> Modo;
    bool Preview = false;  // import --preview: what would be stored, nothing written
    // export
    std::string TablaOrigen;
    std::string Busqueda;
    // Each filter as given: field, operator and its values; the kind comes
    // from the table's column when the export runs.
    struct Filtro {
        std::string Campo;
        TIEOperadorFiltro Operador = ofNinguno;
        std::string Valor, Hasta;
    };
    std::vector<Filtro> Filtros;
    std::string Vista;  // --view: a saved filter of the table, before --filter's
    std::string Sql;    // export --sql; the statement of sql
    // sql
    TSalidaSql SalidaSql = TSalidaSql::Tsv;
    // --yes: a statement that is not a query may run (sql); restore and
    // reset go ahead.
    bool Confirmado = false;
    // chart: the table is TablaOrigen, the rows those of --search/--filter
    TArgumentosGrafica Grafica;
};

TArgumentosCli ParseArguments(const std::vector<std::string>& args);
// The whole usage text: the options of every command, then each command's part.
const char* UsageText();
// One command's part of it: its synopsis and its own options.
std::string UsageTextOf(TOrdenCli orden);
