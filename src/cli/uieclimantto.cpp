#include "cli/uieclimantto.h"

#include <cstdio>
#include <filesystem>

#include "cli/uieclitty.h"
#include "core/uierutas.h"
#include "flujo/uiemantenimiento.h"
#include "store/uiestore.h"

namespace fs = std::filesystem;

namespace {

constexpr int kExitOk = 0;
constexpr int kExitError = 1;
constexpr int kExitUsage = 2;

// What the command line answers: --yes says "Sí" to every question; without
// it the first question is kept to tell the user what would have been done.
struct TRespuestas {
    bool Si = false;
    std::string Pregunta;  // the first question left unanswered
    std::string Error;     // the last error box
};

std::string CrLfToLf(std::string text) {
    for (size_t at = text.find("\r\n"); at != std::string::npos; at = text.find("\r\n", at))
        text.erase(at, 1);
    return text;
}

TIEInterfazComando Interfaz(TRespuestas& r) {
    TIEInterfazComando ui;
    ui.Confirmar = [&r](const std::string&, const std::string& text, TIETipoAviso) {
        if (!r.Si && r.Pregunta.empty()) r.Pregunta = text;
        return r.Si;
    };
    ui.Mostrar = [&r](const std::string&, const std::string& text, TIETipoAviso kind) {
        if (kind == taError)
            r.Error = text;
        else
            std::printf("%s\n", CrLfToLf(text).c_str());
    };
    return ui;
}

// DEST as given; a folder given as DEST receives the time-stamped name.
std::string BackupTarget(const std::string& given, const std::string& folder,
                         const std::string& name) {
    if (given.empty()) return (fs::path(folder) / name).string();
    std::error_code ec;
    if (fs::is_directory(given, ec)) return (fs::path(given) / name).string();
    return given;
}

}  // namespace

int RunMantenimiento(const TArgumentosCli& args, const std::string& database) {
    TTerminal terminal(false);
    TIEBitacora log((fs::path(DataFolder()) / "logs").string());
    log.OnLine = [&terminal](const std::string& line, const std::string&) { terminal.Line(line); };
    TIEStore store(database);
    store.OnLog = [&log](const std::string& s) { log.Log(s); };
    // Every command acts on an existing database; a wrong --db must not
    // leave an empty file behind.
    std::error_code ec;
    if (!fs::is_regular_file(database, ec)) {
        std::fprintf(stderr, "ERROR: No existe la base de datos \"%s\".\n", database.c_str());
        return kExitError;
    }
    store.Connect();

    TRespuestas respuestas;
    respuestas.Si = args.Confirmado;
    TIEContextoMantto ctx;
    ctx.Store = &store;
    ctx.Bitacora = &log;
    ctx.Ui = Interfaz(respuestas);
    ctx.SettingsFile = DefaultSettingsFile();
    ctx.ElegirRespaldo = [&args](const std::string& folder, const std::string& name) {
        return BackupTarget(args.Archivo, folder, name);
    };
    ctx.ElegirRestaurar = [&args](const std::string&) { return args.Archivo; };

    TIEResultadoMantto res;
    switch (args.Orden) {
        case TOrdenCli::Respaldar:
            res = Respaldar(ctx);
            break;
        case TOrdenCli::Restaurar:
            res = Restaurar(ctx);
            break;
        case TOrdenCli::Compactar:
            respuestas.Si = true;  // nothing is lost: no --yes needed
            res = Compactar(ctx);
            break;
        default:
            res = Reiniciar(ctx);
            break;
    }
    if (res.Fin == ffError) {
        std::fprintf(stderr, "ERROR: %s\n", CrLfToLf(res.Error).c_str());
        return kExitError;
    }
    if (res.Fin == ffDesistido && !respuestas.Pregunta.empty()) {
        std::fprintf(stderr, "%s\n\nNo se ha hecho nada: repita la orden con --yes para hacerlo.\n",
                     CrLfToLf(respuestas.Pregunta).c_str());
        return kExitUsage;
    }
    return kExitOk;
}
