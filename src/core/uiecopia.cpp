#include "core/uiecopia.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <filesystem>
#include <vector>

#include "core/uieformato.h"
#include "core/uieproceso.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

namespace fs = std::filesystem;

namespace {

// Closes a descriptor however the function that opened it ends.
class TDescriptor {
public:
    explicit TDescriptor(int fd) : fd_(fd) {}
    ~TDescriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    TDescriptor(const TDescriptor&) = delete;
    TDescriptor& operator=(const TDescriptor&) = delete;
    int Get() const { return fd_; }
    // Closes now; false when the close itself reports a write error.
    bool Close() {
        // The number is given up before closing, so the destructor cannot close it again when it
        // may already belong to another file.
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        // write may take less than it was given: after 300 of 1000 bytes the loop goes on with the
        // other 700. A call interrupted by a signal before writing anything is simply repeated.
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// A symbolic link is followed: the file it points at is what gets replaced.
fs::path ResolvedTarget(const std::string& target) {
    std::error_code ec;
    if (fs::is_symlink(target, ec)) {
        // canonical needs the file at the end of the link to exist; when it does not, the path is
        // used as given.
        fs::path resolved = fs::canonical(target, ec);
        if (!ec) return resolved;
    }
    return fs::path(target);
}

// The rename is only durable once the folder's entry is on disk too.
void SyncFolder(const fs::path& folder) {
    // A bare file name has an empty parent path, which stands for the current folder. A failure
    // here is not reported, because the rename has already taken place.
    TDescriptor dir(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY));
    if (dir.Get() >= 0) ::fsync(dir.Get());
}

[[noreturn]] void RaiseWriteError(const std::string& fileName, int error) {
    throw EIEError(
        Format("No se puede escribir el archivo \"%s\": %s.", fileName, FileErrorReason(error)));
}

std::string TemporaryPrefix(const fs::path& target) {
    return "." + target.stem().string() + ".tmp-";
}

// The pid in the name of a temporary file: prefix (".<stem>.tmp-", or any
// stem when prefix is empty), pid, "-", counter, the extension (any when ext
// is empty), and perhaps the ".XXXXXX" that the ZIP library adds to its own
// temporary file while it writes an .xlsx. 0 when the name is not one.
int64_t TemporaryOwner(std::string_view name, std::string_view prefix, std::string_view ext) {
    if (prefix.empty()) {
        const size_t tmp = name.rfind(".tmp-");
        if (!name.starts_with('.') || tmp == std::string_view::npos || tmp == 0) return 0;
        prefix = name.substr(0, tmp + 5);
    }
    if (!name.starts_with(prefix)) return 0;
    name.remove_prefix(prefix.size());
    int64_t pid = 0;
    const auto r = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (r.ec != std::errc() || r.ptr == name.data() + name.size() || *r.ptr != '-') return 0;
    name.remove_prefix(static_cast<size_t>(r.ptr - name.data()) + 1);
    const size_t digits = name.find_first_not_of("0123456789");
    if (digits == 0) return 0;
    if (digits == std::string_view::npos) return ext.empty() ? pid : 0;
    name.remove_prefix(digits);
    if (ext.empty()) return name.starts_with('.') ? pid : 0;
    if (!name.starts_with(ext)) return 0;
    name.remove_prefix(ext.size());
    return name.empty() || (name.size() == 7 && name[0] == '.') ? pid : 0;
}

}  // namespace

void RemoveStaleTemporaries(const std::string& target) {
    std::error_code ec;
    const fs::path path(target);
    const bool folderWide = fs::is_directory(path, ec);
    const std::string prefix = folderWide ? std::string() : TemporaryPrefix(path);
    const std::string ext = folderWide ? std::string() : path.extension().string();
    const fs::path folder =
        folderWide ? path : (path.parent_path().empty() ? fs::path(".") : path.parent_path());
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const int64_t owner = TemporaryOwner(it->path().filename().string(), prefix, ext);
        std::error_code ignored;
        if (owner != 0 && owner != CurrentProcessId() && !ProcessAlive(owner) &&
            it->is_regular_file(ignored))
            fs::remove(it->path(), ignored);
    }
}

TIEArchivoTemporal::TIEArchivoTemporal(const std::string& target) {
    const fs::path resolved = ResolvedTarget(target);
    target_ = resolved.string();
    static unsigned counter = 0;
    const std::string prefix = TemporaryPrefix(resolved) + std::to_string(::getpid()) + "-";
    const std::string ext = resolved.extension().string();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const fs::path candidate =
            resolved.parent_path() / (prefix + std::to_string(++counter) + ext);
        // O_EXCL: never write through a file or link already standing there.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = candidate.string();
            return;
        }
        if (errno != EEXIST) RaiseWriteError(target, errno);
    }
    RaiseWriteError(target, EEXIST);
}

TIEArchivoTemporal::~TIEArchivoTemporal() {
    if (!path_.empty()) ::unlink(path_.c_str());
}

bool TIEArchivoTemporal::CopyFrom(const std::string& source, std::string& reason) {
    TDescriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.Get() < 0) {
        reason = Format("no se puede leer \"%s\": %s", source, FileErrorReason(errno));
        return false;
    }
    // Truncating drops whatever the file held, so a second CopyFrom starts again from nothing.
    TDescriptor out(::open(path_.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC));
    if (out.Get() < 0) {
        reason = FileErrorReason(errno);
        return false;
    }
    std::vector<char> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            reason = Format("no se puede leer \"%s\": %s", source, FileErrorReason(errno));
            return false;
        }
        if (!WriteAll(out.Get(), buffer.data(), static_cast<size_t>(n))) {
            reason = FileErrorReason(errno);
            return false;
        }
    }
    // Closed by hand because some file systems report a failed write only at this point, and the
    // destructor would lose that result.
    if (!out.Close()) {
        reason = FileErrorReason(errno);
        return false;
    }
    return true;
}

bool TIEArchivoTemporal::Commit(std::string& reason) {
    {
        // Opened again because the object keeps a path and no descriptor; fsync works on the file,
        // so it also covers bytes written through a descriptor that is now closed.
        TDescriptor fd(::open(path_.c_str(), O_RDWR | O_CLOEXEC));
        // A delayed write error (a full disk seen only at the flush) shows up
        // here, before the old file is given up.
        if (fd.Get() < 0 || ::fsync(fd.Get()) != 0 || !fd.Close()) {
            reason = FileErrorReason(errno);
            return false;
        }
    }
    struct stat old {};
    // The mode is set before the rename, so the new contents do not first appear under the
    // temporary file's own mode. Without an existing regular target, the mode stays 0666 less the
    // umask.
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode))
        ::chmod(path_.c_str(), old.st_mode & 07777);
    if (::rename(path_.c_str(), target_.c_str()) != 0) {
        reason = FileErrorReason(errno);
        return false;
    }
    // The temporary name no longer exists, so the destructor must have nothing to delete.
    path_.clear();
    SyncFolder(fs::path(target_).parent_path());
    return true;
}

bool CopyFileSafely(const std::string& source, const std::string& target, std::string& reason) {
    try {
        TIEArchivoTemporal temporary(target);
        // A failed copy skips Commit, and leaving the block then deletes the temporary file.
        return temporary.CopyFrom(source, reason) && temporary.Commit(reason);
    } catch (const EIEError& e) {
        reason = e.what();
        return false;
    }
}
