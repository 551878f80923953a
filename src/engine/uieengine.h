// The importer and exporter base classes, their registry, and the drivers that
// run an import or an export: everything that is the same for every format.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

#include "core/uieformato.h"
#include "core/uietypes.h"
#include "engine/uieformat.h"

// A finished Spanish log line without time stamp.
using TIELogEvent = std::function<void(const std::string&)>;
// Item being processed (0-based), total (0 or less when unknown), and a flag
// the callee sets to ask for cancellation.
using TIEProgressEvent = std::function<void(int64_t current, int64_t total, bool& cancel)>;

// What importers and exporters share: the callbacks, the cancellation flag and
// the helpers that use them.
class TIEWorker {
public:
    virtual ~TIEWorker() = default;
    virtual TIEFormat FileFormat() const = 0;
    virtual std::string Description() const = 0;

    TIELogEvent OnLog;
    TIEProgressEvent OnProgress;
    bool Cancelled() const { return cancelled_; }

protected:
    void Log(const std::string& text) const {
        if (OnLog) OnLog(text);
    }
    template <class... A>
    void LogFmt(std::string_view pattern, const A&... args) const {
        if (OnLog) OnLog(Format(pattern, args...));
    }
    // True to go on; false once cancelled (and from then on).
    bool Progress(int64_t current, int64_t total);

private:
    bool cancelled_ = false;
};

class ChunkSource;

class TIEImporter : public TIEWorker {
public:
    std::string Description() const override;  // "Importador " + format name
    // Reads fileName into the empty table, obeying options.
    virtual void Import(const std::string& fileName, TIETable& table,
                        const TIEOptions& options) = 0;
    // A format whose records can be read chunk by chunk gives the file so,
    // for an import that never holds the whole table (its Import must read
    // the same records); null for the others.
    virtual std::unique_ptr<ChunkSource> OpenChunks(const std::string& fileName,
                                                    const TIEOptions& options);
};

class ExportRowSource;

class TIEExporter : public TIEWorker {
public:
    std::string Description() const override;  // "Exportador " + format name
    // Writes table to fileName, replacing whatever is there.
    virtual void Export(const TIETable& table, const std::string& fileName,
                        const TIEOptions& options) = 0;
    // An exporter that adds to an existing file (a database) rather than
    // writing a new one gets a copy of the existing target to work on.
    virtual bool UpdatesExistingFile() const { return false; }
    // A format that writes its rows as they come takes them from rows (read
    // in order; what it lays out before the first row is measured by a pass
    // of its own) instead of a whole table; its Export goes through the same
    // code, so both write the same bytes.
    virtual bool WritesRowsAsTheyCome() const { return false; }
    virtual void ExportRows(ExportRowSource& rows, const std::string& fileName,
                            const TIEOptions& options);
};

// ---- Registry ----

struct TIEImporterClass {
    std::type_index Type;
    TIEFormat Format;
    std::string Description;
    std::function<std::unique_ptr<TIEImporter>()> Create;
};
struct TIEExporterClass {
    std::type_index Type;
    TIEFormat Format;
    std::string Description;
    std::function<std::unique_ptr<TIEExporter>()> Create;
};

void RegisterImporterClass(TIEImporterClass cls);
void RegisterExporterClass(TIEExporterClass cls);

template <class T>
void RegisterImporter() {
    T prototype;
    RegisterImporterClass({typeid(T), prototype.FileFormat(), prototype.Description(),
                           [] { return std::unique_ptr<TIEImporter>(new T()); }});
}
template <class T>
void RegisterExporter() {
    T prototype;
    RegisterExporterClass({typeid(T), prototype.FileFormat(), prototype.Description(),
                           [] { return std::unique_ptr<TIEExporter>(new T()); }});
}

const TIEImporterClass* FindImporter(TIEFormat format);
const TIEExporterClass* FindExporter(TIEFormat format);
bool HasImporter(TIEFormat format);
bool HasExporter(TIEFormat format);
const std::vector<TIEImporterClass>& RegisteredImporters();
const std::vector<TIEExporterClass>& RegisteredExporters();
std::string FormatsText();
// Empties the registry; for tests that register a format of their own.
void ClearRegistry();

// The display name of a format; that of ifUnknown for a value out of range.
std::string FormatName(TIEFormat format);
// Seconds since start, for the drivers' log lines.
double SecondsSince(std::chrono::steady_clock::time_point start);

// ---- Drivers ----

std::unique_ptr<TIETable> ImportFile(const std::string& fileName, TIEFormat format,
                                     const TIEOptions* options, const TIELogEvent& onLog,
                                     const TIEProgressEvent& onProgress);

// Writes to a temporary file beside the target and renames it over the target
// only on success: a failed or cancelled export leaves no partial file and an
// older file untouched.
void ExportTable(const TIETable* table, const std::string& fileName, TIEFormat format,
                 const TIEOptions* options, const TIELogEvent& onLog,
                 const TIEProgressEvent& onProgress);
// The format an export writes: format, or when it is ifUnknown the one of
// the file's extension (CSV for the standard output).
TIEFormat ExportFormatOf(TIEFormat format, const std::string& fileName);
// The exporter of the format, set up with onLog and onProgress; raises when
// there is none or it cannot write to the standard output.
std::unique_ptr<TIEExporter> CreateExporter(TIEFormat format, const std::string& fileName,
                                            const TIELogEvent& onLog,
                                            const TIEProgressEvent& onProgress);
// Runs write(exporter, path) the way ExportTable writes (a temporary file
// or the standard output, then the log line with the rows written).
void RunExporter(std::unique_ptr<TIEExporter> exporter, TIEFormat format,
                 const std::string& fileName, const TIELogEvent& onLog,
                 const std::function<int64_t(TIEExporter&, const std::string&)>& write);

// Runs write on a fresh temporary file beside fileName and puts that file in
// fileName's place only when write returns; an exception from write (a
// failure or EIECancelado) removes it and leaves an older fileName untouched.
// With copyExisting the temporary file starts as a copy of the older file.
void ReplaceFileSafely(const std::string& fileName, bool copyExisting,
                       const std::function<void(const std::string& temporary)>& write);
