// The main window's table commands without the window: the questions,
// messages and log lines around the store operations, so that every front
// end words them the same way.
#include "store/uiecomandos.h"
#include "core/uieformato.h"
#include "store/uiesqltexto.h"

namespace {

// An unset callback drops the line, so callers pass theirs on untested; Show does the same for
// messages.
void LogTo(const TIELogEvent& onLog, const std::string& text) {
    if (onLog) onLog(text);
}

void Show(const TIEInterfazComando& ui, const std::string& caption, const std::string& text,
          TIETipoAviso kind) {
    if (ui.Mostrar) ui.Mostrar(caption, text, kind);
}

// Without a Confirmar callback the answer is no, so a front end that cannot ask never deletes
// anything through these commands.
bool Ask(const TIEInterfazComando& ui, const std::string& caption, const std::string& text) {
    return ui.Confirmar && ui.Confirmar(caption, text, taAdvertencia);
}

// Logs "ERROR ..." with the message and shows it; the commands' one way to fail.
void Report(const TIEInterfazComando& ui, const std::string& caption, const std::string& prefix,
            const std::exception& e) {
    // The prefix goes to the log only; the user sees the bare message under the caption.
    LogTo(ui.OnLog, prefix + e.what());
    Show(ui, caption, e.what(), taError);
}

}  // namespace

// Both sides are trimmed, so a value made only of blanks ends up empty and DeleteRowsByValue turns
// it down.
TIEFiltroColumna FiltroIgual(std::string_view field, std::string_view value) {
    return TIEFiltroColumna{Trim(field), ofIgual, Trim(value), "", fkText};
}

bool DeleteTableConfirmed(TIEStore& store, std::string_view openTable,
                          const TIEInterfazComando& ui) {
    const std::string caption = "Eliminar tabla";
    if (openTable.empty()) {
        Show(ui, caption, "No hay ninguna tabla seleccionada.", taInformacion);
        return false;
    }
    if (!Ask(ui, caption,
             Format("¿Eliminar definitivamente la tabla \"%s\" y todos sus datos?", openTable)))
        return false;
    // Only the drop is guarded: an exception thrown by the question itself reaches the caller.
    try {
        store.DropTable(openTable);
        return true;
    } catch (const std::exception& e) {
        Report(ui, caption, "ERROR al eliminar: ", e);
        return false;
    }
}

int64_t DeleteRowsByValue(TIEStore& store, std::string_view openTable, std::string_view field,
                          std::string_view value, const TIEInterfazComando& ui) {
    const std::string caption = "Eliminar registros";
    // Built before the checks so that they see the trimmed texts; the count, the question, the
    // deletion and the log line then all use this same pair.
    const TIEFiltroColumna filter = FiltroIgual(field, value);
    if (openTable.empty()) {
        Show(ui, caption, "No hay ninguna tabla abierta.", taInformacion);
        return -1;
    }
    if (filter.Campo.empty() || filter.Valor.empty()) {
        Show(ui, caption, "Elija el campo y escriba el valor por el que se eliminan las filas.",
             taInformacion);
        return -1;
    }
    int64_t count = 0;
    try {
        count = store.CountFiltered(openTable, "", {filter});
    } catch (const std::exception& e) {
        Report(ui, caption, "ERROR al contar las filas a eliminar: ", e);
        return -1;
    }
    // Nothing to delete is an answer, not a refusal: it returns 0 without asking, while -1 is kept
    // for a command that did not run.
    if (count == 0) {
        Show(ui, caption,
             Format("Ninguna fila de \"%s\" tiene %s = %s.", openTable, filter.Campo, filter.Valor),
             taInformacion);
        return 0;
    }
    if (!Ask(ui, caption,
             Format("Se eliminarán %d fila(s) de \"%s\" donde %s = %s.", count, openTable,
                    filter.Campo, filter.Valor) +
                 "\n\nEsto no se puede deshacer. ¿Continuar?"))
        return -1;
    try {
        // The deletion takes the field and value, not the filter, so both calls must match the
        // same rows for the question's number to hold. The log and the result use n, the
        // deletion's own figure, rather than the earlier count.
        const int64_t n = store.DeleteRowsWhere(openTable, filter.Campo, filter.Valor);
        LogTo(ui.OnLog, Format("Eliminadas %d fila(s) de \"%s\" donde %s = %s.", n, openTable,
                               filter.Campo, filter.Valor));
        return n;
    } catch (const std::exception& e) {
        Report(ui, caption, "ERROR al eliminar: ", e);
        return -1;
    }
}

// Returns -1 without a connection, otherwise the store's number unchanged. Errors from the store
// are not caught here, unlike in the two delete commands.
int ReportSourceFiles(TIEStore& store, std::string_view table, const TIELogEvent& onLog,
                      std::string_view thousandsSeparator) {
    if (!store.Connected()) return -1;
    TIEStringArray files;
    const int n = store.CountSourceFiles(table, files);
    if (n >= 1) LogSourceFiles(table, files, onLog, thousandsSeparator);
    return n;
}

void LogSourceFiles(std::string_view table, const TIEStringArray& files, const TIELogEvent& onLog,
                    std::string_view thousandsSeparator) {
    // Without this the heading would announce 0 files.
    if (files.empty()) return;
    LogTo(onLog,
          Format("La tabla \"%s\" acumula %d archivo(s):", table, static_cast<int>(files.size())));
    for (const std::string& line : files) {
        // "file=rows": a file name may itself hold "=", the count cannot.
        const size_t eq = line.rfind('=');
        // For "a=b.csv=1200" the last "=" is at 7: the name is "a=b.csv" and the count "1200",
        // written "1.200" with the default separator.
        LogTo(onLog, Format("  - %s: %s fila(s)", line.substr(0, eq),
                            GroupThousands(line.substr(eq + 1), thousandsSeparator)));
    }
}

void SaveStructureFile(TIEStore& store, std::string_view table, const std::string& fileName,
                       const TIELogEvent& onLog) {
    // There is no result to carry a failure, so it is thrown.
    if (!store.Connected()) throw EIEError("No hay conexión con la base de datos.");
    store.SaveStructure(table, fileName);
    LogTo(onLog, Format("Estructura de la tabla \"%s\" guardada en %s.", table, fileName));
}

// A result of 0 means either no connection or no rows affected; only the second leaves a log line.
// An error in the statement passes to the caller unlogged.
int64_t ExecLogged(TIEStore& store, const std::string& sql, const TIELogEvent& onLog) {
    if (!store.Connected()) return 0;
    const int64_t n = store.ExecSQL(sql);
    LogTo(onLog, Format("Sentencia ejecutada (%d fila(s) afectadas): %s", n, sql));
    return n;
}
