// Identifiers made from captions and file names: table names, field names,
// the plain ASCII form of a Spanish text.
#pragma once

#include <string>
#include <string_view>

#include "core/uietypes.h"

TIEStringArray SplitText(std::string_view text, char separator);
std::string StripAccents(std::string_view text);
std::string SanitizeIdentifier(std::string_view text, std::string_view fallback);
// The name a new table gets from a text (a file's base name, a sheet's name,
// the name the user typed): a plain identifier, "TABLA" when nothing is left.
std::string ProposedTableName(std::string_view text);
// ProposedTableName of the file name without folder and extension.
std::string TableNameFromFile(std::string_view fileName);
void AssignFieldNames(TIETable& table);
