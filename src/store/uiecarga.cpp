// Loading an imported table into the store, and comparing an imported table
// with an existing one.
#include <charconv>
#include <cmath>

#include "core/uieformato.h"
#include "core/uieproceso.h"
#include "core/uietiposql.h"
#include "core/uievalorcarga.h"
#include "store/uiesqlite.h"
#include "store/uiesqltexto.h"
#include "store/uiestore.h"

std::string CreateTableSQL(const TIETable& table, std::string_view tableName) {
    std::string sql = "CREATE TABLE " + QuoteIdent(tableName) + " (\r\n";
    for (int c = 0; c < table.ColumnCount(); ++c) {
        const TIEColumn& col = table.Column(c);
        sql += "  " + QuoteIdent(col.FieldName) + " " + SqlTypeName(col);
        if (c + 1 < table.ColumnCount()) sql += ",";
        sql += "\r\n";
    }
    sql += ")";
    return sql;
}

std::string TIEStore::UniqueTableName(std::string_view base) {
    if (!TableExists(base)) return std::string(base);
    for (int n = 2;; ++n) {
        std::string name = std::string(base) + "_" + std::to_string(n);
        if (!TableExists(name)) return name;
    }
}

// ---- Binding one cell ----

namespace {

void BindValue(TIESqlStatement& st, int index, const TIEValorCarga& value) {
    switch (value.Tipo) {
        case TIEValorCarga::vcNulo:
            st.BindNull(index);
            return;
        case TIEValorCarga::vcEntero:
            st.BindInt64(index, value.Entero);
            return;
        case TIEValorCarga::vcReal:
            st.BindDouble(index, value.Real);
            return;
        case TIEValorCarga::vcTexto:
            st.BindText(index, value.Texto);
            return;
    }
}

}  // namespace

// ---- Loading ----
//
// A load that creates its table (every mode but an append to an existing
// table) fills a work table of its own and gives it the user's name only in
// the transaction that ends the load: an interrupted load, whatever stops it,
// leaves the former table as it was and no half-loaded table under the name.
// The work table carries the process id, so that the next connection can drop
// what a process that died left behind without touching another process's
// load in progress.

namespace {

constexpr std::string_view kWorkPrefix = "korvane_carga_";

std::string NewWorkTableName() {
    static int sequence = 0;
    return std::string(kWorkPrefix) + std::to_string(CurrentProcessId()) + "_" +
           std::to_string(++sequence);
}

// The process id of a work table's name; 0 when the name is not one.
int64_t WorkTableOwner(std::string_view name) {
    if (!name.starts_with(kWorkPrefix)) return 0;
    name.remove_prefix(kWorkPrefix.size());
    int64_t pid = 0;
    const auto r = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (r.ec != std::errc() || r.ptr == name.data() + name.size() || *r.ptr != '_') return 0;
    return pid;
}

// The write-ahead log folds itself back into the file every 1000 pages by
// default: on a load of millions of rows that is a checkpoint every few
// blocks. A load holds them back and folds the log once, at its end, however
// the load ends; the connection's own setting comes back afterwards.
class TCheckpointAtEnd {
public:
    explicit TCheckpointAtEnd(TIESqlConnection& conn)
        : conn_(conn), pages_(conn.QueryInt("PRAGMA wal_autocheckpoint")) {
        conn_.QueryInt("PRAGMA wal_autocheckpoint=0");
    }
    ~TCheckpointAtEnd() {
        // A passive checkpoint never waits for readers of other processes;
        // what they still hold is folded by a later checkpoint.
        if (!conn_.InTransaction()) conn_.ExecBestEffort("PRAGMA wal_checkpoint(PASSIVE)");
        const std::string restore = "PRAGMA wal_autocheckpoint=" + std::to_string(pages_);
        conn_.ExecBestEffort(restore.c_str());
    }
    TCheckpointAtEnd(const TCheckpointAtEnd&) = delete;
    TCheckpointAtEnd& operator=(const TCheckpointAtEnd&) = delete;

private:
    TIESqlConnection& conn_;
    int64_t pages_;
};

}  // namespace

bool IsReservedTableName(std::string_view name) {
    return name.size() >= 7 && SameTextAscii(name.substr(0, 7), "sqlite_");
}

bool IsWorkTableName(std::string_view name) {
    return WorkTableOwner(name) != 0;
}

void TIEStore::DropStaleWorkTables() {
    std::vector<std::string> stale;
    {
        TIESqlStatement st(conn_->Handle(),
                           "SELECT name FROM sqlite_master WHERE type='table' AND name LIKE "
                           "'korvane\\_carga\\_%' ESCAPE '\\'",
                           fileName_);
        while (st.Step()) {
            const std::string name(st.ColumnText(0));
            const int64_t owner = WorkTableOwner(name);
            if (owner != 0 && owner != CurrentProcessId() && !ProcessAlive(owner))
                stale.push_back(name);
        }
    }
    if (stale.empty()) return;
    // Tidying must never keep the database from opening: a file that is
    // read-only or busy keeps its leftovers for a later connection.
    try {
        conn_->Begin();
        for (const std::string& name : stale)
            conn_->Exec("DROP TABLE IF EXISTS " + QuotedIdent(name));
        conn_->Commit();
        Log(Format("Eliminada(s) %d tabla(s) de una carga interrumpida.",
                   static_cast<int>(stale.size())));
    } catch (const EIEError&) {
        conn_->Rollback();
    }
}

bool TIEStore::PrepareLoadTarget(TIEResultadoCarga& result, const TIETable& table,
                                 TIEModoCarga mode, TLoadTargets& targets, TLoadWork& work) {
    targets.clear();
    for (int c = 0; c < table.ColumnCount(); ++c)
        targets.emplace_back(c, table.Column(c).FieldName);
    std::string& name = result.Tabla;
    work = TLoadWork{};
    work.existed = TableExists(name);
    const auto create = [&] {
        work.table = NewWorkTableName();
        result.SqlTabla = CreateTableSQL(table, name);
        try {
            ExecDirect(CreateTableSQL(table, work.table));
            conn_->Commit();
        } catch (...) {
            conn_->Rollback();
            throw;
        }
        return true;
    };
    const int columns = table.ColumnCount();
    switch (mode) {
        case mcReemplazar:
            create();
            Log(Format("Tabla \"%s\" creada de nuevo con %d campo(s).", name, columns));
            return true;
        case mcNueva:
            name = UniqueTableName(name);
            create();
            Log(Format("Tabla \"%s\" creada con %d campo(s).", name, columns));
            return true;
        case mcAnadir:
        case mcReemplazarArchivo:
            break;
    }
    if (!work.existed) {
        create();
        Log(Format("La tabla \"%s\" no existía: se ha creado.", name));
        return true;
    }
    work.table = name;
    TIEStringArray names;
    GetFieldNames(name, names);
    TLoadTargets kept;
    for (const auto& [column, fieldName] : targets) {
        const std::string* found = nullptr;
        for (const std::string& n : names)
            if (SameTextAscii(n, fieldName)) found = &n;
        if (found) {
            kept.emplace_back(column, *found);  // the table's own spelling
        } else {
            ++result.Omitidas;
            Log(Format("La columna \"%s\" no existe en \"%s\": se omite.",
                       table.Column(column).Name, name));
        }
    }
    targets = std::move(kept);
    return false;
}

void TIEStore::PublishWorkTable(TIEResultadoCarga& result, const TIETable& table,
                                const std::string& requested, TIEModoCarga mode,
                                const TLoadWork& work, const FileIdentity* source) {
    conn_->Begin();
    try {
        std::string& name = result.Tabla;
        if (mode == mcNueva) {
            // Another load may have taken the free name meanwhile.
            name = UniqueTableName(requested);
        } else if (!work.existed && TableExists(name)) {
            throw EIEError(
                Format("La tabla \"%s\" la ha creado otro proceso mientras se cargaba este "
                       "archivo; no se ha tocado. Vuelva a importar para reemplazarla, "
                       "añadir a ella o crear otra.",
                       name));
        } else if (mode == mcReemplazar) {
            conn_->Exec("DROP TABLE IF EXISTS " + QuoteIdent(name));
        }
        // Only the work table is renamed; nothing refers to it yet, so the
        // rest of the schema is left as it is.
        conn_->Exec("PRAGMA legacy_alter_table=ON");
        conn_->Exec("ALTER TABLE " + QuoteIdent(work.table) + " RENAME TO " + QuoteIdent(name));
        conn_->Exec("PRAGMA legacy_alter_table=OFF");
        if (source) RecordLoad(name, *source, result.Filas, mode, true);
        conn_->Commit();
        result.SqlTabla = CreateTableSQL(table, name);
    } catch (...) {
        conn_->Rollback();
        conn_->ExecBestEffort("PRAGMA legacy_alter_table=OFF");
        throw;
    }
}

void TIEStore::DropWorkTable(const std::string& work) {
    try {
        conn_->Rollback();
        ExecDirect("DROP TABLE IF EXISTS " + QuoteIdent(work));
        conn_->Commit();
    } catch (const EIEError&) {
        // A full disk or a lock: the next connection drops it.
        conn_->Rollback();
    }
}

bool TIEStore::InsertRows(TIEResultadoCarga& result, LoadRowSource& rows, const std::string& into,
                          const TLoadTargets& targets, bool inBlocks, int32_t& committed) {
    std::string columns, params;
    for (const auto& [column, name] : targets) {
        if (!columns.empty()) columns += ", ", params += ", ";
        columns += QuoteIdent(name);
        params += ":p" + std::to_string(column);
    }
    TIESqlStatement st(
        conn_->Handle(),
        "INSERT INTO " + QuoteIdent(into) + " (" + columns + ") VALUES (" + params + ")",
        fileName_);
    std::vector<int> index;
    for (const auto& target : targets)
        index.push_back(st.ParameterIndex(":p" + std::to_string(target.first)));
    const int64_t total = rows.Count();
    RejectedValues rejected;
    for (int64_t r = 0;; ++r) {
        if (OnProgress && r < total) {
            bool cancel = false;
            OnProgress(r, total, cancel);
            if (cancel) return false;
        }
        if (!rows.Next()) break;
        for (size_t i = 0; i < targets.size(); ++i) {
            const TIEValorCarga value = rows.Value(targets[i].first);
            if (value.NotOfKind) rejected.Note(targets[i].first, r + 1);
            BindValue(st, index[i], value);
        }
        // Each block takes the write lock when it starts writing: between
        // blocks, and while the progress callback runs at a block's start,
        // other processes may write.
        if (!conn_->InTransaction()) conn_->Begin();
        st.Step();
        st.Reset();
        if (++result.Filas % 2000 == 0 && inBlocks) {
            conn_->Commit();  // the statement stays prepared
            committed = result.Filas;
        }
    }
    // The last block is the caller's to commit (one transaction, when the
    // rows of a file replace its earlier ones).
    for (const std::string& line : rejected.Warnings(rows.Columns()))
        Log(line);
    return true;
}

void TIEStore::CheckColumnLimit(const TIETable& table, const std::string& tableName,
                                TIEModoCarga mode) {
    if (mode == mcAnadir && TableExists(tableName)) return;  // its columns are the table's
    const int limit = conn_->MaxColumns();
    if (table.ColumnCount() <= limit) return;
    throw EIEError(Format(
        "La tabla tendría %s columnas y SQLite admite como mucho %s: %s columnas de datos más "
        "la columna Archivo_Origen (o %s sin ella). No se ha creado la tabla.",
        GroupThousands(table.ColumnCount()), GroupThousands(limit), GroupThousands(limit - 1),
        GroupThousands(limit)));
}

void TIEStore::LoadTable(TIEResultadoCarga& result, const TIETable& table,
                         const std::string& tableName, TIEModoCarga mode) {
    TableLoadRowSource rows(table);
    LoadRows(result, rows, tableName, mode);
}

void TIEStore::LoadRows(TIEResultadoCarga& result, LoadRowSource& rows,
                        const std::string& tableName, TIEModoCarga mode,
                        const FileIdentity* source) {
    const TIETable& table = rows.Columns();
    result = TIEResultadoCarga{tableName, 0, "", 0};
    if (table.ColumnCount() == 0) throw EIEError("La tabla importada no tiene columnas.");
    if (IsReservedTableName(tableName))
        throw EIEError(
            Format("El nombre \"%s\" está reservado para SQLite (empieza por "
                   "\"sqlite_\"); elija otro nombre de tabla.",
                   tableName));
    if (SameTextAscii(tableName, kLoadsTable))
        throw EIEError(Format(
            "El nombre \"%s\" lo usa el programa para sí; elija otro nombre de tabla.", tableName));
    Connect();
    CloseQuery();
    CheckColumnLimit(table, tableName, mode);
    const TCheckpointAtEnd checkpoint(*conn_);
    TLoadTargets targets;
    TLoadWork work;
    const bool created = PrepareLoadTarget(result, table, mode, targets, work);
    const std::string& name = result.Tabla;
    if (targets.empty())
        throw EIEError(Format("Ninguna columna del archivo coincide con la tabla \"%s\".", name));

    // Replacing a file's rows is one transaction from the delete to the last
    // row; any other load commits in blocks.
    const bool replacing = mode == mcReemplazarArchivo && !created;
    int32_t committed = 0;
    bool finished = false;
    try {
        if (replacing) DeleteRowsOfFile(name, source);
        finished = InsertRows(result, rows, work.table, targets, !replacing, committed);
        if (finished && created) {
            conn_->Commit();
            PublishWorkTable(result, table, tableName, mode, work, source);
        } else if (finished) {
            conn_->Begin();
            if (source) RecordLoad(name, *source, result.Filas, mode, false);
            conn_->Commit();
        }
        if (finished) committed = result.Filas;
    } catch (...) {
        // Only what was committed stays: a later commit must not make the
        // rows of a half-done block permanent. A work table goes entirely.
        conn_->Rollback();
        if (created) {
            DropWorkTable(work.table);
            committed = 0;
        }
        result.Filas = committed;
        throw;
    }
    if (finished) {
        if (OnProgress) {
            bool ignored = false;
            OnProgress(rows.Count(), rows.Count(), ignored);
        }
        Log(Format("%d fila(s) insertadas en \"%s\".", result.Filas, name));
        return;
    }

    conn_->Rollback();
    if (replacing) {
        Log(Format("Carga cancelada: la tabla \"%s\" se conserva como estaba.", name));
    } else if (created) {
        DropWorkTable(work.table);
        committed = 0;
        if (work.existed && mode == mcReemplazar)
            Log(Format("Carga cancelada: la tabla \"%s\" se conserva como estaba.", name));
        else
            Log(Format("Carga cancelada: se ha eliminado la tabla \"%s\".", name));
    } else if (committed == 0) {
        Log(Format("Carga cancelada: no se ha añadido ninguna fila a \"%s\".", name));
    } else {
        Log(
            Format("Carga cancelada: se descartaron las filas sin confirmar, pero %d fila(s) ya "
                   "confirmadas siguen en \"%s\".",
                   committed, name));
    }
    result.Filas = committed;
    throw EIECancelado("Carga en la base de datos cancelada por el usuario.");
}

// ---- Structure check ----

bool TIEStore::CheckStructure(const TIETable* table, std::string_view tableName,
                              TIEStringArray* differences) {
    if (differences) differences->clear();
    if (!table || !TableExists(tableName)) return false;
    bool same = true;
    const auto differ = [&](std::string line) {
        same = false;
        if (differences) differences->push_back(std::move(line));
    };
    TIEStringArray pairs;
    GetFieldTypes(tableName, pairs);
    std::vector<std::string> names, types;
    for (const std::string& p : pairs) {
        const size_t eq = p.find('=');
        names.push_back(p.substr(0, eq));
        types.push_back(eq == std::string::npos ? "" : p.substr(eq + 1));
    }
    const int tableCount = static_cast<int>(names.size());
    const int fileCount = table->ColumnCount();
    if (tableCount != fileCount)
        differ(Format("La tabla tiene %d campo(s) y el archivo trae %d.", tableCount, fileCount));
    for (int i = 0; i < std::min(tableCount, fileCount); ++i) {
        const TIEColumn& col = table->Column(i);
        const std::string& fileName = col.FieldName.empty() ? col.Name : col.FieldName;
        if (!SameTextAscii(fileName, names[i])) {
            differ(Format("Campo %d: la tabla tiene \"%s\" y el archivo trae \"%s\".", i + 1,
                          names[i], fileName));
            continue;
        }
        const std::string tableLabel = KindShortName(KindFromSqlType(types[i]));
        const std::string fileLabel = KindShortName(col.Kind);
        if (tableLabel != fileLabel)
            differ(Format("Campo \"%s\": la tabla lo tiene como %s y el archivo trae %s.", names[i],
                          tableLabel, fileLabel));
    }
    for (int i = fileCount; i < tableCount; ++i)
        differ(Format("La tabla tiene el campo \"%s\" y el archivo no lo trae.", names[i]));
    for (int i = tableCount; i < fileCount; ++i)
        differ(Format("El archivo trae el campo \"%s\" y la tabla no lo tiene.",
                      table->Column(i).FieldName));
    return same;
}
