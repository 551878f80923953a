/*
 * Opens the companion file and blocks until its exclusive lock is granted; the lock lasts as long
 * as the object.
 */
#include "core/uiecerrojo.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "core/uieformato.h"
#include "core/uietypes.h"

TIECerrojoArchivo::TIECerrojoArchivo(const std::string& path) {
    const std::string lockFile = LockFileOf(path);
    fd_ = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd_ < 0) throw EIEError(Format("No se puede escribir el archivo \"%s\".", path));
    while (::flock(fd_, LOCK_EX) != 0) {
        // A signal may interrupt the wait, which is no failure, so the lock is asked for again.
        if (errno == EINTR) continue;
        ::close(fd_);
        throw EIEError(Format("No se puede escribir el archivo \"%s\".", path));
    }
}

TIECerrojoArchivo::~TIECerrojoArchivo() {
    // Closing the only descriptor of the open file releases its lock.
    ::close(fd_);
}
