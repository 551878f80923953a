#include "engine/uieengine.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <filesystem>
#include <new>
#include <system_error>

#include "core/uiememoria.h"
#include "core/uieproceso.h"
#include "core/uietexto.h"
#include "engine/uiederiva.h"
#include "engine/uiedestino.h"
#include "engine/uietrozos.h"

namespace fs = std::filesystem;

// ---- Workers ----

bool TIEWorker::Progress(int64_t current, int64_t total) {
    if (cancelled_) return false;
    if (!OnProgress) return true;
    bool cancel = false;
    OnProgress(current, total, cancel);
    if (cancel) cancelled_ = true;
    return !cancelled_;
}

std::string FormatName(TIEFormat format) {
    return format >= ifUnknown && format < kFormatCount ? FormatNames[format] : FormatNames[0];
}

std::string TIEImporter::Description() const {
    return "Importador " + FormatName(FileFormat());
}
std::unique_ptr<ChunkSource> TIEImporter::OpenChunks(const std::string&, const TIEOptions&) {
    return nullptr;
}

std::string TIEExporter::Description() const {
    return "Exportador " + FormatName(FileFormat());
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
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

// The path the export really replaces: a symbolic link is followed, so the
// link keeps pointing at the new contents. A folder is refused before any
// work, and a file the user may not write stays protected, although
// renaming over it would succeed.
fs::path ExportTarget(const std::string& fileName) {
    fs::path target(fileName);
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) target = std::move(resolved);
    }
    const fs::file_status status = fs::status(target, ec);
    if (fs::is_directory(status)) RaiseWriteError(fileName, EISDIR);
    if (fs::exists(status) && ::access(target.c_str(), W_OK) != 0) RaiseWriteError(fileName, errno);
    return target;
}

// Temporary files are named ".<stem>.tmp-<pid>-<n><ext>".
std::string TemporaryPrefix(const fs::path& target) {
    return "." + target.stem().string() + ".tmp-";
}

// The pid in the name of a temporary file of an export to target:
// prefix, pid, "-", counter, the extension, and perhaps the ".XXXXXX" that
// the ZIP library adds to its own temporary file while it writes an .xlsx.
// 0 when the name is not one of those.
int64_t TemporaryOwner(std::string_view name, std::string_view prefix, std::string_view ext) {
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    int64_t pid = 0;
    const auto r = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (r.ec != std::errc() || r.ptr == name.data() + name.size() || *r.ptr != '-') return 0;
    name.remove_prefix(static_cast<size_t>(r.ptr - name.data()) + 1);
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0 || digits == std::string_view::npos) return 0;
    name.remove_prefix(digits);
    if (!name.starts_with(ext)) return 0;
    name.remove_prefix(ext.size());
    return name.empty() || (name.size() == 7 && name[0] == '.') ? pid : 0;
}

// Removes the temporary files of earlier exports to target whose process
// is gone (killed before it could clean up); others' work in progress stays.
void RemoveStaleTemporaries(const fs::path& target) {
    const std::string prefix = TemporaryPrefix(target);
    const std::string ext = target.extension().string();
    const fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const int64_t owner = TemporaryOwner(it->path().filename().string(), prefix, ext);
        std::error_code ignored;
        if (owner != 0 && !ProcessAlive(owner) && it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

// Creates a fresh, empty temporary file beside target; O_EXCL makes sure no
// existing file (nor a link planted in its place) is ever written through.
fs::path CreateTemporaryBeside(const fs::path& target, const std::string& fileName) {
    static unsigned counter = 0;
    const fs::path folder = target.parent_path();
    const std::string ext = target.extension().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const std::string name = TemporaryPrefix(target) + std::to_string(getpid()) + "-" +
                                 std::to_string(++counter) + ext;
        const fs::path candidate = folder / name;
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return candidate;
        }
        if (errno != EEXIST) RaiseWriteError(fileName, errno);
    }
    RaiseWriteError(fileName, EEXIST);
}

// Removes the temporary file when the export does not finish.
class TTemporaryFile {
public:
    explicit TTemporaryFile(fs::path path) : path_(std::move(path)) {}
    ~TTemporaryFile() {
        if (!path_.empty()) {
            std::error_code ec;
            fs::remove(path_, ec);
        }
    }
    TTemporaryFile(const TTemporaryFile&) = delete;
    TTemporaryFile& operator=(const TTemporaryFile&) = delete;
    const fs::path& Path() const { return path_; }
    void Release() { path_.clear(); }

private:
    fs::path path_;
};

void CopyExistingTarget(const fs::path& target, const fs::path& temporary,
                        const std::string& fileName) {
    std::error_code ec;
    if (!fs::exists(target, ec)) return;
    fs::copy_file(target, temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) RaiseWriteError(fileName, ec.value());
}

// Puts the finished temporary file in the target's place, keeping the
// permissions of the file it replaces.
void ReplaceTarget(const fs::path& temporary, const fs::path& target, const std::string& fileName) {
    std::error_code ec;
    const fs::file_status old = fs::status(target, ec);
    if (fs::is_regular_file(old)) fs::permissions(temporary, old.permissions(), ec);
    fs::rename(temporary, target, ec);
    if (ec) RaiseWriteError(fileName, ec.value());
}

}  // namespace

namespace {

// The exporter's messages name the file it writes, the temporary one; the
// user knows only the target.
std::string NamingTheTarget(std::string message, const fs::path& temporary,
                            const std::string& fileName) {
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
void WriteTemporary(const fs::path& target, const std::string& fileName, bool copyExisting,
                    const TTemporaryFile& temporary,
                    const std::function<void(const std::string& temporary)>& write) {
    if (copyExisting) CopyExistingTarget(target, temporary.Path(), fileName);
    try {
        write(temporary.Path().string());
    } catch (const std::bad_alloc&) {
        throw EIEError(OutOfMemoryMessage("exportar", fileName));
    } catch (const EIECancelado&) {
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
    RemoveStaleTemporaries(target);
    TTemporaryFile temporary(CreateTemporaryBeside(target, "-"));
    WriteTemporary(target, "-", false, temporary, write);
    CopyToStandardOutput(temporary.Path().string());
}

}  // namespace

void ReplaceFileSafely(const std::string& fileName, bool copyExisting,
                       const std::function<void(const std::string& temporary)>& write) {
    CheckExportTarget(fileName);
    const fs::path target = ExportTarget(fileName);
    RemoveStaleTemporaries(target);
    TTemporaryFile temporary(CreateTemporaryBeside(target, fileName));
    WriteTemporary(target, fileName, copyExisting, temporary, write);
    ReplaceTarget(temporary.Path(), target, fileName);
    temporary.Release();
}

void TIEExporter::ExportRows(ExportRowSource&, const std::string&, const TIEOptions&) {
    throw EIEError("Este formato no escribe las filas a medida que llegan.");
}

TIEFormat ExportFormatOf(TIEFormat format, const std::string& fileName) {
    if (format != ifUnknown) return format;
    return fileName == kSalidaEstandar ? ifCsv : FormatFromExtension(fileName);
}

std::unique_ptr<TIEExporter> CreateExporter(TIEFormat format, const std::string& fileName,
                                            const TIELogEvent& onLog,
                                            const TIEProgressEvent& onProgress) {
    const TIEExporterClass* cls = FindExporter(format);
    if (!cls)
        throw EIEError(
            Format("No hay exportador registrado para el formato %s.", FormatName(format)));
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
        exporter.reset();
        if (cancelled) throw EIECancelado("Exportación cancelada por el usuario.");
    };
    if (toStdout)
        WriteToStandardOutput(format, run);
    else
        ReplaceFileSafely(fileName, exporter->UpdatesExistingFile(), run);

    if (onLog)
        onLog(Format("Escritas %d fila(s) en \"%s\" (%.2f s).", rows,
                     toStdout ? std::string("salida estándar") : ExtractFileName(fileName),
                     SecondsSince(start)));
}

void ExportTable(const TIETable* table, const std::string& fileName, TIEFormat format,
                 const TIEOptions* options, const TIELogEvent& onLog,
                 const TIEProgressEvent& onProgress) {
    if (!table) throw EIEError("No hay datos que exportar.");
    format = ExportFormatOf(format, fileName);
    const TIEOptions defaults;
    const TIEOptions& opts = options ? *options : defaults;
    RunExporter(CreateExporter(format, fileName, onLog, onProgress), format, fileName, onLog,
                [&](TIEExporter& exporter, const std::string& path) -> int64_t {
                    exporter.Export(*table, path, opts);
                    return table->RowCount();
                });
}
