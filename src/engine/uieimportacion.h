// An import on its way into the database: the file read and settled (its
// columns with kinds, sizes and field names, its number of rows) and the rows
// that the load then takes, once and in order. A format that reads in chunks
// is read twice instead of held: a first pass sums up each column, a second
// one, while the load runs, parses again and hands the rows over as they
// come; any other format is read whole into a table first.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "core/uievalorcarga.h"
#include "engine/uieengine.h"

// The rows of a load: the columns (a table, without rows unless it holds
// them), the number of rows to come and, row by row, what each cell stores.
class LoadRowSource {
public:
    virtual ~LoadRowSource() = default;
    virtual const TIETable& Columns() const = 0;
    virtual int64_t Count() const = 0;
    // Moves to the next row; false after the last. Raises EIEError when the
    // rows cannot be read.
    virtual bool Next() = 0;
    // What the current row stores in column c of Columns(), by its kind;
    // valid until the next call of Next.
    virtual TIEValorCarga Value(int c) = 0;
};

// The rows of a table held in memory.
class TableLoadRowSource : public LoadRowSource {
public:
    explicit TableLoadRowSource(const TIETable& table)
        : table_(table), scratch_(table.Columns.size()) {}
    const TIETable& Columns() const override { return table_; }
    int64_t Count() const override { return table_.RowCount(); }
    bool Next() override;
    TIEValorCarga Value(int c) override;

private:
    const TIETable& table_;
    std::vector<std::string> scratch_;  // per column: its normalised text
    int row_ = -1;
};

class ImportSource {
public:
    virtual ~ImportSource() = default;
    // The table the load creates: its name, source file and columns; its rows
    // too unless the file is read a second time for them.
    virtual const TIETable& Table() const = 0;
    // How many of its columns, the first ones, are the file's own; the
    // derived columns follow them.
    virtual int FileColumns() const = 0;
    virtual int64_t RowCount() const = 0;
    // The rows, once; for a file read twice this starts its second reading,
    // which raises EIEError when the file changed since the first.
    virtual std::unique_ptr<LoadRowSource> OpenRows() = 0;
};

// Reads the file (the first pass, or the whole table) and settles its
// columns, with the same log lines and progress as ImportFile; the rows of
// both are the same.
std::unique_ptr<ImportSource> AbrirImportacion(const std::string& fileName, TIEFormat format,
                                               const TIEOptions* options, const TIELogEvent& onLog,
                                               const TIEProgressEvent& onProgress);

// Worker threads of a streamed import: a few, fewer on a small machine.
// n < 0 goes back to that default; 0 reads everything on the caller's thread.
int ImportWorkerThreads();
void SetImportWorkerThreads(int n);

// A row as a chunk's reader hands it, kept beyond the reader's call.
std::unique_ptr<TIERow> CopyOf(const TIERow& row);

// The error of a file that is no longer what the first pass read.
EIEError FileChangedError(const std::string& fileName);
