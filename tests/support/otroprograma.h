// What another program sees of a database this process has open: the POSIX
// locks this process holds on the file, the
// sqlite3 shell run as that other program, and a shell that keeps the
// database open meanwhile. Needs the sqlite3 shell (scripts/install-deps.sh).
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "shell.h"

namespace testsupport {

// The locks this process holds on file, one lock line each. They are read
// from the file's own lock list (the "lock:" lines of /proc/self/fdinfo of a
// descriptor this process has on it) rather than from /proc/locks: that one
// list of the whole machine can skip lines while other processes lock and
// unlock, as a parallel test run does. Nothing here opens the file, which
// would give the locks up when closed.
inline int LocksHeldOn(const std::string& file) {
    struct stat target {};
    if (::stat(file.c_str(), &target) != 0) return 0;
    const std::string pid = " " + std::to_string(::getpid()) + " ";
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        struct stat st {};
        if (::stat(entry.path().c_str(), &st) != 0) continue;
        if (st.st_dev != target.st_dev || st.st_ino != target.st_ino) continue;
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        int held = 0;
        for (std::string line; std::getline(info, line);)
            if (line.rfind("lock:", 0) == 0 && line.find(pid) != std::string::npos) ++held;
        return held;
    }
    return 0;
}

// sql run on db by the sqlite3 shell, another process; what it printed,
// its errors included.
inline std::string OutsideQuery(const std::string& db, const std::string& sql) {
    std::string out;
    RunCommand("sqlite3 " + ShellQuote(db) + " " + ShellQuote(sql) + " 2>&1", &out);
    return out;
}

// An sqlite3 shell that has read db and keeps it open (in write-ahead-log
// mode, with its shared lock) until Close or destruction.
class TOtroPrograma {
public:
    explicit TOtroPrograma(const std::string& db) : out_(OutputFile()) {
        shell_ = ::popen(("sqlite3 " + ShellQuote(db) + " > " + ShellQuote(out_) + " 2>&1").c_str(),
                         "w");
        if (!shell_) return;
        std::fputs("SELECT 'leida', COUNT(*) FROM sqlite_master;\n", shell_);
        std::fflush(shell_);
        for (int waited = 0; waited < 5000 && !Ready(); waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ~TOtroPrograma() {
        Close();
        std::filesystem::remove(out_);
    }
    TOtroPrograma(const TOtroPrograma&) = delete;
    TOtroPrograma& operator=(const TOtroPrograma&) = delete;

    // The shell has the database open and has read it.
    bool Ready() const {
        std::ifstream in(out_);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        return text.find("leida|") != std::string::npos;
    }
    void Close() {
        if (shell_) ::pclose(shell_);
        shell_ = nullptr;
    }

private:
    static std::string OutputFile() {
        static int n = 0;
        return (std::filesystem::temp_directory_path() /
                ("korvane-otro-" + std::to_string(::getpid()) + "-" + std::to_string(++n)))
            .string();
    }

    std::string out_;
    std::FILE* shell_ = nullptr;
};

}  // namespace testsupport
