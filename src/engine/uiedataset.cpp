#include "engine/uiedataset.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "core/uievalor.h"

namespace {

constexpr uint32_t kNullBit = 0x80000000u;
constexpr size_t kBlockBytes = size_t(4) << 20;

std::string UpperAscii(std::string_view text) {
    std::string s(text);
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    return s;
}

}  // namespace

// ---- TIEDataset ----

TIEDataset::TIEDataset() = default;
TIEDataset::~TIEDataset() = default;

void TIEDataset::Clear() {
    fields_.clear();
    blocks_.clear();
    rowStarts_.clear();
    rowStarts_.shrink_to_fit();
    ends_.clear();
    ends_.shrink_to_fit();
    rows_ = 0;
    recNo_ = 0;
    cellInRow_ = 0;
    active_ = false;
    SQL.clear();
}

void TIEDataset::AddField(TIEField field) {
    fields_.push_back(std::move(field));
}

void TIEDataset::Reserve(int64_t rows, size_t bytes) {
    rowStarts_.reserve(static_cast<size_t>(rows));
    ends_.reserve(static_cast<size_t>(rows) * fields_.size());
    MakeRoom(bytes);
}

size_t TIEDataset::RowBytes() const {
    return cellInRow_ == 0 ? 0 : (ends_.back() & ~kNullBit);
}

void TIEDataset::MakeRoom(size_t n) {
    const size_t rowBytes = RowBytes();
    if (rowBytes + n >= kNullBit)
        throw EIEError("Una fila del resultado ocupa más de 2 GB y no se puede cargar.");
    if (!blocks_.empty() && blocks_.back().size + n <= blocks_.back().capacity) return;
    TBlock block;
    block.capacity = std::max(kBlockBytes, 2 * (rowBytes + n));
    block.data.reset(new char[block.capacity]);
    if (rowBytes > 0) {
        // The row so far moves along, so that it stays in one piece.
        std::memcpy(block.data.get(), rowStarts_.back(), rowBytes);
        block.size = rowBytes;
        blocks_.back().size -= rowBytes;
        rowStarts_.back() = block.data.get();
    }
    blocks_.push_back(std::move(block));
}

void TIEDataset::AppendText(std::string_view text) {
    MakeRoom(text.size());
    TBlock& block = blocks_.back();
    if (cellInRow_ == 0) rowStarts_.push_back(block.data.get() + block.size);
    if (!text.empty()) std::memcpy(block.data.get() + block.size, text.data(), text.size());
    block.size += text.size();
    ends_.push_back(static_cast<uint32_t>(RowBytes() + text.size()));
    ++cellInRow_;
}

void TIEDataset::AppendNull() {
    if (cellInRow_ == 0) {
        MakeRoom(0);
        rowStarts_.push_back(blocks_.back().data.get() + blocks_.back().size);
    }
    ends_.push_back(static_cast<uint32_t>(RowBytes()) | kNullBit);
    ++cellInRow_;
}

void TIEDataset::EndRow() {
    if (FieldCount() == 0) rowStarts_.push_back(nullptr);
    while (cellInRow_ < FieldCount())
        AppendNull();
    cellInRow_ = 0;
    ++rows_;
}

void TIEDataset::SetActive(bool active) {
    active_ = active;
    recNo_ = 0;
}

int TIEDataset::FieldIndex(std::string_view name) const {
    for (int i = 0; i < FieldCount(); ++i)
        if (SameTextAscii(fields_[i].Name, name)) return i;
    return -1;
}

bool TIEDataset::CellIsNull(int64_t row, int field) const {
    if (row < 0 || row >= rows_ || field < 0 || field >= FieldCount()) return true;
    return (ends_[static_cast<size_t>(row) * fields_.size() + field] & kNullBit) != 0;
}

std::string_view TIEDataset::Cell(int64_t row, int field) const {
    if (row < 0 || row >= rows_ || field < 0 || field >= FieldCount()) return {};
    const size_t base = static_cast<size_t>(row) * fields_.size();
    const uint32_t end = ends_[base + field] & ~kNullBit;
    const uint32_t begin = field == 0 ? 0 : (ends_[base + field - 1] & ~kNullBit);
    return std::string_view(rowStarts_[row] + begin, end - begin);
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
    size_t bytes = rowStarts_.capacity() * sizeof(const char*) +
                   ends_.capacity() * sizeof(uint32_t) + fields_.capacity() * sizeof(TIEField);
    for (const TBlock& b : blocks_)
        bytes += b.capacity;
    return bytes;
}

// ---- Field types ----

TIEDataType DataTypeFromDeclared(std::string_view declaredType) {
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
            while (b < e && *b == ' ')
                ++b;
            int32_t n = 0;
            if (std::from_chars(b, e, n).ec == std::errc() && n > 0) f.Size = n;
        }
    }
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

std::string FieldText(const TIEDataset& dataset, int field, TIEFieldKind kind) {
    const std::string_view text = dataset.AsText(field);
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

// ---- Dataset to table ----

namespace {

// Digits after the decimal point of a canonical number text.
int32_t DecimalsOf(std::string_view text) {
    const size_t dot = text.find('.');
    if (dot == std::string_view::npos) return 0;
    size_t n = 0;
    for (size_t i = dot + 1; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        ++n;
    return static_cast<int32_t>(n);
}

bool IsNumericKind(TIEFieldKind kind) {
    return kind == fkInteger || kind == fkLargeInt || kind == fkFloat;
}

}  // namespace

std::unique_ptr<TIETable> DatasetToTable(TIEDataset* dataset, int maxRows,
                                         const TIEProgressEvent& onProgress) {
    if (!dataset || !dataset->Active()) throw EIEError("El origen de datos no esta abierto.");
    auto table = std::make_unique<TIETable>();
    table->Name = dataset->Name;
    const int fields = dataset->FieldCount();
    for (int f = 0; f < fields; ++f) {
        const TIEField& field = dataset->Field(f);
        TIEColumn& col = table->AddColumn(field.Name, FieldKindFromDataType(field.DataType));
        col.FieldName = field.Name;
        col.Size = field.Size;
    }

    dataset->DisableControls();
    const TIEDataset::TBookmark mark = dataset->GetBookmark();
    struct Restore {
        TIEDataset* d;
        TIEDataset::TBookmark m;
        ~Restore() {
            if (d->BookmarkValid(m)) d->GotoBookmark(m);
            d->EnableControls();
        }
    } restore{dataset, mark};

    int64_t total = dataset->RecordCount();
    if (maxRows >= 1 && maxRows < total) total = maxRows;
    table->Rows.reserve(static_cast<size_t>(total));
    int64_t count = 0;
    for (dataset->First(); !dataset->Eof(); dataset->Next()) {
        if (onProgress) {
            bool cancel = false;
            onProgress(count, total, cancel);
            if (cancel) throw EIECancelado("Lectura del origen de datos cancelada por el usuario.");
        }
        TIERow& row = table->AddRow();
        for (int f = 0; f < fields; ++f) {
            TIEColumn& col = *table->Columns[f];
            if (dataset->IsNull(f)) {  // AddRow's cells start null
                ++col.NullCount;
                continue;
            }
            const std::string text = FieldText(*dataset, f, col.Kind);
            // Exporters size their fields from Size and Decimals: the
            // declared size alone is 0 for INTEGER, DOUBLE and TEXT.
            col.Size =
                std::max(col.Size, static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
            if (IsNumericKind(col.Kind)) col.Decimals = std::max(col.Decimals, DecimalsOf(text));
            row.SetValue(f, text);
        }
        if (++count == maxRows) break;
    }
    return table;
}

void ExportDataset(TIEDataset* dataset, const std::string& fileName, TIEFormat format,
                   const TIEOptions* options, const TIELogEvent& onLog,
                   const TIEProgressEvent& onProgress) {
    // Reading the rows and writing them are two halves of one bar: the
    // window's bar would otherwise run to its end twice.
    auto half = [&onProgress](bool second) -> TIEProgressEvent {
        if (!onProgress) return {};
        return [&onProgress, second](int64_t current, int64_t total, bool& cancel) {
            onProgress(second ? total + current : current, 2 * total, cancel);
        };
    };
    const std::unique_ptr<TIETable> table = DatasetToTable(dataset, 0, half(false));
    ExportTable(table.get(), fileName, format, options, onLog, half(true));
}
