/*
 * Keeps a query result, either as rows held in memory or as a row source read on demand, and turns
 * it into a table or an exported file. Reads of a paged result go first through Fresh, which
 * reopens a source that is no longer current and drops the pages and walk built on the old data.
 * Random access is answered by PageOf from a small cache, while First and Next arm one forward
 * cursor that IsNull and AsText use for the current record. Fields have to be added before cells.
 */
#include "engine/uiedataset.h"

#include <algorithm>
#include <charconv>

#include "core/uiefechas.h"
#include "core/uieparseo.h"
#include "core/uietiposql.h"
#include "engine/uiefilasexport.h"

namespace {

std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

// A walk over rows that are held.
class TWalkHeld : public RowCursor {
public:
    explicit TWalkHeld(const TIEFilas& rows) : rows_(rows) {}
    bool Next() override { return ++row_ < rows_.Count(); }
    bool IsNull(int field) const override { return rows_.IsNull(row_, field); }
    std::string_view Text(int field) const override { return rows_.Text(row_, field); }

private:
    const TIEFilas& rows_;
    // Before the first row, so Next has to succeed once before a cell can be read.
    int64_t row_ = -1;
};

}  // namespace

// ---- TIEDataset ----

TIEDataset::TIEDataset() = default;
TIEDataset::~TIEDataset() = default;

// The walk is dropped before the source that opened it. Name and the count of disabled controls
// survive.
void TIEDataset::Clear() {
    DropWalk();
    walkArmed_ = false;
    walkBroken_ = false;
    cache_.clear();
    source_.reset();
    fields_.clear();
    held_.SetFieldCount(0);
    held_.Clear();
    rows_ = 0;
    recNo_ = 0;
    active_ = false;
    SQL.clear();
}

void TIEDataset::AddField(TIEField field) {
    fields_.push_back(std::move(field));
    held_.SetFieldCount(FieldCount());
}

void TIEDataset::Reserve(int64_t rows, size_t bytes) {
    held_.Reserve(rows, bytes);
}

void TIEDataset::AppendText(std::string_view text) {
    held_.AppendText(text);
}

void TIEDataset::AppendNull() {
    held_.AppendNull();
}

void TIEDataset::EndRow() {
    held_.EndRow();
    rows_ = held_.Count();
}

void TIEDataset::SetActive(bool active) {
    active_ = active;
    recNo_ = 0;
}

// Held rows are given up, since a non-null source_ sends cell reads to pages. Fields and the
// active flag stay as they are.
void TIEDataset::SetSource(std::unique_ptr<RowSource> source, int64_t rows) {
    DropWalk();
    cache_.clear();
    held_.Clear();
    source_ = std::move(source);
    rows_ = rows;
    recNo_ = 0;
}

// Walk and pages travel with the source they were read from, so neither dataset can answer with
// the other's rows.
void TIEDataset::Swap(TIEDataset& other) {
    std::swap(SQL, other.SQL);
    std::swap(fields_, other.fields_);
    std::swap(held_, other.held_);
    std::swap(source_, other.source_);
    std::swap(cache_, other.cache_);
    std::swap(walk_, other.walk_);
    std::swap(walkPos_, other.walkPos_);
    std::swap(walkEnded_, other.walkEnded_);
    std::swap(walkArmed_, other.walkArmed_);
    std::swap(walkBroken_, other.walkBroken_);
    std::swap(rows_, other.rows_);
    std::swap(recNo_, other.recNo_);
    std::swap(active_, other.active_);
}

bool TIEDataset::Fresh() const {
    if (source_ && !source_->IsCurrent()) Refresh();
    return active_;
}

// Runs inside const reads, which is why the state it resets is mutable. A failure is not raised
// here: the dataset ends up closed, and a later successful Reopen restores the count but not
// active_.
void TIEDataset::Refresh() const {
    // A walk cannot go on over other data: its rows would not be one result.
    if (walkArmed_) walkBroken_ = true;
    DropWalk();
    cache_.clear();
    try {
        rows_ = source_->Reopen();
    } catch (const std::exception&) {
        // The table went away or no longer reads: nothing stale is shown.
        rows_ = 0;
        active_ = false;
    }
}

// The flag stays set after the exception, so further reads of the same walk raise too until First
// starts a new one.
void TIEDataset::CheckWalk() const {
    Fresh();
    if (walkBroken_) throw EIEError("Los datos cambiaron durante la lectura; vuelva a abrirlos.");
}

bool TIEDataset::Active() const {
    return Fresh();
}

int64_t TIEDataset::RecordCount() const {
    Fresh();
    return rows_;
}

int TIEDataset::FieldIndex(std::string_view name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (SameTextAscii(fields_[i].Name, name)) return i;
    return -1;
}

// Expects a row already checked against rows_ on a current source. Row 5000, for example, is row
// 904 of page 2, as pages hold 2048 rows.
const TIEFilas& TIEDataset::PageOf(int64_t row, int64_t& inPage) const {
    const int64_t index = row / kPageRows;
    inPage = row % kPageRows;
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (cache_[i]->index != index) continue;
        // A hit moves to the front and the pages before it shift back one place, which keeps the
        // order from most to least recently used.
        if (i > 0) std::rotate(cache_.begin(), cache_.begin() + i, cache_.begin() + i + 1);
        return cache_.front()->rows;
    }
    std::unique_ptr<TPage> page;
    if (cache_.size() >= kCachePages) {
        page = std::move(cache_.back());
        cache_.pop_back();
        page->rows.Clear();
    } else {
        page = std::make_unique<TPage>();
    }
    page->index = -1;
    page->rows.SetFieldCount(FieldCount());
    // The last page is short: with 5000 rows, page 2 asks for 904 and not 2048. The page joins the
    // cache only after this call returns, so a read that throws leaves no half-filled page behind.
    source_->ReadRows(index * kPageRows, std::min(kPageRows, rows_ - index * kPageRows),
                      page->rows);
    page->index = index;
    cache_.insert(cache_.begin(), std::move(page));
    return cache_.front()->rows;
}

// Fresh has to come before the range test, because it may replace rows_ with a smaller count. A
// position outside the data reads as null instead of raising.
bool TIEDataset::CellIsNull(int64_t row, int field) const {
    if ((source_ && !Fresh()) || row < 0 || row >= rows_ || field < 0 || field >= FieldCount())
        return true;
    if (!source_) return held_.IsNull(row, field);
    int64_t inPage = 0;
    return PageOf(row, inPage).IsNull(inPage, field);
}

std::string_view TIEDataset::Cell(int64_t row, int field) const {
    if ((source_ && !Fresh()) || row < 0 || row >= rows_ || field < 0 || field >= FieldCount())
        return {};
    if (!source_) return held_.Text(row, field);
    int64_t inPage = 0;
    return PageOf(row, inPage).Text(inPage, field);
}

// ---- Cursor ----

void TIEDataset::DropWalk() const {
    walk_.reset();
    walkPos_ = -1;
    walkEnded_ = false;
}

void TIEDataset::StepWalk() const {
    if (walk_->Next()) {
        ++walkPos_;
        return;
    }
    // The statement ends here: let it go at once.
    walk_.reset();
    // Eof tests this flag, so a loop also stops when the source delivers fewer rows than it
    // counted.
    walkEnded_ = true;
}

// Opens the cursor on the first read only, then steps it up to the current record. After First and
// three calls of Next without a read, recNo_ is 3 and four steps take the walk from -1 to 3. Null
// sends the caller to Cell or CellIsNull, also when the walk already stands beyond the record, as
// it cannot go back.
const RowCursor* TIEDataset::WalkAtRecord() const {
    if (!walkArmed_ || !source_) return nullptr;
    CheckWalk();
    if (walkEnded_) return nullptr;
    if (!walk_) {
        walk_ = source_->OpenCursor();
        walkPos_ = -1;
    }
    while (walk_ && walkPos_ < recNo_)
        StepWalk();
    return walk_ && walkPos_ == recNo_ ? walk_.get() : nullptr;
}

// Fresh runs first and the broken flag it can set is cleared afterwards; in the opposite order, a
// change found here would break the walk that is just starting. Held rows never arm a walk.
void TIEDataset::First() {
    Fresh();
    DropWalk();
    walkBroken_ = false;
    recNo_ = 0;
    walkArmed_ = source_ != nullptr;
}

void TIEDataset::Next() {
    if (walkArmed_) CheckWalk();
    if (Eof()) return;
    ++recNo_;
    // The walk moves along only when it stood on the record just left. One that is not open yet,
    // or lags behind, is brought up by WalkAtRecord at the next read.
    if (walk_ && walkPos_ == recNo_ - 1) StepWalk();
}

bool TIEDataset::Eof() const {
    if (walkArmed_) CheckWalk();
    return recNo_ >= RecordCount() || walkEnded_;
}

void TIEDataset::MoveTo(int64_t row) {
    const int64_t rows = RecordCount();
    // A target equal to rows is allowed and means the end: with 10 rows, -3 becomes 0 and 25
    // becomes 10.
    const int64_t target = row < 0 ? 0 : (row > rows ? rows : row);
    // Staying on the current record, as a bookmark may ask, keeps the walk; another target gives
    // it up and reads turn to pages.
    if (target == recNo_ && walkArmed_) return;
    DropWalk();
    walkArmed_ = false;
    walkBroken_ = false;
    recNo_ = target;
}

bool TIEDataset::IsNull(int field) const {
    if (const RowCursor* walk = WalkAtRecord())
        return field < 0 || field >= FieldCount() || walk->IsNull(field);
    return CellIsNull(recNo_, field);
}

std::string_view TIEDataset::AsText(int field) const {
    if (const RowCursor* walk = WalkAtRecord())
        return field < 0 || field >= FieldCount() ? std::string_view() : walk->Text(field);
    return Cell(recNo_, field);
}

std::unique_ptr<RowCursor> TIEDataset::OpenWalk() const {
    if (!Fresh()) throw EIEError("El origen de datos no esta abierto.");
    if (source_) return source_->OpenCursor();
    // The walk only refers to held_, so the dataset must stay alive and its rows unchanged until
    // the walk is done.
    return std::make_unique<TWalkHeld>(held_);
}

std::unique_ptr<RowCursor> TIEDataset::OpenWalk(const std::vector<int>& fields) const {
    if (!Fresh()) throw EIEError("El origen de datos no esta abierto.");
    for (const int f : fields)
        if (f < 0 || f >= FieldCount()) throw EIEError("El campo pedido no está en los datos.");
    if (source_) return source_->OpenColumnCursor(fields);
    return std::make_unique<ColumnCursor>(std::make_unique<TWalkHeld>(held_), fields);
}

bool TIEDataset::AsBool(int field) const {
    const std::string_view text = AsText(field);
    bool b = false;
    if (TryParseBool(text, b)) return b;
    double d = 0;
    return TryParseNumber(text, d) && d != 0;
}

double TIEDataset::AsDateTime(int field) const {
    const std::string_view text = AsText(field);
    TIEDateTime value = 0;
    bool hasTime = false;
    if (TryParseDateTime(text, value, hasTime)) return value;
    if (TryParseTime(text, value)) return value;
    return 0;
}

size_t TIEDataset::MemoryBytes() const {
    size_t bytes = held_.MemoryBytes() + fields_.capacity() * sizeof(TIEField);
    for (const auto& page : cache_)
        bytes += page->rows.MemoryBytes();
    return bytes;
}

// ---- Field types ----

TIEDataType DataTypeFromDeclared(std::string_view declaredType) {
    // Outer spaces, case and a size in parentheses do not count: "decimal (10,2)" becomes DECIMAL
    // and so dtFloat. A name not listed below, VARCHAR and CHAR among them, ends as dtString.
    std::string t = UpperAscii(TrimView(declaredType));
    if (const size_t p = t.find('('); p != std::string::npos) t = Trim(t.substr(0, p));
    if (t.empty()) return dtUnknown;
    if (t == "BIGINT" || t == "LARGEINT" || t == "INT64" || t == "UNSIGNED BIG INT")
        return dtLargeInt;
    if (t == "INTEGER" || t == "INT" || t == "SMALLINT" || t == "TINYINT" || t == "MEDIUMINT" ||
        t == "WORD" || t == "AUTOINC" || t == "COUNTER")
        return dtInteger;
    if (t == "DOUBLE" || t == "DOUBLE PRECISION" || t == "REAL" || t == "FLOAT" || t == "NUMERIC" ||
        t == "DECIMAL" || t == "CURRENCY" || t == "MONEY")
        return dtFloat;
    if (t == "BOOLEAN" || t == "BOOL" || t == "BIT" || t == "LOGICAL") return dtBoolean;
    if (t == "DATE") return dtDate;
    if (t == "DATETIME" || t == "TIMESTAMP") return dtDateTime;
    if (t == "TIME") return dtTime;
    if (t == "TEXT" || t == "MEMO" || t == "CLOB" || t == "LONGTEXT" || t == "MEDIUMTEXT" ||
        t == "NTEXT")
        return dtMemo;
    if (t == "BLOB" || t == "BINARY" || t == "VARBINARY" || t == "LONGBLOB") return dtBlob;
    return dtString;
}

TIEField FieldFromDeclared(std::string name, std::string declaredType) {
    TIEField f;
    f.Name = std::move(name);
    f.DataType = DataTypeFromDeclared(declaredType);
    if (f.DataType == dtString) {
        const size_t open = declaredType.find('(');
        if (open != std::string::npos) {
            const char* b = declaredType.data() + open + 1;
            const char* e = declaredType.data() + declaredType.size();
            // from_chars does not skip blanks, so VARCHAR( 40) needs this to give 40.
            while (b < e && *b == ' ')
                ++b;
            int32_t n = 0;
            // Reading stops at the first character that is no digit, so CHAR(8) gives 8. Without a
            // number, with zero or with one too large for 32 bits, Size stays 0.
            if (std::from_chars(b, e, n).ec == std::errc() && n > 0) f.Size = n;
        }
    }
    // Moved last, because the size was read through pointers into this string.
    f.DeclaredType = std::move(declaredType);
    return f;
}

TIEFieldKind FieldKindFromDataType(TIEDataType dataType) {
    switch (dataType) {
        case dtInteger:
            return fkInteger;
        case dtLargeInt:
            return fkLargeInt;
        case dtBoolean:
            return fkBool;
        case dtFloat:
            return fkFloat;
        case dtDate:
            return fkDate;
        case dtTime:
            return fkTime;
        case dtDateTime:
            return fkDateTime;
        case dtMemo:
            return fkMemo;
        default:
            return fkText;
    }
}

// A date, time or logical that does not parse comes back unchanged instead of empty, and kinds
// without a case of their own are returned as they are.
std::string CanonicalText(std::string_view text, TIEFieldKind kind) {
    switch (kind) {
        case fkFloat:
            return NormalizeValue(fkFloat, text);
        case fkBool: {
            // A text that reads neither as a logical nor as a number (only
            // the SQL console can put one there) is kept, not made "0".
            bool b = false;
            double d = 0;
            if (TryParseBool(text, b)) return b ? "1" : "0";
            if (TryParseNumber(text, d)) return d != 0 ? "1" : "0";
            return std::string(text);
        }
        case fkDate:
        case fkDateTime: {
            TIEDateTime value = 0;
            bool hasTime = false;
            if (!TryParseDateTime(text, value, hasTime)) return std::string(text);
            return kind == fkDate ? FormatDate(value) : FormatDateTime(value);
        }
        case fkTime: {
            TIEDateTime value = 0;
            bool hasTime = false;
            if (TryParseTime(text, value)) return FormatTime(value);
            if (TryParseDateTime(text, value, hasTime)) return FormatTime(value);
            return std::string(text);
        }
        default:
            return std::string(text);
    }
}

std::string FieldText(const TIEDataset& dataset, int field, TIEFieldKind kind) {
    return CanonicalText(dataset.AsText(field), kind);
}

// ---- Dataset to table ----

std::unique_ptr<TIETable> DatasetToTable(TIEDataset* dataset, int maxRows,
                                         const TIEProgressEvent& onProgress) {
    if (!dataset || !dataset->Active()) throw EIEError("El origen de datos no esta abierto.");
    // The rows come through a walk of their own: the dataset's cursor stays.
    TIEFilasDeDataset rows(*dataset, dataset->Name);
    auto table = std::make_unique<TIETable>();
    table->Name = rows.Header().Name;
    for (const auto& c : rows.Header().Columns) {
        TIEColumn& col = table->AddColumn(c->Name, c->Kind);
        col.FieldName = c->FieldName;
        col.Size = c->Size;
    }
    const int fields = table->ColumnCount();
    int64_t total = rows.Count();
    // A maxRows below 1 means no limit; 100 over 250 rows reads 100, and 400 reads all 250.
    if (maxRows >= 1 && maxRows < total) total = maxRows;
    table->Rows.reserve(static_cast<size_t>(total));
    int64_t count = 0;
    while (count < total) {
        if (onProgress) {
            bool cancel = false;
            onProgress(count, total, cancel);
            // The table built so far is freed as the exception leaves, so a cancelled read hands
            // nothing over.
            if (cancel) throw EIECancelado("Lectura del origen de datos cancelada por el usuario.");
        }
        const TIERow* from = rows.Next();
        // The count was taken beforehand, so fewer rows than announced end the loop quietly.
        if (!from) break;
        TIERow& row = table->AddRow();
        for (int f = 0; f < fields; ++f) {
            MeasureCell(*table->Columns[f], *from, f);
            if (!from->IsNull(f)) row.SetValue(f, from->ValueView(f));  // AddRow's cells start null
        }
        ++count;
    }
    return table;
}

void ExportDataset(TIEDataset* dataset, const std::string& tableName, const std::string& fileName,
                   TIEFormat format, const TIEOptions* options, const TIELogEvent& onLog,
                   const TIEProgressEvent& onProgress) {
    if (!dataset || !dataset->Active()) throw EIEError("El origen de datos no esta abierto.");
    const std::string& name = tableName.empty() ? dataset->Name : tableName;
    format = ExportFormatOf(format, fileName);
    std::unique_ptr<TIEExporter> exporter = CreateExporter(format, fileName, onLog, onProgress);
    if (exporter->WritesRowsAsTheyCome()) {
        // Straight from the query to the file: the rows are never all held.
        const TIEOptions defaults;
        const TIEOptions& opts = options ? *options : defaults;
        TIEFilasDeDataset rows(*dataset, name);
        RunExporter(std::move(exporter), format, fileName, onLog,
                    [&](TIEExporter& e, const std::string& path) -> int64_t {
                        e.ExportRows(rows, path, opts);
                        return rows.Read();
                    });
        return;
    }
    // On this path it only told how it takes its rows; ExportTable gets the format and not this
    // object.
    exporter.reset();
    // Reading the rows and writing them are two halves of one bar: the
    // window's bar would otherwise run to its end twice.
    auto half = [&onProgress](bool second) -> TIEProgressEvent {
        if (!onProgress) return {};
        return [&onProgress, second](int64_t current, int64_t total, bool& cancel) {
            // With 1000 rows, reading row 400 reports 400 of 2000 and writing row 400 reports 1400
            // of 2000. The cancel flag passes straight through to the caller's callback.
            onProgress(second ? total + current : current, 2 * total, cancel);
        };
    };
    const std::unique_ptr<TIETable> table = DatasetToTable(dataset, 0, half(false));
    table->Name = name;
    ExportTable(table.get(), fileName, format, options, onLog, half(true));
}
