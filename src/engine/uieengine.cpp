/*
 * Keeps the lists of importer and exporter classes and runs an export from the choice of format to
 * the final log line. ExportTable settles the format, CreateExporter builds the object, and
 * RunExporter hands its work to ReplaceFileSafely or, for "-", to WriteToStandardOutput. Both give
 * the exporter a temporary path and deliver the result only after the work returns normally.
 * Errors and log lines pass through NamingTheTarget on the way out, so that they speak of the file
 * the user asked for.
 */
#include "engine/uieengine.h"

#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/uiecopia.h"
#include "core/uiememoria.h"
#include "core/uietexto.h"
#include "engine/uiederiva.h"
#include "engine/uiedestino.h"
#include "engine/uietrozos.h"

namespace fs = std::filesystem;

// ---- Workers ----

bool TIEWorker::Progress(int64_t current, int64_t total) {
    // The flag is sticky: after a cancellation the callback is not called again, so a caller that
    // goes on asking still gets false. Without a callback the flag cannot be set here.
    if (cancelled_) return false;
    if (!OnProgress) return true;
    bool cancel = false;
    OnProgress(current, total, cancel);
    if (cancel) cancelled_ = true;
    return !cancelled_;
}

std::string FormatName(TIEFormat format) {
    // The range test comes before the indexing, as a value cast from an integer could lie outside
    // the table.
    return format >= ifUnknown && format < kFormatCount ? FormatNames[format] : FormatNames[0];
}

std::string TIEImporter::Description() const {
    return "Importador " + FormatName(FileFormat());
}
std::unique_ptr<ChunkSource> TIEImporter::OpenChunks(const std::string&, const TIEOptions&) {
    // Null tells the caller that this format has no chunked reading, so it has to use Import.
    return nullptr;
}

std::string TIEExporter::Description() const {
    return "Exportador " + FormatName(FileFormat());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
    // The steady clock does not jump when the system time is changed, so the duration cannot come
    // out negative.
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ---- Registry ----
//
// The lists are function-local statics, so they exist as soon as the first
// format registers, whatever order the program's units start in.

namespace {

std::vector<TIEImporterClass>& Importers() {
    static std::vector<TIEImporterClass> list;
    return list;
}
std::vector<TIEExporterClass>& Exporters() {
    static std::vector<TIEExporterClass> list;
    return list;
}

template <class C>
void AppendUnique(std::vector<C>& list, C cls) {
    for (const C& known : list)
        if (known.Type == cls.Type) return;
    list.push_back(std::move(cls));
}

template <class C>
const C* FindIn(const std::vector<C>& list, TIEFormat format) {
    // The first match wins, so of two classes with the same format the one registered earlier is
    // used. The pointer aims into the vector: a later registration or ClearRegistry can leave it
    // dangling, so don't keep it.
    for (const C& cls : list)
        if (cls.Format == format) return &cls;
    return nullptr;
}

}  // namespace

void RegisterImporterClass(TIEImporterClass cls) {
    AppendUnique(Importers(), std::move(cls));
}
void RegisterExporterClass(TIEExporterClass cls) {
    AppendUnique(Exporters(), std::move(cls));
}

const TIEImporterClass* FindImporter(TIEFormat format) {
    return FindIn(Importers(), format);
}
const TIEExporterClass* FindExporter(TIEFormat format) {
    return FindIn(Exporters(), format);
}
bool HasImporter(TIEFormat format) {
    return FindImporter(format) != nullptr;
}
bool HasExporter(TIEFormat format) {
    return FindExporter(format) != nullptr;
}
const std::vector<TIEImporterClass>& RegisteredImporters() {
    return Importers();
}
const std::vector<TIEExporterClass>& RegisteredExporters() {
    return Exporters();
}

void ClearRegistry() {
    Importers().clear();
    Exporters().clear();
}

std::string FormatsText() {
    std::string text;
    // Starts at ifCsv to leave ifUnknown out. The text follows the order of the enumeration, not
    // that of registration, and a format with neither class is skipped.
    for (int f = ifCsv; f < kFormatCount; ++f) {
        const TIEFormat format = static_cast<TIEFormat>(f);
        const bool imports = HasImporter(format);
        const bool exports = HasExporter(format);
        if (!imports && !exports) continue;
        const char* capability =
            imports ? (exports ? "importar/exportar" : "importar") : "exportar";
        if (!text.empty()) text += ", ";
        text += std::string(FormatNames[f]) + " (" + capability + ")";
    }
    return text;
}

// ---- Export driver ----
//
// The exporter writes a temporary file beside the target (same folder, so the
// final rename never crosses file systems; same extension, for exporters that
// look at it). Only a finished export replaces the target.

namespace {

[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
    throw EIEError(
        Format("No se puede escribir el archivo \"%s\": %s.", fileName, FileErrorReason(error)));
}

// A folder is refused before any work, and a file the user may not write
// stays protected, although renaming over it would succeed (a symbolic link
// is followed: the file it points at is what gets replaced).
void CheckWritable(const std::string& fileName) {
    // ec keeps status from throwing; a target that does not exist passes both tests, since there
    // is nothing to protect.
    std::error_code ec;
    const fs::file_status status = fs::status(fileName, ec);
    if (fs::is_directory(status)) RaiseWriteError(fileName, EISDIR);
    if (fs::exists(status) && ::access(fileName.c_str(), W_OK) != 0)
        RaiseWriteError(fileName, errno);
}

void CopyExistingTarget(const std::string& fileName, TIEArchivoTemporal& temporary) {
    std::error_code ec;
    std::string reason;
    // Without an older file the temporary one stays as it was created and the exporter starts from
    // nothing. The message names fileName, the spelling the user gave, rather than the resolved
    // target.
    if (fs::exists(temporary.Target(), ec) && !temporary.CopyFrom(temporary.Target(), reason))
        throw EIEError(Format("No se puede escribir el archivo \"%s\": %s.", fileName, reason));
}

}  // namespace

namespace {

// The exporter's messages name the file it writes, the temporary one; the
// user knows only the target.
std::string NamingTheTarget(std::string message, const fs::path& temporary,
                            const std::string& fileName) {
    // The full path goes first: replacing the bare name first would break up the full path,
    // leaving the temporary folder in front of the target's name. With /d/t1.csv standing in for
    // out.csv, "/d/t1.csv" becomes "out.csv" as a whole, and a lone "t1.csv" is then caught by the
    // second pass.
    for (const std::string& from : {temporary.string(), temporary.filename().string()}) {
        const std::string to = from == temporary.string() ? fileName : ExtractFileName(fileName);
        for (size_t at = message.find(from); at != std::string::npos;
             at = message.find(from, at + to.size()))
            message.replace(at, from.size(), to);
    }
    return message;
}

// Runs write on a fresh temporary file beside target; its errors name the
// target, and memory that runs out is said so.
void WriteTemporary(const std::string& fileName, bool copyExisting, TIEArchivoTemporal& temporary,
                    const std::function<void(const std::string& temporary)>& write) {
    if (copyExisting) CopyExistingTarget(fileName, temporary);
    try {
        write(temporary.Path());
    } catch (const std::bad_alloc&) {
        throw EIEError(OutOfMemoryMessage("exportar", fileName));
    } catch (const EIECancelado&) {
        // Cancellation passes unchanged, so that callers can still tell it from a failure by its
        // type.
        throw;
    } catch (const EIEError& e) {
        throw EIEError(NamingTheTarget(e.what(), temporary.Path(), fileName));
    }
}

// The standard output gets the finished file, written in the temporary
// folder first, so that a failed export sends nothing half-made.
void WriteToStandardOutput(TIEFormat format,
                           const std::function<void(const std::string& temporary)>& write) {
    const fs::path target =
        fs::temp_directory_path() / ("korvane-salida." + std::string(FormatExtensions[format]));
    // Clears what earlier runs left for this same name before a new temporary file is made.
    RemoveStaleTemporaries(target.string());
    TIEArchivoTemporal temporary(target.string());
    // The name "-" is what error messages will show in place of the temporary path. No copy is
    // asked for, as the standard output has no older content to add to.
    WriteTemporary("-", false, temporary, write);
    // Reached only when the write returned normally; an exception leaves before a single byte is
    // sent.
    CopyToStandardOutput(temporary.Path());
}

}  // namespace

void ReplaceFileSafely(const std::string& fileName, bool copyExisting,
                       const std::function<void(const std::string& temporary)>& write) {
    // Both refusals come before the temporary file is created, so a forbidden target costs no
    // export work and stays untouched.
    CheckExportTarget(fileName);
    CheckWritable(fileName);
    RemoveStaleTemporaries(fileName);
    TIEArchivoTemporal temporary(fileName);
    WriteTemporary(fileName, copyExisting, temporary, write);
    std::string reason;
    // Until this commit the older file is still in place; an exception from WriteTemporary skips
    // it.
    if (!temporary.Commit(reason))
        throw EIEError(Format("No se puede escribir el archivo \"%s\": %s.", fileName, reason));
}

void TIEExporter::ExportRows(ExportRowSource&, const std::string&, const TIEOptions&) {
    // The default for exporters that need the whole table; one that answers true to
    // WritesRowsAsTheyCome has to override this.
    throw EIEError("Este formato no escribe las filas a medida que llegan.");
}

TIEFormat ExportFormatOf(TIEFormat format, const std::string& fileName) {
    if (format != ifUnknown) return format;
    // An explicit format wins over the extension: ifXml with "datos.csv" writes XML. "-" has no
    // extension to go by, hence the CSV default.
    return fileName == kSalidaEstandar ? ifCsv : FormatFromExtension(fileName);
}

std::unique_ptr<TIEExporter> CreateExporter(TIEFormat format, const std::string& fileName,
                                            const TIELogEvent& onLog,
                                            const TIEProgressEvent& onProgress) {
    const TIEExporterClass* cls = FindExporter(format);
    if (!cls)
        throw EIEError(
            Format("No hay exportador registrado para el formato %s.", FormatName(format)));
    // Checked before the exporter is created, so that an unsuitable format fails before any output
    // is prepared.
    if (fileName == kSalidaEstandar && !CanStreamFormat(format))
        throw EIEError(
            Format("El formato %s no se puede escribir en la salida estándar; indique un archivo.",
                   FormatName(format)));
    std::unique_ptr<TIEExporter> exporter = cls->Create();
    exporter->OnLog = onLog;
    exporter->OnProgress = onProgress;
    return exporter;
}

void RunExporter(std::unique_ptr<TIEExporter> exporter, TIEFormat format,
                 const std::string& fileName, const TIELogEvent& onLog,
                 const std::function<int64_t(TIEExporter&, const std::string&)>& write) {
    const bool toStdout = fileName == kSalidaEstandar;
    const auto start = std::chrono::steady_clock::now();
    int64_t rows = 0;
    // Runs inside WriteTemporary, so whatever it throws gets the target's name and prevents the
    // commit. It captures by reference, which holds because both drivers call it before
    // RunExporter returns.
    const auto run = [&](const std::string& path) {
        // Its log lines, like its errors, name the target, not the
        // temporary file it writes.
        if (onLog && !toStdout)
            exporter->OnLog = [&onLog, &fileName,
                               temporary = fs::path(path)](const std::string& line) {
                onLog(NamingTheTarget(line, temporary, fileName));
            };
        rows = write(*exporter, path);
        const bool cancelled = exporter->Cancelled();
        // Destroying the exporter here releases what it holds before the temporary file is renamed
        // or copied out. The cancelled flag has to be read first, as it goes with the object.
        exporter.reset();
        // An exporter may simply stop and return when Progress gives false, leaving a partial
        // file; throwing keeps that file from replacing the target.
        if (cancelled) throw EIECancelado("Exportación cancelada por el usuario.");
    };
    if (toStdout)
        WriteToStandardOutput(format, run);
    else
        ReplaceFileSafely(fileName, exporter->UpdatesExistingFile(), run);

    // Reached only after the target was replaced or the output flushed, so the line never
    // announces a failed export, and the time includes that last step.
    if (onLog)
        onLog(Format("Escritas %d fila(s) en \"%s\" (%.2f s).", rows,
                     toStdout ? std::string("salida estándar") : ExtractFileName(fileName),
                     SecondsSince(start)));
}

void ExportTable(const TIETable* table, const std::string& fileName, TIEFormat format,
                 const TIEOptions* options, const TIELogEvent& onLog,
                 const TIEProgressEvent& onProgress) {
    if (!table) throw EIEError("No hay datos que exportar.");
    // Settled before CreateExporter, which looks the format up in the registry and would find no
    // class for an unresolved ifUnknown unless one were registered for it.
    format = ExportFormatOf(format, fileName);
    // Lives until the export is over, as opts may refer to it.
    const TIEOptions defaults;
    const TIEOptions& opts = options ? *options : defaults;
    RunExporter(CreateExporter(format, fileName, onLog, onProgress), format, fileName, onLog,
                [&](TIEExporter& exporter, const std::string& path) -> int64_t {
                    exporter.Export(*table, path, opts);
                    return table->RowCount();
                });
}
