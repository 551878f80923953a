#include "store/uiesqlite.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <charconv>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include "core/uieformato.h"
#include "core/uienumtexto.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "store/uieorden.h"
#include "store/uieregex.h"

namespace {

const char* StatementTrouble(int rc) {
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            return "La sentencia incumple una restricción de la base de datos";
        case SQLITE_MISMATCH:
            return "Un valor no es del tipo que la base de datos espera";
        case SQLITE_TOOBIG:
            return "Un valor o la sentencia es demasiado grande";
        case SQLITE_NOMEM:
            return "No hay memoria suficiente para la sentencia";
        case SQLITE_INTERRUPT:
            return "La sentencia se interrumpió";
        case SQLITE_ABORT:
            return "La sentencia se anuló";
        case SQLITE_RANGE:
            return "Un parámetro de la sentencia está fuera de rango";
        default:
            return "Error en la sentencia SQL";
    }
}

}  // namespace

void RaiseSqliteError(sqlite3* db, int rc, const std::string& fileName) {
    const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    switch (rc & 0xff) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            throw EIEError(
                Format("La base de datos está ocupada por otro proceso y no se liberó a tiempo "
                       "(\"%s\"). Vuelva a intentarlo cuando el otro proceso termine.",
                       fileName));
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            throw EIEError(
                Format("El archivo \"%s\" no es una base de datos SQLite o está dañado: %s",
                       fileName, text));
        case SQLITE_CANTOPEN:
            throw EIEError(Format("No se pudo abrir la base de datos \"%s\": %s", fileName, text));
        case SQLITE_FULL:
            throw EIEError(
                Format("No queda espacio para la base de datos \"%s\": %s", fileName, text));
        case SQLITE_IOERR:
            throw EIEError(Format("Error de lectura o escritura en la base de datos \"%s\": %s",
                                  fileName, text));
        case SQLITE_READONLY:
            throw EIEError(
                Format("La base de datos \"%s\" es de solo lectura: %s", fileName, text));
        default:
            // SQLite's own words name what went wrong in the statement; a
            // Spanish sentence says first what kind of trouble it is.
            throw EIEError(std::string(StatementTrouble(rc)) + ": " + text);
    }
}

// ---- A connection busy inside its progress handler ----

namespace {

thread_local sqlite3* gConexionEnUso = nullptr;

void CheckNotInUse(sqlite3* db) {
    if (db && db == gConexionEnUso)
        throw EIEError(
            "La base de datos está ocupada con una sentencia en marcha; espere a que termine o "
            "cancélela.");
}

}  // namespace

TIEConexionEnUso::TIEConexionEnUso(sqlite3* db) : previous_(gConexionEnUso) {
    gConexionEnUso = db;
}

TIEConexionEnUso::~TIEConexionEnUso() {
    gConexionEnUso = previous_;
}

namespace {
thread_local TIEInterruptor* gInterruptor = nullptr;  // the innermost one
}  // namespace

TIEInterruptor::TIEInterruptor(sqlite3* db, int steps, std::function<bool()> onSteps)
    : db_(db), steps_(steps), outer_(gInterruptor), onSteps_(std::move(onSteps)) {
    sqlite3_progress_handler(db_, steps_, &TIEInterruptor::OnSteps, this);
    gInterruptor = this;
}

TIEInterruptor::~TIEInterruptor() {
    gInterruptor = outer_;
    // One watching the same connection from further out (the statement
    // around a count) goes on watching the rest of its statement.
    TIEInterruptor* outer = EnCurso(db_);
    if (outer)
        sqlite3_progress_handler(db_, outer->steps_, &TIEInterruptor::OnSteps, outer);
    else
        sqlite3_progress_handler(db_, 0, nullptr, nullptr);
}

TIEInterruptor* TIEInterruptor::EnCurso(sqlite3* db) {
    for (TIEInterruptor* i = gInterruptor; i; i = i->outer_)
        if (i->db_ == db) return i;
    return nullptr;
}

// Called by SQLite from inside sqlite3_step: nothing may leave it by an
// exception, and nothing may use the connection meanwhile.
int TIEInterruptor::OnSteps(void* self) {
    auto* s = static_cast<TIEInterruptor*>(self);
    if (s->Interrupted()) return 1;
    try {
        const TIEConexionEnUso inUse(s->db_);
        s->interrupted_ = s->onSteps_();
    } catch (...) {
        s->error_ = std::current_exception();
    }
    return s->Interrupted() ? 1 : 0;
}

// ---- A step on a thread of its own ----

TIEPasoAparte::TIEPasoAparte(TIESqlStatement& st) : st_(st) {
    thread_ = std::thread([this] {
        bool row = false;
        std::exception_ptr error;
        try {
            row = !Interrupted() && st_.Step();
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> lock(mutex_);
        row_ = row;
        error_ = error;
        done_ = true;
        doneChanged_.notify_all();
    });
}

TIEPasoAparte::~TIEPasoAparte() {
    Interrupt();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitDone(lock);
    }
    thread_.join();
}

void TIEPasoAparte::WaitDone(std::unique_lock<std::mutex>& lock) {
    // SQLite forgets an interrupt that comes before the step has begun, so
    // it is repeated until the step ends.
    while (!doneChanged_.wait_for(lock, std::chrono::milliseconds(10), [this] { return done_; }))
        if (interrupted_) sqlite3_interrupt(sqlite3_db_handle(st_.Handle()));
}

bool TIEPasoAparte::Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return doneChanged_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return done_; });
}

void TIEPasoAparte::Interrupt() {
    // Only while the step runs: a flag left set would stop the connection's
    // next statement as well.
    const std::lock_guard<std::mutex> lock(mutex_);
    if (done_) return;
    interrupted_ = true;
    sqlite3_interrupt(sqlite3_db_handle(st_.Handle()));
}

bool TIEPasoAparte::Interrupted() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    return interrupted_;
}

bool TIEPasoAparte::Result() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitDone(lock);
    if (interrupted_ && !error_) throw EIEError("interrupted");
    if (error_) std::rethrow_exception(error_);
    return row_;
}

// ---- TIESqlStatement ----

TIESqlStatement::TIESqlStatement(sqlite3* db, std::string_view sql, const std::string& fileName,
                                 std::string_view* rest)
    : db_(db), fileName_(fileName) {
    CheckNotInUse(db);
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, &tail);
    if (rc != SQLITE_OK) Fail(rc);
    if (rest)
        *rest = tail ? sql.substr(static_cast<size_t>(tail - sql.data())) : std::string_view();
}

TIESqlStatement::~TIESqlStatement() {
    sqlite3_finalize(stmt_);
}

void TIESqlStatement::Fail(int rc) const {
    RaiseSqliteError(db_, rc, fileName_);
}

bool TIESqlStatement::Step() {
    if (!stmt_) return false;
    CheckNotInUse(db_);
    const int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    // The error code of the failed step, not the reset's.
    sqlite3_reset(stmt_);
    Fail(rc);
}

void TIESqlStatement::Reset() {
    if (stmt_) sqlite3_reset(stmt_);
}

int TIESqlStatement::ParameterIndex(const std::string& name) const {
    return stmt_ ? sqlite3_bind_parameter_index(stmt_, name.c_str()) : 0;
}

void TIESqlStatement::BindNull(int index) {
    const int rc = sqlite3_bind_null(stmt_, index);
    if (rc != SQLITE_OK) Fail(rc);
}
void TIESqlStatement::BindInt64(int index, int64_t value) {
    const int rc = sqlite3_bind_int64(stmt_, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}
void TIESqlStatement::BindDouble(int index, double value) {
    const int rc = sqlite3_bind_double(stmt_, index, value);
    if (rc != SQLITE_OK) Fail(rc);
}
void TIESqlStatement::BindText(int index, std::string_view text) {
    // SQLITE_STATIC: the caller keeps the text alive until the next step.
    const int rc =
        sqlite3_bind_text64(stmt_, index, text.data(), text.size(), SQLITE_STATIC, SQLITE_UTF8);
    if (rc != SQLITE_OK) Fail(rc);
}
void TIESqlStatement::BindText(const std::string& name, std::string_view text) {
    BindText(ParameterIndex(name), text);
}

std::string_view TIESqlStatement::ColumnText(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    if (!p) return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::string_view TIESqlStatement::ColumnBlob(int i) const {
    const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt_, i));
    if (!p) return {};
    return std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, i)));
}

std::string TIESqlStatement::ColumnName(int i) const {
    const char* p = sqlite3_column_name(stmt_, i);
    return p ? p : "";
}

bool TIESqlStatement::ReturnsRowsOnly() const {
    if (!stmt_ || sqlite3_column_count(stmt_) == 0) return false;
    return sqlite3_stmt_readonly(stmt_) || sqlite3_stmt_isexplain(stmt_) > 0;
}

std::string TIESqlStatement::ColumnDeclType(int i) const {
    const char* p = sqlite3_column_decltype(stmt_, i);
    return p ? p : "";
}

// ---- TIESqlConnection ----

std::string FileUri(const std::string& path, const std::string& query) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : std::filesystem::absolute(path).string()) {
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?" + query;
}

void TIESqlConnection::Open() {
    if (db_) return;
    try {
        OpenWith(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, fileName_, false);
        readOnly_ = false;
        return;
    } catch (const TIENoEscribible&) {
    }
    // A database in a folder or on a medium we may not write: reading still
    // works when the file is opened for reading only, and any write then
    // says that the database is read-only. A database in write-ahead-log
    // mode whose shared-memory file cannot be made there is read as an
    // immutable file, which on such a medium it is.
    readOnly_ = true;
    try {
        OpenWith(SQLITE_OPEN_READONLY, fileName_, false);
    } catch (const TIENoEscribible&) {
        OpenWith(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, FileUri(fileName_, "immutable=1"), true);
    }
}

void TIESqlConnection::OpenImmutable() {
    if (db_) return;
    readOnly_ = true;
    OpenWith(SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, FileUri(fileName_, "immutable=1"), true);
}

void TIESqlConnection::OpenReadOnly() {
    if (db_) return;
    readOnly_ = true;
    OpenWith(SQLITE_OPEN_READONLY, fileName_, true);
}

void ConfigureSqliteLibrary() {
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

bool OthersReadTheSame(sqlite3* db) {
    if (!db || !sqlite3_get_autocommit(db)) return false;
    const char* file = sqlite3_db_filename(db, "main");
    if (!file || !*file || sqlite3_db_name(db, 2) != nullptr) return false;
    TIESqlStatement temp(db, "SELECT 1 FROM temp.sqlite_master LIMIT 1", file);
    return !temp.Step();
}

namespace {

// coincide(text, pattern): 1 when the regular expression occurs in the text,
// 0 when not, NULL when either is NULL. The compiled pattern is kept with the
// statement for as long as the pattern argument stays the same, so that a
// filter over a million rows compiles it once.
void MatchesFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL)
        return sqlite3_result_null(ctx);
    const auto textOf = [](sqlite3_value* v) {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(v));
        return std::string_view(bytes ? bytes : "", static_cast<size_t>(sqlite3_value_bytes(v)));
    };
    try {
        const std::string_view text = textOf(argv[0]);
        if (auto* cached = static_cast<RegexPattern*>(sqlite3_get_auxdata(ctx, 1)))
            return sqlite3_result_int(ctx, cached->Matches(text));
        auto compiled = std::make_unique<RegexPattern>(textOf(argv[1]));
        sqlite3_result_int(ctx, compiled->Matches(text));
        sqlite3_set_auxdata(ctx, 1, compiled.release(),
                            [](void* p) { delete static_cast<RegexPattern*>(p); });
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

// The settings every connection of ours has, so that the same SQL text means
// the same on each.
void Configure(sqlite3* db, int busyTimeoutMs) {
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, busyTimeoutMs);
    // A double-quoted name is always a name: a filter on a column that no
    // longer exists must fail rather than compare against a string.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_create_collation_v2(
        db, kSpanishCollation, SQLITE_UTF8, new SpanishCollator,
        [](void* collator, int na, const void* a, int nb, const void* b) {
            return static_cast<SpanishCollator*>(collator)->Compare(
                {static_cast<const char*>(a), static_cast<size_t>(na)},
                {static_cast<const char*>(b), static_cast<size_t>(nb)});
        },
        [](void* collator) { delete static_cast<SpanishCollator*>(collator); });
    sqlite3_create_function_v2(db, kMatchesFunction, 2,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                               MatchesFunction, nullptr, nullptr, nullptr);
}

}  // namespace

void TIESqlConnection::OpenWith(int flags, const std::string& name, bool last) {
    ConfigureSqliteLibrary();
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(name.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        const std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        if (!last && (rc == SQLITE_READONLY || rc == SQLITE_PERM || rc == SQLITE_CANTOPEN) &&
            ::access(fileName_.c_str(), R_OK) == 0)
            throw TIENoEscribible();
        throw EIEError(Format("No se pudo abrir la base de datos \"%s\": %s", fileName_, text));
    }
    Configure(db, busyTimeoutMs_);
    db_ = db;
    Register(true);
    openedAs_ = name;
    openFlags_ = flags;
    Cambia();
    estado_->db = db_;
    estado_->conexion = this;
    try {
        // One thread uses the connection (SQLITE_OPEN_NOMUTEX spares a lock per
        // call). SQLite reads the header lazily: make a file that is not a database
        // fail here, with its name, rather than at some later statement.
        const int first =
            sqlite3_exec(db, "SELECT COUNT(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        if (first != SQLITE_OK) {
            const int code = first & 0xff;
            if (!last && (code == SQLITE_CANTOPEN || code == SQLITE_READONLY))
                throw TIENoEscribible();
            RaiseSqliteError(db, first, fileName_);
        }
        if (flags & SQLITE_OPEN_READWRITE) {
            // Loads commit every 2000 rows: with a write-ahead log and NORMAL
            // sync a commit costs no disk flush, while a crash or power loss
            // can still only lose the last commits, never damage the file.
            // Closing the last connection folds the log back into the file,
            // so a copy taken after Disconnect is whole. A file that cannot
            // switch (on a file system without shared memory) keeps its
            // journal.
            sqlite3_exec(db, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(db, "PRAGMA synchronous=NORMAL", nullptr, nullptr, nullptr);
        }
    } catch (...) {
        Close();
        throw;
    }
}

// ---- The files this process has open ----

namespace {

struct TArchivosAbiertos {
    std::mutex mutex;
    std::multiset<std::pair<dev_t, ino_t>> files;
};

TArchivosAbiertos& ArchivosAbiertos() {
    static TArchivosAbiertos open;
    return open;
}

bool Identity(const std::string& path, std::pair<dev_t, ino_t>& id) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    id = {st.st_dev, st.st_ino};
    return true;
}

}  // namespace

bool OpenInThisProcess(const std::string& path) {
    std::string database = path;
    for (const std::string_view companion : {"-wal", "-shm", "-journal"})
        if (database.ends_with(companion)) database.resize(database.size() - companion.size());
    std::pair<dev_t, ino_t> id;
    if (!Identity(path, id) || !Identity(database, id)) return false;
    TArchivosAbiertos& open = ArchivosAbiertos();
    const std::lock_guard<std::mutex> lock(open.mutex);
    return open.files.count(id) > 0;
}

void TIESqlConnection::Register(bool opened) {
    TArchivosAbiertos& open = ArchivosAbiertos();
    const std::lock_guard<std::mutex> lock(open.mutex);
    if (opened) {
        registered_ = Identity(fileName_, identity_);
        if (registered_) open.files.insert(identity_);
    } else if (registered_) {
        open.files.erase(open.files.find(identity_));
        registered_ = false;
    }
}

void TIESqlConnection::SetBusyTimeout(int milliseconds) {
    busyTimeoutMs_ = milliseconds < 0 ? 0 : milliseconds;
    if (db_) sqlite3_busy_timeout(db_, busyTimeoutMs_);
    if (lector_) sqlite3_busy_timeout(lector_, busyTimeoutMs_);
}

int TIESqlConnection::MaxColumns() const {
    return sqlite3_limit(db_, SQLITE_LIMIT_COLUMN, -1);
}

void TIESqlConnection::Close() {
    if (!db_) return;
    Cambia();
    estado_->db = nullptr;
    estado_->conexion = nullptr;
    estado_->cuentas.clear();
    // The reader first: closing the last connection folds the log back.
    sqlite3_close_v2(lector_);
    lector_ = nullptr;
    lectorFailed_ = false;
    sqlite3_close_v2(db_);
    db_ = nullptr;
    Register(false);
}

TIEVersionDatos VersionDatos(const TIEEstadoSql& estado) {
    TIEVersionDatos v;
    v.cambios = estado.cambios;
    v.propios = sqlite3_total_changes64(estado.db);
    TIESqlStatement data(estado.db, "PRAGMA data_version", estado.fileName);
    if (data.Step()) v.ajenos = data.ColumnInt64(0);
    TIESqlStatement schema(estado.db, "PRAGMA schema_version", estado.fileName);
    if (schema.Step()) v.esquema = schema.ColumnInt64(0);
    return v;
}

sqlite3* TIESqlConnection::Lector() {
    if (lectorFailed_ || !OthersReadTheSame(db_)) return nullptr;
    if (lector_) return lector_;
    const int flags =
        (openFlags_ & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    ConfigureSqliteLibrary();
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(openedAs_.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr) !=
        SQLITE_OK) {
        // Whatever it needs is read on this connection, as before.
        sqlite3_close(db);
        lectorFailed_ = true;
        return nullptr;
    }
    Configure(db, busyTimeoutMs_);
    lector_ = db;
    return lector_;
}

std::string_view SkipBlankSql(std::string_view sql) {
    size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (c == ';' || static_cast<unsigned char>(c) <= 32) {
            ++i;
        } else if (sql.substr(i, 2) == "--") {
            const size_t e = sql.find('\n', i);
            i = e == std::string_view::npos ? sql.size() : e + 1;
        } else if (sql.substr(i, 2) == "/*") {
            const size_t e = sql.find("*/", i + 2);
            i = e == std::string_view::npos ? sql.size() : e + 2;
        } else {
            break;
        }
    }
    return sql.substr(i);
}

void TIESqlConnection::Cambia() {
    ++estado_->cambios;
    if (!db_) return;
    for (sqlite3_stmt* st = sqlite3_next_stmt(db_, nullptr); st; st = sqlite3_next_stmt(db_, st))
        if (sqlite3_stmt_busy(st)) sqlite3_reset(st);
}

int64_t TIESqlConnection::Exec(std::string_view sql) {
    Cambia();
    int64_t changed = 0;
    bool began = false;
    try {
        sql = SkipBlankSql(sql);
        while (!sql.empty()) {
            std::string_view rest;
            TIESqlStatement st(db_, sql, fileName_, &rest);
            rest = SkipBlankSql(rest);
            // Several statements run all or none; a single one runs as it
            // is, so BEGIN, COMMIT or VACUUM typed alone still work.
            if (!began && !rest.empty() && !InTransaction()) {
                Begin();
                began = true;
            }
            const int64_t before = sqlite3_total_changes64(db_);
            while (st.Step()) {
            }
            // changes() keeps the count of the last data-changing statement;
            // only count it when this statement changed something.
            if (sqlite3_total_changes64(db_) != before) changed += sqlite3_changes64(db_);
            sql = rest;
        }
    } catch (...) {
        if (began) Rollback();
        throw;
    }
    return changed;
}

int64_t TIESqlConnection::QueryInt(std::string_view sql) {
    TIESqlStatement st(db_, sql, fileName_);
    return st.Step() ? st.ColumnInt64(0) : 0;
}

void TIESqlConnection::Begin() {
    if (!InTransaction()) TIESqlStatement(db_, "BEGIN IMMEDIATE", fileName_).Step();
}

void TIESqlConnection::Commit() {
    if (!InTransaction()) return;
    Cambia();
    TIESqlStatement(db_, "COMMIT", fileName_).Step();
}

void TIESqlConnection::Rollback() {
    if (!InTransaction()) return;
    Cambia();
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

bool ReadCell(sqlite3_stmt* st, int column, std::string& scratch, std::string_view& text) {
    switch (sqlite3_column_type(st, column)) {
        case SQLITE_NULL:
            return false;
        case SQLITE_INTEGER: {
            char buf[32];
            const auto r = std::to_chars(buf, buf + sizeof buf, sqlite3_column_int64(st, column));
            scratch.assign(buf, r.ptr);
            text = scratch;
            return true;
        }
        case SQLITE_FLOAT:
            scratch = FloatText(sqlite3_column_double(st, column));
            text = scratch;
            return true;
        case SQLITE_BLOB: {
            const auto* p = static_cast<const char*>(sqlite3_column_blob(st, column));
            text = p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, column)))
                     : std::string_view();
            return true;
        }
        default: {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, column));
            text = p ? std::string_view(p, static_cast<size_t>(sqlite3_column_bytes(st, column)))
                     : std::string_view();
            return true;
        }
    }
}

void TIESqlConnection::ExecBestEffort(const char* sql) {
    if (!db_) return;
    Cambia();
    sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
}

// ---- Whole databases: copies and sole use ----

namespace {

// The reason of a failed copy as the user reads it.
std::string CopyFailureReason(int rc, sqlite3* db) {
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return FileErrorReason(ENOSPC);
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return FileErrorReason(EACCES);
        case SQLITE_CANTOPEN:
            return "no se puede abrir el archivo";
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return "otra conexión tiene la base de datos ocupada";
        default:
            return db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
    }
}

}  // namespace

void CopyDatabase(sqlite3* from, sqlite3* to, int busyTimeoutMs) {
    sqlite3_backup* backup = sqlite3_backup_init(to, "main", from, "main");
    if (!backup) throw EIEError(CopyFailureReason(sqlite3_errcode(to), to));
    int rc = SQLITE_OK;
    for (int waited = 0;; waited += 100) {
        rc = sqlite3_backup_step(backup, -1);
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= busyTimeoutMs) break;
        sqlite3_sleep(100);
    }
    sqlite3_backup_finish(backup);
    if (rc == SQLITE_DONE) rc = sqlite3_errcode(to);
    if (rc != SQLITE_OK && rc != SQLITE_DONE) throw EIEError(CopyFailureReason(rc, to));
}

bool TakeSoleUse(TIESqlConnection& conn) {
    conn.Exec("PRAGMA locking_mode=EXCLUSIVE");
    // The exclusive lock, taken now (a connection in write-ahead-log mode
    // holds a shared lock as long as it is open) and kept after COMMIT in
    // this locking mode.
    const int rc = sqlite3_exec(conn.Handle(), "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED) return false;
    if (rc != SQLITE_OK) RaiseSqliteError(conn.Handle(), rc, conn.FileName());
    conn.Commit();
    const std::string mode =
        QueryText(conn.Handle(), "PRAGMA journal_mode=DELETE", conn.FileName());
    return mode == "delete" || mode == "memory";
}

std::string QueryText(sqlite3* db, std::string_view sql, const std::string& fileName) {
    TIESqlStatement st(db, sql, fileName);
    return st.Step() ? std::string(st.ColumnText(0)) : std::string();
}
