#include "engine/uieregistro.h"

// Each format unit offers one Register...Format() that registers its importer
// and exporter; the order of the calls is the order of the registry.
void RegisterCsvFormat();

void RegisterAllFormats() {
    RegisterCsvFormat();
}
