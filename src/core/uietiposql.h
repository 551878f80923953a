// The SQL type a column of each kind is stored as, the kind a declared type
// reads as, and the canonical text a value of each kind is stored with.
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"

std::string SqlTypeName(const TIEColumn& column);
TIEFieldKind KindFromSqlType(std::string_view typeName);
std::string KindShortName(TIEFieldKind kind);

std::string NormalizeValue(TIEFieldKind kind, std::string_view text);
