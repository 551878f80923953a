// The database as a file: the header test, a read-only soundness check of a
// file before it replaces the database, the online backup that copies a
// database while others write to it, and the sole use of the file that a
// restore or a reset needs. Nothing here opens a database file with a
// descriptor of its own while a connection of this process has it open:
// closing any descriptor of a file gives up every lock the process holds on
// it, and another program would then take the database's log for abandoned.
#pragma once

#include <cstdint>
#include <string>

#include "core/uietypes.h"
#include "store/uiesqlite.h"

// The file exists, is at least 16 bytes long and starts with "SQLite format 3"
// and a zero byte. A file that a connection of this process has open is a
// database and is not read again.
bool IsSQLiteFile(const std::string& path);

// Opens the file read-only and runs PRAGMA quick_check: as it stands (no
// companion file read or created) when it has no write-ahead log beside it,
// else through its log, as SQLite would read it. EIEError naming the file
// when it is not a database or is damaged.
void CheckDatabaseFile(const std::string& path);

// Copies the database open on source to target with SQLite's online backup,
// in one read transaction (so the copy is consistent while another
// connection writes), through a temporary file beside target that is
// flushed and renamed over it. Returns the copy's size. EIEError "No se pudo
// copiar a ..." with the reason; target then untouched and no partial file
// left.
int64_t BackupDatabase(TIESqlConnection& source, const std::string& target);

// The database file in sole use, from construction to destruction: no other
// connection, of this process or another, has it open meanwhile, so what
// is done here cannot race with anybody's commit. The connections of this
// process must be closed first.
class TIEUsoExclusivo {
public:
    // Waits up to the busy timeout for the connections that have the file
    // open; EIEError naming action ("restaurar", "reiniciar") and the reason
    // when they stay, or when the file cannot be written.
    TIEUsoExclusivo(const std::string& database, const std::string& action);

    // BackupDatabase of the file as it is now (its log folded in).
    int64_t CopyTo(const std::string& target);
    // Puts the database in file backup, read through SQLite with whatever
    // its write-ahead log holds, in the file's place, in one transaction: a
    // failure (full disk) leaves the file as it was. EIEError with the
    // reason, without a final stop, to go inside a sentence.
    void ReplaceWith(const std::string& backup);
    // Drops the tables in one transaction: all of them or, on an error, none.
    void DropTables(const TIEStringArray& names);

private:
    TIESqlConnection conn_;
};

// Same file, letter case ignored, or the same file reached by another path.
bool SameFile(const std::string& a, const std::string& b);
