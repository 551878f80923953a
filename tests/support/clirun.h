// korvane-cli run as a process, the way the tests of its commands drive it:
// its exit status and what it printed on each stream.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "testsupport.h"

namespace testsupport {

// What one run of the tool gave.
struct CliOutcome {
    int status = -1;  // the exit status; -1 when it did not exit by itself
    std::string out;  // standard output
    std::string err;  // standard error
};

// Runs `env program --db database args` through the shell: args are shell
// words, quoted by the caller; env is what goes before the program (variables
// for it, or an `env -u ...` call). Standard error passes through a file of
// scratch.
CliOutcome RunCli(const std::string& program, const std::string& database, const std::string& args,
                  const TempDir& scratch, const std::string& env = "");

// Starts `program --db database args` (no shell between), waits until its
// standard error shows marker (a minute at the most) and settle longer, then
// sends SIGINT as Ctrl+C would and waits for the tool to end. A tool that
// ends before marker shows is not sent it.
CliOutcome InterruptCli(const std::string& program, const std::string& database,
                        const std::vector<std::string>& args, const std::string& marker,
                        const TempDir& scratch,
                        std::chrono::milliseconds settle = std::chrono::milliseconds(0));

}  // namespace testsupport
