// The table of loads: which file (by the name its rows carry in the source
// column, and its size) went into which table, when, and how many rows. The
// source column says which rows came from a file of that name; the record
// adds what the column cannot hold, the size that tells one file from another
// of the same name and the date the user is reminded of.
#include <algorithm>

#include "core/uieformato.h"
#include "engine/uiederiva.h"
#include "store/uiesqlite.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

std::string LoadsTable() {
    return QuoteIdent(kLoadsTable);
}

// The table's own spelling of its source column; "" when it has none.
std::string SourceColumnOf(const TIEStringArray& names) {
    const auto found = std::ranges::find_if(
        names, [](const std::string& n) { return SameTextAscii(n, kSourceColumn); });
    return found == names.end() ? std::string() : *found;
}

}  // namespace

void TIEStore::RecordLoad(const std::string& table, const FileIdentity& file, int64_t rows,
                          TIEModoCarga mode, bool created) {
    conn_->Exec("CREATE TABLE IF NOT EXISTS " + LoadsTable() +
                " (Tabla TEXT NOT NULL, Archivo TEXT NOT NULL, Bytes INTEGER, "
                "Fecha TEXT NOT NULL, Filas INTEGER)");
    const std::string ofTable = " WHERE Tabla = " + QuoteSQL(table) + " COLLATE NOCASE";
    if (created)
        conn_->Exec("DELETE FROM " + LoadsTable() + ofTable);
    else if (mode == mcReemplazarArchivo)
        conn_->Exec("DELETE FROM " + LoadsTable() + ofTable +
                    " AND Archivo = " + QuoteSQL(file.Name));
    conn_->Exec("INSERT INTO " + LoadsTable() + " VALUES (" + QuoteSQL(table) + ", " +
                QuoteSQL(file.Name) + ", " + std::to_string(file.Bytes) +
                ", datetime('now', 'localtime'), " + std::to_string(rows) + ")");
}

EarlierLoad TIEStore::FindEarlierLoad(std::string_view table, const FileIdentity& file) {
    EarlierLoad found;
    TIEStringArray names;
    GetFieldNames(table, names);
    const std::string column = SourceColumnOf(names);
    if (column.empty()) return found;
    found.Checkable = true;
    found.Rows = QueryInt("SELECT COUNT(*) FROM " + QuoteIdent(table) + " WHERE " +
                          QuotedIdent(column) + " = " + QuoteSQL(file.Name));
    if (found.Rows == 0 || !TableExists(kLoadsTable)) return found;
    const std::string recorded = " FROM " + LoadsTable() + " WHERE Tabla = " + QuoteSQL(table) +
                                 " COLLATE NOCASE AND Archivo = " + QuoteSQL(file.Name);
    TIESqlStatement st(conn_->Handle(),
                       "SELECT strftime('%d/%m/%Y %H:%M', MAX(Fecha))" + recorded +
                           " AND Bytes = " + std::to_string(file.Bytes),
                       fileName_);
    if (st.Step() && st.ColumnType(0) != SQLITE_NULL) {
        found.Date = std::string(st.ColumnText(0));
        return found;
    }
    // Recorded only with other sizes: another file of the same name.
    if (QueryInt("SELECT COUNT(*)" + recorded) > 0) found.Rows = 0;
    return found;
}

void TIEStore::DeleteRowsOfFile(const std::string& table, const FileIdentity* source) {
    TIEStringArray names;
    GetFieldNames(table, names);
    const std::string column = SourceColumnOf(names);
    if (!source || column.empty())
        throw EIEError(
            Format("No se pueden reemplazar las filas del archivo en \"%s\": hace falta la "
                   "columna %s en la tabla y en las filas que se cargan.",
                   table, kSourceColumn));
    conn_->Begin();
    const int64_t gone = conn_->Exec("DELETE FROM " + QuoteIdent(table) + " WHERE " +
                                     QuotedIdent(column) + " = " + QuoteSQL(source->Name));
    Log(Format("Filas anteriores de \"%s\" en \"%s\": %d (se reemplazan).", source->Name, table,
               gone));
}
