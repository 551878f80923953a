#include "cli/uiecli.h"

#include <cstdio>
#include <filesystem>
#include <memory>
#include <new>

#include "cli/uiecliargs.h"
#include "cli/uieclichart.h"
#include "cli/uieclifilas.h"
#include "cli/uieclimantto.h"
#include "cli/uiecliperfil.h"
#include "cli/uieclisesion.h"
#include "cli/uieclisql.h"
#include "cli/uieclitty.h"
#include "cli/uieclivistas.h"
#include "core/uieformato.h"
#include "core/uieini.h"
#include "core/uienombres.h"
#include "core/uierutas.h"
#include "engine/uiedataset.h"
#include "engine/uiedestino.h"
#include "engine/uieengine.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "flujo/uielimites.h"
#include "formats/uieaccess.h"
#include "formats/uieregistro.h"
#include "store/uiestore.h"

namespace {

TIERespuestaTabla AnswerOf(TIEModoCarga mode) {
    switch (mode) {
        case mcAnadir:
            return rtAnadir;
        case mcNueva:
            return rtNueva;
        default:
            return rtReemplazar;
    }
}

int Import(const TArgumentosCli& args) {
    Session s(args);
    s.store.Connect();
    // The name the import workflow proposes is the sanitized file name; a
    // script never replaces a table by accident.
    const std::string target =
        args.Tabla.empty() ? TableNameFromFile(args.Archivo) : ProposedTableName(args.Tabla);
    if (!args.Modo && s.store.TableExists(target))
        return Fail(
            Format("La tabla \"%s\" ya existe: indique --mode replace, append o new.", target));
    s.dialogos.TablaDestino = target;
    if (args.Modo) s.dialogos.RespuestaTabla = AnswerOf(*args.Modo);
    const TIEResultadoImportacion r =
        ImportarArchivo(s.ctx, args.Archivo, args.Formato, args.Opciones);
    return s.ExitOf(r.Fin);
}

int Export(const TArgumentosCli& args) {
    Session s(args);
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    TIEOptions options = args.Opciones;
    if (TrimView(options.Title).empty()) options.Title = args.TablaOrigen;
    if (options.TableName.empty()) options.TableName = args.TablaOrigen;
    s.ctx.TablaAbierta = args.TablaOrigen;

    bool onlyShown = false;
    if (!args.Sql.empty()) {
        s.store.OpenSQL(args.Sql);
        s.ctx.RejillaEsConsulta = true;
    } else {
        onlyShown = OpenSelectedRows(s.store, args);
        s.ctx.FiltroActivo = onlyShown;
    }
    // "-" has no extension to tell the format by: CSV unless one is given.
    const TIEFormat format =
        args.Archivo == kSalidaEstandar && args.Formato == ifUnknown ? ifCsv : args.Formato;
    const TIEResultadoExportacion r =
        ExportarTabla(s.ctx, args.Archivo, format, options, onlyShown);
    return s.ExitOf(r.Fin);
}

int Tables(const TArgumentosCli& args) {
    Session s(args);
    s.store.Connect();
    TIEStringArray names, fields;
    s.store.GetTableNames(names);
    for (const auto& name : names) {
        s.store.GetFieldNames(name, fields);
        std::printf("%s\t%lld\t%zu\n", name.c_str(),
                    static_cast<long long>(s.store.CountRows(name)), fields.size());
    }
    return kExitOk;
}

// One command's usage once the command is known, else every command's.
std::string UsageFor(TOrdenCli orden) {
    return orden == TOrdenCli::Ninguna ? UsageText() : UsageTextOf(orden);
}

int Run(const TArgumentosCli& args) {
    switch (args.Orden) {
        case TOrdenCli::Ayuda:
            std::fputs(UsageFor(args.AyudaDe).c_str(), stdout);
            return kExitOk;
        case TOrdenCli::Version:
            std::printf("korvane-cli %s\n", KORVANE_VERSION);
            return kExitOk;
        case TOrdenCli::Formatos:
            std::printf("%s\n", FormatsText().c_str());
            return kExitOk;
        case TOrdenCli::Tablas:
            return Tables(args);
        case TOrdenCli::Importar:
            return Import(args);
        case TOrdenCli::Exportar:
            return Export(args);
        case TOrdenCli::Respaldar:
        case TOrdenCli::Restaurar:
        case TOrdenCli::Compactar:
        case TOrdenCli::Reiniciar:
            return RunMantenimiento(args);
        case TOrdenCli::Sql:
            return RunSqlCommand(args);
        case TOrdenCli::Grafica:
            return RunChartCommand(args);
        case TOrdenCli::Vistas:
            return RunViewsCommand(args);
        case TOrdenCli::Perfil:
            return RunProfileCommand(args);
        default:
            return kExitUsage;
    }
}

}  // namespace

int RunCli(const std::vector<std::string>& argv) {
    RegisterAllFormats();
    // The Access driver is a setting of the program's settings file.
    SetAccessSettingsFile(DefaultSettingsFile());
    ApplyLimitSettingsFrom(DefaultSettingsFile());
    ProtectFromExport(DefaultSettingsFile(), "el archivo de configuración del programa");
    InstallInterruptHandler();
    try {
        return Run(ParseArguments(argv));
    } catch (const EUsoIncorrecto& e) {
        std::fprintf(stderr, "ERROR: %s\n%s", e.what(), UsageFor(e.Orden).c_str());
        return kExitUsage;
    } catch (const EIECancelado& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return kExitCancelled;
    } catch (const std::bad_alloc&) {
        return Fail("No hay memoria suficiente para completar la operación.");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
