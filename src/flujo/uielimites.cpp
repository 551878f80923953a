/*
 * Turns three settings numbers into milliseconds or bytes and hands each to the setter of its
 * limit, where a missing value ends up as the default.
 */
#include "flujo/uielimites.h"

#include <algorithm>

#include "core/uiememoria.h"
#include "core/uietypes.h"
#include "formats/uieaccess.h"
#include "store/uieesperabloqueo.h"

void ApplyLimitSettings(const TIEIniFile& ini) {
    // Missing and negative both mean the default, while 0 stays a zero wait. Capping before
    // multiplying keeps the product in an int: 5000 seconds become 3600000 ms.
    const int64_t seconds = ini.ReadInteger("General", "EsperaBloqueoSeg", -1);
    SetDefaultBusyTimeout(seconds < 0 ? kDefaultBusyTimeoutMs
                                      : static_cast<int>(std::min<int64_t>(seconds, 3600) * 1000));
    const int64_t access = ini.ReadInteger("General", "PlazoAccessSeg", 0);
    SetAccessReadDeadline(access > 0 ? static_cast<int>(std::min<int64_t>(access, 86400) * 1000)
                                     : 0);
    const int64_t megabytes = ini.ReadInteger("General", "MemoriaImportacionMB", 0);
    SetImportMemoryBudget(megabytes > 0 ? static_cast<uint64_t>(megabytes) << 20 : 0);
}

void ApplyLimitSettingsFrom(const std::string& path) {
    try {
        ApplyLimitSettings(TIEIniFile(path));
    } catch (const EIEError&) {
        // The settings file's own trouble is reported where it is read.
    }
}
