// The commands of korvane-cli. Returns the process's exit status: 0 success,
// 1 error, 2 bad usage, 130 cancelled.
#pragma once

#include <string>
#include <vector>

int RunCli(const std::vector<std::string>& args);
