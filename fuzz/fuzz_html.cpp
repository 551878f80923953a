// Feeds arbitrary bytes to the HTML importer through the import driver.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifHtml, ".html");
    return 0;
}
