// Shell commands from tests, for the GoogleTest and the Qt tests alike: other
// programs that read back what ours wrote, and the tool itself.
#pragma once

#include <string>

namespace testsupport {

// Runs a shell command; returns its exit status (-1 when it did not exit by
// itself) and fills output with what it printed on standard output.
int RunCommand(const std::string& command, std::string* output = nullptr);
// Single-quotes a text for the shell.
std::string ShellQuote(const std::string& text);

}  // namespace testsupport
