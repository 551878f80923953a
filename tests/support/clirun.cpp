/*
 * Runs the command-line tool as a child process and gathers its exit status and both output
 * streams. One way goes through the shell and returns when the command ends; the other forks and
 * execs directly, so that the process it signals is the tool itself and not a shell. Both use
 * fixed file names in the caller's scratch folder, so two runs that share a folder must not
 * overlap.
 */
#include "clirun.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

namespace testsupport {

CliOutcome RunCli(const std::string& program, const std::string& database, const std::string& args,
                  const TempDir& scratch, const std::string& env) {
    const std::string errFile = scratch.File("stderr.txt");
    CliOutcome o;
    o.status = RunCommand(env + " " + ShellQuote(program) + " --db " + ShellQuote(database) + " " +
                              args + " 2>" + ShellQuote(errFile),
                          &o.out);
    o.err = ReadAll(errFile);
    return o;
}

CliOutcome InterruptCli(const std::string& program, const std::string& database,
                        const std::vector<std::string>& args, const std::string& marker,
                        const TempDir& scratch, std::chrono::milliseconds settle) {
    const std::string outFile = scratch.File("stdout.txt");
    const std::string errFile = scratch.File("stderr.txt");
    // Emptied before the start, so that a line of an earlier run is never
    // taken for this one's: the interrupt would then come before the tool
    // has its handler.
    WriteAll(outFile, "");
    WriteAll(errFile, "");
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>("--db"),
                            const_cast<char*>(database.c_str())};
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    CliOutcome o;
    const pid_t pid = fork();
    // The default outcome, status -1 and no text, also stands for a fork that failed.
    if (pid < 0) return o;
    if (pid == 0) {
        // There is no O_CREAT here: the files exist because WriteAll made them before the fork.
        const int out = open(outFile.c_str(), O_WRONLY | O_APPEND);
        const int err = open(errFile.c_str(), O_WRONLY | O_APPEND);
        if (out < 0 || err < 0 || dup2(out, STDOUT_FILENO) < 0 || dup2(err, STDERR_FILENO) < 0)
            _exit(127);
        execv(program.c_str(), argv.data());
        // _exit keeps the child from running the test program's exit handlers and flushing its
        // copied buffers.
        _exit(127);
    }
    int status = 0;
    bool ended = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Once waitpid has reaped the child, ended must stay true: the pid is no longer ours to signal
    // or wait for.
    while (!ended && ReadAll(errFile).find(marker) == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ended = waitpid(pid, &status, WNOHANG) == pid;
    }
    if (!ended) {
        std::this_thread::sleep_for(settle);
        kill(pid, SIGINT);
        waitpid(pid, &status, 0);
    }
    o.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = ReadAll(outFile);
    o.err = ReadAll(errFile);
    return o;
}

}  // namespace testsupport
