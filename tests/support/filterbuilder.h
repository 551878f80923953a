// A column filter for tests, given as the user sets one in the grid: field,
// operator, value and, for ranges, the upper bound.
#pragma once

#include <string>
#include <utility>

#include "core/uietypes.h"

namespace testsupport {

inline TIEFiltroColumna MakeFilter(std::string field, TIEOperadorFiltro op, std::string value,
                                   std::string upper = "", TIEFieldKind kind = fkText) {
    return TIEFiltroColumna{std::move(field), op, std::move(value), std::move(upper), kind};
}

}  // namespace testsupport
