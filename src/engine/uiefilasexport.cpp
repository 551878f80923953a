#include "engine/uiefilasexport.h"

#include <algorithm>
#include <climits>

namespace {

void CopyColumns(const TIETable& from, TIETable& to) {
    for (const auto& c : from.Columns) {
        TIEColumn& col = to.AddColumn(c->Name, c->Kind);
        col.FieldName = c->FieldName;
        col.Size = c->Size;
        col.Decimals = c->Decimals;
        col.NullCount = c->NullCount;
    }
    to.Name = from.Name;
    to.SourceFile = from.SourceFile;
}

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

// Whether the walk's text of a cell is its canonical text already: texts and
// integers are, and floats stored as such (no second parse).
bool CanonicalAlready(const RowCursor& walk, int c, TIEFieldKind kind) {
    switch (kind) {
        case fkText:
        case fkMemo:
        case fkInteger:
        case fkLargeInt:
            return true;
        case fkFloat:
            return walk.IsFloat(c);
        default:
            return false;
    }
}

// The walk's current row in the canonical texts of header's kinds.
void ReadRow(const RowCursor& walk, const TIETable& header, TIERow& row) {
    row.SetCount(0);
    for (int c = 0; c < header.ColumnCount(); ++c) {
        const TIEFieldKind kind = header.Column(c).Kind;
        if (walk.IsNull(c))
            row.AppendNull();
        else if (CanonicalAlready(walk, c, kind))
            row.Append(walk.Text(c));
        else
            row.Append(CanonicalText(walk.Text(c), kind));
    }
}

void MeasureText(TIEColumn& column, std::string_view text) {
    // Exporters size their fields from Size and Decimals: the declared size
    // alone is 0 for INTEGER, DOUBLE and TEXT.
    column.Size =
        std::max(column.Size, static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX)));
    if (IsNumericKind(column.Kind)) column.Decimals = std::max(column.Decimals, DecimalsOf(text));
}

// Measures the cells of the walk's current row (field i of the walk being
// header's column columns[i]) as ReadRow would give them, without copying
// the texts that are canonical already.
void MeasureRow(const RowCursor& walk, const std::vector<int>& columns, TIETable& header) {
    for (size_t i = 0; i < columns.size(); ++i) {
        const int c = static_cast<int>(i);
        TIEColumn& column = header.Column(columns[i]);
        if (walk.IsNull(c))
            ++column.NullCount;
        else if (CanonicalAlready(walk, c, column.Kind))
            MeasureText(column, walk.Text(c));
        else
            MeasureText(column, CanonicalText(walk.Text(c), column.Kind));
    }
}

constexpr const char kCancelled[] = "Exportación cancelada por el usuario.";

}  // namespace

void MeasureCell(TIEColumn& column, const TIERow& row, int cell) {
    if (row.IsNull(cell))
        ++column.NullCount;
    else
        MeasureText(column, row.ValueView(cell));
}

TIEFilasDeTabla::TIEFilasDeTabla(const TIETable& table) : table_(table) {
    CopyColumns(table, header_);
}

const TIERow* TIEFilasDeTabla::Next() {
    if (read_ >= table_.RowCount()) return nullptr;
    return table_.Rows[static_cast<size_t>(read_++)].get();
}

TIEFilasDeDataset::TIEFilasDeDataset(const TIEDataset& dataset, std::string tableName)
    : dataset_(dataset) {
    if (!dataset.Active()) throw EIEError("El origen de datos no esta abierto.");
    header_.Name = std::move(tableName);
    for (int f = 0; f < dataset.FieldCount(); ++f) {
        const TIEField& field = dataset.Field(f);
        TIEColumn& col = header_.AddColumn(field.Name, FieldKindFromDataType(field.DataType));
        col.FieldName = field.Name;
        col.Size = field.Size;
    }
    count_ = dataset.RecordCount();
    // Opened first: a change to the data while the columns are measured
    // makes this walk raise rather than give rows the sizes do not fit.
    walk_ = dataset.OpenWalk();
}

const TIERow* TIEFilasDeDataset::Next() {
    if (!walk_ || read_ >= count_ || !walk_->Next()) {
        walk_.reset();  // the statement goes at once
        return nullptr;
    }
    ++read_;
    ReadRow(*walk_, header_, row_);
    return &row_;
}

bool TIEFilasDeDataset::Measure(const TIEPasoFilas& step, const std::vector<int>& columns) {
    if (measured_) return true;
    // Only the columns measured are read.
    const std::unique_ptr<RowCursor> walk = dataset_.OpenWalk(columns);
    for (int64_t r = 0; r < count_ && walk->Next(); ++r) {
        if (step && !step(r, count_)) return false;
        MeasureRow(*walk, columns, header_);
    }
    measured_ = true;
    return true;
}

void TIERowExporter::Export(const TIETable& table, const std::string& fileName,
                            const TIEOptions& options) {
    TIEFilasDeTabla rows(table);
    ExportRows(rows, fileName, options);
}

bool TIERowExporter::MeasureColumns(ExportRowSource& rows,
                                    const std::function<bool(TIEFieldKind)>& sized) {
    if (!rows.NeedsMeasuring()) return true;
    std::vector<int> columns;
    for (int c = 0; c < rows.Header().ColumnCount(); ++c)
        if (!sized || sized(rows.Header().Column(c).Kind)) columns.push_back(c);
    if (columns.empty()) return true;
    const TIEProgressEvent whole = OnProgress;
    if (whole)
        OnProgress = [whole](int64_t current, int64_t total, bool& cancel) {
            whole(current, 2 * total, cancel);
        };
    const bool measured = rows.Measure(
        [this](int64_t current, int64_t total) { return Progress(current, total); }, columns);
    if (whole)
        OnProgress = [whole](int64_t current, int64_t total, bool& cancel) {
            whole(total + current, 2 * total, cancel);
        };
    if (!measured) Log(kCancelled);
    return measured;
}

bool TIERowExporter::RowProgress(int64_t current, int64_t total) {
    if (Progress(current, total)) return true;
    Log(kCancelled);
    return false;
}
