/*
 * Holds one process-wide lock wait in milliseconds, starting at the default, and stores a negative
 * setting as 0.
 */
#include "store/uieesperabloqueo.h"

namespace {

int& BusyTimeoutSetting() {
    static int ms = kDefaultBusyTimeoutMs;
    return ms;
}

}  // namespace

int DefaultBusyTimeout() {
    return BusyTimeoutSetting();
}

void SetDefaultBusyTimeout(int milliseconds) {
    BusyTimeoutSetting() = milliseconds < 0 ? 0 : milliseconds;
}
