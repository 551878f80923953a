/*
 * Runs shell commands, capturing what they print, and quotes words for them.
 */
#include "shell.h"

#include <sys/wait.h>

#include <array>
#include <cstdio>

namespace testsupport {

int RunCommand(const std::string& command, std::string* output) {
    FILE* p = popen(command.c_str(), "r");
    if (!p) return -1;
    std::array<char, 4096> buf{};
    std::string out;
    size_t n;
    // Reads to the end before pclose, so long output cannot block the command.
    while ((n = fread(buf.data(), 1, buf.size(), p)) > 0)
        out.append(buf.data(), n);
    int status = pclose(p);
    if (output) *output = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ShellQuote(const std::string& text) {
    std::string out = "'";
    for (char c : text) {
        // A quote closes the string, adds an escaped one and reopens it: it's gives 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

}  // namespace testsupport
