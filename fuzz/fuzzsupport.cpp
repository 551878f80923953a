/*
 * Passes fuzz bytes through a file named after the process id, so parallel fuzzers don't collide,
 * and runs the import driver on it. Only EIEError is absorbed; any other exception reaches the
 * fuzzer as a failure.
 */
#include "fuzzsupport.h"

#include <unistd.h>

#include <cstdio>
#include <string>

#include "core/uietypes.h"
#include "engine/uieengine.h"
#include "formats/uieregistro.h"

void FuzzImport(const uint8_t* data, size_t size, TIEFormat format, const char* extension) {
    // The static initializer registers the formats once per process, before the first import.
    static bool registered = (RegisterAllFormats(), true);
    (void)registered;
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    std::string path = std::string(dir) + "/korvane-fuzz-" + std::to_string(getpid()) + extension;
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return;
    if (size) fwrite(data, 1, size, f);
    fclose(f);
    try {
        TIEOptions options;
        auto table = ImportFile(path, format, &options, nullptr, nullptr);
    } catch (const EIEError&) {
        // A clean refusal is a correct answer to bad input.
    }
    unlink(path.c_str());
}
