// Feeds bytes to the PDF text-table importer: a table or an EIEError, never a
// crash, a hang or an unbounded allocation.
#include "fuzzsupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzImport(data, size, ifPdf, ".pdf");
    return 0;
}
