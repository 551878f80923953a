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
    Perfil,
};

// Bad usage: the message names the argument; the tool exits with status 2.
class EUsoIncorrecto : public std::runtime_error {
public:
    explicit EUsoIncorrecto(const std::string& m) : std::runtime_error(m) {}
    // The command whose line is wrong, once its name was read: the error
    // then shows that command's usage rather than every command's.
    TOrdenCli Orden = TOrdenCli::Ninguna;
};

// What `views` does to the table's saved views: nothing lists them.
enum class TCambioVista { Ninguno, GuardarFiltro, GuardarGrafica, Borrar };

// How `sql` prints the rows of a query.
enum class TSalidaSql { Tsv, Csv, Markdown };
// How `profile` prints its blocks.
enum class ProfileOutput { Tsv, Markdown, Json };

struct TArgumentosCli {
    TOrdenCli Orden = TOrdenCli::Ninguna;
    TOrdenCli AyudaDe = TOrdenCli::Ninguna;  // COMMAND --help: that command's usage
    std::string BaseDatos;                   // empty: the GUI's database
    bool Silencioso = false;                 // only warnings and errors, no bar
    bool Verbose = false;                    // the whole log on standard error
    std::string LogFile;                     // the process logs into this file
    bool NoLogFile = false;                  // no process log is written
    TIEOptions Opciones;
    TIEFormat Formato = ifUnknown;
    // import; the target of backup, the backup of restore
    std::string Archivo;
    TIEStringArray Archivos;  // import: every file or folder given, Archivo first
    std::string Tabla;
    std::optional<TIEModoCarga> Modo;
    bool OtraVez = false;  // --again: an append takes a file the table already has
    bool Preview = false;  // import --preview: what would be stored, nothing written
    // export
    std::string TablaOrigen;
    std::string Busqueda;
    bool BusquedaRegex = false;  // --search-regex: Busqueda is a regular expression
    // Each filter as given: field, operator and its values; the kind comes
    // from the table's column when the export runs.
    struct Filtro {
        std::string Campo;
        TIEOperadorFiltro Operador = ofNinguno;
        std::string Valor, Hasta;
    };
    std::vector<Filtro> Filtros;
    std::string Vista;  // --view: a saved filter of the table, before --filter's
    // export --order-by CAMPO [--desc]: the rows in that field's order
    std::string OrdenarPor;
    bool OrdenDescendente = false;
    std::string Sql;  // export --sql; the statement of sql
    // sql
    TSalidaSql SalidaSql = TSalidaSql::Tsv;
    // --yes: a statement that is not a query may run (sql); restore and
    // reset go ahead.
    bool Confirmado = false;
    // chart: the table is TablaOrigen, the rows those of --search/--filter
    TArgumentosGrafica Grafica;
    // views: --save-filter (the filters as export takes them), --save-chart
    // (the chart as chart takes it) or --delete, and the view's name
    TCambioVista CambioVista = TCambioVista::Ninguno;
    std::string NombreVista;
    // profile: the fields (none: every field) and how the blocks are printed
    std::vector<std::string> Campos;
    ProfileOutput SalidaPerfil = ProfileOutput::Tsv;
};

TArgumentosCli ParseArguments(const std::vector<std::string>& args);
// The whole usage text: the options of every command, then each command's part.
const char* UsageText();
// One command's part of it: its synopsis and its own options.
std::string UsageTextOf(TOrdenCli orden);
