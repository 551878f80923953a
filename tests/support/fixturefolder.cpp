/*
 * Picks the fixtures folder from the environment or the build, and turns its absence into a
 * message for the skip macros.
 */
#include "fixturefolder.h"

#include <cstdlib>
#include <filesystem>

namespace testsupport {

std::string SharedFixturesFolder() {
    const char* chosen = std::getenv("KORVANE_FIXTURES");
    // A variable set to nothing counts as unset.
    if (chosen && *chosen) return chosen;
    return KORVANE_FIXTURES_DIR;
}

std::string MissingSharedFixtures() {
    const std::string folder = SharedFixturesFolder();
    std::error_code error;
    // With an error_code, a path that cannot be examined counts as missing instead of throwing.
    if (std::filesystem::is_directory(folder, error)) return "";
    return "foreign fixtures not found: looked for the folder " + folder +
           " (set KORVANE_FIXTURES to choose another)";
}

bool SharedFixturesRequired() {
    const char* required = std::getenv("KORVANE_REQUIRE_FIXTURES");
    return required && std::string(required) == "1";
}

}  // namespace testsupport
