#include "formats/uieregistro.h"

#include "formats/uieaccess.h"
#include "formats/uiecsv.h"
#include "formats/uiedbf.h"
#include "formats/uiehtml.h"
#include "formats/uiejson.h"
#include "formats/uiepdf.h"
#include "formats/uiesql.h"
#include "formats/uiexls.h"
#include "formats/uiexlsx.h"
#include "formats/uiexml.h"

void RegisterAllFormats() {
    // The order of the calls is the order of the registry; registering a
    // format twice is harmless, the registry keeps it once.
    RegisterCsvFormat();
    RegisterXlsxFormat();
    RegisterXlsFormat();
    RegisterDbfFormat();
    RegisterAccessFormat();
    RegisterXmlFormat();
    RegisterHtmlFormat();
    RegisterSqlFormat();
    RegisterPdfFormat();
    RegisterJsonFormat();
}
