// What an exporter writes: the columns (a table without rows: names and
// kinds) and the rows, read once and in order, with canonical cell texts.
// Over a table's own rows, or streamed from a dataset's walk so that the rows
// are never all in memory. TIERowExporter is the exporter that takes them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "core/uietypes.h"
#include "engine/uiedataset.h"
#include "engine/uieengine.h"

// Current and total of a pass over the rows; false to stop it.
using TIEPasoFilas = std::function<bool(int64_t current, int64_t total)>;

class ExportRowSource {
public:
    virtual ~ExportRowSource() = default;
    // Columns only; Size, Decimals and NullCount are those of Measure.
    const TIETable& Header() const { return header_; }
    virtual int64_t Count() const = 0;  // rows to come, for progress
    // The next row, valid until the next call; null at the end.
    virtual const TIERow* Next() = 0;
    int64_t Read() const { return read_; }  // rows given by Next so far

    // Whether Header's sizes still have to come from the rows.
    virtual bool NeedsMeasuring() const { return false; }
    // Gives the columns the Size (the longest text, at least the declared
    // size), Decimals (most digits after the point of a number column) and
    // NullCount of their rows, as a table read from the same rows has them:
    // for formats that lay out their fields before the first row. Only the
    // columns listed are sure to be measured. False when step stopped it.
    virtual bool Measure(const TIEPasoFilas& step, const std::vector<int>& columns) {
        (void)step;
        (void)columns;
        return true;
    }

protected:
    TIETable header_;
    int64_t read_ = 0;
};

class TIEFilasDeTabla : public ExportRowSource {
public:
    // The table's columns keep the sizes they have.
    explicit TIEFilasDeTabla(const TIETable& table);
    int64_t Count() const override { return table_.RowCount(); }
    const TIERow* Next() override;

private:
    const TIETable& table_;
};

// The rows of an open dataset through a walk of their own (the dataset's
// cursor does not move), each cell in the canonical form of its column's kind.
class TIEFilasDeDataset : public ExportRowSource {
public:
    // The rows' table is called tableName.
    TIEFilasDeDataset(const TIEDataset& dataset, std::string tableName);
    int64_t Count() const override { return count_; }
    const TIERow* Next() override;
    bool NeedsMeasuring() const override { return !measured_; }
    // A first walk of its own over the columns of the same query: the rows
    // are read twice, never held.
    bool Measure(const TIEPasoFilas& step, const std::vector<int>& columns) override;

private:
    const TIEDataset& dataset_;
    std::unique_ptr<RowCursor> walk_;
    int64_t count_ = 0;
    bool measured_ = false;
    TIERow row_;
};

// Adds the cell's text to what its column has measured (see Measure).
void MeasureCell(TIEColumn& column, const TIERow& row, int cell);

// An exporter that writes the rows as they come from an ExportRowSource; its
// Export of a whole table goes through ExportRows, so both write the same
// bytes.
class TIERowExporter : public TIEExporter {
public:
    void Export(const TIETable& table, const std::string& fileName,
                const TIEOptions& options) final;
    bool WritesRowsAsTheyCome() const final { return true; }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override = 0;

protected:
    // Measures rows's columns of the kinds the format sizes (sized(kind)),
    // when they need it; the progress bar then covers the measuring pass
    // and the writing pass as two halves. False (and logged) when cancelled.
    bool MeasureColumns(ExportRowSource& rows,
                        const std::function<bool(TIEFieldKind)>& sized = nullptr);
    // Progress of the writing pass; false (and logged) when cancelled.
    bool RowProgress(int64_t current, int64_t total);
};
