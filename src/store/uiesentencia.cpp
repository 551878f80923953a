// What a typed statement is, and running statements that the user can stop.
#include "store/uiesentencia.h"

#include <exception>

#include "core/uietypes.h"
#include "store/uiedb.h"
#include "store/uiesqlite.h"

namespace {

// Steps of SQLite's engine between two looks at the progress display: often
// enough for the display's 60 ms, rare enough to cost nothing.
constexpr int kStepsPerCall = 10000;

struct TInterruption {
    TInterruption(const TIEProgressEvent& progress, sqlite3* connection)
        : onProgress(progress), db(connection) {}
    const TIEProgressEvent& onProgress;
    sqlite3* db;
    int64_t calls = 0;
    bool cancelled = false;
    std::exception_ptr error;
};

// Called by SQLite from inside sqlite3_step: nothing may leave it by an
// exception, and the connection must not be used meanwhile.
int OnEngineSteps(void* arg) {
    auto* s = static_cast<TInterruption*>(arg);
    if (s->cancelled || s->error) return 1;
    try {
        const TIEConexionEnUso inUse(s->db);
        bool cancel = false;
        s->onProgress(++s->calls, 0, cancel);
        s->cancelled = cancel;
    } catch (...) {
        s->error = std::current_exception();
    }
    return s->cancelled || s->error ? 1 : 0;
}

}  // namespace

bool ReturnsRowsOnly(sqlite3_stmt* statement) {
    if (!statement || sqlite3_column_count(statement) == 0) return false;
    return sqlite3_stmt_readonly(statement) || sqlite3_stmt_isexplain(statement) > 0;
}

std::string StructureFileName(std::string_view table) {
    std::string name(table);
    for (char& c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || std::string_view("\"*/:<>?\\|").find(c) != std::string_view::npos)
            c = '_';
    }
    return name + "_estructura.sql";
}

TIEClaseSentencia TIEStore::ClassifyStatement(const std::string& sql) {
    Connect();
    std::string_view rest;
    const TIESqlStatement st(conn_->Handle(), sql, fileName_, &rest);
    if (st.Empty()) return csVacia;
    // Several statements are run, never opened: the grid shows one result.
    if (!SkipBlankSql(rest).empty()) return csCambio;
    return ReturnsRowsOnly(st.Handle()) ? csConsulta : csCambio;
}

void TIEStore::RunInterruptible(const TIEProgressEvent& onProgress,
                                const std::function<void()>& work) {
    Connect();
    if (!onProgress) {
        work();
        return;
    }
    sqlite3* db = conn_->Handle();
    TInterruption state(onProgress, db);
    sqlite3_progress_handler(db, kStepsPerCall, OnEngineSteps, &state);
    struct TRemove {
        sqlite3* db;
        ~TRemove() { sqlite3_progress_handler(db, 0, nullptr, nullptr); }
    } remove{db};
    std::exception_ptr failure;
    try {
        work();
    } catch (...) {
        failure = std::current_exception();
    }
    if (state.cancelled || state.error) {
        // SQLite has undone the interrupted statement; whatever the work had
        // begun around it goes too.
        conn_->Rollback();
        if (state.error) std::rethrow_exception(state.error);
        throw EIECancelado(kSentenciaCancelada);
    }
    if (failure) std::rethrow_exception(failure);
}
