// Work run in several processes at once, for what several copies of the
// program do to one file at the same time.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace testsupport {

// Forks count processes, each running body with its number and exiting with
// what it returns; true when every one of them ended with status 0.
inline bool InProcesses(int count, const std::function<int(int)>& body) {
    std::vector<pid_t> children;
    for (int i = 0; i < count; ++i) {
        const pid_t pid = fork();
        if (pid == 0) _exit(body(i));
        if (pid > 0) children.push_back(pid);
    }
    bool allOk = static_cast<int>(children.size()) == count;
    for (const pid_t pid : children) {
        int status = 0;
        allOk = waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0 &&
                allOk;
    }
    return allOk;
}

}  // namespace testsupport
