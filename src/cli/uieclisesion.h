// What every command of korvane-cli works with: the terminal, the log, the
// store of the chosen database and the workflow context wired together, and
// the exit statuses.
#pragma once

#include <string>

#include "cli/uiecliargs.h"
#include "cli/uieclilineas.h"
#include "cli/uieclitty.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "store/uiestore.h"

inline constexpr int kExitOk = 0;
inline constexpr int kExitError = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitCancelled = 130;

// --db, else the GUI's database.
std::string DatabasePath(const TArgumentosCli& args);
// Where the process logs go: the "logs" folder beside --db's database, else
// the program's own.
std::string LogsFolder(const TArgumentosCli& args);
// "ERROR: message" on standard error; returns kExitError.
int Fail(const std::string& message);

struct Session {
    explicit Session(const TArgumentosCli& args);
    int ExitOf(TIEFinFlujo fin) const;
    // Connects to the database; false, the error said, when table is not in
    // it (the commands that read a table start so).
    bool ConnectWithTable(const std::string& table);

    TTerminal terminal;
    LogLineFilter shown;
    TIEBitacora log;
    TCliEjecutor ejecutor;
    TCliDialogos dialogos;
    TIEStore store;
    TIEContextoFlujo ctx;
};
