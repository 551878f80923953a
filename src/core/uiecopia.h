// Replacing a whole file so that its path always holds either the old file or
// the complete new one: the new bytes go to a temporary file in the target's
// own folder (so the final rename never crosses file systems), are flushed to
// disk, and only then renamed over the target. A copy that fails half-way
// (full disk, read-only folder) leaves no partial file and the target as it
// was.
#pragma once

#include <string>

// A temporary file beside a target, removed on destruction unless Commit put
// it in the target's place. A target that is a symbolic link is replaced
// through the link, so the link keeps pointing at the new contents. Every
// temporary file of the program (exports, backups, restores, loads) is made
// here and named ".<stem>.tmp-<pid>-<n><ext>": the same extension, for
// writers that look at it, and the pid, so that what a killed process left
// can be told from a live one's work.
class TIEArchivoTemporal {
public:
    // Creates the fresh, empty temporary file; EIEError "No se puede escribir
    // el archivo ..." naming target when the folder does not take it.
    explicit TIEArchivoTemporal(const std::string& target);
    ~TIEArchivoTemporal();
    TIEArchivoTemporal(const TIEArchivoTemporal&) = delete;
    TIEArchivoTemporal& operator=(const TIEArchivoTemporal&) = delete;

    const std::string& Path() const { return path_; }
    const std::string& Target() const { return target_; }

    // Fills the temporary file with the bytes of source; false with reason
    // (Spanish) when reading or writing fails.
    bool CopyFrom(const std::string& source, std::string& reason);
    // Flushes the temporary file to disk and renames it over the target (an
    // existing target's permissions are kept); false with reason on failure,
    // the target then untouched.
    bool Commit(std::string& reason);

private:
    std::string target_;
    std::string path_;
};

// Removes the temporary files of target (every temporary file of ours in
// the folder when target is the folder itself) whose process is gone:
// killed before it could clean up. A live process's work stays.
void RemoveStaleTemporaries(const std::string& target);

// source copied over target (overwriting) through a temporary file; false
// with reason when it fails, the target then as it was.
bool CopyFileSafely(const std::string& source, const std::string& target, std::string& reason);
