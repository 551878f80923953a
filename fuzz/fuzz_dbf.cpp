// Feeds arbitrary bytes to the DBF reader as a .dbf file.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifDbf, ".dbf");
    return 0;
}
