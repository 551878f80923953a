#include "store/uieconsulta.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>

#include "core/uienumtexto.h"
#include "core/uietypes.h"
#include "store/uiecuentaparalela.h"
#include "store/uieparalelo.h"

namespace {

constexpr int kProgressSteps = 4000;  // virtual machine steps between checks
constexpr int64_t kProgressMs = 50;
// The threads from which counting a whole table by blocks beats SQLite's
// count of it. Measured over 1M x 24 rows: on two cores (two threads) the
// blocks took 1.3x its time, on four cores (three threads) 0.6x.
constexpr unsigned kLectoresContraTablaEntera = 3;

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// How often a count in progress is shown: at the first look, then every
// kProgressMs; Count is the looks taken.
class ProgressThrottle {
public:
    bool Due() {
        ++looks_;
        const int64_t now = NowMs();
        if (lastMs_ >= 0 && now - lastMs_ < kProgressMs) return false;
        lastMs_ = now;
        return true;
    }
    int64_t Count() const { return looks_; }

private:
    int64_t lastMs_ = -1, looks_ = 0;
};

// Some column asks for the kinds of its values.
bool AnyUntyped(const std::vector<bool>& untyped) {
    return std::find(untyped.begin(), untyped.end(), true) != untyped.end();
}

bool SameAscii(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

// A walk through the statement of its own; cells are converted when asked.
class TCursorSql : public RowCursor {
public:
    TCursorSql(std::shared_ptr<TIEEstadoSql> estado, const std::string& sql, int fields)
        : estado_(std::move(estado)),
          db_(estado_->db),
          cambios_(estado_->cambios),
          st_(db_, sql, estado_->fileName),
          scratch_(static_cast<size_t>(fields)) {}

    bool Next() override {
        if (estado_->db != db_ || estado_->cambios != cambios_)
            throw EIEError("Los datos cambiaron durante la lectura; vuelva a abrirlos.");
        return st_.Step();
    }
    bool IsNull(int field) const override { return st_.ColumnType(field) == SQLITE_NULL; }
    bool IsFloat(int field) const override { return st_.ColumnType(field) == SQLITE_FLOAT; }
    bool Number(int field, double& value) const override {
        switch (st_.ColumnType(field)) {
            case SQLITE_INTEGER:
                value = static_cast<double>(st_.ColumnInt64(field));
                return true;
            case SQLITE_FLOAT:
                return FloatTextValue(st_.ColumnDouble(field), value);
            default:
                return false;
        }
    }
    std::string_view Text(int field) const override {
        std::string_view text;
        ReadCell(st_.Handle(), field, scratch_[static_cast<size_t>(field)], text);
        return text;
    }

private:
    std::shared_ptr<TIEEstadoSql> estado_;
    sqlite3* db_;
    uint64_t cambios_;
    TIESqlStatement st_;
    mutable std::vector<std::string> scratch_;
};

// The count as one statement on the reader connection, stepped on a thread
// of its own.
class TCuentaEnLector : public TIECuentaAparte {
public:
    TCuentaEnLector(sqlite3* lector, const std::string& sql, const std::string& fileName)
        : st_(lector, sql, fileName), paso_(st_) {}
    bool Wait(int ms) override { return paso_.Wait(ms); }
    void Interrupt() override { paso_.Interrupt(); }
    std::vector<int64_t> Result() override {
        std::vector<int64_t> row;
        if (paso_.Result())
            for (int i = 0; i < st_.ColumnCount(); ++i)
                row.push_back(st_.ColumnInt64(i));
        return row;
    }

private:
    TIESqlStatement st_;
    TIEPasoAparte paso_;  // after st_: it is stopped before st_ goes
};

// Appends the current row of st, from column `from` on, to page.
void AppendRow(TIESqlStatement& st, int from, int fields, std::string& scratch, TIEFilas& page) {
    for (int f = 0; f < fields; ++f) {
        std::string_view text;
        if (ReadCell(st.Handle(), from + f, scratch, text))
            page.AppendText(text);
        else
            page.AppendNull();
    }
    page.EndRow();
}

}  // namespace

// ---- TIEConsultaSql ----

TIEDataType TIEConsultaSql::TValores::Type() const {
    if (blob) return dtBlob;
    if (text) return longest > 255 ? dtMemo : dtString;
    if (real) return dtFloat;
    if (integer) return dtLargeInt;
    return dtString;
}

TIEConsultaSql::TIEConsultaSql(std::shared_ptr<TIEEstadoSql> estado, TIEPlanConsulta plan,
                               int fields)
    : estado_(std::move(estado)), plan_(std::move(plan)), fields_(fields) {}

TIEConsultaSql::~TIEConsultaSql() = default;

void TIEConsultaSql::Forget() {
    ascending_.reset();
    descending_.reset();
    byPosition_.reset();
    positionAt_ = -1;
    known_.clear();
    rowid_.clear();
    dense_ = false;
    haveRange_ = false;
    haveFirstPage_ = false;
    firstPage_.Clear();
}

bool TIEConsultaSql::IsCurrent() const {
    return db_ && estado_->db == db_ && estado_->cambios == cambios_;
}

TIESqlStatement& TIEConsultaSql::Prepared(std::unique_ptr<TIESqlStatement>& st,
                                          const std::string& sql) {
    if (!st) st = std::make_unique<TIESqlStatement>(db_, sql, estado_->fileName);
    st->Reset();
    return *st;
}

std::string TIEConsultaSql::CountSql(const std::vector<bool>& untyped, bool byBlocks) const {
    const std::string& rows = plan_.Unordered.empty() ? plan_.Sql : plan_.Unordered;
    if (AnyUntyped(untyped)) {
        // The columns get names of their own, so that any statement (with
        // repeated or odd column names) can be looked at column by column.
        std::string names, aggregates;
        for (int i = 0; i < fields_; ++i) {
            const std::string c = "c" + std::to_string(i);
            names += (i ? "," : "") + c;
            if (!untyped[static_cast<size_t>(i)]) continue;
            aggregates += ", max(typeof(" + c + ")='integer'), max(typeof(" + c +
                          ")='real'), max(typeof(" + c + ")='text'), max(typeof(" + c +
                          ")='blob'), max(CASE WHEN typeof(" + c + ")='text' THEN length(CAST(" +
                          c + " AS BLOB)) END)";
        }
        return "WITH kv_consulta(" + names + ") AS (\n" + (byBlocks ? BlockSql() : rows) +
               "\n) SELECT COUNT(*)" + aggregates + " FROM kv_consulta";
    }
    if (plan_.Tabla.empty()) return "SELECT COUNT(*) FROM (\n" + rows + "\n)";
    if (byBlocks)
        return "SELECT COUNT(*) FROM " + plan_.Tabla + " NOT INDEXED WHERE " + BlockWhere();
    std::string sql = "SELECT COUNT(*) FROM " + plan_.Tabla;
    if (!plan_.Condicion.empty()) sql += " WHERE " + plan_.Condicion;
    return sql;
}

std::unique_ptr<TIECuentaAparte> TIEConsultaSql::StartAside(sqlite3* lector,
                                                            const std::vector<bool>& untyped,
                                                            const std::string& sql) {
    // A statement scanning the table in rowid order: its blocks can be
    // counted at once, on one state of the file. A whole table, though,
    // SQLite counts page by page without stepping through its rows, about
    // twice as fast as a range is counted: blocks win from three threads on.
    const unsigned lectores = LectoresParalelos();
    const bool wholeTable = plan_.Condicion.empty() && !AnyUntyped(untyped);
    if (!rowid_.empty() && (!wholeTable || lectores >= kLectoresContraTablaEntera)) {
        TIELecturaPorBloques lectura;
        lectura.Tabla = plan_.Tabla;
        lectura.Rowid = rowid_;
        lectura.Sql = CountSql(untyped, true);
        lectura.Lectores = lectores;
        if (auto count = TIECuentaParalela::Empezar(*estado_, lectura)) return count;
    }
    try {
        return std::make_unique<TCuentaEnLector>(lector, sql, estado_->fileName);
    } catch (const EIEError&) {
        return nullptr;  // whatever it is, this connection decides
    }
}

namespace {

constexpr size_t kCountsKept = 16;

// The row of a count made at version, or null.
const TIECuenta* KnownCount(const TIEEstadoSql& estado, const std::string& sql,
                            const TIEVersionDatos& version) {
    for (const TIECuenta& c : estado.cuentas)
        if (c.version == version && c.sql == sql) return &c;
    return nullptr;
}

void KeepCount(TIEEstadoSql& estado, TIECuenta count) {
    std::erase_if(estado.cuentas, [&](const TIECuenta& c) { return c.sql == count.sql; });
    if (estado.cuentas.size() >= kCountsKept) estado.cuentas.erase(estado.cuentas.begin());
    estado.cuentas.push_back(std::move(count));
}

}  // namespace

bool TIEConsultaSql::Abrir(const std::vector<bool>& untyped, std::vector<TValores>& valores,
                           const TIEProgressEvent& onProgress) {
    Forget();
    db_ = estado_->db;
    cambios_ = estado_->cambios;
    if (!db_) throw EIEError("La base de datos está cerrada.");
    const std::string sql = CountSql(untyped);
    // Counted apart from this connection where others read what it reads
    // (by blocks on several threads, or on the reader connection): the count
    // can be interrupted there without touching this connection's
    // statements, and the first page is read here meanwhile. There, too, a
    // count made while the data was as it is now still holds (opening a
    // table again, a search cleared).
    sqlite3* lector = estado_->conexion ? estado_->conexion->Lector() : nullptr;
    TIECuenta made;
    const TIECuenta* known = nullptr;
    if (lector) {
        made.version = VersionDatos(*estado_);
        known = KnownCount(*estado_, sql, made.version);
    }
    // How the table is read (keyset or by position) is learnt first: it
    // decides how the count is made.
    ChooseKeyset();
    std::unique_ptr<TIECuentaAparte> aside;
    if (known) {
        made.fila = known->fila;
    } else if (lector && (aside = StartAside(lector, untyped, sql))) {
        made.fila = CountAside(*aside, onProgress);
        made.sql = sql;
        KeepCount(*estado_, made);
    } else {
        std::unique_ptr<TIESqlStatement> count;
        try {
            count = std::make_unique<TIESqlStatement>(db_, sql, estado_->fileName);
        } catch (const EIEError&) {
            if (!plan_.Tabla.empty()) throw;
            return false;  // not a statement that can be a subquery
        }
        made.fila = CountHere(*count, onProgress);
    }
    valores.assign(static_cast<size_t>(fields_), TValores());
    rows_ = made.fila.empty() ? 0 : made.fila[0];
    size_t col = 1;
    for (int i = 0; i < fields_ && i < static_cast<int>(untyped.size()); ++i) {
        if (!untyped[static_cast<size_t>(i)] || col + 5 > made.fila.size()) continue;
        TValores& v = valores[static_cast<size_t>(i)];
        v.integer = made.fila[col++] != 0;
        v.real = made.fila[col++] != 0;
        v.text = made.fila[col++] != 0;
        v.blob = made.fila[col++] != 0;
        v.longest = made.fila[col++];
    }
    // No gap between the smallest and the largest rowid: row i is min + i.
    dense_ = haveRange_ && rows_ > 0 && maxRowid_ >= minRowid_ &&
             static_cast<uint64_t>(maxRowid_) - static_cast<uint64_t>(minRowid_) ==
                 static_cast<uint64_t>(rows_ - 1);
    return true;
}

std::vector<int64_t> TIEConsultaSql::CountHere(TIESqlStatement& count,
                                               const TIEProgressEvent& onProgress) {
    // A cancel interrupts the count.
    ProgressThrottle looks;
    std::optional<TIEInterruptor> interruptor;
    if (onProgress)
        interruptor.emplace(db_, kProgressSteps, [&] {
            if (!looks.Due()) return false;
            bool cancel = false;
            onProgress(looks.Count(), 0, cancel);
            return cancel;
        });
    std::vector<int64_t> row;
    try {
        if (count.Step())
            for (int i = 0; i < count.ColumnCount(); ++i)
                row.push_back(count.ColumnInt64(i));
    } catch (const EIEError&) {
        if (!interruptor || !interruptor->Interrupted()) throw;
        if (interruptor->Error()) std::rethrow_exception(interruptor->Error());
        throw EIECancelado("Lectura cancelada por el usuario.");
    }
    return row;
}

std::vector<int64_t> TIEConsultaSql::CountAside(TIECuentaAparte& count,
                                                const TIEProgressEvent& onProgress) {
    // Who may stop it: the caller's progress, or an interruptor already
    // watching this connection (a statement of the SQL console).
    TIEInterruptor* outer = onProgress ? nullptr : TIEInterruptor::EnCurso(db_);
    if (!onProgress && !outer) {
        ReadFirstPage();
        return count.Result();
    }
    // Progress with this connection marked in use, as during any count; a
    // cancel interrupts the count and what is read here.
    ProgressThrottle looks;
    bool cancelled = false;
    auto look = [&] {
        if (!looks.Due()) return false;
        if (outer) {
            cancelled = outer->Look();
        } else {
            const TIEConexionEnUso inUse(db_);
            onProgress(looks.Count(), 0, cancelled);
        }
        if (cancelled) count.Interrupt();
        return cancelled;
    };
    look();
    if (!cancelled) {
        std::optional<TIEInterruptor> own;
        if (!outer) own.emplace(db_, kProgressSteps, look);
        try {
            ReadFirstPage();
        } catch (const EIEError&) {
            TIEInterruptor& watching = outer ? *outer : *own;
            if (!watching.Interrupted()) throw;
            if (watching.Error()) std::rethrow_exception(watching.Error());
            cancelled = true;
        }
    }
    while (!cancelled && !count.Wait(static_cast<int>(kProgressMs)))
        look();
    // Once asked, the open is cancelled even if the count ended meanwhile.
    if (cancelled) throw EIECancelado("Lectura cancelada por el usuario.");
    return count.Result();
}

void TIEConsultaSql::ReadFirstPage() {
    // The count is not known yet: read as far as a page goes.
    rows_ = std::numeric_limits<int64_t>::max();
    firstPage_.Clear();
    firstPage_.SetFieldCount(fields_);
    if (rowid_.empty())
        ReadByPosition(0, TIEDataset::kPageRows, firstPage_);
    else
        ReadByRowid(0, TIEDataset::kPageRows, firstPage_);
    rows_ = 0;
    haveFirstPage_ = true;
}

int64_t TIEConsultaSql::Reopen() {
    if (!estado_->db) throw EIEError("La base de datos está cerrada.");
    {
        // The table may have lost or gained columns meanwhile.
        TIESqlStatement st(estado_->db, plan_.Sql, estado_->fileName);
        if (st.ColumnCount() != fields_)
            throw EIEError("Las columnas del resultado cambiaron; vuelva a abrirlo.");
    }
    std::vector<TValores> ignored;
    Abrir(std::vector<bool>(static_cast<size_t>(fields_), false), ignored, nullptr);
    return rows_;
}

void TIEConsultaSql::ChooseKeyset() {
    if (plan_.Tabla.empty()) return;
    // Rowids give the same order only when the statement scans the table
    // itself: an index or a virtual table has an order of its own.
    {
        TIESqlStatement plan(db_, "EXPLAIN QUERY PLAN " + plan_.Sql, estado_->fileName);
        int steps = 0;
        bool scan = false;
        while (plan.Step()) {
            const std::string_view detail = plan.ColumnText(3);
            ++steps;
            scan = detail.starts_with("SCAN ") && detail.find("USING") == std::string_view::npos &&
                   detail.find("VIRTUAL") == std::string_view::npos;
        }
        if (steps != 1 || !scan) return;
    }
    // The rowid by a name no column has; a table without rowid has none.
    TIESqlStatement st(db_, plan_.Sql, estado_->fileName);
    for (const char* name : {"rowid", "_rowid_", "oid"}) {
        bool taken = false;
        for (int i = 0; i < st.ColumnCount() && !taken; ++i)
            taken = SameAscii(st.ColumnName(i), name);
        if (taken) continue;
        try {
            TIESqlStatement probe(db_, std::string("SELECT ") + name + " FROM " + plan_.Tabla,
                                  estado_->fileName);
        } catch (const EIEError&) {
            return;
        }
        rowid_ = name;
        break;
    }
    if (rowid_.empty() || !plan_.Condicion.empty()) return;
    // Each of min and max alone is one look into the table; together they
    // would be a scan.
    TIESqlStatement range(db_,
                          "SELECT (SELECT min(" + rowid_ + ") FROM " + plan_.Tabla +
                              "), (SELECT max(" + rowid_ + ") FROM " + plan_.Tabla + ")",
                          estado_->fileName);
    if (!range.Step()) return;
    minRowid_ = range.ColumnInt64(0);
    maxRowid_ = range.ColumnInt64(1);
    haveRange_ = true;
}

void TIEConsultaSql::ReadRows(int64_t first, int64_t count, TIEFilas& page) {
    if (first < 0 || count <= 0 || first >= rows_) return;
    count = std::min(count, rows_ - first);
    if (haveFirstPage_ && first == 0 && firstPage_.Count() >= count) {
        for (int64_t r = 0; r < count; ++r)
            page.AppendRow(firstPage_, r);
        haveFirstPage_ = false;
        firstPage_.Clear();
        return;
    }
    if (rowid_.empty())
        ReadByPosition(first, count, page);
    else
        ReadByRowid(first, count, page);
}

void TIEConsultaSql::ReadByPosition(int64_t first, int64_t count, TIEFilas& page) {
    if (!byPosition_ || positionAt_ != first) {
        const std::string sql = plan_.Tabla.empty()
                                    ? "SELECT * FROM (\n" + plan_.Sql + "\n) LIMIT -1 OFFSET ?1"
                                    : plan_.Sql + " LIMIT -1 OFFSET ?1";
        Prepared(byPosition_, sql).BindInt64(1, first);
        positionAt_ = first;
    }
    int64_t n = 0;
    while (n < count && byPosition_->Step()) {
        AppendRow(*byPosition_, 0, fields_, scratch_, page);
        ++n;
    }
    positionAt_ = n == count ? first + n : -1;
}

void TIEConsultaSql::ReadByRowid(int64_t first, int64_t count, TIEFilas& page) {
    const int64_t end = first + count;
    // From where the page is reached with the fewest rows skipped: a row
    // whose rowid is known, the first row or the last one.
    bool ascending = true;
    int64_t bound = std::numeric_limits<int64_t>::min();
    int64_t skip = first;
    if (rows_ - end < skip) {
        ascending = false;
        bound = std::numeric_limits<int64_t>::max();
        skip = rows_ - end;
    }
    if (dense_) {
        ascending = true;
        bound = minRowid_ + first;
        skip = 0;
    }
    auto after = known_.lower_bound(end);
    if (after != known_.end() && after->first - end < skip) {
        ascending = false;
        bound = after->second - 1;
        skip = after->first - end;
    }
    auto before = known_.lower_bound(first);
    if (before != known_.begin()) {
        --before;
        if (first - before->first - 1 < skip) {
            ascending = true;
            bound = before->second + 1;
            skip = first - before->first - 1;
        }
    }
    const std::string where = plan_.Condicion.empty() ? "" : "(" + plan_.Condicion + ") AND ";
    const std::string head = "SELECT " + rowid_ + ", * FROM " + plan_.Tabla + " WHERE " + where;
    TIESqlStatement& st = ascending
                              ? Prepared(ascending_, head + rowid_ + " >= ?1 ORDER BY " + rowid_ +
                                                         " LIMIT ?2 OFFSET ?3")
                              : Prepared(descending_, head + rowid_ + " <= ?1 ORDER BY " + rowid_ +
                                                          " DESC LIMIT ?2 OFFSET ?3");
    st.BindInt64(1, bound);
    st.BindInt64(2, count);
    st.BindInt64(3, skip);
    TIEFilas reversed(size_t(256) << 10);
    reversed.SetFieldCount(fields_);
    TIEFilas& into = ascending ? page : reversed;
    const int64_t before0 = page.Count();
    int64_t firstRowid = 0, lastRowid = 0, n = 0;
    while (n < count && st.Step()) {
        const int64_t rowid = st.ColumnInt64(0);
        if (n == 0) firstRowid = rowid;
        lastRowid = rowid;
        AppendRow(st, 1, fields_, scratch_, into);
        ++n;
    }
    st.Reset();
    if (!ascending)
        for (int64_t r = reversed.Count() - 1; r >= 0; --r)
            page.AppendRow(reversed, r);
    if (n == 0) return;
    if (!ascending) std::swap(firstRowid, lastRowid);
    const int64_t got = page.Count() - before0;
    // A short read (the data changed) places nothing.
    if (got != count) return;
    known_[first] = firstRowid;
    known_[first + count - 1] = lastRowid;
}

std::unique_ptr<RowCursor> TIEConsultaSql::OpenCursor() {
    if (!IsCurrent()) throw EIEError("Los datos cambiaron; vuelva a abrirlos.");
    // Every cell is read as text (an export's walk).
    if (auto walk = ParallelWalk(BlockSql(), fields_, true)) return walk;
    return std::make_unique<TCursorSql>(estado_, plan_.Sql, fields_);
}

std::string TIEConsultaSql::BlockWhere() const {
    return "(" + rowid_ + " BETWEEN :kv_desde AND :kv_hasta)" +
           (plan_.Condicion.empty() ? "" : " AND (" + plan_.Condicion + ")");
}

std::string TIEConsultaSql::BlockSql() const {
    return "SELECT * FROM " + plan_.Tabla + " NOT INDEXED WHERE " + BlockWhere();
}

std::unique_ptr<RowCursor> TIEConsultaSql::ParallelWalk(const std::string& blockSql, int fields,
                                                        bool asTexts) {
    // Only a scan of the table in rowid order: its blocks, read at once,
    // come in the statement's order.
    if (rowid_.empty()) return nullptr;
    TIELecturaParalela lectura;
    lectura.Tabla = plan_.Tabla;
    lectura.Rowid = rowid_;
    lectura.Campos = fields;
    lectura.Sql = blockSql;
    lectura.NumerosEscritos = asTexts;
    return AbrirCursorParalelo(estado_, lectura);
}

// The query plan's steps, one per line.
std::string TIEConsultaSql::PlanOf(const std::string& sql) {
    TIESqlStatement plan(db_, "EXPLAIN QUERY PLAN " + sql, estado_->fileName);
    std::string steps;
    while (plan.Step()) {
        steps += plan.ColumnText(3);
        steps += '\n';
    }
    return steps;
}

std::string TIEConsultaSql::WithColumns(const std::vector<int>& columnas,
                                        const std::string& inner) const {
    std::string names, selected;
    for (int i = 0; i < fields_; ++i)
        names += (i ? ",c" : "c") + std::to_string(i);
    for (const int c : columnas)
        selected += (selected.empty() ? "c" : ", c") + std::to_string(c);
    return "WITH kv_consulta(" + names + ") AS (\n" + inner + "\n) SELECT " + selected +
           " FROM kv_consulta";
}

std::string TIEConsultaSql::ColumnsSql(const std::vector<int>& columnas) {
    if (columnas.empty()) return {};
    for (const int c : columnas)
        if (c < 0 || c >= fields_) return {};
    // A sort's ties, a grouping or DISTINCT may come out in another order
    // when the rows carry fewer columns: those keep the whole statement.
    const std::string whole = PlanOf(plan_.Sql);
    if (whole.find("TEMP B-TREE") != std::string::npos) return {};
    std::string sql = WithColumns(columnas, plan_.Sql);
    if (PlanOf(sql) == whole) return sql;
    // Fewer columns may make an index cover them, and its order is not the
    // table's: a statement that scans the table keeps scanning it.
    if (rowid_.empty()) return {};
    sql = WithColumns(columnas, "SELECT * FROM " + plan_.Tabla + " NOT INDEXED" +
                                    (plan_.Condicion.empty() ? "" : " WHERE " + plan_.Condicion));
    return PlanOf(sql) == whole ? sql : std::string();
}

std::unique_ptr<RowCursor> TIEConsultaSql::OpenColumnCursor(const std::vector<int>& columnas) {
    if (!IsCurrent()) throw EIEError("Los datos cambiaron; vuelva a abrirlos.");
    const std::string sql = ColumnsSql(columnas);
    if (sql.empty()) return RowSource::OpenColumnCursor(columnas);
    if (auto walk = ParallelWalk(WithColumns(columnas, BlockSql()),
                                 static_cast<int>(columnas.size()), false))
        return walk;
    return std::make_unique<TCursorSql>(estado_, sql, static_cast<int>(columnas.size()));
}
