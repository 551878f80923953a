// Where the foreign fixtures (files made by other programs) are, for the
// engine tests and the Qt tests alike. The folder lies outside the project,
// so a lone clone has none: the tests that need it skip, naming the folder
// looked for, unless KORVANE_REQUIRE_FIXTURES=1 asks for them.
#pragma once

#include <string>

namespace testsupport {

// $KORVANE_FIXTURES when set, else the folder the build was configured with.
std::string SharedFixturesFolder();
// Empty when the folder is there; otherwise why not, naming the folder.
std::string MissingSharedFixtures();
// True under KORVANE_REQUIRE_FIXTURES=1: a missing folder is then a failure.
bool SharedFixturesRequired();

}  // namespace testsupport
