// Compact views of a TIETable for comparisons in tests: every cell as an
// optional text (nullopt for a null cell), and the column names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/uietypes.h"

namespace testsupport {

using Cell = std::optional<std::string>;
using Cells = std::vector<std::vector<Cell>>;
inline const Cell Null;

inline Cells TableCells(const TIETable& table) {
    Cells cells;
    for (const auto& row : table.Rows) {
        std::vector<Cell> line;
        for (int c = 0; c < row->Count(); ++c)
            line.push_back(row->IsNull(c) ? Null : Cell(row->GetValue(c)));
        cells.push_back(std::move(line));
    }
    return cells;
}

inline std::vector<std::string> ColumnNames(const TIETable& table) {
    std::vector<std::string> names;
    for (const auto& column : table.Columns)
        names.push_back(column->Name);
    return names;
}

inline std::vector<std::string> FieldNames(const TIETable& table) {
    std::vector<std::string> names;
    for (const auto& column : table.Columns)
        names.push_back(column->FieldName);
    return names;
}

}  // namespace testsupport
