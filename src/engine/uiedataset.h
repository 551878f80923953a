// A result set: what the data grid shows, what a filtered export reads and
// what the chart computation walks. The store fills it from SQLite or gives
// it a source to read pages from; the engine turns it into a TIETable. No
// database code here.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"
#include "engine/uiefilas.h"
#include "engine/uieorigen.h"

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

// The rows of a result, either held (filled row by row, as tests and small
// results do) or read on demand from a row source that the store gives it:
// the record count is known at once, pages of kPageRows rows are read when
// a cell is asked for and kept in a small cache of kCachePages pages, and a
// walk with First/Next streams the rows through one statement without
// keeping them. When the source reports that the data behind it changed,
// the dataset reads it again (count and pages); a source that cannot be
// read any more leaves the dataset closed.
class TIEDataset {
public:
    static constexpr int64_t kPageRows = 2048;
    static constexpr size_t kCachePages = 8;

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
    // Rows read on demand from source from now on; rows is the record count.
    void SetSource(std::unique_ptr<RowSource> source, int64_t rows);
    // Exchanges everything but Name with other.
    void Swap(TIEDataset& other);

    // ---- Reading ----
    bool Active() const;
    bool Paged() const { return source_ != nullptr; }
    int FieldCount() const { return static_cast<int>(fields_.size()); }
    const TIEField& Field(int i) const { return fields_.at(i); }
    TIEField& Field(int i) { return fields_.at(i); }
    int FieldIndex(std::string_view name) const;  // ASCII case ignored; -1 when absent
    int64_t RecordCount() const;

    // Random access, for the grid. A text stays valid until cells of more
    // than one other page have been read.
    bool CellIsNull(int64_t row, int field) const;
    std::string_view Cell(int64_t row, int field) const;

    // Cursor navigation over the current record. First and Next walk the
    // rows through one statement; MoveTo and bookmarks read pages.
    void First();
    void Next();
    bool Eof() const;
    int64_t RecNo() const { return recNo_; }
    void MoveTo(int64_t row);
    bool IsNull(int field) const;
    std::string_view AsText(int field) const;
    bool AsBool(int field) const;  // "1", "true" or a non-zero number
    // Day count of the current value (date, date-time or time text); 0 when
    // it does not parse.
    double AsDateTime(int field) const;

    // A forward walk of its own over every row, for consumers that read
    // each row once (exports, counts): nothing is cached and the dataset's
    // cursor does not move.
    std::unique_ptr<RowCursor> OpenWalk() const;
    // The same walk over some fields only (field i of the walk is field
    // fields[i], which may repeat): a source in the database then reads no
    // other column.
    std::unique_ptr<RowCursor> OpenWalk(const std::vector<int>& fields) const;

    // Bookmarks keep the cursor position across a walk.
    using TBookmark = int64_t;
    TBookmark GetBookmark() const { return recNo_; }
    bool BookmarkValid(TBookmark b) const { return b >= 0 && b <= RecordCount(); }
    void GotoBookmark(TBookmark b) { MoveTo(b); }

    // Attached views do not repaint while controls are disabled.
    void DisableControls() { ++disabled_; }
    void EnableControls() {
        if (disabled_ > 0) --disabled_;
    }
    bool ControlsDisabled() const { return disabled_ > 0; }

    size_t MemoryBytes() const;

private:
    struct TPage {
        int64_t index = -1;
        TIEFilas rows;
        TPage() : rows(size_t(256) << 10) {}
    };
    // Reads the source again when its data changed; false when closed.
    bool Fresh() const;
    void Refresh() const;
    // Raises when the data changed since the walk began.
    void CheckWalk() const;
    // The rows of the page holding row, read when not cached.
    const TIEFilas& PageOf(int64_t row, int64_t& inPage) const;
    // The walk on the current record, or null when it reads from pages.
    const RowCursor* WalkAtRecord() const;
    void StepWalk() const;
    void DropWalk() const;

    std::vector<TIEField> fields_;
    TIEFilas held_;
    std::unique_ptr<RowSource> source_;
    mutable std::vector<std::unique_ptr<TPage>> cache_;  // most recently used first
    mutable std::unique_ptr<RowCursor> walk_;
    mutable int64_t walkPos_ = -1;  // row the walk is on
    mutable bool walkEnded_ = false;
    bool walkArmed_ = false;           // First/Next only since First
    mutable bool walkBroken_ = false;  // the data changed since First
    mutable int64_t rows_ = 0;
    int64_t recNo_ = 0;
    int disabled_ = 0;
    mutable bool active_ = false;
};

TIEDataType DataTypeFromDeclared(std::string_view declaredType);
// Name, declared type, field type and size (n of VARCHAR(n)/CHAR(n)).
TIEField FieldFromDeclared(std::string name, std::string declaredType);
TIEFieldKind FieldKindFromDataType(TIEDataType dataType);
// A cell's text in the canonical form of kind.
std::string CanonicalText(std::string_view text, TIEFieldKind kind);
// Text of the current record's field in the canonical form of kind.
std::string FieldText(const TIEDataset& dataset, int field, TIEFieldKind kind);
std::unique_ptr<TIETable> DatasetToTable(TIEDataset* dataset, int maxRows,
                                         const TIEProgressEvent& onProgress);
// tableName is the name the exported table goes by where a format writes
// one (the XML dataset's, a sheet's, the fallback of a title or of a script's
// table); empty, the dataset's own Name.
void ExportDataset(TIEDataset* dataset, const std::string& tableName, const std::string& fileName,
                   TIEFormat format, const TIEOptions* options, const TIELogEvent& onLog,
                   const TIEProgressEvent& onProgress);
