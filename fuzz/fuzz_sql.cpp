// Feeds arbitrary bytes to the SQL importer through the import driver.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifSql, ".sql");
    return 0;
}
