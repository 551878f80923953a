// Delimited text through the import driver: detection of the separator,
// quoting, header promotion, inference and the derived columns.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifCsv, ".csv");
    return 0;
}
