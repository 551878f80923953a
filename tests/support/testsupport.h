// Helpers shared by the engine tests: temporary folders, fixture paths and
// access to Debian's Python for interoperability checks.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixturefolder.h"
#include "shell.h"

// Skips the current test, naming the folder looked for, when the foreign
// fixtures are absent; fails it instead under KORVANE_REQUIRE_FIXTURES=1.
// Call it first in every test (or SetUp) that reads SharedFixture().
#define SKIP_WITHOUT_SHARED_FIXTURES()                                                   \
    do {                                                                                 \
        const std::string missingFixtures_ = testsupport::MissingSharedFixtures();       \
        if (!missingFixtures_.empty()) {                                                 \
            if (testsupport::SharedFixturesRequired()) GTEST_FAIL() << missingFixtures_; \
            GTEST_SKIP() << missingFixtures_;                                            \
        }                                                                                \
    } while (0)

// Skips the current test when a program it checks our files with is not
// installed.
#define REQUIRE_TOOL(tool)                                                          \
    do {                                                                            \
        if (!testsupport::HaveTool(tool))                                           \
            GTEST_SKIP() << tool << " no está instalado (scripts/install-deps.sh)"; \
    } while (0)

namespace testsupport {

// A fresh folder under the system's temporary folder, removed on destruction.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }
    // Writes bytes into the file name of the folder; its path.
    std::string Write(const std::string& name, const std::string& bytes) const;

private:
    std::filesystem::path path_;
};

// Path of a small fixture of our own: tests/fixtures/<relative>.
std::string Fixture(const std::string& relative);
// Path of a fixture made by other programs, in SharedFixturesFolder().
std::string SharedFixture(const std::string& relative);

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);

// True when the program is on the PATH.
bool HaveTool(const std::string& tool);
// True when Debian's /usr/bin/python3 can import the module.
bool PythonHasModule(const std::string& module);

// Unmounts a file system a test mounted, however the test ends.
struct TUnmount {
    explicit TUnmount(std::string folder) : Folder(std::move(folder)) {}
    ~TUnmount() { RunCommand("umount " + ShellQuote(Folder) + " 2>/dev/null"); }
    TUnmount(const TUnmount&) = delete;
    TUnmount& operator=(const TUnmount&) = delete;
    std::string Folder;
};

}  // namespace testsupport
