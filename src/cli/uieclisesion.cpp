/*
 * Builds the state that a command works with: store messages go to the log, and log lines go to
 * the terminal. The context points at the session's own members and the callbacks capture this, so
 * a Session has to stay where it was constructed. Constructing it does not call Connect;
 * ConnectWithTable or the command itself does that before using the store. ExitOf turns the end of
 * a workflow into an exit status.
 */
#include "cli/uieclisesion.h"

#include <cstdio>
#include <filesystem>

#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uierutas.h"

std::string DatabasePath(const TArgumentosCli& args) {
    if (!args.BaseDatos.empty()) return args.BaseDatos;
    const TIEIniFile settings(DefaultSettingsFile());
    return settings.ReadString("General", "BaseDatos", DefaultDatabaseFile());
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "ERROR: %s\n", message.c_str());
    return kExitError;
}

Session::Session(const TArgumentosCli& args)
    : terminal(!args.Silencioso),
      log((std::filesystem::path(DataFolder()) / "logs").string()),
      ejecutor(terminal),
      store(DatabasePath(args)) {
    log.OnLine = [this](const std::string& line, const std::string&) { terminal.Line(line); };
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
        // Any end other than completed or cancelled is a failure; its message is the last text
        // that the dialogs were given, informative ones included.
        default:
            return Fail(dialogos.UltimoError.empty() ? "no se completó la operación."
                                                     : dialogos.UltimoError);
    }
}
