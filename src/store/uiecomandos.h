// The main window's data commands without the window: delete rows by value,
// delete a table, the source-file report, the structure script, a logged
// statement. The window supplies how to ask and how to show; the logic, log
// lines and messages are here so the GUI and the command-line tool share them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/uietypes.h"
#include "store/uiestore.h"

enum TIETipoAviso : int { taInformacion = 0, taAdvertencia = 1, taError = 2 };

struct TIEInterfazComando {
    TIELogEvent OnLog;
    // caption, text, kind -> true for "Sí"
    std::function<bool(const std::string&, const std::string&, TIETipoAviso)> Confirmar;
    // caption, text, kind
    std::function<void(const std::string&, const std::string&, TIETipoAviso)> Mostrar;
};

// Counts (the "Igual" filter), asks, deletes. Rows deleted, 0 when none
// matched, -1 when nothing was done (no table, blank field or value, "No",
// an error, which is logged and shown).
int64_t DeleteRowsByValue(TIEStore& store, std::string_view openTable, std::string_view field,
                          std::string_view value, const TIEInterfazComando& ui);
// Asks and drops; false when there is no table, the user said no or it
// failed (logged and shown). The caller then refreshes what it shows.
bool DeleteTableConfirmed(TIEStore& store, std::string_view openTable,
                          const TIEInterfazComando& ui);
// CountSourceFiles, logging the list when there is at least one file; row
// counts are grouped in thousands with the given separator.
int ReportSourceFiles(TIEStore& store, std::string_view table, const TIELogEvent& onLog,
                      std::string_view thousandsSeparator = ".");
// The same lines for a list already known ("file=rows" items, as
// CountSourceFiles gives them); nothing for an empty list.
void LogSourceFiles(std::string_view table, const TIEStringArray& files, const TIELogEvent& onLog,
                    std::string_view thousandsSeparator = ".");
// SaveStructure with its log line; EIEError without a connection.
void SaveStructureFile(TIEStore& store, std::string_view table, const std::string& fileName,
                       const TIELogEvent& onLog);
// ExecSQL with "Sentencia ejecutada (%d fila(s) afectadas): %s"; 0 without
// a connection.
int64_t ExecLogged(TIEStore& store, const std::string& sql, const TIELogEvent& onLog);
// The "Igual" filter on field used to count the rows a deletion would remove.
TIEFiltroColumna FiltroIgual(std::string_view field, std::string_view value);
