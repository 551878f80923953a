// Value masks and the value-field line of the settings file with arbitrary
// input: a mask never crashes or reads out of bounds whatever it holds, and
// any list of names survives the trip through its settings line.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "chart/uiechartdata.h"
#include "chart/uiechartini.h"
#include "chart/uiemascara.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    double value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (const TIERegional& r : {RegionalEspanol(), RegionalIngles()}) {
        FormatearConMascara(value, text, r);
        TextoMoneda(value, r);
        TextoGeneral(value, r);
    }
    // Names split at NUL bytes; empty names are not kept by the line.
    TIEStringArray names;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\0', start), text.size());
        if (end > start) names.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    if (SplitCamposY(JoinCamposY(names)) != names) std::abort();
    return 0;
}
