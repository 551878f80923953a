#include "engine/uieregistro.h"

// Each format unit offers one Register...Format() that registers its importer
// and exporter; the order of the calls is the order of the registry. A format
// not yet built keeps its two lines commented out.
void RegisterCsvFormat();
//
void RegisterXlsxFormat();
//
void RegisterXlsFormat();
//
void RegisterDbfFormat();
//
void RegisterAccessFormat();
//
void RegisterXmlFormat();
//
void RegisterHtmlFormat();
//
void RegisterSqlFormat();
//
void RegisterPdfFormat();

void RegisterAllFormats() {
    // Registering a class twice is harmless: the registry keeps it once.
    RegisterCsvFormat();
    //
    RegisterXlsxFormat();
    //
    RegisterXlsFormat();
    //
    RegisterDbfFormat();
    //
    RegisterAccessFormat();
    //
    RegisterXmlFormat();
    //
    RegisterHtmlFormat();
    //
    RegisterSqlFormat();
    //
    RegisterPdfFormat();
}
