/*
 * Checks, copies and replaces whole database files, with CopyDatabase doing the page transfer in
 * both directions: BackupDatabase sends an open connection to a new file, and ReplaceWith sends a
 * file into the connection held by TIEUsoExclusivo. That connection is opened and made sole user
 * in the constructor, so the other methods of the class rely on it without checking again.
 * Lower-level errors are caught and reworded here, losing their final stop where they go inside a
 * longer sentence.
 */
#include "store/uiearchivobd.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "core/uiecopia.h"
#include "core/uieformato.h"
#include "core/uietexto.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace fs = std::filesystem;

namespace {

std::string WithoutFinalStop(std::string reason) {
    while (!reason.empty() && reason.back() == '.')
        reason.pop_back();
    return reason;
}

bool HasWriteAheadLog(const std::string& path) {
    std::error_code ec;
    // On failure, such as a missing log, file_size returns the largest unsigned value, which
    // passes the > 0 test; the check of ec afterwards is what turns that into false.
    return fs::file_size(path + "-wal", ec) > 0 && !ec;
}

// A file of the user's, opened for reading: through its log when it has
// one, else as it stands, so that nothing is created beside it.
void OpenForReading(TIESqlConnection& conn) {
    if (HasWriteAheadLog(conn.FileName()))
        conn.OpenReadOnly();
    else
        conn.OpenImmutable();
}

}  // namespace

bool IsSQLiteFile(const std::string& path) {
    if (OpenInThisProcess(path)) return true;
    std::ifstream in(path, std::ios::binary);
    char header[16] = {};
    if (!in.read(header, sizeof header)) return false;
    // The literal has 15 characters, so comparing 16 bytes takes in its terminating zero too.
    return std::memcmp(header, "SQLite format 3", 16) == 0;
}

void CheckDatabaseFile(const std::string& path) {
    if (!IsSQLiteFile(path))
        throw EIEError(Format("El archivo \"%s\" no es una base de datos SQLite.", path));
    TIESqlConnection db(path);
    // Holds either the reply of quick_check or the text of an exception; anything but "ok" counts
    // as damage, and an empty reply is shown as "?".
    std::string problem;
    try {
        OpenForReading(db);
        problem = QueryText(db.Handle(), "PRAGMA quick_check", path);
    } catch (const EIEError& e) {
        problem = e.what();
    }
    if (problem != "ok")
        throw EIEError(Format("El archivo \"%s\" es una base de datos SQLite dañada: %s", path,
                              problem.empty() ? "?" : problem));
}

int64_t BackupDatabase(TIESqlConnection& source, const std::string& target) {
    RemoveStaleTemporaries(target);
    std::string reason;
    try {
        TIEArchivoTemporal temporary(target);
        {
            // The inner block closes this connection before Commit puts the file in the target's
            // place.
            TIESqlConnection copy(temporary.Path());
            copy.Open();
            // The copy stands alone, without a log beside it, and takes the
            // pages of any page size.
            copy.Exec("PRAGMA journal_mode=DELETE");
            CopyDatabase(source.Handle(), copy.Handle(), source.BusyTimeout());
        }
        // When Commit returns false, control falls through to the throw at the end, as it does
        // after a caught error.
        if (temporary.Commit(reason)) return FileSizeOf(target);
    } catch (const EIEError& e) {
        reason = e.what();
    }
    throw EIEError(
        Format("No se pudo copiar a \"%s\". Motivo: %s.", target, WithoutFinalStop(reason)));
}

TIEUsoExclusivo::TIEUsoExclusivo(const std::string& database, const std::string& action)
    : conn_(database) {
    bool alone = false;
    try {
        conn_.Open();
        if (conn_.ReadOnly())
            throw EIEError("es de solo lectura (" + FileErrorReason(EACCES) + ")");
        alone = TakeSoleUse(conn_);
    } catch (const EIEError& e) {
        throw EIEError(Format("No se puede %s la base de datos \"%s\": %s.", action, database,
                              WithoutFinalStop(e.what())));
    }
    // Thrown outside the try, so that this complete message is not wrapped in the one above.
    if (!alone)
        throw EIEError(
            Format("No se puede %s la base de datos \"%s\" mientras otra conexión la tiene "
                   "abierta (otro programa, o una importación o una consulta en curso). "
                   "Ciérrela y vuelva a intentarlo.",
                   action, database));
}

int64_t TIEUsoExclusivo::CopyTo(const std::string& target) {
    return BackupDatabase(conn_, target);
}

void TIEUsoExclusivo::ReplaceWith(const std::string& backup) {
    try {
        TIESqlConnection source(backup);
        OpenForReading(source);
        // Here conn_ is the destination and stays open, still in sole use, after the copy.
        CopyDatabase(source.Handle(), conn_.Handle(), conn_.BusyTimeout());
    } catch (const EIEError& e) {
        throw EIEError(WithoutFinalStop(e.what()));
    }
}

void TIEUsoExclusivo::DropTables(const TIEStringArray& names) {
    try {
        conn_.Begin();
        for (const std::string& name : names)
            conn_.Exec("DROP TABLE IF EXISTS " + QuotedIdent(name));
        conn_.Commit();
    } catch (...) {
        // Catches every exception type, so no failure leaves the transaction open; the original
        // error then goes on unchanged.
        conn_.Rollback();
        throw;
    }
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code ec;
    const fs::path pa = fs::absolute(a, ec).lexically_normal();
    const fs::path pb = fs::absolute(b, ec).lexically_normal();
    // Comparing normalised text also works for files that do not exist yet: "x/../a.db" and "A.db"
    // match. Links are left to equivalent, which gives false on an error because ec is passed.
    if (SameTextAscii(pa.string(), pb.string())) return true;
    return fs::equivalent(pa, pb, ec);
}
