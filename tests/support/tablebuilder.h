// One builder of small tables for tests: columns by name (with kind, size and
// decimals when they matter) and rows of cells, a null cell written as
// nullptr or std::nullopt.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/uietypes.h"

namespace testsupport {

struct ColumnSpec {
    ColumnSpec() = default;
    ColumnSpec(const char* name) : name(name) {}
    ColumnSpec(std::string name, TIEFieldKind kind = fkText, int size = -1, int decimals = 0)
        : name(std::move(name)), kind(kind), size(size), decimals(decimals) {}
    std::string name;
    TIEFieldKind kind = fkText;
    int size = -1;  // -1: the column's own default
    int decimals = 0;
};

// One cell of a test row: a text, or null.
class CellSpec {
public:
    CellSpec(const char* text) : text_(text ? std::optional<std::string>(text) : std::nullopt) {}
    CellSpec(std::string text) : text_(std::move(text)) {}
    CellSpec(std::optional<std::string> text) : text_(std::move(text)) {}
    CellSpec(std::nullopt_t) {}
    const std::optional<std::string>& Text() const { return text_; }

private:
    std::optional<std::string> text_;
};

using RowSpec = std::vector<CellSpec>;

// A table called name; every cell of rows is a CellSpec or converts to one.
template <class Rows = std::vector<RowSpec>>
std::unique_ptr<TIETable> MakeTable(const std::vector<ColumnSpec>& columns, const Rows& rows,
                                    const std::string& name = "tabla") {
    auto table = std::make_unique<TIETable>();
    table->Name = name;
    for (const ColumnSpec& c : columns) {
        TIEColumn& column = table->AddColumn(c.name, c.kind);
        if (c.size >= 0) column.Size = c.size;
        column.Decimals = c.decimals;
    }
    for (const auto& cells : rows) {
        TIERow& row = table->AddRow();
        int i = 0;
        for (const auto& cell : cells) {
            const CellSpec definition(cell);
            if (definition.Text())
                row.SetValue(i, *definition.Text());
            else
                row.SetNull(i);
            ++i;
        }
    }
    return table;
}

}  // namespace testsupport
