// What an exporter writes, for formats that write their rows as they come:
// the columns (a table without rows: names and kinds) and the rows, read
// once and in order, with canonical cell texts. Over a table's own rows, or
// streamed from a dataset's walk so that the rows are never all in memory.
#pragma once

#include <cstdint>
#include <memory>

#include "core/uietypes.h"
#include "engine/uiedataset.h"

class TIEFilasExport {
public:
    virtual ~TIEFilasExport() = default;
    // Columns only; Size and Decimals are the declared ones.
    const TIETable& Header() const { return header_; }
    virtual int64_t Count() const = 0;  // rows to come, for progress
    // The next row, valid until the next call; null at the end.
    virtual const TIERow* Next() = 0;

protected:
    TIETable header_;
};

class TIEFilasDeTabla : public TIEFilasExport {
public:
    explicit TIEFilasDeTabla(const TIETable& table);
    int64_t Count() const override { return table_.RowCount(); }
    const TIERow* Next() override;

private:
    const TIETable& table_;
    int row_ = 0;
};

// The rows of an open dataset through a walk of their own (the dataset's
// cursor does not move), each cell in the canonical form of its column's kind.
class TIEFilasDeDataset : public TIEFilasExport {
public:
    explicit TIEFilasDeDataset(const TIEDataset& dataset);
    int64_t Count() const override { return count_; }
    const TIERow* Next() override;
    int64_t Read() const { return read_; }

private:
    std::unique_ptr<TIECursorFilas> walk_;
    int64_t count_ = 0;
    int64_t read_ = 0;
    TIERow row_;
};
