// Rows packed into blocks: whatever cells a row starts with, its texts read
// back as written when a block fills in the middle of the row.
#include "engine/uiefilas.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using TCell = std::optional<std::string>;

// Rows that begin with a null, an empty text or a text.
const std::vector<TCell> kRows[] = {
    {std::nullopt, "primero", std::nullopt, "segundo texto"},
    {"", "uno", "", "dos y tres"},
    {"abc", std::nullopt, "defghij", std::string(40, 'x')},
};

TCell CellOf(int row, int field) {
    const TCell& cell = kRows[size_t(row) % std::size(kRows)][size_t(field)];
    if (!cell || cell->empty()) return cell;
    return *cell + std::to_string(row);
}

TEST(Filas, RowsReadBackAcrossFullBlocks) {
    // Every block size in the range makes blocks fill at other cells.
    for (size_t blockBytes = 40; blockBytes <= 120; ++blockBytes) {
        TIEFilas rows(blockBytes);
        rows.SetFieldCount(4);
        for (int r = 0; r < 60; ++r) {
            for (int f = 0; f < 4; ++f) {
                if (const TCell cell = CellOf(r, f))
                    rows.AppendText(*cell);
                else
                    rows.AppendNull();
            }
            rows.EndRow();
        }
        ASSERT_EQ(rows.Count(), 60);
        for (int r = 0; r < 60; ++r) {
            for (int f = 0; f < 4; ++f) {
                SCOPED_TRACE(testing::Message()
                             << "bloques de " << blockBytes << ", fila " << r << ", campo " << f);
                const TCell cell = CellOf(r, f);
                EXPECT_EQ(rows.IsNull(r, f), !cell);
                EXPECT_EQ(rows.Text(r, f), cell.value_or(""));
            }
        }
    }
}

}  // namespace
