// What a load stores for a cell in a column of a kind: nothing (NULL), an
// integer, a real number or a text. The one place where a cell's text
// becomes the value bound to the insert statement, wherever the load runs.
// A text that is no value of its column's kind (abc in a number column) is
// stored as NULL and marked, so that the load can say where it lost one.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/uietypes.h"

struct TIEValorCarga {
    enum TTipo : uint8_t { vcNulo, vcEntero, vcReal, vcTexto };
    TTipo Tipo = vcNulo;
    union {
        int64_t Entero = 0;
        double Real;
    };
    std::string_view Texto;  // the cell's text or scratch (see ValorCarga)
    bool NotOfKind = false;  // NULL because the text did not read as the kind

    static TIEValorCarga Nulo() { return {}; }
    static TIEValorCarga Rejected() {
        TIEValorCarga value;
        value.NotOfKind = true;
        return value;
    }
};

// The value of the cell text (null: a null cell) in a column of kind. A
// text value views text or, when the text had to be normalised, scratch,
// which must stay alive and unchanged as long as the value is used.
TIEValorCarga ValorCarga(TIEFieldKind kind, std::string_view text, bool null, std::string& scratch);

// The values of a load that did not read as their column's kind, per
// column: how many and the first few data rows (1-based) where they stand,
// so that the log points at them instead of losing them unseen.
class RejectedValues {
public:
    static constexpr size_t kRowsNamed = 5;

    void Note(int column, int64_t row);
    // One "AVISO" line per column that lost a value, in column order.
    std::vector<std::string> Warnings(const TIETable& columns) const;

private:
    struct Column {
        int64_t count = 0;
        std::vector<int64_t> rows;  // the first kRowsNamed
    };
    std::vector<Column> columns_;
};
