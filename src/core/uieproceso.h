// The running process and other processes on the same machine, as far as
// the store needs them to tell its own work in progress from what a process
// that died left behind.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

// Id of the running process.
int64_t CurrentProcessId();
// False only when the process is known not to exist any more; a process we
// may not signal, or a platform that cannot tell, counts as alive.
bool ProcessAlive(int64_t pid);

// The work of a reader that may hang or run away (a driver meeting a
// damaged file), done in a child process: body runs there and writes what
// it produces to the descriptor it is given; the parent receives those
// bytes, and separately what the child writes to its standard error.
struct TIETrabajoHijo {
    // Runs in the child; its return value is the child's exit status.
    std::function<int(int out)> Body;
    // Bytes from the child as they come; false stops the child (cancel).
    std::function<bool(std::string_view bytes)> OnData;
    // Its standard error, as it comes.
    std::function<void(std::string_view bytes)> OnStderr;
    // Called about every 100 ms while waiting; false stops the child.
    std::function<bool()> OnIdle;
    // The child is stopped when it sends nothing for this long.
    int IdleDeadlineMs = 30000;
    // Address space the child may take; 0 for no limit.
    uint64_t MemoryLimit = 0;
};

enum TIEFinHijo {
    fhTerminado,  // exited; Status holds its exit status
    fhSenal,      // ended by a signal (a crash, or memory refused); Status the signal
    fhPlazo,      // stopped: nothing came within the deadline
    fhDetenido,   // stopped because OnData or OnIdle asked for it
};

struct TIEResultadoHijo {
    TIEFinHijo Fin = fhTerminado;
    int Status = 0;
};

// False where the platform cannot run a child this way; the caller then
// runs the work itself.
bool CanRunInChild();
TIEResultadoHijo RunInChild(const TIETrabajoHijo& work);
