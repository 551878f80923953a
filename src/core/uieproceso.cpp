/*
 * Runs a piece of work in a forked child and passes its output to the caller's callbacks while
 * watching for silence and cancellation. Two pipes link the processes, one for data and one for
 * standard error. RunInChild loops until both close or a stop is asked for, then reaps the child
 * and tells how it ended. Where forking is not available, CanRunInChild says so and RunInChild
 * raises.
 */
#include "core/uieproceso.h"

#include <cerrno>

#if defined(_WIN32)
#include <process.h>
#else
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#endif

#include "core/uietypes.h"

int64_t CurrentProcessId() {
#if defined(_WIN32)
    return _getpid();
#else
    return static_cast<int64_t>(getpid());
#endif
}

bool ProcessAlive(int64_t pid) {
    // To kill, 0 and negative numbers mean process groups, not one process.
    if (pid <= 0) return false;
#if defined(_WIN32)
    return true;
#else
    // Signal 0 delivers nothing and just tests the target. ESRCH means that no such process
    // exists; EPERM means it does but belongs to someone else.
    return kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH;
#endif
}

bool CanRunInChild() {
#if defined(_WIN32)
    return false;
#else
    return true;
#endif
}

#if defined(_WIN32)
TIEResultadoHijo RunInChild(const TIETrabajoHijo&) {
    throw EIEError("No se puede leer en un proceso aparte en este sistema.");
}
#else
namespace {

void CloseBoth(int fds[2]) {
    for (int i = 0; i < 2; ++i)
        if (fds[i] >= 0) close(fds[i]);
}

// An exception must not leave this function: it would unwind into the child's copy of the parent's
// stack. It becomes exit status 1.
[[noreturn]] void ChildMain(const TIETrabajoHijo& work, int out, int err) {
    dup2(err, STDERR_FILENO);
    close(err);
    if (work.MemoryLimit > 0) {
        const rlimit limit{work.MemoryLimit, work.MemoryLimit};
        setrlimit(RLIMIT_AS, &limit);
    }
    int status = 1;
    try {
        status = work.Body(out);
    } catch (...) {
        status = 1;
    }
    close(out);
    _exit(status);  // no atexit handlers, no flush of the parent's buffers
}

}  // namespace

TIEResultadoHijo RunInChild(const TIETrabajoHijo& work) {
    // -1 marks an end not opened yet, which CloseBoth skips when a pipe fails.
    int data[2] = {-1, -1}, err[2] = {-1, -1};
    if (pipe2(data, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) {
        CloseBoth(data);
        CloseBoth(err);
        throw EIEError("No se pudo crear el proceso de lectura (sin tuberías).");
    }
    const pid_t pid = fork();
    if (pid < 0) {
        CloseBoth(data);
        CloseBoth(err);
        throw EIEError("No se pudo crear el proceso de lectura.");
    }
    if (pid == 0) {
        close(data[0]);
        close(err[0]);
        ChildMain(work, data[1], err[1]);
    }
    // The parent must drop its write ends, or the pipes would stay open after the child exits and
    // the loop would not see their end.
    close(data[1]);
    close(err[1]);

    using Clock = std::chrono::steady_clock;
    auto lastData = Clock::now();
    TIEResultadoHijo result;
    bool stopped = false, dataOpen = true, errOpen = true;
    char buffer[1 << 16];
    while (dataOpen || errOpen) {
        // poll ignores a descriptor of -1, so a closed pipe takes no further part. The timeout of
        // 100 ms lets OnIdle and the deadline be checked during silence.
        pollfd fds[2] = {{dataOpen ? data[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
        poll(fds, 2, 100);
        for (int i = 0; i < 2; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
            // 0 is the end of the pipe and a negative result an error; both retire it.
            if (n <= 0) {
                (i == 0 ? dataOpen : errOpen) = false;
                continue;
            }
            const std::string_view bytes(buffer, static_cast<size_t>(n));
            if (i == 1) {
                if (work.OnStderr) work.OnStderr(bytes);
                continue;
            }
            // Data alone renews the deadline; messages on standard error do not.
            lastData = Clock::now();
            if (work.OnData && !work.OnData(bytes)) {
                result.Fin = fhDetenido;
                stopped = true;
            }
        }
        if (!stopped && work.OnIdle && !work.OnIdle()) {
            result.Fin = fhDetenido;
            stopped = true;
        }
        if (!stopped && Clock::now() - lastData > std::chrono::milliseconds(work.IdleDeadlineMs)) {
            result.Fin = fhPlazo;
            stopped = true;
        }
        if (stopped) break;
    }
    if (stopped) kill(pid, SIGKILL);
    close(data[0]);
    close(err[0]);
    int status = 0;
    // Reaps the child so that no zombie remains, trying again when a signal interrupts the wait.
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child killed here also ended by a signal; returning now keeps the reason already set.
    if (stopped) return result;
    if (WIFSIGNALED(status)) {
        result.Fin = fhSenal;
        result.Status = WTERMSIG(status);
    } else {
        result.Status = WEXITSTATUS(status);
    }
    return result;
}
#endif
