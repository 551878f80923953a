// A result set fetched whole into memory: what the data grid shows, what a
// filtered export reads and what the chart computation walks. The store fills
// it from SQLite; the engine turns it into a TIETable. No database code here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"

// Field types as the declared column types give them.
enum TIEDataType : int {
    dtUnknown = 0,
    dtString,    // VARCHAR(n), CHAR(n): Size n
    dtMemo,      // TEXT
    dtInteger,   // INTEGER, INT, SMALLINT
    dtLargeInt,  // BIGINT
    dtFloat,     // DOUBLE, REAL, FLOAT, NUMERIC, DECIMAL
    dtBoolean,   // BOOLEAN
    dtDate,      // DATE
    dtDateTime,  // DATETIME, TIMESTAMP
    dtTime,      // TIME
    dtBlob,      // BLOB
};

struct TIEField {
    std::string Name;
    std::string DeclaredType;  // as written in CREATE TABLE, possibly empty
    TIEDataType DataType = dtUnknown;
    int32_t Size = 0;
    std::string DisplayFormat;  // "#,##0", "#,##0.####", "hh:nn:ss" or empty
};

// Row texts are packed into fixed blocks of a few megabytes that never move
// (a row never straddles two blocks); per row one pointer to its first byte,
// per cell a 32-bit end offset from it (the top bit marks null). A cell thus
// costs 4 bytes plus its text, a row 8 bytes more, and a large result does
// not need twice its size while it grows.
class TIEDataset {
public:
    TIEDataset();
    ~TIEDataset();
    TIEDataset(const TIEDataset&) = delete;
    TIEDataset& operator=(const TIEDataset&) = delete;

    std::string Name;  // component name ("IEQuery" for the grid query)
    std::string SQL;   // the statement that produced it

    // ---- Filling (the store) ----
    void Clear();  // closed, no fields, no rows
    void AddField(TIEField field);
    void AppendText(std::string_view text);  // next cell of the row being added
    void AppendNull();
    void EndRow();
    void Reserve(int64_t rows, size_t bytes);
    void SetActive(bool active);

    // ---- Reading ----
    bool Active() const { return active_; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TIEField& Field(int i) const { return fields_.at(i); }
    TIEField& Field(int i) { return fields_.at(i); }
    int FieldIndex(std::string_view name) const;  // ASCII case ignored; -1 when absent
    int64_t RecordCount() const { return rows_; }

    // Random access, for the grid.
    bool CellIsNull(int64_t row, int field) const;
    std::string_view Cell(int64_t row, int field) const;

    // Cursor navigation over the current record.
    void First() { recNo_ = 0; }
    void Next() {
        if (recNo_ < rows_) ++recNo_;
    }
    bool Eof() const { return recNo_ >= rows_; }
    int64_t RecNo() const { return recNo_; }
    void MoveTo(int64_t row) { recNo_ = row < 0 ? 0 : (row > rows_ ? rows_ : row); }
    bool IsNull(int field) const { return CellIsNull(recNo_, field); }
    std::string_view AsText(int field) const { return Cell(recNo_, field); }
    bool AsBool(int field) const;  // "1", "true" or a non-zero number
    // Day count of the current value (date, date-time or time text); 0 when
    // it does not parse.
    double AsDateTime(int field) const;

    // Bookmarks keep the cursor position across a walk.
    using TBookmark = int64_t;
    TBookmark GetBookmark() const { return recNo_; }
    bool BookmarkValid(TBookmark b) const { return b >= 0 && b <= rows_; }
    void GotoBookmark(TBookmark b) { MoveTo(b); }

    // Attached views do not repaint while controls are disabled.
    void DisableControls() { ++disabled_; }
    void EnableControls() {
        if (disabled_ > 0) --disabled_;
    }
    bool ControlsDisabled() const { return disabled_ > 0; }

    size_t MemoryBytes() const;

private:
    struct TBlock {
        std::unique_ptr<char[]> data;
        size_t size = 0;
        size_t capacity = 0;
    };
    size_t RowBytes() const;  // bytes of the row being added so far
    // Room for n more bytes of the row being added, moving it to a new block
    // when the current one is full.
    void MakeRoom(size_t n);

    std::vector<TIEField> fields_;
    std::vector<TBlock> blocks_;
    std::vector<const char*> rowStarts_;  // per row: its first byte
    std::vector<uint32_t> ends_;          // per cell: end offset from its row start, top bit = null
    int64_t rows_ = 0;
    int64_t recNo_ = 0;
    int cellInRow_ = 0;
    int disabled_ = 0;
    bool active_ = false;
};

TIEDataType DataTypeFromDeclared(std::string_view declaredType);
// Name, declared type, field type and size (n of VARCHAR(n)/CHAR(n)).
TIEField FieldFromDeclared(std::string name, std::string declaredType);
TIEFieldKind FieldKindFromDataType(TIEDataType dataType);
// Text of the current record's field in the canonical form of kind.
std::string FieldText(const TIEDataset& dataset, int field, TIEFieldKind kind);
std::unique_ptr<TIETable> DatasetToTable(TIEDataset* dataset, int maxRows,
                                         const TIEProgressEvent& onProgress);
void ExportDataset(TIEDataset* dataset, const std::string& fileName, TIEFormat format,
                   const TIEOptions* options, const TIELogEvent& onLog,
                   const TIEProgressEvent& onProgress);
