/*
 * Checks, completes and copies SQLite database files as files. Each operation opens short-lived
 * connections of its own, closed on every way out, and reports failure as an EIEError with a
 * Spanish message. The soundness check looks at the main file alone, so a write-ahead log has to
 * be folded in first if its contents are to count. The backup writes to a temporary file and puts
 * it in the target's place only after the copy has succeeded and its connection is closed.
 */
#include "store/uiearchivobd.h"

#include <sqlite3.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "core/uiecopia.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

namespace fs = std::filesystem;

namespace {

// Serves both as the busy timeout of each connection and as the limit of the retry loop in
// BackupDatabase.
constexpr int kBusyMilliseconds = 10000;

// Closes a connection however the function that opened it ends.
class TConexionPropia {
public:
    TConexionPropia(const std::string& uriOrPath, int flags) {
        ConfigureSqliteLibrary();
        // A failed open usually still yields a handle, which holds the error message and must be
        // closed like any other; Error falls back on the code when there is none.
        rc_ = sqlite3_open_v2(uriOrPath.c_str(), &db_, flags, nullptr);
        if (db_) sqlite3_busy_timeout(db_, kBusyMilliseconds);
    }
    ~TConexionPropia() { sqlite3_close_v2(db_); }
    TConexionPropia(const TConexionPropia&) = delete;
    TConexionPropia& operator=(const TConexionPropia&) = delete;
    bool Ok() const { return rc_ == SQLITE_OK; }
    sqlite3* Get() const { return db_; }
    std::string Error() const { return db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc_); }

private:
    sqlite3* db_ = nullptr;
    int rc_ = SQLITE_OK;
};

// The file as it stands: "immutable" keeps SQLite from reading a -wal beside
// it and from creating a -shm, so nothing is written next to the user's file.
std::string ImmutableUri(const std::string& path) {
    static const char* hex = "0123456789ABCDEF";
    std::string uri = "file:";
    for (unsigned char c : fs::absolute(path).string()) {
        // Everything else is escaped, above all "?", "#" and "%", which have a meaning in a URI. A
        // space (0x20) gives hex[2] and hex[0]: "/tmp/a b.db" becomes
        // "file:/tmp/a%20b.db?immutable=1".
        if (std::isalnum(c) || std::strchr("/-._~", c)) {
            uri += static_cast<char>(c);
        } else {
            uri += '%';
            uri += hex[c >> 4];
            uri += hex[c & 15];
        }
    }
    return uri + "?immutable=1";
}

std::string ReasonOf(int rc) {
    // The low byte is the primary code: the extended code 1032 (4 * 256 + 8) counts as
    // SQLITE_READONLY, which is 8.
    switch (rc & 0xff) {
        case SQLITE_FULL:
            return FileErrorReason(ENOSPC);
        case SQLITE_READONLY:
        case SQLITE_PERM:
            return FileErrorReason(EACCES);
        case SQLITE_CANTOPEN:
            return "no se puede abrir el archivo";
        default:
            return sqlite3_errstr(rc);
    }
}

}  // namespace

bool IsSQLiteFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    if (!in.read(header, sizeof header)) return false;
    // The literal has 15 characters; its terminator is the sixteenth byte compared. An empty file
    // fails the read above and is refused, though SQLite would open it as an empty database.
    return std::memcmp(header, "SQLite format 3", 16) == 0;
}

void CheckDatabaseFile(const std::string& path) {
    if (!IsSQLiteFile(path))
        throw EIEError(Format("El archivo \"%s\" no es una base de datos SQLite.", path));
    TConexionPropia db(ImmutableUri(path), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
    if (!db.Ok()) throw EIEError(Format("No se pudo abrir \"%s\": %s", path, db.Error()));
    sqlite3_stmt* st = nullptr;
    std::string problem;
    // SQLite reads little of the file on opening, so damage may first show here or in the step.
    if (sqlite3_prepare_v2(db.Get(), "PRAGMA quick_check", -1, &st, nullptr) != SQLITE_OK) {
        problem = db.Error();
    } else {
        // A sound file gives the single row "ok", otherwise each row is a problem; the first one
        // is enough for the message.
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) {
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
            if (!text || std::strcmp(text, "ok") != 0) problem = text ? text : "?";
        } else {
            problem = db.Error();
        }
    }
    // The text of the row belongs to the statement, so problem had to copy it before this.
    sqlite3_finalize(st);
    if (!problem.empty())
        throw EIEError(
            Format("El archivo \"%s\" es una base de datos SQLite dañada: %s", path, problem));
}

void FoldWriteAheadLog(const std::string& path) {
    std::error_code ec;
    if (!fs::exists(path + "-wal", ec)) return;
    TConexionPropia db(path, SQLITE_OPEN_READWRITE);
    sqlite3_stmt* st = nullptr;
    bool folded = false;
    if (db.Ok() &&
        sqlite3_prepare_v2(db.Get(), "PRAGMA wal_checkpoint(TRUNCATE)", -1, &st, nullptr) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
        folded = sqlite3_column_int(st, 0) == 0;  // the "busy" column
    const std::string error = db.Ok() ? db.Error() : std::string();
    sqlite3_finalize(st);
    if (!folded)
        throw EIEError(Format(
            "No se pudo completar el archivo de la base de datos \"%s\" (%s): puede que otro "
            "programa la tenga abierta.",
            path, error.empty() ? "ocupada" : error));
}

void RemoveCompanionFiles(const std::string& path) {
    std::error_code ec;
    // Errors are ignored, as a missing companion is the normal case. A -wal may hold commits the
    // file lacks, so fold it first if they matter.
    for (const char* suffix : {"-wal", "-shm", "-journal"})
        fs::remove(path + suffix, ec);
}

int64_t BackupDatabase(const std::string& source, const std::string& target) {
    // Builds the exception and leaves the throw to the caller. Final dots are cut because the
    // message adds its own.
    auto fail = [&target](std::string reason) {
        while (!reason.empty() && reason.back() == '.')
            reason.pop_back();
        return EIEError(Format("No se pudo copiar a \"%s\". Motivo: %s.", target, reason));
    };
    TConexionPropia src(source, SQLITE_OPEN_READONLY);
    if (!src.Ok())
        throw EIEError(Format("No se pudo abrir la base de datos \"%s\": %s", source, src.Error()));
    std::string reason;
    std::unique_ptr<TIEArchivoTemporal> temporary;
    try {
        temporary = std::make_unique<TIEArchivoTemporal>(target);
    } catch (const EIEError& e) {
        throw fail(e.what());
    }
    int rc = SQLITE_OK;
    {
        // The inner block closes this connection before the companions are removed or the file is
        // renamed. Without a CREATE flag, the temporary file must already exist.
        TConexionPropia dst(temporary->Path(), SQLITE_OPEN_READWRITE);
        if (!dst.Ok()) throw fail(dst.Error());
        sqlite3_backup* backup = sqlite3_backup_init(dst.Get(), "main", src.Get(), "main");
        if (!backup) throw fail(dst.Error());
        // All pages in one step: one read transaction, one consistent state
        // of the source, whatever other connections commit meanwhile.
        for (int waited = 0;; waited += 100) {
            rc = sqlite3_backup_step(backup, -1);
            // waited adds up only the sleeps: with 100 ms each, a source that stays locked gets
            // 101 attempts.
            if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || waited >= kBusyMilliseconds) break;
            sqlite3_sleep(100);
        }
        sqlite3_backup_finish(backup);
        // Finishing can fail after the last page was copied; that error is kept in the target's
        // connection.
        if (rc == SQLITE_DONE) rc = sqlite3_errcode(dst.Get());
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        RemoveCompanionFiles(temporary->Path());
        throw fail(ReasonOf(rc));
    }
    if (!temporary->Commit(reason)) throw fail(reason);
    return FileSizeOf(target);
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    // Comparing text first also works for files that do not exist yet: "/d/x/../A.db" equals
    // "/d/a.db". The file system is asked only afterwards, to recognize links; an error there
    // counts as different.
    if (SameTextAscii(pa.string(), pb.string())) return true;
    return fs::equivalent(pa, pb, ec);
}
