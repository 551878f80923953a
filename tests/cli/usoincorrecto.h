// The message of the bad usage that ParseArguments finds in args; empty when
// it finds none.
#pragma once

#include <string>
#include <vector>

#include "cli/uiecliargs.h"

inline std::string ParseError(const std::vector<std::string>& args) {
    try {
        ParseArguments(args);
    } catch (const EUsoIncorrecto& e) {
        return e.what();
    }
    return "";
}
