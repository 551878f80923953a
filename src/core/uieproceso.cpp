#include "core/uieproceso.h"

#include <cerrno>

#if defined(_WIN32)
#include <process.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

int64_t CurrentProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int64_t>(getpid());
#endif
}

bool ProcessAlive(int64_t pid) {
    if (pid <= 0) return false;
#if defined(_WIN32)
    return true;
#else
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}
