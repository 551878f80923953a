/*
 * Runs one command of the command-line program and turns its outcome into an exit status. RunCli
 * does the process-wide set-up, parses the arguments and hands them to Run, which calls the
 * function for the command; failures thrown on the way end in its handlers. Importing expands
 * folders into files, loads them one after another through a single Session and gathers the
 * results in a batch. Exporting opens a query or a selection of rows in the store first and then
 * writes from it. Results go to standard output and the handlers' usage and cancellation messages
 * to standard error.
 */
#include "cli/uiecli.h"

#include <algorithm>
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
#include "engine/uieformat.h"
#include "engine/uievistaprevia.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "flujo/uielimites.h"
#include "formats/uieaccess.h"
#include "formats/uieregistro.h"
#include "store/uiestore.h"

namespace {

// Modes without a case of their own fall to replacing the table, so a mode added to the enum needs
// a case here unless that is what it should do.
TIERespuestaTabla AnswerOf(TIEModoCarga mode) {
    switch (mode) {
        case mcAnadir:
            return rtAnadir;
        case mcNueva:
            return rtNueva;
        case mcReemplazarArchivo:
            return rtReemplazarArchivo;
        default:
            return rtReemplazar;
    }
}

// Each file given, and for a folder its files of the formats the program
// reads, by name (hidden ones left out).
TIEStringArray FilesToImport(const TIEStringArray& given) {
    namespace fs = std::filesystem;
    TIEStringArray files;
    for (const std::string& path : given) {
        std::error_code ec;
        // A path that is not a folder, or does not exist, is kept as given, so a missing file is
        // left for the import to deal with.
        if (!fs::is_directory(path, ec)) {
            files.push_back(path);
            continue;
        }
        TIEStringArray inFolder;
        for (const auto& entry : fs::directory_iterator(path, ec)) {
            const std::string name = entry.path().filename().string();
            if (entry.is_regular_file(ec) && !name.starts_with(".") &&
                FormatFromExtension(name) != ifUnknown)
                inFolder.push_back(entry.path().string());
        }
        // When the folder cannot be opened the loop above runs zero times with ec set. This test
        // must therefore come before the one for an empty folder, which would give the wrong
        // reason.
        if (ec)
            throw EIEError(Format("No se puede leer la carpeta \"%s\": %s.", path, ec.message()));
        if (inFolder.empty())
            throw EIEError(Format(
                "La carpeta \"%s\" no tiene archivos de los formatos que se importan.", path));
        // Directory order is unspecified, and with --table the order decides which file is loaded
        // first. Only the files of this folder are sorted: given z.csv and a folder d holding
        // 2.csv and 1.csv, the result is z.csv, d/1.csv, d/2.csv.
        std::ranges::sort(inFolder);
        files.insert(files.end(), inFolder.begin(), inFolder.end());
    }
    return files;
}

// One file into target: a script never replaces a table by accident, so an
// existing table needs a mode.
TIEResultadoImportacion ImportOne(Session& s, const TArgumentosCli& args, const std::string& file,
                                  const std::string& target, std::optional<TIEModoCarga> mode) {
    // The dialogs object is shared by the whole run, so the message of an earlier file must not be
    // taken for this one's.
    s.dialogos.UltimoError.clear();
    if (!mode && s.store.TableExists(target)) {
        TIEResultadoImportacion refused;
        // The refusal is returned as a failed result instead of thrown, so Import records it in
        // the batch like other results.
        refused.Fin = ffError;
        s.dialogos.UltimoError =
            Format("La tabla \"%s\" ya existe: indique --mode replace, append, new o replace-file.",
                   target);
        return refused;
    }
    s.dialogos.TablaDestino = target;
    // Clears the answer left by the previous file; without a mode no answer is set in advance.
    s.dialogos.RespuestaTabla.reset();
    if (mode) s.dialogos.RespuestaTabla = AnswerOf(*mode);
    s.dialogos.OtraVez = args.OtraVez;
    return ImportarArchivo(s.ctx, file, args.Formato, args.Opciones);
}

// The name the import workflow proposes is the sanitized file name. With
// --table every file goes to that table: after the first one loaded, the
// others are appended (or replace their own rows) there.
// The preview on standard output: detection, columns, then the rows
// tab-separated under a line of the column names.
int PrintPreview(const TArgumentosCli& args) {
    if (args.Archivos.size() > 1) throw EUsoIncorrecto("--preview muestra un solo archivo.");
    // The preview works from the file and the options alone; no Session is created on this path.
    const ImportPreview preview = PreviewImport(args.Archivo, args.Formato, args.Opciones);
    for (const std::string& line : preview.Log)
        std::printf("%s\n", line.c_str());
    std::printf("Columnas (%zu):\n", preview.Columns.size());
    for (size_t c = 0; c < preview.Columns.size(); ++c) {
        const ColumnPreview& column = preview.Columns[c];
        std::printf("  %2zu. %s: %s (%s)\n", c + 1, column.Name.c_str(), NombresTipo[column.Kind],
                    column.Reason.c_str());
    }
    std::printf("Primeras %zu fila(s) tal como se guardarían:\n", preview.Rows.size());
    std::string line;
    for (const ColumnPreview& column : preview.Columns)
        line += (line.empty() ? "" : "\t") + column.Name;
    std::printf("%s\n", line.c_str());
    for (const auto& row : preview.Rows) {
        line.clear();
        // A cell without a value is written as NULL, which sets it apart from an empty text.
        for (size_t c = 0; c < row.size(); ++c)
            line += (c ? "\t" : "") + (row[c] ? *row[c] : std::string("NULL"));
        std::printf("%s\n", line.c_str());
    }
    return kExitOk;
}

int Import(const TArgumentosCli& args) {
    if (args.Preview) return PrintPreview(args);
    Session s(args);
    s.store.Connect();
    const TIEStringArray files = FilesToImport(args.Archivos);
    ImportBatch batch(files.size());
    // Set once a file has been loaded under --table, and from then on it overrides both the name
    // and the mode. With --mode replace, a.csv replaces the table and b.csv is appended to it;
    // replacing again would drop the rows of a.csv. If a.csv fails, b.csv is still tried with the
    // mode the user gave.
    std::optional<std::string> sharedTable;
    int status = kExitOk;
    // Ctrl+C between two files cancels the next one as soon as it starts.
    for (const std::string& file : files) {
        std::string target =
            args.Tabla.empty() ? TableNameFromFile(file) : ProposedTableName(args.Tabla);
        std::optional<TIEModoCarga> mode = args.Modo;
        if (sharedTable) {
            target = *sharedTable;
            mode = args.Modo == mcReemplazarArchivo ? mcReemplazarArchivo : mcAnadir;
        }
        const TIEResultadoImportacion r = ImportOne(s, args, file, target, mode);
        // Takes the table name the load reported, not the proposed one, so the following files go
        // where the rows really went.
        if (r.Fin == ffCompletado && !args.Tabla.empty()) sharedTable = r.Carga.Tabla;
        if (r.Fin != ffCompletado) status = s.ExitOf(r.Fin);
        if (!batch.Add(file, r)) break;
    }
    // A single file returns its own status, such as the one for a cancelled import. Several files
    // get a report and one common status, in which a cancellation outranks a failure.
    if (files.size() == 1) return status;
    batch.Report(s.log);
    if (batch.Cancelled()) return kExitCancelled;
    return batch.AllImported() ? kExitOk : kExitError;
}

int Export(const TArgumentosCli& args) {
    Session s(args);
    if (!s.ConnectWithTable(args.TablaOrigen)) return kExitError;
    // A copy, because the arguments are const and the title and table name get defaults here. A
    // title of blanks counts as none, while the table name must be truly empty to be filled in.
    TIEOptions options = args.Opciones;
    if (TrimView(options.Title).empty()) options.Title = args.TablaOrigen;
    if (options.TableName.empty()) options.TableName = args.TablaOrigen;
    s.ctx.TablaAbierta = args.TablaOrigen;

    // Stays false for a query: the filter belongs to the branch that selects rows of the table.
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
        // One line per table: name, row count and column count, separated by tabs. The cast makes
        // the count match %lld whatever integer type CountRows returns.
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
        // The four maintenance commands share one entry point, which receives the arguments and so
        // can tell them apart by Orden.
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
            // Returns the usage status without printing anything.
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
        // Parsing happens inside the try block so that a usage error it throws reaches the first
        // handler.
        return Run(ParseArguments(argv));
    } catch (const EUsoIncorrecto& e) {
        // The usage text follows the message, limited to the command the exception names, or for
        // all commands when it names none. It goes to standard error, unlike the help command's,
        // so redirected output stays free of it.
        std::fprintf(stderr, "ERROR: %s\n%s", e.what(), UsageFor(e.Orden).c_str());
        return kExitUsage;
    } catch (const EIECancelado& e) {
        // Printed without the ERROR prefix and given its own status, so a script can tell a
        // cancellation from a failure.
        std::fprintf(stderr, "%s\n", e.what());
        return kExitCancelled;
    } catch (const std::bad_alloc&) {
        return Fail("No hay memoria suficiente para completar la operación.");
    } catch (const std::exception& e) {
        return Fail(e.what());
    }
}
