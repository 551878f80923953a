// The maintenance of the database in use: a dated backup of the database and
// of the settings file, restoring a backup (after a safety copy of the current
// file), compaction, and a reset that drops every table. Each runs as a
// logged process with its questions, boxes and log lines; the window and the
// command-line tool supply how to ask, how to choose a file, and what to
// refresh around the store.
#pragma once

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>

#include "flujo/uiebitacora.h"
#include "flujo/uieflujo.h"
#include "store/uiecomandos.h"
#include "store/uiestore.h"

struct TIEContextoMantto {
    TIEStore* Store = nullptr;
    TIEBitacora* Bitacora = nullptr;
    // Questions (caption, text, kind) and boxes; OnLog is not used (lines go
    // to Bitacora).
    TIEInterfazComando Ui;
    std::string SettingsFile;  // "" when there is none
    std::string TablaAbierta;  // the table open in the grid
    std::string SeparadorMiles = ".";
    std::string SeparadorDecimal = ",";
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };

    // The file to write the backup to, proposed in a folder under a
    // time-stamped name (whose FreeCopyName in the folder it goes to is what
    // a chooser proposes); "" when the user gave none.
    std::function<std::string(const std::string& folder, const std::string& name)> ElegirRespaldo;
    // The backup to restore, chosen starting in a folder; "" when none.
    std::function<std::string(const std::string& folder)> ElegirRestaurar;

    // What the window around the store does (each may be empty):
    // settings and the open table's view state written now;
    std::function<void()> GuardarEstado;
    // the grid query is about to close: stop showing it;
    std::function<void()> SoltarRejilla;
    // the open table, its search and the chart forgotten (a reset);
    std::function<void()> OlvidarTabla;
    // a dropped table's filter state erased;
    std::function<void(const std::string&)> BorrarEstadoFiltro;
    // re-read the tables and open the preferred one (else the first);
    std::function<void(const std::string&)> RefreshAndOpen;
    // busy cursor on and off; status bar and caption again.
    std::function<void()> BeginBusy, EndBusy, UpdateStatus;
};

struct TIEResultadoMantto {
    TIEFinFlujo Fin = ffDesistido;
    std::string Archivo;      // the copy written (backup) or read (restore)
    std::string CopiaPrevia;  // the safety copy of a restore
    std::string Aviso;        // a warning of the backup
    std::string Error;
};

// "%d bytes", "#,##0.0 KB" or "#,##0.0 MB"; "?" for a negative size.
std::string HumanSize(int64_t size, const std::string& thousands = ".",
                      const std::string& decimal = ",");
// The safety copy of a restore: the database path without extension,
// "_antes_de_restaurar_", yyyymmdd_hhnnss and the extension.
std::string SafetyCopyName(const std::string& database, std::time_t moment);
// path, or when something stands there already (two copies within one
// second), the first free one of path with "_2", "_3"... before its
// extension: a copy made by the program never replaces an earlier one.
std::string FreeCopyName(const std::string& path);

// Backup: chooses the target (ElegirRespaldo), refuses what an export refuses (the database and its
// companions under any spelling, devices, pipes, sockets), copies the database with the online
// backup (no disconnection needed, consistent whatever else writes) and the settings file beside it
// under its time-stamped name.
TIEResultadoMantto Respaldar(TIEContextoMantto& ctx);
// Restore: chooses the backup (ElegirRestaurar), refuses the database itself,
// a file that is not a database and a damaged one, asks, and then, only with
// the file in sole use (no other connection left open on it after the busy
// timeout), keeps a safety copy and copies the backup, read through SQLite
// with its log, into the database. A failure at any point leaves the
// database in use as it was.
TIEResultadoMantto Restaurar(TIEContextoMantto& ctx);
// Asks and compacts (VACUUM).
TIEResultadoMantto Compactar(TIEContextoMantto& ctx);
// Lists, asks twice, drops every table in one transaction with the file in
// sole use, and compacts; a failure drops nothing and is reported.
TIEResultadoMantto Reiniciar(TIEContextoMantto& ctx);

// Before switching to fileName: asks before creating a missing file and
// refuses a file that is not a database (box "Base de datos"). True when the
// switch may go ahead.
bool PuedeCambiarBaseDatos(const TIEInterfazComando& ui, const std::string& fileName);
