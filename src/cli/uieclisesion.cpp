/*
 * Turns the parsed command line into a working session. The arguments decide the database path,
 * the log folder and how much is shown; the session then joins its parts so that what the store
 * reports goes to the log, and from there to the terminal when the detail level lets it through.
 * Connecting is a separate step, and a command's outcome ends as one of the exit statuses.
 */
#include "cli/uieclisesion.h"

#include <cstdio>
#include <filesystem>

#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uierutas.h"
#include "core/uietypes.h"

std::string DatabasePath(const TArgumentosCli& args) {
    if (!args.BaseDatos.empty()) return args.BaseDatos;
    const TIEIniFile settings(DefaultSettingsFile());
    return settings.ReadString("General", "BaseDatos", DefaultDatabaseFile());
}

std::string LogsFolder(const TArgumentosCli& args) {
    std::error_code ec;
    // A bare name such as data.db has no parent path, so it is made absolute first and its logs
    // land in the current directory's "logs".
    const std::filesystem::path folder =
        args.BaseDatos.empty() ? std::filesystem::path(DataFolder())
                               : std::filesystem::absolute(args.BaseDatos, ec).parent_path();
    return (folder / "logs").string();
}

namespace {

// --log replaces what its file held: never the database's files or the
// settings.
void CheckLogFile(const std::string& logFile, const std::string& database) {
    for (const std::string& kept : {database, database + "-wal", database + "-journal",
                                    database + "-shm", DefaultSettingsFile()}) {
        std::error_code ec;
        // Compares the files themselves, so a link or another spelling of the same path is caught
        // too; ec keeps a missing file from throwing.
        if (std::filesystem::equivalent(logFile, kept, ec))
            throw EIEError(
                Format("El registro no se escribe en \"%s\": es la base de datos, uno "
                       "de sus archivos o el archivo de configuración.",
                       logFile));
    }
}

LogDetail DetailOf(const TArgumentosCli& args) {
    // Silencioso wins when both switches are given.
    if (args.Silencioso) return LogDetail::WarningsOnly;
    return args.Verbose ? LogDetail::Everything : LogDetail::Course;
}

}  // namespace

int Fail(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return kExitError;
}

Session::Session(const TArgumentosCli& args)
    : terminal(args.Silencioso),
      shown(DetailOf(args)),
      log(LogsFolder(args)),
      ejecutor(terminal),
      store(DatabasePath(args)) {
    if (!args.LogFile.empty()) {
        // Must come before UseProcessLogFile, which takes over the file.
        CheckLogFile(args.LogFile, store.FileName());
        log.UseProcessLogFile(args.LogFile);
    }
    if (args.NoLogFile) log.WriteNoProcessLogs();
    // The callbacks capture this and ctx holds addresses of members, so a Session must stay where
    // it was built: a copy would still point into the first one.
    log.OnLine = [this](const std::string& line, const std::string& text) {
        if (shown.Shows(text)) terminal.Line(line);
    };
    store.OnLog = [this](const std::string& s) { log.Log(s); };
    ctx.Store = &store;
    ctx.Bitacora = &log;
    ctx.Dialogos = &dialogos;
    ctx.Ejecutor = &ejecutor;
}

bool Session::ConnectWithTable(const std::string& table) {
    store.Connect();
    if (store.TableExists(table)) return true;
    Fail(Format("No existe la tabla \"%s\".", table));
    return false;
}

int Session::ExitOf(TIEFinFlujo fin) const {
    switch (fin) {
        case ffCompletado:
            return kExitOk;
        case ffCancelado:
            return kExitCancelled;
        default:
            // The dialogs keep the last error text instead of showing it, so this is where the
            // user gets to read it.
            return Fail(dialogos.UltimoError.empty() ? "no se completó la operación."
                                                     : dialogos.UltimoError);
    }
}
