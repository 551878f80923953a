/*
 * Passes the arguments, without the program name, to RunCli and returns its status.
 */
#include <string>
#include <vector>

#include "cli/uiecli.h"

int main(int argc, char** argv) {
    return RunCli(std::vector<std::string>(argv + 1, argv + argc));
}
