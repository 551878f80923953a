// An advisory lock on a file shared by several processes, taken on a
// companion file (path + ".lock") that is never removed: removing it while
// another process waits on it would hand that process a lock on a file no
// one else can see. The lock is an flock, held by the open file, so two
// threads of one process exclude each other as two processes do.
#pragma once

#include <string>

class TIECerrojoArchivo {
public:
    // Waits until the lock of path is free and takes it; EIEError naming path
    // when the companion file cannot be opened or created.
    explicit TIECerrojoArchivo(const std::string& path);
    ~TIECerrojoArchivo();
    TIECerrojoArchivo(const TIECerrojoArchivo&) = delete;
    TIECerrojoArchivo& operator=(const TIECerrojoArchivo&) = delete;

    static std::string LockFileOf(const std::string& path) { return path + ".lock"; }

private:
    int fd_ = -1;
};
