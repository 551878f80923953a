/*
 * Decides where settings and data live. ConfigFolder and DataFolder make the same test on the
 * executable's folder, so a portable copy keeps both there; otherwise they part into the XDG
 * folders. The paths are just computed: EnsureFolder is what creates a folder, and it must run
 * before the first write to one that may not exist.
 */
#include "core/uierutas.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// All programs of the suite share one base name, so the GUI and the
// command-line tool find the same settings and database.
constexpr const char* kProgramName = "korvane";

std::string ExecutablePath() {
    std::error_code ec;
    // The link leads to the running program whatever the current directory; on failure the result
    // is empty.
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : p.string();
}

bool FolderWritable(const std::string& folder) {
    // A missing folder also fails access and counts as not writable.
    return !folder.empty() && access(folder.c_str(), W_OK) == 0;
}

std::string XdgFolder(const char* variable, const char* fallbackBelowHome) {
    const char* value = std::getenv(variable);
    // An empty variable counts as unset, as the XDG rules ask.
    if (value && *value) return (fs::path(value) / kProgramName).string();
    const char* home = std::getenv("HOME");
    // Without HOME, the temporary folder stands in.
    fs::path base = (home && *home) ? fs::path(home) : fs::temp_directory_path();
    return (base / fallbackBelowHome / kProgramName).string();
}

}  // namespace

std::string ExecutableFolder() {
    const std::string exe = ExecutablePath();
    return exe.empty() ? std::string() : fs::path(exe).parent_path().string();
}

std::string ExecutableBaseName() {
    // Fixed, so renaming the executable does not change which files it finds.
    return kProgramName;
}

std::string ConfigFolder() {
    const std::string exeFolder = ExecutableFolder();
    if (FolderWritable(exeFolder)) return exeFolder;
    return XdgFolder("XDG_CONFIG_HOME", ".config");
}

std::string DataFolder() {
    const std::string exeFolder = ExecutableFolder();
    if (FolderWritable(exeFolder)) return exeFolder;
    return XdgFolder("XDG_DATA_HOME", ".local/share");
}

std::string DefaultSettingsFile() {
    return (fs::path(ConfigFolder()) / (std::string(kProgramName) + ".ini")).string();
}

std::string DefaultDatabaseFile() {
    return (fs::path(DataFolder()) / (std::string(kProgramName) + ".sqlite")).string();
}

bool EnsureFolder(const std::string& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec)) return true;
    fs::create_directories(folder, ec);
    // The folder's presence decides, not the error of the creation, so one made meanwhile by
    // another process counts as success.
    return fs::is_directory(folder, ec);
}
