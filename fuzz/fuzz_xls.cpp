// Feeds bytes to the .xls importer: the compound-file container, the BIFF
// records and, for other content, the hand-over to another importer.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifXls, ".xls");
    return 0;
}
