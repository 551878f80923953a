// A result that stays in the database: what a dataset needs from the store
// to read its rows on demand instead of holding them. No database code here.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/uiefilas.h"

// A forward walk over a result through one statement: each row is read once
// and not kept.
class RowCursor {
public:
    virtual ~RowCursor() = default;
    // Moves to the next row (the first one on the first call); false at the
    // end. Raises EIEError when the data changed under the walk.
    virtual bool Next() = 0;
    // The current row's cells; a text stays valid until the next Next.
    virtual bool IsNull(int field) const = 0;
    virtual std::string_view Text(int field) const = 0;
    // True when the cell is a floating-point number whose text is FloatText's,
    // which is already the canonical text of a float.
    virtual bool IsFloat(int /*field*/) const { return false; }
    // The number the cell's Text reads as (std::from_chars), found without
    // writing the text where the walk holds the cell as a number: an
    // integer, or a float as FloatText shows it. False for anything else
    // (texts, blobs, nulls, a float whose text is no finite number): Text is
    // then the way to read it.
    virtual bool Number(int /*field*/, double& /*value*/) const { return false; }
};

// A walk that shows some fields of another: its field i is field
// columnas[i] of the walk it wraps.
class ColumnCursor : public RowCursor {
public:
    ColumnCursor(std::unique_ptr<RowCursor> walk, std::vector<int> columnas)
        : walk_(std::move(walk)), columnas_(std::move(columnas)) {}
    bool Next() override { return walk_->Next(); }
    bool IsNull(int field) const override { return walk_->IsNull(Column(field)); }
    std::string_view Text(int field) const override { return walk_->Text(Column(field)); }
    bool IsFloat(int field) const override { return walk_->IsFloat(Column(field)); }
    bool Number(int field, double& value) const override {
        return walk_->Number(Column(field), value);
    }

private:
    int Column(int field) const { return columnas_.at(static_cast<size_t>(field)); }
    std::unique_ptr<RowCursor> walk_;
    std::vector<int> columnas_;
};

class RowSource {
public:
    virtual ~RowSource() = default;
    // False once the data behind the result may have changed.
    virtual bool IsCurrent() const = 0;
    // Runs the query again after a change; the new record count.
    virtual int64_t Reopen() = 0;
    // Appends the rows first .. first + count - 1 to page (fewer at the end).
    virtual void ReadRows(int64_t first, int64_t count, TIEFilas& page) = 0;
    virtual std::unique_ptr<RowCursor> OpenCursor() = 0;
    // The same walk reading only the given columns (field i of the walk is
    // column columnas[i]): the same rows in the same order. A source that
    // cannot read fewer columns reads them all and shows these.
    virtual std::unique_ptr<RowCursor> OpenColumnCursor(const std::vector<int>& columnas) {
        return std::make_unique<ColumnCursor>(OpenCursor(), columnas);
    }
};
