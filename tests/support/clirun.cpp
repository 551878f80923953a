#include "clirun.h"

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

}  // namespace testsupport
