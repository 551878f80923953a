// A small tmpfs mounted over a fresh folder, for the faults a real disk
// gives: a full disk (writes past its size fail with ENOSPC) and a read-only
// medium (remounted read-only). Mounting needs the right to mount; a test
// that cannot get one skips and says why.
#pragma once

#include <gtest/gtest.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "testsupport.h"

class TMontajeTmpfs {
public:
    // size as mount takes it: "256k", "1m".
    explicit TMontajeTmpfs(const std::string& size) : path_(dir_.File("tmpfs")) {
        std::filesystem::create_directory(path_);
        const std::string options = "size=" + size;
        if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0)
            mounted_ = true;
        else
            error_ = std::strerror(errno);
    }
    ~TMontajeTmpfs() {
        if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
    }
    TMontajeTmpfs(const TMontajeTmpfs&) = delete;
    TMontajeTmpfs& operator=(const TMontajeTmpfs&) = delete;

    bool Mounted() const { return mounted_; }
    const std::string& Error() const { return error_; }
    std::string File(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }
    // Remounts read-only (true) or read-write again (false).
    bool SetReadOnly(bool readOnly) {
        const unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
        return ::mount("tmpfs", path_.c_str(), "tmpfs", flags, nullptr) == 0;
    }

private:
    testsupport::TempDir dir_;
    std::string path_;
    bool mounted_ = false;
    std::string error_;
};

#define SKIP_WITHOUT_TMPFS(m)                                                             \
    if (!(m).Mounted())                                                                   \
    GTEST_SKIP() << "No se pudo montar un tmpfs en " << (m).Path() << " (" << (m).Error() \
                 << "): hace falta poder montar para esta prueba de fallos."
