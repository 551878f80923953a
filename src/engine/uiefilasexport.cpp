#include "engine/uiefilasexport.h"

namespace {

void CopyColumns(const TIETable& from, TIETable& to) {
    for (const auto& c : from.Columns) {
        TIEColumn& col = to.AddColumn(c->Name, c->Kind);
        col.FieldName = c->FieldName;
        col.Size = c->Size;
        col.Decimals = c->Decimals;
    }
    to.Name = from.Name;
}

}  // namespace

TIEFilasDeTabla::TIEFilasDeTabla(const TIETable& table) : table_(table) {
    CopyColumns(table, header_);
}

const TIERow* TIEFilasDeTabla::Next() {
    return row_ < table_.RowCount() ? table_.Rows[static_cast<size_t>(row_++)].get() : nullptr;
}

TIEFilasDeDataset::TIEFilasDeDataset(const TIEDataset& dataset) {
    if (!dataset.Active()) throw EIEError("El origen de datos no esta abierto.");
    header_.Name = dataset.Name;
    for (int f = 0; f < dataset.FieldCount(); ++f) {
        const TIEField& field = dataset.Field(f);
        TIEColumn& col = header_.AddColumn(field.Name, FieldKindFromDataType(field.DataType));
        col.FieldName = field.Name;
        col.Size = field.Size;
    }
    count_ = dataset.RecordCount();
    walk_ = dataset.OpenWalk();
}

const TIERow* TIEFilasDeDataset::Next() {
    if (!walk_ || read_ >= count_ || !walk_->Next()) {
        walk_.reset();  // the statement goes at once
        return nullptr;
    }
    ++read_;
    row_.SetCount(0);
    for (int c = 0; c < header_.ColumnCount(); ++c) {
        const TIEFieldKind kind = header_.Column(c).Kind;
        if (walk_->IsNull(c))
            row_.AppendNull();
        else if (kind == fkFloat && walk_->IsFloat(c))
            row_.Append(walk_->Text(c));  // canonical already: no second parse
        else
            row_.Append(CanonicalText(walk_->Text(c), kind));
    }
    return &row_;
}
