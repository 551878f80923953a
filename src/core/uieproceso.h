// The running process and other processes on the same machine, as far as
// the store needs them to tell its own work in progress from what a process
// that died left behind.
#pragma once

#include <cstdint>

// Id of the running process.
int64_t CurrentProcessId();
// False only when the process is known not to exist any more; a process we
// may not signal, or a platform that cannot tell, counts as alive.
bool ProcessAlive(int64_t pid);
