/*
 * Runs the backup, restore, compaction and reset of the open database, each as questions, a logged
 * process and a closing box. Each of the four checks the connection first, gathers its choices
 * while nothing has changed yet, and then works inside a TProceso, where exceptions are logged and
 * turned into a result by Fallo. Restore and reset also disconnect the store, take sole use of the
 * file and connect again, so the grid has to let go of its query before and the tables are read
 * again after. Store, log, callbacks and the open table's name all travel in the context.
 */
#include "flujo/uiemantenimiento.h"

#include <filesystem>

#include "core/uiecopia.h"
#include "core/uiefechas.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "engine/uiedestino.h"
#include "store/uiearchivobd.h"
#include "store/uiesqltexto.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kSinConexion = "No hay conexión con la base de datos.";

// ---- The context's parts, each optional ----

void Log(TIEContextoMantto& ctx, const std::string& text) {
    if (ctx.Bitacora) ctx.Bitacora->Log(text);
}
void Show(const TIEContextoMantto& ctx, const std::string& caption, const std::string& text,
          TIETipoAviso kind) {
    if (ctx.Ui.Mostrar) ctx.Ui.Mostrar(caption, text, kind);
}
bool Ask(const TIEContextoMantto& ctx, const std::string& caption, const std::string& text,
         TIETipoAviso kind) {
    // With no Confirmar callback the answer is no, so a front end that cannot ask never gets a
    // restore, a compaction or a reset carried out.
    return ctx.Ui.Confirmar && ctx.Ui.Confirmar(caption, text, kind);
}
void Call(const std::function<void()>& f) {
    if (f) f();
}
void Refresh(TIEContextoMantto& ctx, const std::string& preferred) {
    if (ctx.RefreshAndOpen) ctx.RefreshAndOpen(preferred);
}
bool Connected(const TIEContextoMantto& ctx) {
    return ctx.Store && ctx.Store->Connected();
}

// The process log and the busy cursor of one action, ended however it ends.
class TProceso {
public:
    // The log opens before the busy cursor goes on, and the destructor undoes the two in reverse
    // order.
    TProceso(TIEContextoMantto& ctx, const std::string& title, const std::string& detail)
        : ctx_(ctx) {
        if (ctx_.Bitacora) ctx_.Bitacora->BeginProcessLog(title, detail);
        Call(ctx_.BeginBusy);
    }
    // Boxes shown inside the object's scope, as in RunBackup, appear before EndBusy is called;
    // Compactar and Reiniciar close the scope first and show their success box afterwards.
    ~TProceso() {
        Call(ctx_.EndBusy);
        if (ctx_.Bitacora) ctx_.Bitacora->SaveProcessLog();
    }
    // A copy would call EndBusy and save the process log a second time.
    TProceso(const TProceso&) = delete;
    TProceso& operator=(const TProceso&) = delete;

private:
    TIEContextoMantto& ctx_;
};

// Shows the error box and builds a fresh result, so assigning it to res discards whatever was
// filled in before; RunRestore therefore sets CopiaPrevia after the call. It writes nothing to the
// log: callers inside a process log the error themselves.
TIEResultadoMantto Fallo(TIEContextoMantto& ctx, const std::string& caption,
                         const std::string& message) {
    Show(ctx, caption, message, taError);
    TIEResultadoMantto res;
    res.Fin = ffError;
    res.Error = message;
    return res;
}

// Only groups the digits and adds no unit, which lets Reiniciar use it for its row count too.
std::string Bytes(const TIEContextoMantto& ctx, int64_t size) {
    return GroupThousands(size, ctx.SeparadorMiles);
}

// Made absolute first because a bare name such as base.db has an empty parent path.
std::string FolderOf(const std::string& path) {
    return fs::absolute(path).parent_path().string();
}

// A tm counts years from 1900 and months from 0, so a tm_year of 124 and a tm_mon of 2 go on as
// 2024 and 3.
TIEDateTime LocalDateTime(std::time_t moment) {
    std::tm t{};
    localtime_r(&moment, &t);
    return EncodeDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

// Reconnects after a failure and reopens the table; a failure is logged.
void Reconnect(TIEContextoMantto& ctx, const std::string& table) {
    // Called from catch blocks, so a second failure must not escape from here. The store may still
    // be connected if the first failure came before the disconnection or after the new connection;
    // then only the grid is refreshed.
    try {
        if (!ctx.Store->Connected()) ctx.Store->Connect();
        Refresh(ctx, table);
    } catch (const std::exception& e) {
        Log(ctx, std::string("ERROR al reconectar: ") + e.what());
    }
}

// ---- Backup ----

// The settings file beside the database copy; the warning, "" when copied.
std::string BackupSettings(TIEContextoMantto& ctx, const std::string& target, std::time_t moment,
                           std::string& copy) {
    // The expected obstacles come back as text instead of an exception: the database copy already
    // exists by now, and the caller still reports the backup as completed, with a warning.
    std::error_code ec;
    if (ctx.SettingsFile.empty() || !fs::is_regular_file(ctx.SettingsFile, ec))
        return "No había .ini que respaldar.";
    // Goes to the folder of the database copy with the same moment in its name, so the two can be
    // matched later. On success copy holds the path that RunBackup shows in its box.
    copy = FreeCopyName(
        (fs::path(FolderOf(target)) / TimestampedName(ctx.SettingsFile, LocalDateTime(moment)))
            .string());
    if (SameFile(copy, ctx.SettingsFile))
        return "El respaldo del .ini sería el propio .ini: no se ha copiado.";
    std::string reason;
    if (!CopyFileSafely(ctx.SettingsFile, copy, reason))
        return Format("No se pudo copiar el .ini a \"%s\".", copy) + " Motivo: " + reason + ".";
    Log(ctx, Format("Respaldo del .ini: %s (%s bytes).", copy, Bytes(ctx, FileSizeOf(copy))));
    return "";
}

void RunBackup(TIEContextoMantto& ctx, const std::string& target, std::time_t moment,
               TIEResultadoMantto& res) {
    const std::string caption = "Respaldo";
    TIEStore& store = *ctx.Store;
    TProceso proceso(ctx, "Respaldo de la base de datos",
                     Format("%s -> %s", ExtractFileName(store.FileName()), target));
    try {
        // Comes before any copying so that the copies include the current settings and view state.
        Call(ctx.GuardarEstado);
        // The copy is taken by a connection of its own: what this one has
        // not committed would be missing from it.
        if (store.InTransaction()) {
            // The grid gives up its query before the commit and gets the table back after it.
            Call(ctx.SoltarRejilla);
            store.Commit();
            Refresh(ctx, ctx.TablaAbierta);
        }
        const int64_t size = store.Backup(target);
        Log(ctx, Format("Respaldo generado: %s (%s bytes).", target, Bytes(ctx, size)));
        std::string settingsCopy;
        // A settings file that was not copied changes only the warning and the kind of box; Fin is
        // ffCompletado either way because the database copy was written.
        res.Aviso = BackupSettings(ctx, target, moment, settingsCopy);
        res.Archivo = target;
        res.Fin = ffCompletado;
        if (!res.Aviso.empty()) {
            Log(ctx, "AVISO: " + res.Aviso);
            Show(ctx, caption,
                 "Copia de la base generada:\r\n" + target + "\r\n   " + Bytes(ctx, size) +
                     " bytes\r\n\r\n" + res.Aviso,
                 taAdvertencia);
        } else {
            Show(ctx, caption,
                 "Copias generadas:\r\n\r\n" + target + "\r\n   " + Bytes(ctx, size) +
                     " bytes\r\n\r\n" + settingsCopy + "\r\n   " +
                     Bytes(ctx, FileSizeOf(settingsCopy)) + " bytes",
                 taInformacion);
        }
    } catch (const std::exception& e) {
        Log(ctx, std::string("ERROR al respaldar: ") + e.what());
        if (!store.Connected()) Reconnect(ctx, ctx.TablaAbierta);
        res = Fallo(ctx, caption, e.what());
    }
}

// ---- Restore ----

// The checks before anything is touched; the refusal's message, or "".
std::string RestoreRefusal(const std::string& backup, const std::string& database) {
    // The checks go from the file's identity to its type and then its contents. The message thrown
    // by CheckDatabaseFile becomes the refusal, and its closing sentence holds because Restaurar
    // calls this before disconnecting anything.
    if (SameFile(backup, database)) return "Ese archivo es la base de datos en uso.";
    if (!IsSQLiteFile(backup))
        return "El archivo elegido no es una base de datos SQLite:\r\n" + backup;
    try {
        CheckDatabaseFile(backup);
    } catch (const EIEError& e) {
        return std::string(e.what()) + "\r\n\r\nNo se ha tocado la base de datos en uso.";
    }
    return "";
}

void RunRestore(TIEContextoMantto& ctx, const std::string& backup, const std::string& safety,
                TIEResultadoMantto& res) {
    const std::string caption = "Restaurar";
    TIEStore& store = *ctx.Store;
    // The path and the table name are copied as values up front, so the later steps and the catch
    // block do not depend on what the callbacks or the disconnection do to the context and the
    // store.
    const std::string database = store.FileName();
    const std::string table = ctx.TablaAbierta;
    TProceso proceso(ctx, "Restauración de la base de datos",
                     Format("%s -> %s", backup, ExtractFileName(database)));
    try {
        Call(ctx.SoltarRejilla);
        // This program's own connection counts as well: it has to be closed before sole use of the
        // file can be obtained.
        store.Disconnect();
        {
            // From the check that nobody else has the file open to the
            // end of the copy, nobody can open it: no commit of theirs
            // can land in the replaced database and be lost.
            TIEUsoExclusivo sole(database, "restaurar");
            // The safety copy comes before the replacement. If it fails, the exception leaves the
            // block and ReplaceWith is not reached. The rethrow only adds which step failed and
            // where; the outer catch logs and shows the text.
            try {
                Log(ctx, Format("Copia previa de la base actual: %s (%s bytes).", safety,
                                Bytes(ctx, sole.CopyTo(safety))));
            } catch (const EIEError& e) {
                throw EIEError(
                    Format("No se pudo guardar la copia previa en \"%s\". %s", safety, e.what()));
            }
            // By now the safety copy exists, so this message can tell the user where to find it.
            try {
                sole.ReplaceWith(backup);
            } catch (const EIEError& e) {
                throw EIEError(
                    Format("No se pudo restaurar \"%s\". Motivo: %s. La base de datos en uso "
                           "sigue como estaba; su copia previa está en \"%s\".",
                           backup, e.what(), safety));
            }
        }
        // The block above has ended, and sole use with it, so the store can connect again below.
        const int64_t size = FileSizeOf(database);
        Log(ctx, Format("Base de datos restaurada desde %s (%s bytes).", backup, Bytes(ctx, size)));
        store.Connect();
        Refresh(ctx, table);
        res.Fin = ffCompletado;
        res.Archivo = backup;
        res.CopiaPrevia = safety;
        Show(ctx, caption,
             "Base de datos restaurada desde:\r\n" + backup + "\r\n\r\n" + Bytes(ctx, size) +
                 " bytes\r\n\r\nLa base anterior quedó guardada en:\r\n" + safety,
             taInformacion);
    } catch (const std::exception& e) {
        Log(ctx, std::string("ERROR al restaurar: ") + e.what());
        // Reconnecting before the error box means the grid is back, if that is possible, while the
        // user reads the message.
        Reconnect(ctx, table);
        res = Fallo(ctx, caption, e.what());
        res.CopiaPrevia = safety;
    }
}

// ---- Reset ----

// One line of names; a name with a blank, a comma or a double quote quoted.
std::string NamesLine(const TIEStringArray& names) {
    std::string line;
    for (const std::string& n : names) {
        if (!line.empty()) line += ", ";
        // Quoting keeps the boundaries visible: a table called a, b would otherwise read as two
        // tables in the question the user is confirming.
        line += n.find_first_of(" ,\"") == std::string::npos ? n : QuotedIdent(n);
    }
    return line;
}

// Every table dropped in one transaction, with the file in sole use: all of
// them or, on an error (a read-only medium, a full disk, another connection
// that stays), none.
void DropAll(TIEContextoMantto& ctx, const TIEStringArray& names) {
    TIEStore& store = *ctx.Store;
    // Sole use of the file cannot be had while this store is still connected to it.
    store.Disconnect();
    // The record of the files loaded goes with the tables it speaks of.
    TIEStringArray every = names;
    // Added to a separate list, so the loop over names below erases filter states just for the
    // tables the user was shown.
    every.push_back(kLoadsTable);
    // The TIEUsoExclusivo is a temporary that dies at the end of this statement, which releases
    // the file before Connect. Giving it a name would hold the file through the lines below.
    TIEUsoExclusivo(store.FileName(), "reiniciar").DropTables(every);
    store.Connect();
    // Reached only if the drop succeeded, so a failed reset keeps the filter states of tables that
    // still exist.
    for (const std::string& name : names)
        if (ctx.BorrarEstadoFiltro) ctx.BorrarEstadoFiltro(name);
    // The tables are already gone here. Letting a compaction error out would make Reiniciar report
    // the whole reset as failed, so it is only logged.
    try {
        int64_t before = 0, after = 0;
        store.Compact(before, after);
        Log(ctx, Format("Base de datos compactada: de %s a %s.",
                        HumanSize(before, ctx.SeparadorMiles, ctx.SeparadorDecimal),
                        HumanSize(after, ctx.SeparadorMiles, ctx.SeparadorDecimal)));
    } catch (const std::exception& e) {
        Log(ctx, std::string("AVISO: no se pudo compactar: ") + e.what());
    }
}

}  // namespace

std::string HumanSize(int64_t size, const std::string& thousands, const std::string& decimal) {
    if (size < 0) return "?";
    if (size < 1024) return Format("%d bytes", size);
    const bool kilo = size < 1048576;
    const double value = static_cast<double>(size) / (kilo ? 1024.0 : 1048576.0);
    // "#,##0.0": one decimal, rounded, thousands grouped.
    const int64_t tenths = static_cast<int64_t>(value * 10 + 0.5);
    return GroupThousands(tenths / 10, thousands) + decimal + std::to_string(tenths % 10) +
           (kilo ? " KB" : " MB");
}

std::string FreeCopyName(const std::string& path) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as
    // taken and is not written through.
    if (!fs::exists(fs::symlink_status(path, ec))) return path;
    // The extension is taken from the file name alone, so a dot in a folder name is not mistaken
    // for one. With base.db and base_2.db present, base.db yields base_3.db.
    const std::string ext = ExtractFileExt(ExtractFileName(path));
    const std::string stem = path.substr(0, path.size() - ext.size());
    for (int n = 2;; ++n) {
        const std::string candidate = stem + "_" + std::to_string(n) + ext;
        if (!fs::exists(fs::symlink_status(candidate, ec))) return candidate;
    }
}

std::string SafetyCopyName(const std::string& database, std::time_t moment) {
    // Only the end of the path changes, which keeps the copy in the database's own folder:
    // /d/base.db becomes /d/base_antes_de_restaurar_, the stamp and .db. RunRestore receives it
    // after FreeCopyName has made it unique.
    const std::string ext = ExtractFileExt(ExtractFileName(database));
    return database.substr(0, database.size() - ext.size()) + "_antes_de_restaurar_" +
           StampText(moment) + ext;
}

TIEResultadoMantto Respaldar(TIEContextoMantto& ctx) {
    const std::string caption = "Respaldo";
    if (!Connected(ctx)) return Fallo(ctx, caption, kSinConexion);
    // Read once and passed on to RunBackup, so the names of the database copy and the settings
    // copy carry the same stamp however long the user takes to choose.
    const std::time_t moment = ctx.Now();
    const std::string database = ctx.Store->FileName();
    const std::string target =
        ctx.ElegirRespaldo ? ctx.ElegirRespaldo(FolderOf(database),
                                                TimestampedName(database, LocalDateTime(moment)))
                           : std::string();
    // Starts as ffDesistido, which is what the caller gets when no file was chosen or there is no
    // chooser.
    TIEResultadoMantto res;
    if (target.empty()) return res;
    if (SameFile(target, database))
        return Fallo(ctx, caption, "El respaldo no puede ser el mismo archivo.");
    // An empty reason means the target is acceptable. Both refusals come before RunBackup, so
    // nothing has been written and no process log has been opened.
    const std::string unsafe = ProtectedTargetReason(target);
    if (!unsafe.empty())
        return Fallo(ctx, caption, Format("No se respalda sobre \"%s\": %s.", target, unsafe));
    RunBackup(ctx, target, moment, res);
    Call(ctx.UpdateStatus);
    return res;
}

TIEResultadoMantto Restaurar(TIEContextoMantto& ctx) {
    const std::string caption = "Restaurar";
    if (!Connected(ctx)) return Fallo(ctx, caption, kSinConexion);
    const std::string database = ctx.Store->FileName();
    const std::string backup =
        ctx.ElegirRestaurar ? ctx.ElegirRestaurar(FolderOf(database)) : std::string();
    TIEResultadoMantto res;
    if (backup.empty()) return res;
    const std::string refusal = RestoreRefusal(backup, database);
    if (!refusal.empty()) return Fallo(ctx, caption, refusal);
    // Worked out before the question because the question names the copy; the same path then goes
    // to RunRestore.
    const std::string safety = FreeCopyName(SafetyCopyName(database, ctx.Now()));
    if (!Ask(ctx, "Restaurar respaldo",
             "Se va a sustituir la base de datos\r\n" + database + "\r\npor el respaldo\r\n" +
                 Format("%s (%s bytes)", backup, Bytes(ctx, FileSizeOf(backup))) +
                 "\r\n\r\nTodo lo que haya ahora se pierde, aunque antes se guardará\r\nuna "
                 "copia en " +
                 ExtractFileName(safety) + ".\r\n\r\n¿Continuar?",
             taAdvertencia))
        return res;
    RunRestore(ctx, backup, safety, res);
    Call(ctx.UpdateStatus);
    return res;
}

TIEResultadoMantto Compactar(TIEContextoMantto& ctx) {
    const std::string caption = "Compactar";
    if (!Connected(ctx)) return Fallo(ctx, caption, kSinConexion);
    const std::string database = ctx.Store->FileName();
    auto human = [&ctx](int64_t n) {
        return HumanSize(n, ctx.SeparadorMiles, ctx.SeparadorDecimal);
    };
    TIEResultadoMantto res;
    if (!Ask(ctx, "Compactar la base de datos",
             database + "\r\nOcupa ahora " + human(FileSizeOf(database)) +
                 ".\r\n\r\nSe va a reescribir el archivo para recuperar el espacio de lo que se "
                 "ha ido borrando. Los datos no cambian.\r\nCon una base grande tarda un rato y "
                 "necesita sitio libre en el disco.\r\n\r\n¿Continuar?",
             taInformacion))
        return res;
    const std::string table = ctx.TablaAbierta;
    int64_t before = 0, after = 0;
    {
        // The scope ends before the refresh and the success box, so the busy state is over by
        // then.
        TProceso proceso(ctx, "Compactado de la base de datos", database);
        try {
            Call(ctx.SoltarRejilla);
            ctx.Store->Compact(before, after);
            Log(ctx, Format("Compactada: de %s a %s (%s recuperados).", human(before), human(after),
                            human(before - after)));
            res.Fin = ffCompletado;
        } catch (const std::exception& e) {
            Log(ctx, std::string("ERROR al compactar: ") + e.what());
            res = Fallo(ctx, caption, e.what());
        }
    }
    // Needed after a failure too, since SoltarRejilla has already taken the table off the grid.
    Refresh(ctx, table);
    if (res.Fin != ffCompletado) return res;
    Show(ctx, caption,
         after < before ? Format("Listo: de %s a %s.\r\nSe han recuperado %s.", human(before),
                                 human(after), human(before - after))
                        : Format("Listo: el archivo ocupa %s.\r\nNo había espacio que recuperar.",
                                 human(after)),
         taInformacion);
    return res;
}

TIEResultadoMantto Reiniciar(TIEContextoMantto& ctx) {
    const std::string caption = "Reiniciar";
    const std::string question = "Reiniciar la base de datos";
    if (!Connected(ctx)) return Fallo(ctx, caption, kSinConexion);
    TIEStore& store = *ctx.Store;
    TIEResultadoMantto res;
    TIEStringArray names;
    int64_t rows = 0;
    // Names and rows are counted before anything changes, so an error here can return at once with
    // no reconnection.
    try {
        store.GetTableNames(names);
        for (const std::string& name : names)
            rows += store.CountRows(name);
    } catch (const std::exception& e) {
        return Fallo(ctx, caption, e.what());
    }
    if (names.empty()) {
        Show(ctx, caption, "La base de datos ya está vacía.", taInformacion);
        // A database that is already empty counts as completed, not as declined, and no question
        // is asked.
        res.Fin = ffCompletado;
        return res;
    }
    if (!Ask(ctx, question,
             Format("Se van a eliminar %d tabla(s) con %s fila(s) en total:\r\n%s\r\n\r\nEsto no "
                    "se puede deshacer. ¿Continuar?",
                    names.size(), Bytes(ctx, rows), NamesLine(names)),
             taAdvertencia))
        return res;
    if (!Ask(ctx, question,
             "Última confirmación: ¿eliminar TODAS las tablas de\r\n" + store.FileName() + "?",
             taAdvertencia))
        return res;
    {
        TProceso proceso(ctx, "Reinicio de la base de datos", store.FileName());
        Call(ctx.SoltarRejilla);
        store.CloseQuery();
        try {
            DropAll(ctx, names);
        } catch (const std::exception& e) {
            Log(ctx, std::string("ERROR al reiniciar: ") + e.what());
            Reconnect(ctx, ctx.TablaAbierta);
            res = Fallo(ctx, caption, e.what());
        }
        // Without a failure Fin is still ffDesistido here, as ffCompletado is set only at the end;
        // that is why the test is against ffError.
        if (res.Fin != ffError) {
            Call(ctx.OlvidarTabla);
            Log(ctx, Format("Base de datos reiniciada: %d tabla(s) eliminada(s).", names.size()));
            // No preferred table is given because the one that was open has been dropped.
            Refresh(ctx, "");
        }
    }
    Call(ctx.UpdateStatus);
    if (res.Fin == ffError) return res;
    Show(ctx, question, Format("Listo: se eliminaron %d tabla(s).", names.size()), taInformacion);
    res.Fin = ffCompletado;
    return res;
}

bool PuedeCambiarBaseDatos(const TIEInterfazComando& ui, const std::string& fileName) {
    const std::string caption = "Base de datos";
    std::error_code ec;
    // A missing file needs an explicit yes; without a Confirmar callback the switch is refused.
    if (!fs::exists(fileName, ec))
        return ui.Confirmar && ui.Confirmar(caption,
                                            "No existe el archivo\r\n" + fileName +
                                                "\r\n\r\n¿Crear en él una base de datos vacía?",
                                            taAdvertencia);
    // An empty file is what SQLite makes of a new database.
    if (fs::is_regular_file(fileName, ec) && fs::file_size(fileName, ec) == 0) return true;
    if (IsSQLiteFile(fileName)) return true;
    if (ui.Mostrar)
        ui.Mostrar(caption, "El archivo elegido no es una base de datos SQLite:\r\n" + fileName,
                   taError);
    return false;
}
