// Feeds arbitrary bytes to the XML importer through the import driver.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifXml, ".xml");
    return 0;
}
