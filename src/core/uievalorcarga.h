// What a load stores for a cell in a column of a kind: nothing (NULL), an
// integer, a real number or a text. The one place where a cell's text
// becomes the value bound to the insert statement, wherever the load runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uietypes.h"

struct TIEValorCarga {
    enum TTipo : uint8_t { vcNulo, vcEntero, vcReal, vcTexto };
    TTipo Tipo = vcNulo;
    union {
        int64_t Entero = 0;
        double Real;
    };
    std::string_view Texto;  // the cell's text or scratch (see ValorCarga)

    static TIEValorCarga Nulo() { return {}; }
};

// The value of the cell text (null: a null cell) in a column of kind. A
// text value views text or, when the text had to be normalised, scratch,
// which must stay alive and unchanged as long as the value is used.
TIEValorCarga ValorCarga(TIEFieldKind kind, std::string_view text, bool null, std::string& scratch);
