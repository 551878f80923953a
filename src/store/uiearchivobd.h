// The database as a file: the header test, a read-only soundness check of a
// file before it replaces the database, folding the write-ahead log back into
// the file before it is copied, removing the companions of a replaced file,
// and the online backup that copies a database while others write to it.
#pragma once

#include <cstdint>
#include <string>

// The file exists, is at least 16 bytes long and starts with "SQLite format 3"
// and a zero byte.
bool IsSQLiteFile(const std::string& path);

// Opens the file read-only, as it stands (no companion file read or created),
// and runs PRAGMA quick_check. EIEError naming the file when it is not a
// database or is damaged.
void CheckDatabaseFile(const std::string& path);

// After the last connection of this program is closed: folds what the
// write-ahead log still holds into the file, so that the file alone is the
// whole database. EIEError when another connection keeps it from finishing.
void FoldWriteAheadLog(const std::string& path);

// Removes the -wal, -shm and -journal companions of path, which belong to the
// file being replaced and would otherwise be applied to its successor.
void RemoveCompanionFiles(const std::string& path);

// Copies the database source to target with SQLite's online backup, in one
// read transaction (so the copy is consistent while another connection
// writes), through a temporary file beside target that is flushed and renamed
// over it. Returns the copy's size. EIEError "No se pudo copiar a ..." with
// the reason; target then untouched and no partial file left.
int64_t BackupDatabase(const std::string& source, const std::string& target);

// Same file, letter case ignored, or the same file reached by another path.
bool SameFile(const std::string& a, const std::string& b);
