// Rows of cell texts packed into fixed blocks that never move (a row never
// straddles two blocks): per row one pointer to its first byte, per cell a
// 32-bit end offset from it (the top bit marks null). A cell thus costs 4
// bytes plus its text, a row 8 bytes more, and a large set of rows does not
// need twice its size while it grows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

class TIEFilas {
public:
    // blockBytes: the size of one block; a row larger than it gets a block
    // of its own.
    explicit TIEFilas(size_t blockBytes = size_t(4) << 20) : blockBytes_(blockBytes) {}

    void Clear();  // no rows; the field count stays
    void SetFieldCount(int fields) { fields_ = fields; }
    int FieldCount() const { return fields_; }

    void AppendText(std::string_view text);  // next cell of the row being added
    void AppendNull();
    void EndRow();  // missing cells of the row become null
    // Copies one whole row of another set with the same fields.
    void AppendRow(const TIEFilas& from, int64_t row);
    void Reserve(int64_t rows, size_t bytes);

    int64_t Count() const { return rows_; }
    // Out of range: null and empty.
    bool IsNull(int64_t row, int field) const;
    std::string_view Text(int64_t row, int field) const;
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

    size_t blockBytes_;
    int fields_ = 0;
    std::vector<TBlock> blocks_;
    std::vector<const char*> rowStarts_;  // per row: its first byte
    std::vector<uint32_t> ends_;          // per cell: end offset from its row start, top bit = null
    int64_t rows_ = 0;
    int cellInRow_ = 0;
};
