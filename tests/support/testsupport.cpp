/*
 * Gives tests their own folders, byte-exact file reads and writes, fixture paths and checks for
 * installed programs. The checks go through RunCommand and look only at the exit status.
 */
#include "testsupport.h"

#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    for (int attempt = 0; attempt < 100; ++attempt) {
        fs::path p = fs::temp_directory_path() /
                     ("korvane-test-" + std::to_string(getpid()) + "-" + std::to_string(rd()));
        // create_directory returns false when the folder already exists, so a name in use is tried
        // again with another random number and never shared.
        if (fs::create_directory(p)) {
            path_ = p;
            return;
        }
    }
    throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
    // The error_code keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    fs::remove_all(path_, ec);
}

std::string TempDir::Write(const std::string& name, const std::string& bytes) const {
    const std::string path = File(name);
    WriteAll(path, bytes);
    return path;
}

std::string Fixture(const std::string& relative) {
    return std::string(KORVANE_TEST_FIXTURES) + "/" + relative;
}

std::string SharedFixture(const std::string& relative) {
    return SharedFixturesFolder() + "/" + relative;
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    // A file that cannot be opened reads as an empty text, with no error.
    ss << in.rdbuf();
    return ss.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool HaveTool(const std::string& tool) {
    // The shell looks the program up without running it.
    return RunCommand("command -v " + ShellQuote(tool) + " >/dev/null 2>&1") == 0;
}

bool PythonHasModule(const std::string& module) {
    if (!fs::exists("/usr/bin/python3")) return false;
    // module goes into the Python statement as it is, so it must be a plain module name.
    return RunCommand("/usr/bin/python3 -c 'import " + module + "' >/dev/null 2>&1") == 0;
}

}  // namespace testsupport
