/*
 * Decides whether a path may be written over and sends finished bytes to the standard output. A
 * shared map holds the paths in use, each resolved to one spelling and counted, and every export
 * target is resolved the same way before it is compared. The output functions turn a short write
 * or a failed flush into an EIEError, so a caller must flush last to learn of bytes still
 * buffered.
 */
#include "engine/uiedestino.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

namespace fs = std::filesystem;

namespace {

struct TProtected {
    std::string what;
    int count = 0;
};

// Keyed by the path with its folders resolved, so that another spelling of
// the same place (a relative path, a link to the folder) is recognised.
std::map<std::string, TProtected>& Protected() {
    static std::map<std::string, TProtected> paths;
    return paths;
}

// weakly_canonical accepts a path whose last parts do not exist yet, so a new target resolves too;
// on failure the path is kept as given.
std::string Resolved(const std::string& path) {
    std::error_code ec;
    const fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    return ec ? path : p.string();
}

}  // namespace

void ProtectFromExport(const std::string& path, const std::string& what) {
    TProtected& entry = Protected()[Resolved(path)];
    entry.what = what;
    // Two calls for one path need two calls of UnprotectFromExport before the entry goes; the
    // latest reason replaces the earlier one.
    ++entry.count;
}

void UnprotectFromExport(const std::string& path) {
    auto& paths = Protected();
    const auto it = paths.find(Resolved(path));
    if (it != paths.end() && --it->second.count <= 0) paths.erase(it);
}

std::string ProtectedTargetReason(const std::string& fileName) {
    const std::string target = Resolved(fileName);
    std::error_code ec;
    // The text comparison also matches a protected file that does not exist, where equivalent
    // reports an error through ec and yields false.
    for (const auto& [path, entry] : Protected()) {
        // A hard link reaches the same file under another name.
        if (path == target || fs::equivalent(path, target, ec)) return "es " + entry.what;
    }
    // A missing target passes, and so does a folder, which CheckWritable in the engine refuses
    // with its own message.
    const fs::file_status status = fs::status(target, ec);
    if (!ec && fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status))
        return "ya existe y no es un archivo normal (es un dispositivo, una tubería o un socket)";
    return "";
}

void CheckExportTarget(const std::string& fileName) {
    const std::string reason = ProtectedTargetReason(fileName);
    if (!reason.empty())
        throw EIEError(Format("No se exporta sobre \"%s\": %s.", fileName, reason));
}

bool CanStreamFormat(TIEFormat format) {
    return format == ifCsv || format == ifXml || format == ifHtml || format == ifSql ||
           format == ifJson;
}

void CopyToStandardOutput(const std::string& path) {
    std::FILE* in = std::fopen(path.c_str(), "rb");
    if (!in)
        throw EIEError(
            Format("No se puede leer el archivo \"%s\": %s.", path, FileErrorReason(errno)));
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(in, std::fclose);
    char buffer[1 << 16];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;)
        WriteStandardOutput(std::string_view(buffer, n));
    FlushStandardOutput();
}

namespace {

[[noreturn]] void OutputFailed(int err) {
    // A failure that left no reason behind is still one.
    throw EIEError(
        Format("No se pudo escribir la salida: %s.", FileErrorReason(err != 0 ? err : EIO)));
}

}  // namespace

void WriteStandardOutput(std::string_view bytes) {
    if (bytes.empty()) return;
    // Cleared first, so that an old errno is not reported as the reason for this failure.
    errno = 0;
    if (std::fwrite(bytes.data(), 1, bytes.size(), stdout) != bytes.size()) OutputFailed(errno);
}

void FlushStandardOutput() {
    errno = 0;
    // ferror also catches a failure left on the stream by an earlier write, even when this flush
    // has nothing to send.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) OutputFailed(errno);
}
