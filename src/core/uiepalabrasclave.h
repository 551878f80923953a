// The words SQL reserves, so that a name made from a header or a file name
// ("order", "select") is written quoted where SQL text is built. Formats and
// the store both build SQL text; neither needs the database library for this.
#pragma once

#include <span>
#include <string_view>

// The keywords of the SQLite dialect, upper case and sorted.
std::span<const std::string_view> SqlKeywords();
// True when word is one of SqlKeywords (ASCII case ignored).
bool IsSqlKeyword(std::string_view word);
// True when name can stand bare in SQL text: ASCII letters, digits and
// underscores, not starting with a digit and not a keyword.
bool IsPlainSqlName(std::string_view name);
