// The set-up every workflow test shares, GoogleTest or Qt Test: the formats
// registered, the store's log lines sent to the activity log, the store
// connected, and a workflow context over the store, the log, the test's
// dialogs and its progress runner.
#pragma once

#include <string>

#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "formats/uieregistro.h"
#include "store/uiestore.h"

namespace testsupport {

inline void WireWorkflow(TIEContextoFlujo& ctx, TIEStore& store, TIEBitacora& log,
                         TIEDialogos& dialogs, TIEEjecutor& runner) {
    RegisterAllFormats();
    store.OnLog = [&log](const std::string& s) { log.Log(s); };
    store.Connect();
    ctx.Store = &store;
    ctx.Bitacora = &log;
    ctx.Dialogos = &dialogs;
    ctx.Ejecutor = &runner;
}

// True when some line of the activity log holds text.
inline bool Logged(const TIEBitacora& log, const std::string& text) {
    for (const auto& line : log.Lines())
        if (line.find(text) != std::string::npos) return true;
    return false;
}

}  // namespace testsupport
