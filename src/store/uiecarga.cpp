// Loading an imported table into the store, and comparing an imported table
// with an existing one.
#include <charconv>
#include <cmath>

#include "core/uieformato.h"
#include "core/uievalor.h"
#include "store/uiedb.h"
#include "store/uiesqlite.h"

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

bool AllDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Canonical texts are bound without going through NormalizeValue: they are
// already what it would give, and a load of millions of cells spends most of
// its time here.
bool CanonicalInteger(std::string_view s, int64_t& value) {
    const std::string_view digits = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    if (!AllDigits(digits) || digits.size() > 18) return false;
    return std::from_chars(s.data(), s.data() + s.size(), value).ec == std::errc();
}

bool CanonicalFloat(std::string_view s, double& value) {
    std::string_view t = !s.empty() && s[0] == '-' ? s.substr(1) : s;
    const size_t dot = t.find('.');
    if (!AllDigits(t.substr(0, dot))) return false;
    if (dot != std::string_view::npos && !AllDigits(t.substr(dot + 1))) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), value);
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

bool TwoDigits(std::string_view s, size_t at, int& v) {
    if (s[at] < '0' || s[at] > '9' || s[at + 1] < '0' || s[at + 1] > '9') return false;
    v = (s[at] - '0') * 10 + (s[at + 1] - '0');
    return true;
}

bool CanonicalDate(std::string_view s) {
    if (s.size() < 10 || s[4] != '-' || s[7] != '-' || !AllDigits(s.substr(0, 4))) return false;
    int month = 0, day = 0;
    if (!TwoDigits(s, 5, month) || !TwoDigits(s, 8, day)) return false;
    return IsValidDate((s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0'),
                       month, day);
}

bool CanonicalTime(std::string_view s) {
    int h = 0, n = 0, sec = 0;
    return s.size() == 8 && s[2] == ':' && s[5] == ':' && TwoDigits(s, 0, h) &&
           TwoDigits(s, 3, n) && TwoDigits(s, 6, sec) && h < 24 && n < 60 && sec < 60;
}

bool CanonicalFor(TIEFieldKind kind, std::string_view s) {
    if (kind == fkDate) return s.size() == 10 && CanonicalDate(s);
    if (kind == fkDateTime)
        return s.size() == 19 && CanonicalDate(s) && s[10] == ' ' && CanonicalTime(s.substr(11));
    return kind == fkTime && CanonicalTime(s);
}

// Binds cell text of a column of kind at index; scratch keeps a normalised
// text alive until the statement has run.
void BindCell(TIESqlStatement& st, int index, TIEFieldKind kind, std::string_view text,
              std::string& scratch) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt: {
            int64_t v = 0;
            if (!CanonicalInteger(text, v)) {
                scratch = NormalizeValue(kind, text);
                std::string_view s = TrimView(scratch);
                if (!s.empty() && s[0] == '+') s.remove_prefix(1);
                const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
                if (r.ec != std::errc() || r.ptr != s.data() + s.size()) v = 0;
            }
            st.BindInt64(index, v);
            return;
        }
        case fkFloat: {
            double v = 0;
            if (!CanonicalFloat(text, v)) {
                scratch = NormalizeValue(kind, text);
                const auto r = std::from_chars(scratch.data(), scratch.data() + scratch.size(), v);
                if (r.ec != std::errc() || r.ptr != scratch.data() + scratch.size() ||
                    !std::isfinite(v))
                    v = 0;
            }
            st.BindDouble(index, v);
            return;
        }
        case fkBool:
            // SQLite has no Boolean storage class: true and false are 1 and 0.
            if (text == "1" || text == "0") {
                st.BindInt64(index, text == "1");
            } else {
                st.BindInt64(index, NormalizeValue(kind, text) == "1");
            }
            return;
        case fkDate:
        case fkDateTime: {
            if (CanonicalFor(kind, text)) {
                st.BindText(index, text);
                return;
            }
            scratch = NormalizeValue(kind, text);
            TIEDateTime value = 0;
            bool hasTime = false;
            if (TryParseDateTime(scratch, value, hasTime)) {
                st.BindText(index, scratch);
            } else {
                st.BindNull(index);
            }
            return;
        }
        case fkTime:
            if (CanonicalFor(kind, text)) {
                st.BindText(index, text);
            } else {
                scratch = NormalizeValue(kind, text);
                st.BindText(index, scratch);
            }
            return;
        default:
            st.BindText(index, text);
            return;
    }
}

}  // namespace

// ---- Loading ----

bool TIEStore::PrepareLoadTarget(TIEResultadoCarga& result, const TIETable& table,
                                 TIEModoCarga mode, TLoadTargets& targets) {
    targets.clear();
    for (int c = 0; c < table.ColumnCount(); ++c)
        targets.emplace_back(c, table.Column(c).FieldName);
    std::string& name = result.Tabla;
    // DROP and CREATE are one transaction: a CREATE that SQLite refuses
    // leaves the former table as it was.
    const auto create = [&](bool dropFirst) {
        result.SqlTabla = CreateTableSQL(table, name);
        try {
            if (dropFirst) ExecDirect("DROP TABLE IF EXISTS " + QuoteIdent(name));
            ExecDirect(result.SqlTabla);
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
            create(true);
            Log(Format("Tabla \"%s\" creada de nuevo con %d campo(s).", name, columns));
            return true;
        case mcNueva:
            name = UniqueTableName(name);
            create(false);
            Log(Format("Tabla \"%s\" creada con %d campo(s).", name, columns));
            return true;
        case mcAnadir:
            break;
    }
    if (!TableExists(name)) {
        create(false);
        Log(Format("La tabla \"%s\" no existia: se ha creado.", name));
        return true;
    }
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

bool TIEStore::InsertRows(TIEResultadoCarga& result, const TIETable& table,
                          const TLoadTargets& targets, int32_t& committed) {
    std::string columns, params;
    for (const auto& [column, name] : targets) {
        if (!columns.empty()) columns += ", ", params += ", ";
        columns += QuoteIdent(name);
        params += ":p" + std::to_string(column);
    }
    TIESqlStatement st(
        conn_->Handle(),
        "INSERT INTO " + QuoteIdent(result.Tabla) + " (" + columns + ") VALUES (" + params + ")",
        fileName_);
    std::vector<int> index;
    std::vector<TIEFieldKind> kinds;
    for (const auto& target : targets) {
        index.push_back(st.ParameterIndex(":p" + std::to_string(target.first)));
        kinds.push_back(table.Column(target.first).Kind);
    }
    std::vector<std::string> scratch(targets.size());
    conn_->Begin();
    const int rows = table.RowCount();
    for (int r = 0; r < rows; ++r) {
        if (OnProgress) {
            bool cancel = false;
            OnProgress(r, rows, cancel);
            if (cancel) return false;
        }
        const TIERow& row = table.Row(r);
        for (size_t i = 0; i < targets.size(); ++i) {
            const int c = targets[i].first;
            if (row.IsNull(c)) {
                st.BindNull(index[i]);
            } else {
                BindCell(st, index[i], kinds[i], row.ValueView(c), scratch[i]);
            }
        }
        st.Step();
        st.Reset();
        if (++result.Filas % 2000 == 0) {
            // Commit and go on in a new transaction; the statement stays.
            conn_->Commit();
            conn_->Begin();
            committed = result.Filas;
        }
    }
    conn_->Commit();
    committed = result.Filas;
    return true;
}

void TIEStore::LoadTable(TIEResultadoCarga& result, const TIETable& table,
                         const std::string& tableName, TIEModoCarga mode) {
    result = TIEResultadoCarga{tableName, 0, "", 0};
    if (table.ColumnCount() == 0) throw EIEError("La tabla importada no tiene columnas.");
    Connect();
    CloseQuery();
    TLoadTargets targets;
    const bool created = PrepareLoadTarget(result, table, mode, targets);
    const std::string& name = result.Tabla;
    if (targets.empty())
        throw EIEError(Format("Ninguna columna del archivo coincide con la tabla \"%s\".", name));

    int32_t committed = 0;
    bool finished = false;
    try {
        finished = InsertRows(result, table, targets, committed);
    } catch (...) {
        // Only what was committed stays: a later commit must not make the
        // rows of a half-done block permanent.
        conn_->Rollback();
        result.Filas = committed;
        throw;
    }
    if (finished) {
        if (OnProgress) {
            bool ignored = false;
            OnProgress(table.RowCount(), table.RowCount(), ignored);
        }
        Log(Format("%d fila(s) insertadas en \"%s\".", result.Filas, name));
        return;
    }

    conn_->Rollback();
    if (created) {
        ExecDirect("DROP TABLE IF EXISTS " + QuoteIdent(name));
        conn_->Commit();
        committed = 0;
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
