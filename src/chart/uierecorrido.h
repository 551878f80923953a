// The chart's walks over a dataset: only the fields a computation reads, in
// a walk of their own, so the dataset's cursor never moves; and a field's
// text without a copy where the stored text is canonical.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "engine/uiedataset.h"

// The place of a dataset field in the walk over campos, entered when new.
inline int ColumnaDe(std::vector<int>& campos, int field) {
    const auto it = std::find(campos.begin(), campos.end(), field);
    if (it != campos.end()) return static_cast<int>(it - campos.begin());
    campos.push_back(field);
    return static_cast<int>(campos.size()) - 1;
}

inline std::string_view TextoDeCampo(const RowCursor& fila, int columna, TIEFieldKind kind,
                                     std::string& buffer) {
    switch (kind) {
        case fkText:
        case fkMemo:
        case fkInteger:
        case fkLargeInt:
            return fila.Text(columna);
        default:
            buffer = CanonicalText(fila.Text(columna), kind);
            return buffer;
    }
}
