// The store's connection, catalogue, result sets and statements.
#include "store/uiestore.h"
#include "store/uiesqltexto.h"

#include <charconv>
#include <filesystem>

#include "core/uiecopia.h"
#include "core/uieformato.h"
#include "engine/uiedestino.h"
#include "store/uieconsulta.h"
#include "store/uiesqlite.h"

// ---- Display masks ----

bool IsYearColumn(std::string_view name) {
    std::string upper(name);
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    // Only a-z were raised, so the bytes of a UTF-8 letter pass unchanged: "venta_ano" matches as
    // "VENTA_ANO", while the second ending matches only where the name already has a capital Ñ (C3
    // 91).
    const std::string_view u(upper);
    return u.ends_with("_ANO") || u.ends_with("_A\xC3\x91O");
}

std::string DisplayMaskFor(TIEDataType dataType) {
    switch (dataType) {
        case dtInteger:
        case dtLargeInt:
            return "#,##0";
        case dtFloat:
            return "#,##0.####";
        case dtTime:
            return "hh:nn:ss";
        default:
            return "";
    }
}

// Needs an active dataset whose field types are settled, because the mask follows DataType; that
// is why Open calls it last.
void ApplyDisplayFormats(TIEDataset& dataset) {
    if (!dataset.Active()) return;
    for (int i = 0; i < dataset.FieldCount(); ++i) {
        TIEField& f = dataset.Field(i);
        // A year is a number that must not be grouped: under "#,##0" 2024 would show a thousands
        // separator.
        f.DisplayFormat = IsYearColumn(f.Name) ? "" : DisplayMaskFor(f.DataType);
    }
}

int64_t FileSizeOf(const std::string& path) {
    // The error_code overload reports instead of raising, so any failure to read the size gives
    // -1, not just a missing file.
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    return ec ? -1 : static_cast<int64_t>(size);
}

// ---- Life cycle ----

namespace {

// The database file and the companions SQLite keeps beside it.
const char* const kCompanions[] = {"", "-wal", "-shm", "-journal"};

// The companions are named after the path as given and, when it is a link,
// after the file it reaches, as SQLite names them.
void ProtectDatabase(const std::string& fileName, bool on) {
    std::error_code ec;
    const std::string reached =
        std::filesystem::weakly_canonical(std::filesystem::absolute(fileName, ec), ec).string();
    // Two bases with four suffixes each: for "datos.db" also "datos.db-wal", "datos.db-shm" and
    // "datos.db-journal". If the path cannot be resolved, the given name serves for both turns.
    for (const std::string& base : {fileName, ec ? fileName : reached}) {
        for (const char* suffix : kCompanions) {
            const std::string path = base + suffix;
            // The empty suffix stands for the database itself, so *suffix is zero there and picks
            // the second description.
            if (on)
                ProtectFromExport(path, *suffix ? "un archivo de la base de datos abierta"
                                                : "la base de datos abierta");
            else
                UnprotectFromExport(path);
        }
    }
}

}  // namespace

// The members are declared in this order, so fileName_ is ready when conn_ copies its text, and
// query_ is destroyed before the connection its results read from.
TIEStore::TIEStore(std::string fileName)
    : fileName_(std::move(fileName)),
      conn_(std::make_unique<TIESqlConnection>(fileName_)),
      query_(std::make_unique<TIEDataset>()) {
    query_->Name = "IEQuery";
}

TIEStore::~TIEStore() {
    try {
        Disconnect();
    } catch (...) {
        // A destructor cannot report; the connection is closed below anyway.
    }
    // Still open only if Disconnect raised before closing, for instance in its commit; the export
    // protection must then be lifted here.
    if (conn_->IsOpen()) ProtectDatabase(fileName_, false);
    conn_->Close();
}

void TIEStore::Connect() {
    if (conn_->IsOpen()) return;
    conn_->Open();
    // Placed after Open, which raises on failure, so that a file that was never opened does not
    // stay protected.
    ProtectDatabase(fileName_, true);
    // What copies killed half-way left beside the database (a safety copy,
    // a restore, a backup): never a live process's work.
    RemoveStaleTemporaries(std::filesystem::absolute(fileName_).parent_path().string());
    Log(Format("Conectado a SQLite %s -> %s", SQLiteVersion(), fileName_));
    if (conn_->ReadOnly()) {
        Log(
            Format("La base de datos \"%s\" se ha abierto solo para leer: ni el archivo ni su "
                   "carpeta admiten escritura, así que no se podrá importar ni modificar nada.",
                   fileName_));
        // Leaves before the clean-up of work tables, since dropping one would write to a database
        // open only for reading.
        return;
    }
    DropStaleWorkTables();
}

void TIEStore::SetBusyTimeout(int milliseconds) {
    conn_->SetBusyTimeout(milliseconds);
}

void TIEStore::Disconnect() {
    // The order matters: the grid's results let go of the connection first, then the commit needs
    // it open, and the protection is lifted while IsOpen can still tell that there was one. A
    // commit that raises leaves the file open and protected.
    CloseQuery();
    if (conn_->InTransaction()) conn_->Commit();
    if (conn_->IsOpen()) ProtectDatabase(fileName_, false);
    conn_->Close();
}

bool TIEStore::Connected() const {
    return conn_->IsOpen();
}

std::string TIEStore::SQLiteVersion() {
    if (!conn_->IsOpen()) return "?";
    try {
        TIESqlStatement st(conn_->Handle(), "SELECT sqlite_version()", fileName_);
        return st.Step() ? std::string(st.ColumnText(0)) : std::string();
    } catch (const EIEError&) {
        return "?";
    }
}

// ---- Transaction ----

bool TIEStore::InTransaction() const {
    return conn_->InTransaction();
}

void TIEStore::StartTransaction() {
    Connect();
    conn_->Begin();
}

void TIEStore::Commit() {
    CloseQuery();
    conn_->Commit();
}

void TIEStore::Rollback() {
    CloseQuery();
    conn_->Rollback();
}

void TIEStore::ExecDirect(const std::string& sql) {
    // Needs an open connection, and leaves the transaction open: the caller ends it with Commit or
    // Rollback.
    conn_->Begin();
    conn_->Exec(sql);
}

// ---- Catalogue ----

bool TIEStore::TableExists(std::string_view name) {
    Connect();
    // Views do not count, as their type is 'view'. The name is bound, not spliced into the text,
    // so it needs no quoting.
    TIESqlStatement st(conn_->Handle(),
                       "SELECT COUNT(*) FROM sqlite_master WHERE type='table' AND "
                       "LOWER(name)=LOWER(:n)",
                       fileName_);
    st.BindText(":n", name);
    return st.Step() && st.ColumnInt64(0) >= 1;
}

void TIEStore::GetTableNames(TIEStringArray& list) {
    list.clear();
    Connect();
    TIESqlStatement st(conn_->Handle(),
                       "SELECT name FROM sqlite_master WHERE type='table' AND name NOT LIKE "
                       "'sqlite_%' ORDER BY name",
                       fileName_);
    // Names come in SQLite's byte order, capitals before small letters ("Ventas" before
    // "clientes"); the program's own tables are left out here rather than in the SQL.
    while (st.Step())
        if (!IsWorkTableName(st.ColumnText(0)) && !SameTextAscii(st.ColumnText(0), kLoadsTable))
            list.emplace_back(st.ColumnText(0));
}

void TIEStore::GetFieldNames(std::string_view table, TIEStringArray& list) {
    list.clear();
    Connect();
    TIESqlStatement st(conn_->Handle(), "PRAGMA table_info(" + QuotedIdent(table) + ")", fileName_);
    while (st.Step())
        list.emplace_back(st.ColumnText(1));
}

void TIEStore::GetFieldTypes(std::string_view table, TIEStringArray& list) {
    list.clear();
    // Does not connect: without an open connection the list is simply left empty.
    if (!Connected()) return;
    TIESqlStatement st(conn_->Handle(), "PRAGMA table_info(" + QuoteIdent(table) + ")", fileName_);
    // Columns 1 and 2 are the name and the declared type: "importe=REAL", or "importe=" when none
    // was declared.
    while (st.Step())
        list.push_back(std::string(st.ColumnText(1)) + "=" + std::string(st.ColumnText(2)));
}

// ---- Result sets ----

namespace {

// The statement as written, without what follows it and without closing
// blanks and semicolons, so that it can stand inside another one.
std::string StatementText(std::string_view sql, std::string_view rest) {
    // rest must be the tail of this same sql, as only its length is used: "SELECT 1; -- fin" with
    // rest " -- fin" leaves "SELECT 1;", and the loop then drops the semicolon.
    std::string_view text = sql.substr(0, sql.size() - rest.size());
    // The cast keeps UTF-8 bytes, negative where char is signed, from passing as blanks.
    while (!text.empty() && (text.back() == ';' || static_cast<unsigned char>(text.back()) <= 32))
        text.remove_suffix(1);
    return std::string(text);
}

}  // namespace

void TIEStore::Open(TIEDataset& dataset, TIEPlanConsulta plan) {
    dataset.Clear();
    // Kept because plan.Sql is trimmed and plan then moved away; the whole read and dataset.SQL
    // still need the caller's text.
    const std::string given = plan.Sql;
    try {
        int cols = 0;
        std::vector<bool> untyped;
        {
            std::string_view rest;
            // Preparing runs nothing, so every refusal below comes before the statement has any
            // effect. The block finalizes it before the result is opened.
            TIESqlStatement st(conn_->Handle(), given, fileName_, &rest);
            if (st.Empty()) throw EIEError("La consulta está vacía.");
            // A closing semicolon or comment is accepted: "SELECT 1; -- fin" passes, "SELECT 1;
            // SELECT 2" does not.
            if (!SkipBlankSql(rest).empty())
                throw EIEError("La consulta tiene más de una sentencia; ejecútelas de una en una.");
            cols = st.ColumnCount();
            // Opening is for reading: a statement without result columns
            // (INSERT, DELETE, CREATE...) is not run behind the caller's back.
            if (cols == 0)
                throw EIEError("La sentencia no devuelve filas; ejecútela en lugar de abrirla.");
            // Nor one that returns rows and writes as well (DELETE ...
            // RETURNING, a PRAGMA that sets something): the rule by which a
            // typed statement counts as a query.
            if (!st.ReturnsRowsOnly())
                throw EIEError(
                    "La sentencia modifica la base de datos; aquí solo se abren consultas que "
                    "leen datos.");
            for (int i = 0; i < cols; ++i) {
                dataset.AddField(FieldFromDeclared(st.ColumnName(i), st.ColumnDeclType(i)));
                // Columns whose declaration gives no type, such as expressions, are noted here to
                // take theirs from the values found.
                untyped.push_back(dataset.Field(i).DataType == dtUnknown);
            }
            plan.Sql = StatementText(given, rest);
        }
        // The source holds the connection's shared state, not the store, so that state lives as
        // long as the result does.
        auto source = std::make_unique<TIEConsultaSql>(conn_->Estado(), std::move(plan), cols);
        std::vector<TIEConsultaSql::TValores> values;
        if (source->Abrir(untyped, values, OnFetchProgress)) {
            for (int i = 0; i < cols; ++i) {
                TIEField& f = dataset.Field(i);
                if (!untyped[static_cast<size_t>(i)]) continue;
                f.DataType = values[static_cast<size_t>(i)].Type();
                if (f.DataType == dtString)
                    f.Size = static_cast<int32_t>(values[static_cast<size_t>(i)].longest);
            }
            // Read in a statement of its own: inside the call below, source might already have
            // been moved from.
            const int64_t rows = source->Filas();
            dataset.SetSource(std::move(source), rows);
        } else {
            FetchWhole(given, dataset);
        }
    } catch (...) {
        // A failure or a cancel half-way leaves an empty dataset, never some fields or part of the
        // rows.
        dataset.Clear();
        throw;
    }
    dataset.SQL = given;
    dataset.SetActive(true);
    ApplyDisplayFormats(dataset);
}

// Reads every row into the dataset, whose fields Open has already added, and gathers on the way
// the kinds of value that give untyped columns their type.
void TIEStore::FetchWhole(const std::string& sql, TIEDataset& dataset) {
    TIESqlStatement st(conn_->Handle(), sql, fileName_);
    const int cols = st.ColumnCount();
    std::vector<TIEConsultaSql::TValores> kinds(static_cast<size_t>(cols));
    std::string scratch;
    int64_t rows = 0;
    while (st.Step()) {
        // Falls at rows 0, 4096, 8192..., so a cancel can come before the first row is stored; the
        // total is passed as 0 because it is not known.
        if (OnFetchProgress && rows % 4096 == 0) {
            bool cancel = false;
            OnFetchProgress(rows, 0, cancel);
            if (cancel) throw EIECancelado("Lectura cancelada por el usuario.");
        }
        for (int i = 0; i < cols; ++i) {
            TIEConsultaSql::TValores& k = kinds[static_cast<size_t>(i)];
            // Asked before ReadCell: once SQLite has converted a value to text, the type it
            // reports is no longer defined.
            const int type = st.ColumnType(i);
            std::string_view text;
            if (!ReadCell(st.Handle(), i, scratch, text)) {
                // A NULL marks no kind, so it has no say in the column's type.
                dataset.AppendNull();
                continue;
            }
            dataset.AppendText(text);
            // The marks add up over the rows: a column holding 5 and 2.5 ends with both integer
            // and real set, and Type() settles it.
            k.integer |= type == SQLITE_INTEGER;
            k.real |= type == SQLITE_FLOAT;
            k.blob |= type == SQLITE_BLOB;
            if (type == SQLITE_TEXT) {
                k.text = true;
                // Measured in bytes, not letters: "año" counts 4 in UTF-8.
                k.longest = std::max<int64_t>(k.longest, static_cast<int64_t>(text.size()));
            }
        }
        dataset.EndRow();
        ++rows;
    }
    for (int i = 0; i < cols; ++i) {
        TIEField& f = dataset.Field(i);
        if (f.DataType != dtUnknown) continue;
        f.DataType = kinds[static_cast<size_t>(i)].Type();
        if (f.DataType == dtString)
            f.Size = static_cast<int32_t>(kinds[static_cast<size_t>(i)].longest);
    }
}

void TIEStore::OpenGrid(TIEPlanConsulta plan) {
    Connect();
    // The result is built apart and swapped in only when complete; the former one goes with fresh
    // on return.
    TIEDataset fresh;
    try {
        Open(fresh, std::move(plan));
    } catch (const EIECancelado&) {
        throw;  // a cancelled count leaves the grid with what it showed
    } catch (...) {
        CloseQuery();
        throw;
    }
    query_->Swap(fresh);
}

TIEPlanConsulta TIEStore::TablePlan(std::string_view table, const std::string& condition) {
    TIEPlanConsulta plan;
    // Already quoted here, so whoever uses Tabla must not quote it again. Table ventas with
    // condition "importe > 5" gives "SELECT * FROM ventas WHERE importe > 5".
    plan.Tabla = QuoteIdent(table);
    plan.Condicion = condition;
    plan.Sql = "SELECT * FROM " + plan.Tabla;
    if (!condition.empty()) plan.Sql += " WHERE " + condition;
    return plan;
}

void TIEStore::OpenSQL(const std::string& sql) {
    TIEPlanConsulta plan;
    plan.Sql = sql;
    OpenGrid(std::move(plan));
}

void TIEStore::OpenTable(std::string_view table) {
    OpenGrid(TablePlan(table, ""));
}

void TIEStore::CloseQuery() {
    query_->Clear();
}

std::unique_ptr<TIEDataset> TIEStore::OpenQuery(const std::string& sql) {
    Connect();
    auto dataset = std::make_unique<TIEDataset>();
    TIEPlanConsulta plan;
    plan.Sql = sql;
    Open(*dataset, std::move(plan));
    return dataset;
}

// ---- Statements ----

int64_t TIEStore::ExecSQL(const std::string& sql) {
    Connect();
    int64_t changed = 0;
    try {
        changed = conn_->Exec(sql);
    } catch (...) {
        // Undoes the whole open transaction, including work done since an earlier
        // StartTransaction, just as the commit below would make that work permanent. Either way
        // the grid query is closed.
        Rollback();
        throw;
    }
    Commit();
    return changed < 0 ? 0 : changed;
}

uint64_t TIEStore::ChangeCount() const {
    return conn_->Estado()->cambios;
}

int64_t TIEStore::Changes() {
    // Rows of the latest INSERT, UPDATE or DELETE completed on this connection; the SELECT that
    // asks does not alter the figure.
    return QueryInt("SELECT changes() AS N");
}

int64_t TIEStore::QueryInt(const std::string& sql) {
    Connect();
    return conn_->QueryInt(sql);
}

int64_t TIEStore::CountRows(std::string_view table) {
    // A missing table raises SQLite's error rather than counting as 0.
    return QueryInt("SELECT COUNT(*) FROM " + QuoteIdent(table));
}
