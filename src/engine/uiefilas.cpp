/*
 * Builds rows cell by cell and reads them back by row and field. Each append makes room in the
 * last block and records where the cell ends; EndRow completes the row and makes it readable.
 * Cells are looked up at row * fields_ + field, so the field count must be set before the first
 * append and no row may get more cells than that.
 */
#include "engine/uiefilas.h"

#include <algorithm>
#include <cstring>

#include "core/uietypes.h"

namespace {
constexpr uint32_t kNullBit = 0x80000000u;
}  // namespace

void TIEFilas::Clear() {
    blocks_.clear();
    rowStarts_.clear();
    rowStarts_.shrink_to_fit();
    ends_.clear();
    ends_.shrink_to_fit();
    rows_ = 0;
    cellInRow_ = 0;
}

void TIEFilas::Reserve(int64_t rows, size_t bytes) {
    rowStarts_.reserve(static_cast<size_t>(rows));
    ends_.reserve(static_cast<size_t>(rows) * static_cast<size_t>(fields_));
    MakeRoom(bytes);
}

size_t TIEFilas::RowBytes() const {
    // Between rows ends_.back() belongs to the finished row, so the new row counts as 0 bytes.
    return cellInRow_ == 0 ? 0 : (ends_.back() & ~kNullBit);
}

void TIEFilas::MakeRoom(size_t n) {
    const size_t rowBytes = RowBytes();
    if (rowBytes + n >= kNullBit)
        throw EIEError("Una fila del resultado ocupa más de 2 GB y no se puede cargar.");
    if (!blocks_.empty() && blocks_.back().size + n <= blocks_.back().capacity) return;
    TBlock block;
    // With 4 MB blocks, a row holding 3 MB that takes 2 MB more gets a 10 MB block, so a growing
    // row is not copied again for each cell.
    block.capacity = std::max(blockBytes_, 2 * (rowBytes + n));
    block.data.reset(new char[block.capacity]);
    if (cellInRow_ > 0) {
        // The row so far moves along, so that it stays in one piece; a row
        // begun with empty or null cells moves too, though it has no bytes.
        if (rowBytes > 0) std::memcpy(block.data.get(), rowStarts_.back(), rowBytes);
        block.size = rowBytes;
        blocks_.back().size -= rowBytes;
        rowStarts_.back() = block.data.get();
    }
    blocks_.push_back(std::move(block));
}

void TIEFilas::AppendText(std::string_view text) {
    MakeRoom(text.size());
    TBlock& block = blocks_.back();
    // Taken after MakeRoom, which may have switched to a new block.
    if (cellInRow_ == 0) rowStarts_.push_back(block.data.get() + block.size);
    if (!text.empty()) std::memcpy(block.data.get() + block.size, text.data(), text.size());
    block.size += text.size();
    // Cells "ab", null, "cde" give the ends 2, 2 with the top bit, and 5.
    ends_.push_back(static_cast<uint32_t>(RowBytes() + text.size()));
    ++cellInRow_;
}

void TIEFilas::AppendNull() {
    if (cellInRow_ == 0) {
        // A null stores no bytes, but the row's start needs a block to point into, even in an
        // empty set.
        MakeRoom(0);
        rowStarts_.push_back(blocks_.back().data.get() + blocks_.back().size);
    }
    ends_.push_back(static_cast<uint32_t>(RowBytes()) | kNullBit);
    ++cellInRow_;
}

void TIEFilas::EndRow() {
    // Without fields no append runs, so the row's start is added here.
    if (fields_ == 0) rowStarts_.push_back(nullptr);
    while (cellInRow_ < fields_)
        AppendNull();
    cellInRow_ = 0;
    ++rows_;
}

void TIEFilas::AppendRow(const TIEFilas& from, int64_t row) {
    for (int f = 0; f < fields_; ++f) {
        if (from.IsNull(row, f))
            AppendNull();
        else
            AppendText(from.Text(row, f));
    }
    EndRow();
}

bool TIEFilas::IsNull(int64_t row, int field) const {
    if (row < 0 || row >= rows_ || field < 0 || field >= fields_) return true;
    return (ends_[static_cast<size_t>(row) * fields_ + field] & kNullBit) != 0;
}

std::string_view TIEFilas::Text(int64_t row, int field) const {
    if (row < 0 || row >= rows_ || field < 0 || field >= fields_) return {};
    const size_t base = static_cast<size_t>(row) * fields_;
    const uint32_t end = ends_[base + field] & ~kNullBit;
    // A null repeats the end before it, so it reads as empty and the next cell still begins at the
    // right byte.
    const uint32_t begin = field == 0 ? 0 : (ends_[base + field - 1] & ~kNullBit);
    return std::string_view(rowStarts_[row] + begin, end - begin);
}

size_t TIEFilas::MemoryBytes() const {
    // Counts the capacity held, not just the bytes in use.
    size_t bytes =
        rowStarts_.capacity() * sizeof(const char*) + ends_.capacity() * sizeof(uint32_t);
    for (const TBlock& b : blocks_)
        bytes += b.capacity;
    return bytes;
}
