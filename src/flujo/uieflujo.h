// The import and export workflows: from a chosen file to a table of the
// database and from a table (or what the grid shows) to a file, with every
// question, log line and progress run. The GUI and the command-line tool run
// these same functions with their own TIEDialogos and TIEEjecutor.
#pragma once

#include <functional>
#include <string>

#include "core/uietypes.h"
#include "engine/uieformat.h"
#include "flujo/uiebitacora.h"
#include "flujo/uieprogreso.h"
#include "store/uiestore.h"

struct TIEContextoFlujo {
    TIEStore* Store = nullptr;
    TIEBitacora* Bitacora = nullptr;
    TIEDialogos* Dialogos = nullptr;
    TIEEjecutor* Ejecutor = nullptr;
    // The table open in the grid ("" when none).
    std::string TablaAbierta;
    // A search text or a column filter is in force in the grid.
    bool FiltroActivo = false;
    // The grid shows the result of an SQL statement instead of a table.
    bool RejillaEsConsulta = false;
    // Re-reads the table list and opens the given table ("" = the one that
    // was open). May be empty.
    std::function<void(const std::string&)> RefreshAndOpen;
};

enum TIEFinFlujo { ffCompletado, ffCancelado, ffError, ffDesistido };

struct TIEResultadoImportacion {
    TIEFinFlujo Fin = ffDesistido;
    TIEResultadoCarga Carga;
    std::string Error;  // the message of a failure
};

struct TIEResultadoExportacion {
    TIEFinFlujo Fin = ffDesistido;
    std::string Error;
};

TIEResultadoImportacion ImportarArchivo(TIEContextoFlujo& ctx, const std::string& fileName,
                                        TIEFormat format, const TIEOptions& options);

// Several files one after another, each with its own result in the log; a
// failure stops nothing but a cancel stops the rest. The summary says how
// many were imported and names the others.
class ImportBatch {
public:
    explicit ImportBatch(size_t files) : files_(files) {}
    // Counts a file's result; false once the batch is to stop.
    bool Add(const std::string& fileName, const TIEResultadoImportacion& result);
    // The summary line (and, after a cancel, the files left), to the log.
    void Report(TIEBitacora& log) const;
    bool Cancelled() const { return cancelled_; }
    bool AllImported() const { return failed_.empty() && skipped_.empty() && !cancelled_; }

private:
    size_t files_;
    int imported_ = 0;
    TIEStringArray failed_, skipped_;
    bool cancelled_ = false;
};

// The files in order through ImportarArchivo, with the summary when more
// than one.
ImportBatch ImportarArchivos(TIEContextoFlujo& ctx, const TIEStringArray& fileNames,
                             TIEFormat format, const TIEOptions& options);

// The "Tabla existente" question: mode replace without asking when the table
// does not exist; false when the answer is none of the four.
bool PreguntarTablaExistente(TIEContextoFlujo& ctx, const std::string& tableName,
                             TIEModoCarga& mode);

// The structure report, logged line by line; sql, when not empty, adds the
// "DDL ejecutado: " line.
void InformarEstructura(TIEContextoFlujo& ctx, const TIETable& table, const std::string& sql);

// Exports the open table, or only what the grid shows (onlyFiltered, an SQL
// result in the grid, or no table name), to fileName.
TIEResultadoExportacion ExportarTabla(TIEContextoFlujo& ctx, const std::string& fileName,
                                      TIEFormat format, const TIEOptions& options,
                                      bool onlyFiltered);
