// A thin RAII layer over the SQLite C API: one connection, prepared
// statements, and the connection's one transaction. Every failure becomes an
// EIEError; trouble with the file itself (not a database, damaged, cannot be
// opened, disk full, read-only) gets a Spanish message naming the file,
// statement errors carry SQLite's own text.
#pragma once

#include <sqlite3.h>
#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "store/uieesperabloqueo.h"

// The SQL function of every connection of ours that tells whether a regular
// expression occurs in a text: coincide(text, pattern) (store/uieregex.h).
inline constexpr const char* kMatchesFunction = "coincide";

class TIESqlStatement {
public:
    // Prepares the first statement of sql; rest (when given) receives what
    // follows it. Empty() is true when sql held only blanks and comments.
    TIESqlStatement(sqlite3* db, std::string_view sql, const std::string& fileName,
                    std::string_view* rest = nullptr);
    ~TIESqlStatement();
    TIESqlStatement(const TIESqlStatement&) = delete;
    TIESqlStatement& operator=(const TIESqlStatement&) = delete;

    bool Empty() const { return stmt_ == nullptr; }
    sqlite3_stmt* Handle() const { return stmt_; }

    // True while it yields a row; false when done. Raises on an error.
    bool Step();
    void Reset();

    int ParameterIndex(const std::string& name) const;
    // The bound text must stay alive until the next Step.
    void BindNull(int index);
    void BindInt64(int index, int64_t value);
    void BindDouble(int index, double value);
    void BindText(int index, std::string_view text);
    void BindText(const std::string& name, std::string_view text);

    int ColumnCount() const { return sqlite3_column_count(stmt_); }
    int ColumnType(int i) const { return sqlite3_column_type(stmt_, i); }
    int64_t ColumnInt64(int i) const { return sqlite3_column_int64(stmt_, i); }
    double ColumnDouble(int i) const { return sqlite3_column_double(stmt_, i); }
    std::string_view ColumnText(int i) const;
    std::string_view ColumnBlob(int i) const;
    std::string ColumnName(int i) const;
    std::string ColumnDeclType(int i) const;  // "" for an expression
    // Returns rows without changing the database: read-only by SQLite's
    // own account, or an EXPLAIN (which describes a program, never runs it).
    bool ReturnsRowsOnly() const;

private:
    [[noreturn]] void Fail(int rc) const;

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
    const std::string& fileName_;
};

class TIESqlConnection;

// A mark of the data of a connection's main database: it differs whenever a
// change may have been made since it was taken, through the connection
// (whatever statement made it, the schema's too) or by any other connection
// or process.
struct TIEVersionDatos {
    uint64_t cambios = 0;  // TIEEstadoSql::cambios
    int64_t propios = 0, ajenos = 0, esquema = 0;
    bool operator==(const TIEVersionDatos&) const = default;
};

// A count already made: the one row of the count statement sql, as
// integers, while the data is at version.
struct TIECuenta {
    std::string sql;
    TIEVersionDatos version;
    std::vector<int64_t> fila;
};

// What results read on demand share with their connection: its handle while
// it is open, the file's name, and a count of the changes made through it.
struct TIEEstadoSql {
    sqlite3* db = nullptr;
    uint64_t cambios = 0;
    std::string fileName;
    TIESqlConnection* conexion = nullptr;  // while open
    std::vector<TIECuenta> cuentas;        // the latest last
};

// The version of the data of estado's open connection.
TIEVersionDatos VersionDatos(const TIEEstadoSql& estado);

class TIESqlConnection {
public:
    explicit TIESqlConnection(std::string fileName)
        : fileName_(std::move(fileName)), estado_(std::make_shared<TIEEstadoSql>()) {
        estado_->fileName = fileName_;
    }
    ~TIESqlConnection() { Close(); }
    TIESqlConnection(const TIESqlConnection&) = delete;
    TIESqlConnection& operator=(const TIESqlConnection&) = delete;

    // Opens read-write, creating the file, and checks that it is a database;
    // a database that can be read but not written is opened read-only.
    void Open();
    // Opens for reading only: a second look at a database that another
    // connection has open.
    void OpenReadOnly();
    // Opens the file for reading as it stands: no companion file is read or
    // created beside it, so nothing is written next to a file of the user's.
    void OpenImmutable();
    // The open database could only be opened for reading (also when SQLite
    // itself fell back to reading, the file refusing to be written).
    bool ReadOnly() const { return db_ && (readOnly_ || sqlite3_db_readonly(db_, "main") == 1); }
    void Close();
    bool IsOpen() const { return db_ != nullptr; }
    sqlite3* Handle() const { return db_; }
    // The most columns a table or a result may have on the open connection.
    int MaxColumns() const;
    const std::string& FileName() const { return fileName_; }
    // Applies at once when open, and to every later Open.
    void SetBusyTimeout(int milliseconds);
    int BusyTimeout() const { return busyTimeoutMs_; }

    // Runs every statement of sql, discarding rows; returns the rows changed
    // by the statements that changed data. Several statements outside a
    // transaction run in one of their own, rolled back when one fails, and
    // left open for the caller to commit.
    int64_t Exec(std::string_view sql);
    // Runs sql and ignores any failure: for clean-up on a path that is
    // already raising the error that matters.
    void ExecBestEffort(const char* sql);
    // First column of the first row as an integer; 0 without rows.
    int64_t QueryInt(std::string_view sql);

    bool InTransaction() const { return db_ && !sqlite3_get_autocommit(db_); }
    // BEGIN IMMEDIATE: the write lock is taken (waiting up to the busy
    // timeout) before anything is read, so a transaction never has to be
    // upgraded from reading to writing, which SQLite refuses at once.
    void Begin();
    void Commit();
    void Rollback();  // harmless when no transaction is active

    const std::shared_ptr<TIEEstadoSql>& Estado() const { return estado_; }
    // A second connection to the same file, for reading only, opened on
    // first use: a statement on it can run on a thread of its own while
    // this connection reads something else. Null when it would not see what
    // this one sees: a transaction is open here, the database lives in
    // memory, or temporary or attached databases could give a name another
    // meaning.
    sqlite3* Lector();
    // Stops what runs on the connection, from any thread (the step fails
    // as interrupted); SQLite forgets it when no statement is running.
    void Interrupt() {
        if (db_) sqlite3_interrupt(db_);
    }
    // Data may change now (Exec, Commit, Rollback and Close call it): results
    // read on demand learn it, and statements still walking are reset so
    // that none of them holds up a DROP, a VACUUM or a close.
    void Cambia();

private:
    std::string fileName_;
    sqlite3* db_ = nullptr;
    std::shared_ptr<TIEEstadoSql> estado_;
    int busyTimeoutMs_ = DefaultBusyTimeout();
    bool readOnly_ = false;
    // How the file was opened, for Lector.
    std::string openedAs_;
    int openFlags_ = 0;
    sqlite3* lector_ = nullptr;
    bool lectorFailed_ = false;
    // The database can be read but not opened for writing.
    struct TIENoEscribible {};
    // last: no other way is left, so every failure is the file's error.
    void OpenWith(int flags, const std::string& name, bool last);
    // The file's identity kept in (or taken out of) OpenInThisProcess.
    void Register(bool opened);
    bool registered_ = false;
    std::pair<dev_t, ino_t> identity_{};
};

// Sets SQLite up, once per process, before its first connection; whatever
// opens a connection calls it first. SQLite then keeps no count of the
// memory it holds: that count takes one lock around every allocation of
// every connection, and readers of one table on several threads spend most
// of their time waiting for one another (three times the time on eight
// threads). Nothing here reads it. Once SQLite has started (another library
// of the process opened a database first), it stays as it was.
void ConfigureSqliteLibrary();

// True when a connection of its own to db's file reads what db reads: no
// transaction is open on db (its changes are not yet seen by others), the
// database is a file, not memory, and no temporary or attached database
// could give a table's name another meaning on db.
bool OthersReadTheSame(sqlite3* db);

// A cell as the program shows it: integers as digits, floats by FloatText,
// blobs and texts as their bytes. False for NULL; scratch may hold the text.
bool ReadCell(sqlite3_stmt* st, int column, std::string& scratch, std::string_view& text);
// SQLite forbids using a connection from inside its own progress handler,
// where the progress display lets other events run. While one of these
// lives, statements prepared or stepped on db raise EIEError instead.
class TIEConexionEnUso {
public:
    explicit TIEConexionEnUso(sqlite3* db);
    ~TIEConexionEnUso();
    TIEConexionEnUso(const TIEConexionEnUso&) = delete;
    TIEConexionEnUso& operator=(const TIEConexionEnUso&) = delete;

private:
    sqlite3* previous_;
};

// While one lives, SQLite calls onSteps every `steps` steps of its engine on
// db, also in the middle of one statement; onSteps answering true, or
// raising, interrupts the running statement (which fails with SQLITE_INTERRUPT
// and is undone). The connection is marked in use meanwhile. One made inside
// another on the same connection watches in its place until it goes.
class TIEInterruptor {
public:
    TIEInterruptor(sqlite3* db, int steps, std::function<bool()> onSteps);
    ~TIEInterruptor();
    TIEInterruptor(const TIEInterruptor&) = delete;
    TIEInterruptor& operator=(const TIEInterruptor&) = delete;

    bool Interrupted() const { return interrupted_ || error_; }
    // What onSteps raised, if anything.
    std::exception_ptr Error() const { return error_; }

    // The innermost one living on this thread for db, or null: work that
    // runs elsewhere (a step on another thread) asks it with Look whether
    // to stop.
    static TIEInterruptor* EnCurso(sqlite3* db);
    // Calls onSteps as SQLite would; true once interrupted.
    bool Look() { return OnSteps(this) != 0; }

private:
    static int OnSteps(void* self);

    sqlite3* db_;
    int steps_;
    TIEInterruptor* outer_;
    std::function<bool()> onSteps_;
    bool interrupted_ = false;
    std::exception_ptr error_;
};

// One step of a statement on a thread of its own, so that the calling
// thread stays free meanwhile (to read on another connection, to show
// progress) and can interrupt it: Interrupt() stops any instruction of
// SQLite, also the count of a whole table, where a progress handler is never
// called. Only the statement's connection is used on the thread, so nothing
// else may use that connection until the step is done.
class TIEPasoAparte {
public:
    explicit TIEPasoAparte(TIESqlStatement& st);
    ~TIEPasoAparte();  // interrupts a step still running and waits for it
    TIEPasoAparte(const TIEPasoAparte&) = delete;
    TIEPasoAparte& operator=(const TIEPasoAparte&) = delete;

    // Waits up to ms milliseconds; true once the step is done.
    bool Wait(int ms);
    void Interrupt();
    bool Interrupted() const;
    // Waits for the step: what Step returned, or its error raised here.
    bool Result();

private:
    void WaitDone(std::unique_lock<std::mutex>& lock);

    TIESqlStatement& st_;
    mutable std::mutex mutex_;
    std::condition_variable doneChanged_;
    bool done_ = false, row_ = false, interrupted_ = false;
    std::exception_ptr error_;
    std::thread thread_;
};

// ---- Whole databases: copies and sole use ----

// "file:" URI of path (absolute, the characters URIs reserve escaped) with
// query ("immutable=1") after it.
std::string FileUri(const std::string& path, const std::string& query);

// Copies database "main" of from over database "main" of to with SQLite's
// online backup: all pages in one step, so in one read transaction on from
// (one consistent state, whatever other connections commit meanwhile),
// waiting up to the busy timeout for locks. EIEError with the reason, in
// Spanish for trouble with the file (full disk, read-only, busy).
void CopyDatabase(sqlite3* from, sqlite3* to, int busyTimeoutMs = DefaultBusyTimeout());

// Keeps every other connection, of this process or another, out of the
// file until conn closes, after waiting up to the busy timeout for those
// that have it open; false when they stay. The file is in rollback journal
// mode meanwhile, so that its write-ahead log is folded into it and a
// database of any page size can be copied over it. EIEError for any other
// trouble (a read-only file).
bool TakeSoleUse(TIESqlConnection& conn);

// True when a connection of this process has the file at path open (under
// any name), or path is its -wal, -shm or -journal: reading it with a
// descriptor of one's own would give up the locks SQLite holds on it when
// that descriptor closes.
bool OpenInThisProcess(const std::string& path);

// The text of the first column of the first row of sql on db ("" without).
std::string QueryText(sqlite3* db, std::string_view sql, const std::string& fileName);

// What follows blanks, comments and semicolons at the start of sql.
std::string_view SkipBlankSql(std::string_view sql);

// The EIEError for result code rc on db (SQLite's text, or a Spanish message
// naming the file for trouble with the file itself).
[[noreturn]] void RaiseSqliteError(sqlite3* db, int rc, const std::string& fileName);
