#include "flujo/uieflujo.h"

#include <memory>

#include "core/uieformato.h"
#include "core/uienombres.h"
#include "core/uietexto.h"
#include "engine/uiedataset.h"
#include "engine/uiederiva.h"
#include "engine/uiedestino.h"
#include "engine/uieengine.h"
#include "engine/uieimportacion.h"
#include "store/uiecomandos.h"
#include "store/uiesqlite.h"

namespace {

// Writes the per-process log whatever way the workflow ends.
class ProcessLogGuard {
public:
    ProcessLogGuard(TIEBitacora& log, const std::string& title, const std::string& detail)
        : log_(log) {
        log_.BeginProcessLog(title, detail);
    }
    ~ProcessLogGuard() { log_.SaveProcessLog(); }

private:
    TIEBitacora& log_;
};

// Hands the progress display to the store for the length of a load.
class StoreProgressGuard {
public:
    StoreProgressGuard(TIEStore& store, TIEProgreso& progress) : store_(store) {
        store_.OnProgress = [&progress](int64_t c, int64_t t, bool& cancel) {
            progress.Progress(c, t, cancel);
        };
    }
    ~StoreProgressGuard() { store_.OnProgress = nullptr; }

private:
    TIEStore& store_;
};

TIEProgressEvent ProgressOf(TIEProgreso& p) {
    return
        [&p](int64_t current, int64_t total, bool& cancel) { p.Progress(current, total, cancel); };
}

std::string JoinLines(const TIEStringArray& lines) {
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i)
        out += (i ? "\r\n" : "") + lines[i];
    return out;
}

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

// Ends a workflow in error: logLine (when not empty) to the log, the message
// shown under caption, and the message recorded in the result.
template <class TResultado>
void Fail(TIEContextoFlujo& ctx, TResultado& res, const char* caption, const std::string& message,
          const std::string& logLine = std::string()) {
    if (!logLine.empty()) ctx.Bitacora->Log(logLine);
    ctx.Dialogos->Error(caption, message);
    res.Fin = ffError;
    res.Error = message;
}

void Refresh(const TIEContextoFlujo& ctx, const std::string& table) {
    if (ctx.RefreshAndOpen) ctx.RefreshAndOpen(table);
}

// Reads and analyses the file under the first progress window (a file read
// in two passes: the first one). Null when the workflow ends here (cancelled
// or failed; already logged and shown).
std::unique_ptr<ImportSource> ReadFile(TIEContextoFlujo& ctx, const std::string& fileName,
                                       TIEFormat format, const TIEOptions& options,
                                       TIEResultadoImportacion& res) {
    TIEBitacora& log = *ctx.Bitacora;
    const TIELogEvent onLog = [&log](const std::string& s) { log.Log(s); };
    std::unique_ptr<ImportSource> table;
    try {
        const bool ok =
            ctx.Ejecutor->RunWithProgress("Importar archivo", fileName, "", [&](TIEProgreso& p) {
                p.SetStatus("Leyendo y analizando el archivo...");
                table = AbrirImportacion(fileName, format, &options, onLog, ProgressOf(p));
            });
        if (!ok) {
            log.Log("Importación cancelada por el usuario. No se ha creado ninguna tabla.");
            res.Fin = ffCancelado;
            return nullptr;
        }
    } catch (const std::exception& e) {
        Fail(ctx, res, "Importar", e.what(), std::string("ERROR de importación: ") + e.what());
        return nullptr;
    }
    return table;
}

// The target table: the open one when accumulating into it, else the name
// the user confirms. Empty when the user gave none.
std::string ChooseTarget(TIEContextoFlujo& ctx, const TIETable& table, const TIEOptions& options) {
    TIEStore& store = *ctx.Store;
    if (options.AppendToOpen && !ctx.TablaAbierta.empty() && store.TableExists(ctx.TablaAbierta)) {
        ctx.Bitacora->Log(
            Format("Acumular: el destino es la tabla abierta \"%s\".", ctx.TablaAbierta));
        // The open table is taken as it is named: a name typed in the SQL
        // console need not be a plain identifier, and sanitizing it would
        // send the rows to another table.
        return ctx.TablaAbierta;
    }
    const std::string proposal = ProposedTableName(table.Name);
    const std::optional<std::string> answer = ctx.Dialogos->Entrada(
        "Tabla destino", "Nombre de la tabla que se creará en SQLite:", proposal);
    if (!answer || TrimView(*answer).empty()) return std::string();
    return ProposedTableName(*answer);
}

// The load mode; false when nothing is to be loaded (already logged/shown).
bool ChooseMode(TIEContextoFlujo& ctx, const TIETable& table, const TIEOptions& options,
                const std::string& target, TIEModoCarga& mode, TIEResultadoImportacion& res) {
    TIEStore& store = *ctx.Store;
    TIEBitacora& log = *ctx.Bitacora;
    if (options.AppendToOpen && store.TableExists(target)) {
        TIEStringArray differences;
        if (!store.CheckStructure(&table, target, &differences)) {
            log.Log(
                Format("La estructura del archivo no coincide con la de la tabla \"%s\"; "
                       "no se importa nada.",
                       target));
            for (const auto& d : differences)
                log.Log("  - " + d);
            const std::string message =
                Format("No se puede acumular en \"%s\": la estructura no coincide.", target) +
                "\r\n\r\n" + JoinLines(differences) + "\r\n" +
                "No se ha importado nada. Desmarque \"Acumular\" para elegir otra " +
                "opción, o corrija el archivo.";
            Fail(ctx, res, "Importar", message);
            return false;
        }
        mode = mcAnadir;
        log.Log(Format("Acumulando en \"%s\" (%s fila(s) ya cargadas): la estructura coincide.",
                       target, GroupThousands(store.CountRows(target))));
        return true;
    }
    if (!PreguntarTablaExistente(ctx, target, mode)) {
        log.Log("Importación cancelada por el usuario.");
        res.Fin = ffDesistido;
        return false;
    }
    return true;
}

// The file as the source column names its rows, with its size.
FileIdentity IdentityOf(const std::string& fileName) {
    return FileIdentity{ValorArchivoOrigen(fileName), FileSizeOf(fileName)};
}

// True when this import marks its rows with the source column, so that the
// load can be recorded and the file's rows found again.
bool MarksSource(const TIETable& table, const TIEOptions& options) {
    const int source = table.IndexOfColumn(kSourceColumn);
    return options.AddSourceColumn && source >= 0 &&
           table.Column(source).FieldName == kSourceColumn;
}

// An append of a file the table already holds goes on only when the user
// says so; false when it is not to be loaded (logged, and the reason kept).
bool ConfirmAppendAgain(TIEContextoFlujo& ctx, const std::string& fileName,
                        const std::string& target, TIEResultadoImportacion& res) {
    TIEStore& store = *ctx.Store;
    TIEBitacora& log = *ctx.Bitacora;
    if (!store.TableExists(target)) return true;
    const FileIdentity file = IdentityOf(fileName);
    const EarlierLoad earlier = store.FindEarlierLoad(target, file);
    if (!earlier.Checkable) {
        log.Log(
            Format("AVISO: la tabla \"%s\" no tiene la columna %s: no se puede comprobar "
                   "si el archivo ya estaba cargado.",
                   target, kSourceColumn));
        return true;
    }
    if (earlier.Rows == 0) return true;
    const std::string when = earlier.Date.empty() ? "" : " el " + earlier.Date;
    const std::string loaded =
        Format("El archivo \"%s\" ya se cargó en la tabla \"%s\"%s (%s fila(s)).", file.Name,
               target, when, GroupThousands(earlier.Rows));
    if (ctx.Dialogos->AnadirOtraVez("Importar", loaded + "\r\n¿Añadirlo otra vez?")) {
        log.Log(loaded + " Se añade otra vez.");
        return true;
    }
    log.Log(loaded + " No se añade otra vez.");
    res.Fin = ffDesistido;
    res.Error = loaded;
    return false;
}

// Writes the rows under the second progress window; false when the workflow
// ends here (cancelled or failed; already logged and shown).
bool WriteRows(TIEContextoFlujo& ctx, const std::string& fileName, ImportSource& import,
               const std::string& target, TIEModoCarga mode, const TIEOptions& options,
               TIEResultadoImportacion& res) {
    TIEStore& store = *ctx.Store;
    TIEBitacora& log = *ctx.Bitacora;
    // A new table gets its free name at the load; the window shows that name.
    const std::string shown = mode == mcNueva ? store.UniqueTableName(target) : target;
    const std::string where = Format("Tabla %s  (%s)", shown, ExtractFileName(store.FileName()));
    try {
        const bool ok = ctx.Ejecutor->RunWithProgress(
            "Grabar en la base de datos", fileName, where, [&](TIEProgreso& p) {
                p.SetStatus(
                    Format("Grabando %d fila(s) en la tabla \"%s\"...", import.RowCount(), shown));
                StoreProgressGuard guard(store, p);
                std::unique_ptr<LoadRowSource> rows = import.OpenRows();
                const FileIdentity file = IdentityOf(fileName);
                const bool marks = MarksSource(import.Table(), options);
                store.LoadRows(res.Carga, *rows, target, mode, marks ? &file : nullptr);
            });
        if (!ok) {
            log.Log("Grabación cancelada por el usuario.");
            Refresh(ctx, "");
            res.Fin = ffCancelado;
            return false;
        }
    } catch (const std::exception& e) {
        Fail(ctx, res, "Importar", e.what(),
             std::string("ERROR al grabar en la base de datos: ") + e.what());
        Refresh(ctx, "");
        return false;
    }
    return true;
}

// The files a loaded table holds rows of. A table this load created from a
// file marked with its source column holds that one file's rows, so the
// list needs no scan of the table; an append counts what was there before.
void ReportLoadedSources(TIEContextoFlujo& ctx, const TIETable& table, const TIEOptions& options,
                         const TIEResultadoCarga& load) {
    TIEBitacora& log = *ctx.Bitacora;
    const TIELogEvent onLog = [&log](const std::string& s) { log.Log(s); };
    if (load.SqlTabla.empty() || !MarksSource(table, options)) {
        ReportSourceFiles(*ctx.Store, load.Tabla, onLog);
        return;
    }
    TIEStringArray files;
    if (load.Filas > 0)
        files.push_back(ValorArchivoOrigen(table.SourceFile) + "=" + std::to_string(load.Filas));
    LogSourceFiles(load.Tabla, files, onLog);
}

// The name an export gives its table where a format writes one (an XML
// dataset, a sheet): the table's own; for the result of a statement, which
// has none, the file's name without folder and extension; for the standard
// output, nothing (the exported rows keep their dataset's name).
std::string ExportedTableName(const TIEContextoFlujo& ctx, const std::string& fileName) {
    if (!ctx.RejillaEsConsulta && !ctx.TablaAbierta.empty()) return ctx.TablaAbierta;
    if (fileName == kSalidaEstandar) return "";
    return ChangeFileExt(ExtractFileName(fileName), "");
}

}  // namespace

bool PreguntarTablaExistente(TIEContextoFlujo& ctx, const std::string& tableName,
                             TIEModoCarga& mode) {
    TIEStore& store = *ctx.Store;
    if (!store.TableExists(tableName)) {
        mode = mcReemplazar;
        return true;
    }
    const std::string text = Format(
        "La tabla \"%s\" ya existe (%d fila(s)).\r\n\r\n"
        "Reemplazar  = se borra y se vuelve a crear\r\n"
        "Añadir      = las filas se suman a la tabla actual\r\n"
        "Tabla nueva = se crea otra con distinto nombre\r\n"
        "Reemplazar las filas de este archivo = se borran las que trajo antes y se añaden "
        "las nuevas",
        tableName, store.CountRows(tableName));
    switch (ctx.Dialogos->TablaExistente("Tabla existente", text)) {
        case rtReemplazar:
            mode = mcReemplazar;
            return true;
        case rtAnadir:
            mode = mcAnadir;
            return true;
        case rtNueva:
            mode = mcNueva;
            return true;
        case rtReemplazarArchivo:
            mode = mcReemplazarArchivo;
            return true;
        default:
            return false;
    }
}

void InformarEstructura(TIEContextoFlujo& ctx, const TIETable& table, const std::string& sql) {
    TIEBitacora& log = *ctx.Bitacora;
    log.Log(Format("Estructura deducida (%d columnas):", table.ColumnCount()));
    for (int i = 0; i < table.ColumnCount(); ++i) {
        const TIEColumn& c = table.Column(i);
        log.Log(Format("   %2d. \"%s\" -> %s  %s (long. máx. %d, %d nulos)", i + 1,
                       CutForLog(c.Name), CutForLog(c.FieldName), NombresTipo[c.Kind], c.Size,
                       c.NullCount));
    }
    // Long enough for the columns of any ordinary table; a header of
    // megabytes made into a column name is not echoed whole.
    if (!sql.empty()) log.Log("DDL ejecutado: " + CutForLog(ReplaceAll(sql, "\r\n", " "), 16384));
}

TIEResultadoImportacion ImportarArchivo(TIEContextoFlujo& ctx, const std::string& fileName,
                                        TIEFormat format, const TIEOptions& options) {
    TIEResultadoImportacion res;
    if (!ctx.Store || !ctx.Store->Connected()) {
        Fail(ctx, res, "Importar", "No hay conexión con la base de datos.");
        return res;
    }
    // Read as a file, with a descriptor of its own, the database in use would
    // lose this program's locks on it when that descriptor closes.
    if (OpenInThisProcess(fileName)) {
        Fail(ctx, res, "Importar",
             Format("No se importa \"%s\": es la base de datos abierta o uno de sus archivos.",
                    fileName));
        return res;
    }
    TIEBitacora& log = *ctx.Bitacora;
    ProcessLogGuard processLog(log, "Importación", ExtractFileName(fileName));
    log.Log(std::string("Formato: ") + FormatNames[format]);
    log.Log("Importando \"" + fileName + "\"");

    std::unique_ptr<ImportSource> import = ReadFile(ctx, fileName, format, options, res);
    if (!import) return res;
    const TIETable* table = &import->Table();

    if (import->RowCount() == 0) {
        log.Log("El archivo no contiene filas de datos.");
        if (!ctx.Dialogos->Pregunta(
                "Importar",
                "El archivo no contiene filas de datos.\r\n¿Crear igualmente la tabla vacía?"))
            return res;
    }

    const std::string target = ChooseTarget(ctx, *table, options);
    if (target.empty()) {
        log.Log("Importación cancelada por el usuario.");
        return res;
    }
    TIEModoCarga mode = mcReemplazar;
    if (!ChooseMode(ctx, *table, options, target, mode, res)) return res;
    if (mode == mcAnadir && !ConfirmAppendAgain(ctx, fileName, target, res)) return res;

    InformarEstructura(ctx, *table, "");
    if (!WriteRows(ctx, fileName, *import, target, mode, options, res)) return res;

    InformarEstructura(ctx, *table, res.Carga.SqlTabla);
    log.Log(Format("Resultado: tabla \"%s\", %d fila(s) insertadas.", res.Carga.Tabla,
                   res.Carga.Filas));
    ReportLoadedSources(ctx, *table, options, res.Carga);
    Refresh(ctx, res.Carga.Tabla);
    res.Fin = ffCompletado;
    return res;
}

bool ImportBatch::Add(const std::string& fileName, const TIEResultadoImportacion& result) {
    const std::string name = ExtractFileName(fileName);
    switch (result.Fin) {
        case ffCompletado:
            ++imported_;
            break;
        case ffCancelado:
            cancelled_ = true;
            break;
        case ffError:
            failed_.push_back(name);
            break;
        case ffDesistido:
            skipped_.push_back(name);
            break;
    }
    return !cancelled_;
}

void ImportBatch::Report(TIEBitacora& log) const {
    const auto named = [](const TIEStringArray& names) {
        std::string text;
        for (const std::string& n : names)
            text += (text.empty() ? ": " : ", ") + n;
        return text;
    };
    std::string line = Format("Importación de %d archivo(s): %d importado(s), %d con error%s",
                              files_, imported_, failed_.size(), named(failed_));
    if (!skipped_.empty()) line += Format("; %d sin importar%s", skipped_.size(), named(skipped_));
    log.Log(line + ".");
    if (cancelled_) {
        const size_t done = imported_ + failed_.size() + skipped_.size() + 1;
        log.Log(
            Format("Importación cancelada por el usuario: no se importan los %d archivo(s) "
                   "que quedaban.",
                   files_ - done));
    }
}

ImportBatch ImportarArchivos(TIEContextoFlujo& ctx, const TIEStringArray& fileNames,
                             TIEFormat format, const TIEOptions& options) {
    ImportBatch batch(fileNames.size());
    for (const std::string& file : fileNames)
        if (!batch.Add(file, ImportarArchivo(ctx, file, format, options))) break;
    if (fileNames.size() > 1) batch.Report(*ctx.Bitacora);
    return batch;
}

TIEResultadoExportacion ExportarTabla(TIEContextoFlujo& ctx, const std::string& fileName,
                                      TIEFormat format, const TIEOptions& options,
                                      bool onlyFiltered) {
    TIEResultadoExportacion res;
    if (!ctx.Store || !ctx.Store->Query().Active()) {
        ctx.Dialogos->Informacion("Exportar", "No hay ninguna tabla abierta.");
        return res;
    }
    TIEStore& store = *ctx.Store;
    TIEBitacora& log = *ctx.Bitacora;
    const std::string table = ctx.TablaAbierta;
    // The format the file gets, also when it comes from its extension.
    const std::string formatName = FormatNames[ExportFormatOf(format, fileName)];
    ProcessLogGuard processLog(log, "Exportación",
                               Format("%s -> %s", table, ExtractFileName(fileName)));
    if (onlyFiltered && ctx.FiltroActivo)
        log.Log(Format("Exportando \"%s\" (sólo lo filtrado: %d fila(s)) a %s...", table,
                       store.Query().RecordCount(), formatName));
    else
        log.Log(Format("Exportando \"%s\" a %s...", table, formatName));

    const TIELogEvent onLog = [&log](const std::string& s) { log.Log(s); };
    const std::string source = Format("Tabla %s  (%s)", table, ExtractFileName(store.FileName()));
    const std::string name = ExportedTableName(ctx, fileName);
    try {
        const bool ok =
            ctx.Ejecutor->RunWithProgress("Exportar tabla", source, fileName, [&](TIEProgreso& p) {
                p.SetStatus(Format("Escribiendo el archivo %s...", formatName));
                // The grid query itself when it is what is exported, also
                // when it shows the whole table: one query, not a second.
                if (onlyFiltered || ctx.RejillaEsConsulta || table.empty() || !ctx.FiltroActivo) {
                    ExportDataset(&store.Query(), name, fileName, format, &options, onLog,
                                  ProgressOf(p));
                } else {
                    std::unique_ptr<TIEDataset> rows = store.OpenFilteredQuery(table, "", {});
                    ExportDataset(rows.get(), name, fileName, format, &options, onLog,
                                  ProgressOf(p));
                }
            });
        if (!ok) {
            log.Log(
                "Exportación cancelada por el usuario. No se ha dejado ningún archivo a medias.");
            res.Fin = ffCancelado;
            return res;
        }
    } catch (const std::exception& e) {
        Fail(ctx, res, "Exportar", e.what(), std::string("ERROR de exportación: ") + e.what());
        return res;
    }
    res.Fin = ffCompletado;
    if (fileName == kSalidaEstandar) {
        log.Log("Archivo enviado a la salida estándar.");
        return res;
    }
    log.Log("Archivo generado: " + fileName);
    if (ctx.Dialogos->Pregunta("Exportar",
                               "Archivo generado:\r\n" + fileName + "\r\n\r\n¿Abrirlo ahora?"))
        ctx.Dialogos->AbrirArchivo(fileName);
    return res;
}
