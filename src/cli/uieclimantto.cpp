#include "cli/uieclimantto.h"

#include <cstdio>
#include <filesystem>

#include "cli/uieclisesion.h"
#include "core/uieformato.h"
#include "core/uierutas.h"
#include "flujo/uiemantenimiento.h"

namespace fs = std::filesystem;

namespace {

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

// DEST as given; a folder given as DEST, or none, receives the
// time-stamped name, made free there so that no earlier copy is replaced.
std::string BackupTarget(const std::string& given, const std::string& folder,
                         const std::string& name) {
    std::error_code ec;
    if (!given.empty() && !fs::is_directory(given, ec)) return given;
    return FreeCopyName((fs::path(given.empty() ? folder : given) / name).string());
}

}  // namespace

int RunMantenimiento(const TArgumentosCli& args) {
    Session s(args);
    // Every command acts on an existing database; a wrong --db must not
    // leave an empty file behind.
    std::error_code ec;
    if (!fs::is_regular_file(s.store.FileName(), ec))
        return Fail(Format("No existe la base de datos \"%s\".", s.store.FileName()));
    s.store.Connect();

    TRespuestas respuestas;
    respuestas.Si = args.Confirmado;
    TIEContextoMantto ctx;
    ctx.Store = &s.store;
    ctx.Bitacora = &s.log;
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
    if (res.Fin == ffError) return Fail(CrLfToLf(res.Error));
    if (res.Fin == ffDesistido && !respuestas.Pregunta.empty()) {
        std::fprintf(stderr, "%s\n\nNo se ha hecho nada: repita la orden con --yes para hacerlo.\n",
                     CrLfToLf(respuestas.Pregunta).c_str());
        return kExitUsage;
    }
    return kExitOk;
}
