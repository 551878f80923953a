// Operations on a whole table or the whole file: dropping, deleting rows by
// value, source-file counts, structure scripts and compaction.
#include <ctime>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "engine/uiederiva.h"
#include "store/uiearchivobd.h"
#include "store/uiesqlite.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

namespace {

// SQLite ignores ASCII letter case in column names, so a plain == would refuse names that the
// database accepts.
bool Contains(const TIEStringArray& names, std::string_view name) {
    for (const std::string& n : names)
        if (SameTextAscii(n, name)) return true;
    return false;
}

std::string NowText() {
    const std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    char buf[64];
    // The tm fields count years from 1900 and months from 0: 124 and 2 print as 2024-03.
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1,
                  t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

}  // namespace

void TIEStore::DropTable(std::string_view table) {
    // SQLite refuses to drop a table while a SELECT on the same connection is still running, so
    // the open query goes first.
    CloseQuery();
    Connect();
    // IF EXISTS makes a missing table no error; the commit and the log line follow all the same.
    ExecDirect("DROP TABLE IF EXISTS " + QuoteIdent(table));
    conn_->Commit();
    Log(Format("Tabla \"%s\" eliminada.", table));
}

int64_t TIEStore::DeleteRowsWhere(std::string_view table, std::string_view field,
                                  std::string_view value) {
    table = TrimView(table);
    field = TrimView(field);
    value = TrimView(value);
    // A blank value deletes nothing, rather than the rows whose field is empty.
    if (table.empty() || field.empty() || value.empty()) return 0;
    TIEStringArray names;
    GetFieldNames(table, names);
    // The check cannot be left to SQLite: it may take an unknown name in double quotes as a text
    // literal, and the DELETE would then compare that constant instead of a column.
    if (!Contains(names, field))
        throw EIEError(Format("La tabla \"%s\" no tiene el campo \"%s\".", table, field));
    // A number matches the number or its text; a text matches exactly,
    // letter case included.
    const std::string col = QuotedIdent(field);
    double number = 0;
    const std::string cond = ReadAsNumber(value, number)
                                 ? EqualsToSQL(col, value, false, fkFloat)
                                 : "CAST(" + col + " AS TEXT) = " + QuoteSQL(value);
    const int64_t n = ExecSQL("DELETE FROM " + QuotedIdent(table) + " WHERE " + cond);
    Log(Format("Eliminadas %d fila(s) de \"%s\" donde %s = %s.", n, table, field, value));
    return n;
}

// Returns -1 when there is no connection or the table has no source column, which differs from 0,
// a table with the column but no rows. Each entry is the source and its rows, as in
// ventas.csv=120. It does not connect by itself.
int TIEStore::CountSourceFiles(std::string_view table, TIEStringArray& list) {
    list.clear();
    if (!Connected()) return -1;
    TIEStringArray names;
    GetFieldNames(table, names);
    if (!Contains(names, kSourceColumn)) return -1;
    TIESqlStatement st(conn_->Handle(),
                       "SELECT " + QuotedIdent(kSourceColumn) +
                           " AS archivo, COUNT(*) AS filas FROM " + QuoteIdent(table) +
                           " GROUP BY 1 ORDER BY 1",
                       fileName_);
    while (st.Step())
        list.push_back(std::string(st.ColumnText(0)) + "=" + std::to_string(st.ColumnInt64(1)));
    return static_cast<int>(list.size());
}

std::string TIEStore::StructureSQL(std::string_view table) {
    Connect();
    if (!TableExists(table))
        throw EIEError(Format("La tabla \"%s\" no existe en la base de datos.", table));
    // The table comes first, then its indexes and triggers, so that the script can be run from top
    // to bottom. Indexes that SQLite makes for UNIQUE or PRIMARY KEY have a NULL sql and are left
    // out, since creating the table makes them again.
    TIESqlStatement st(conn_->Handle(),
                       "SELECT sql FROM sqlite_master WHERE LOWER(tbl_name) = LOWER(:t) AND sql IS "
                       "NOT NULL AND type IN ('table', 'index', 'trigger') ORDER BY CASE type "
                       "WHEN 'table' THEN 0 WHEN 'index' THEN 1 ELSE 2 END, rowid",
                       fileName_);
    st.BindText(":t", table);
    std::string result;
    while (st.Step()) {
        std::string_view sql = st.ColumnText(0);
        // Trailing blanks and control characters are removed so that the test below looks at the
        // last real character and does not add a second semicolon.
        while (!sql.empty() && static_cast<unsigned char>(sql.back()) <= 32)
            sql.remove_suffix(1);
        std::string statement(sql);
        if (!statement.empty() && statement.back() != ';') statement += ';';
        if (!result.empty()) result += "\r\n\r\n";
        result += statement;
    }
    return result + "\r\n";
}

void TIEStore::SaveStructure(std::string_view table, const std::string& fileName) {
    const std::string statements = StructureSQL(table);  // before the file is touched
    const std::string text = "-- Estructura de la tabla \"" + std::string(table) + "\"\r\n" +
                             "-- Base de datos: " + fileName_ + " (SQLite " + SQLiteVersion() +
                             ")\r\n" + "-- Generado por Korvane el " + NowText() + "\r\n\r\n" +
                             statements;
    WriteTextFile(fileName, text, false);
}

int64_t TIEStore::Backup(const std::string& target) {
    Connect();
    return BackupDatabase(*conn_, target);
}

// Both sizes are in bytes and are filled along the way, so before is already set if VACUUM then
// fails.
void TIEStore::Compact(int64_t& before, int64_t& after) {
    Connect();
    // VACUUM cannot run inside a transaction.
    CloseQuery();
    // Pending changes are kept, not undone, by compacting.
    conn_->Commit();
    // Every step goes through here so that a failure in any of them carries the same explanation
    // before SQLite's own message.
    auto run = [this](const char* sql) {
        try {
            conn_->Exec(sql);
        } catch (const EIEError& e) {
            throw EIEError(Format("No se pudo compactar la base de datos: %s", e.what()));
        }
    };
    // Sizes are those of the file alone: fold the write-ahead log into it
    // before measuring, both times.
    const char* checkpoint = "PRAGMA wal_checkpoint(TRUNCATE)";
    run(checkpoint);
    before = FileSizeOf(fileName_);
    run("VACUUM");
    // In WAL mode VACUUM writes its result to the log, so without this second checkpoint the file
    // would still show its old size.
    run(checkpoint);
    after = FileSizeOf(fileName_);
    Log(Format("Base de datos compactada (VACUUM): de %d a %d byte(s).", before, after));
}
