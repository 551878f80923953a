// The SQLite store: the one object through which the program reaches its
// database file. It owns the connection, the one transaction and the grid
// query (the dataset the data grid shows, a filtered export reads and the
// chart walks); it loads imported tables, turns searches and column filters
// into SQL, and drops, deletes, describes and compacts.
//
// Errors are raised as EIEError (Spanish message; a statement error carries
// SQLite's own text) and EIECancelado when the user cancelled a load.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/uietypes.h"
#include "engine/uiedataset.h"
#include "engine/uieengine.h"
#include "engine/uieimportacion.h"

class TIESqlConnection;
struct TIEPlanConsulta;
enum TIEClaseSentencia : int;

// ---- Loading ----

enum TIEModoCarga : int {
    mcReemplazar = 0,  // drop any table of that name and create it again
    mcAnadir = 1,      // append; create the table when it does not exist
    mcNueva = 2,       // create under the first free name (ventas, ventas_2, ...)
    // Append, after deleting the rows the source column marks as the same
    // file's, all in one transaction: a failure leaves the table as it was.
    mcReemplazarArchivo = 3,
};

// The file a load's rows come from as its source column marks them, and its
// size: a load given one records itself in the table of loads, which is how a
// later import of the same file into the table is recognised.
struct FileIdentity {
    std::string Name;  // what the source column holds for its rows
    int64_t Bytes = -1;
};

// What the table already holds of a file.
struct EarlierLoad {
    bool Checkable = false;  // the table has the source column
    int64_t Rows = 0;        // its rows of that name; 0 when the file is not in it
    std::string Date;        // "dd/mm/yyyy hh:nn" of the last load of that size; "" unknown
};

// The table where loads are recorded; never listed among the user's tables.
inline constexpr const char* kLoadsTable = "korvane_archivos_cargados";

struct TIEResultadoCarga {
    std::string Tabla;     // the table actually loaded
    int32_t Filas = 0;     // rows inserted; after a cancel or error, those committed
    std::string SqlTabla;  // CREATE TABLE executed, empty when none
    int32_t Omitidas = 0;  // imported columns the target lacks (mcAnadir)
};

// ---- Display masks of result columns ----

// True when the name, ASCII letters in capitals, ends in "_ANO" or "_AÑO".
bool IsYearColumn(std::string_view name);
// "#,##0", "#,##0.####", "hh:nn:ss" or "" by field type.
std::string DisplayMaskFor(TIEDataType dataType);
// Sets every field's DisplayFormat (year columns get none).
void ApplyDisplayFormats(TIEDataset& dataset);

// ---- Files ----

// Size in bytes, -1 when the file does not exist.
int64_t FileSizeOf(const std::string& path);

// True for the name of the work table of a load in progress (or of one that
// was interrupted): such tables are never listed.
bool IsWorkTableName(std::string_view name);
// True for a name SQLite keeps for itself ("sqlite_" in any letter case).
bool IsReservedTableName(std::string_view name);

// ---- The store ----

class TIEStore {
public:
    // Sets up the store for fileName; nothing is opened yet.
    explicit TIEStore(std::string fileName);
    // Disconnect (commits an active transaction), then releases everything.
    ~TIEStore();
    TIEStore(const TIEStore&) = delete;
    TIEStore& operator=(const TIEStore&) = delete;

    const std::string& FileName() const { return fileName_; }
    TIELogEvent OnLog;            // the store's log lines; may be empty
    TIEProgressEvent OnProgress;  // progress of LoadTable; may be empty

    // ---- Connection ----
    // Opens (creating the file when missing) unless open; logs
    // "Conectado a SQLite %s -> %s".
    void Connect();
    // Closes the grid query, commits an active transaction, closes the file.
    void Disconnect();
    bool Connected() const;
    // How long a write waits for another process (10 s unless set); applies
    // to the open connection and to later ones.
    void SetBusyTimeout(int milliseconds);
    // "SELECT sqlite_version()"; "?" when it fails or there is no connection.
    std::string SQLiteVersion();

    // ---- Transaction ----
    bool InTransaction() const;
    void StartTransaction();
    // Commits and closes the grid query.
    void Commit();
    void Rollback();

    // ---- Catalogue (each connects when needed, except GetFieldTypes) ----
    bool TableExists(std::string_view name);   // ASCII case ignored
    void GetTableNames(TIEStringArray& list);  // sqlite_ tables left out, by name
    void GetFieldNames(std::string_view table, TIEStringArray& list);  // empty when missing
    void GetFieldTypes(std::string_view table, TIEStringArray& list);  // "name=TYPE"

    // ---- Result sets ----
    // Results are not fetched: the count comes from one COUNT(*) of the same
    // query and rows are read in pages when asked for (TIEDataset); a walk
    // with First/Next or OpenWalk streams them. Any change made through the
    // store makes open results read again; the grid query is closed by it.
    // The grid query ("IEQuery"); open after OpenSQL/OpenTable/OpenFiltered.
    TIEDataset& Query() { return *query_; }
    const TIEDataset& Query() const { return *query_; }
    // Opens sql as the grid query; on an error the grid query is closed, on
    // a cancelled count it keeps what it showed.
    // One statement with result columns: anything else is refused, not run.
    void OpenSQL(const std::string& sql);
    void OpenTable(std::string_view table);  // SELECT * FROM table
    void CloseQuery();
    // A query of the caller's own, display masks applied.
    std::unique_ptr<TIEDataset> OpenQuery(const std::string& sql);
    // Called while a result is opened (every 50 ms while it is counted, every
    // 4096 rows while a statement that cannot be paged is read whole), for
    // opens under a progress window; cancelling raises EIECancelado
    // "Lectura cancelada por el usuario.".
    TIEProgressEvent OnFetchProgress;

    // ---- Statements ----
    // Runs every statement of sql, commits, returns the rows changed by the
    // data-changing statements among them.
    int64_t ExecSQL(const std::string& sql);
    int64_t Changes();  // SELECT changes()
    // Grows with every change made through the store: a figure read at the
    // same value still holds.
    uint64_t ChangeCount() const;
    int64_t CountRows(std::string_view table);

    // ---- Loading ----
    // Fills result as far as the load came, also when it raises.
    void LoadTable(TIEResultadoCarga& result, const TIETable& table, const std::string& tableName,
                   TIEModoCarga mode);
    // The same load with its rows taken from rows as they come (the
    // columns are rows.Columns()): an error raised by rows on the way
    // ends the load as any other error does.
    // source, when given, is recorded with the load; mcReemplazarArchivo
    // needs it.
    void LoadRows(TIEResultadoCarga& result, LoadRowSource& rows, const std::string& tableName,
                  TIEModoCarga mode, const FileIdentity* source = nullptr);
    // Whether the table already holds rows of that file: rows of its name in
    // the source column, and a recorded load of that name with that size or
    // none recorded at all (rows loaded before loads were recorded, or
    // written otherwise), which is taken as the same file.
    EarlierLoad FindEarlierLoad(std::string_view table, const FileIdentity& file);
    // True when the table has the imported columns in order with matching
    // names and kind groups; differences (may be null) gets one line each.
    bool CheckStructure(const TIETable* table, std::string_view tableName,
                        TIEStringArray* differences);
    std::string UniqueTableName(std::string_view base);

    // ---- Filters ----
    // SELECT * FROM table [WHERE ...]: the rows of a table that a search
    // text and column filters select. The grid, the exports and the command
    // line all reach a table's rows through it. With searchIsRegex the
    // search text is a regular expression.
    std::string FilteredSQL(std::string_view table, std::string_view searchText,
                            const TIEFiltrosColumna& filters, bool searchIsRegex = false);
    // Opens FilteredSQL in the grid query; returns the statement in sql.
    void OpenFiltered(std::string& sql, std::string_view table, std::string_view searchText,
                      const TIEFiltrosColumna& filters, bool searchIsRegex = false);
    // OpenFiltered with the rows in an order (store/uieorden.h:
    // OrderByToSQL); the rows are counted without it.
    void OpenFilteredInOrder(std::string& sql, std::string_view table, std::string_view searchText,
                             const TIEFiltrosColumna& filters, bool searchIsRegex,
                             const std::string& orderBy);
    // FilteredSQL as a query of the caller's own (OpenQuery).
    std::unique_ptr<TIEDataset> OpenFilteredQuery(std::string_view table,
                                                  std::string_view searchText,
                                                  const TIEFiltrosColumna& filters,
                                                  bool searchIsRegex = false);
    // The rows the same statement would return; the grid query is untouched.
    int64_t CountFiltered(std::string_view table, std::string_view searchText,
                          const TIEFiltrosColumna& filters, bool searchIsRegex = false);

    // ---- Table operations ----
    void DropTable(std::string_view table);  // a missing table is not an error
    // Rows whose field equals value (numbers as numbers or text, text
    // exactly); 0 and nothing done when an argument is blank.
    int64_t DeleteRowsWhere(std::string_view table, std::string_view field, std::string_view value);
    // Distinct "Archivo_Origen" values as "file=rows" lines by file name;
    // -1 without that column or without a connection.
    int CountSourceFiles(std::string_view table, TIEStringArray& list);
    // CREATE statements of the table, its indexes and triggers, CR LF.
    std::string StructureSQL(std::string_view table);
    // Writes the structure script (UTF-8, no BOM); no file for a missing table.
    void SaveStructure(std::string_view table, const std::string& fileName);
    // VACUUM; sizes of the file before and after.
    void Compact(int64_t& before, int64_t& after);
    // Copies the committed database to target with the online backup from
    // this connection (store/uiearchivobd.h: BackupDatabase), so that a
    // database opened only for reading is copied as it is read; returns the
    // copy's size.
    int64_t Backup(const std::string& target);

    // ---- Statements typed by the user (uiesentencia.h) ----
    // What sql is, asked of SQLite by preparing its first statement; raises
    // the statement's error when it cannot be prepared.
    TIEClaseSentencia ClassifyStatement(const std::string& sql);
    // Runs work with SQLite calling onProgress(calls, 0, cancel) every few
    // thousand steps of its engine, also in the middle of one long
    // statement. A cancel interrupts the statement (SQLite undoes it, an open
    // transaction is rolled back) and raises EIECancelado. Nothing may use
    // the store from inside onProgress: such statements are refused.
    void RunInterruptible(const TIEProgressEvent& onProgress, const std::function<void()>& work);

    // ---- Small results (store/uieperfil.h) ----
    // Every row of a query of the caller's, read in one pass without the
    // count a TIEDataset makes first: for aggregates and other short
    // results. A null cell is nullopt.
    using ResultRow = std::vector<std::optional<std::string>>;
    std::vector<ResultRow> ReadResult(const std::string& sql);

private:
    void Log(const std::string& text) const {
        if (OnLog) OnLog(text);
    }
    // Column position in the imported table and the target table's name for it.
    using TLoadTargets = std::vector<std::pair<int, std::string>>;
    struct TLoadWork {
        std::string table;     // where the rows go: a work table, or the target
        bool existed = false;  // the target existed when the load began
    };
    // Creates the work table, or reads the target table of an append, by
    // mode (result.Tabla may change); true when this load creates the table.
    bool PrepareLoadTarget(TIEResultadoCarga& result, const TIETable& table, TIEModoCarga mode,
                           TLoadTargets& targets, TLoadWork& work);
    // Inserts the rows into table into, committing every 2000 when inBlocks;
    // the last block is left to the caller to commit. False when cancelled.
    bool InsertRows(TIEResultadoCarga& result, LoadRowSource& rows, const std::string& into,
                    const TLoadTargets& targets, bool inBlocks, int32_t& committed);
    // Deletes, in the open transaction, the target's rows of that file.
    void DeleteRowsOfFile(const std::string& table, const FileIdentity* source);
    // Records the load in the open transaction. A table the load created
    // forgets the loads recorded under its name before; a file whose rows
    // were replaced forgets its own.
    void RecordLoad(const std::string& table, const FileIdentity& file, int64_t rows,
                    TIEModoCarga mode, bool created);
    // One transaction: drops the former table (replace) and renames the
    // work table to the final name.
    void PublishWorkTable(TIEResultadoCarga& result, const TIETable& table,
                          const std::string& requested, TIEModoCarga mode, const TLoadWork& work,
                          const FileIdentity* source);
    void DropWorkTable(const std::string& work);
    // Drops work tables whose process is gone.
    void DropStaleWorkTables();
    // Refuses, before anything is written, a table wider than SQLite allows.
    void CheckColumnLimit(const TIETable& table, const std::string& tableName, TIEModoCarga mode);
    std::string FilterCondition(std::string_view table, std::string_view searchText,
                                const TIEFiltrosColumna& filters, bool searchIsRegex);
    // The statement's fields, its count and a source of pages, or all its
    // rows when it cannot be paged.
    void Open(TIEDataset& dataset, TIEPlanConsulta plan);
    void FetchWhole(const std::string& sql, TIEDataset& dataset);
    void OpenGrid(TIEPlanConsulta plan);
    static TIEPlanConsulta TablePlan(std::string_view table, const std::string& condition);
    void ExecDirect(const std::string& sql);
    int64_t QueryInt(const std::string& sql);  // first column of the first row

    std::string fileName_;
    std::unique_ptr<TIESqlConnection> conn_;
    std::unique_ptr<TIEDataset> query_;
};
