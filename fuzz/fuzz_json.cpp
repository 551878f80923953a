// JSON through the import driver: the list and envelope scanner, JSON Lines,
// the parser's records, flattening, inference and the derived columns. The
// first byte picks the form the extension asks for.
#include <cstddef>
#include <cstdint>

#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    FuzzImport(data + 1, size - 1, ifJson, data[0] & 1 ? ".jsonl" : ".json");
    return 0;
}
