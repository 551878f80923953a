// korvane-cli run as a process, the way the tests of its commands drive it:
// its exit status and what it printed on each stream.
#pragma once

#include <string>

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

}  // namespace testsupport
