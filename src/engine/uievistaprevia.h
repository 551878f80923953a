// What an import would store, before anything is written: the lines its
// detection logs (format, encoding, separator, lines above the table), per
// column the kind it takes and why, and its first rows as the load would
// bind them. The command line's import --preview prints it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"

struct ColumnPreview {
    std::string Name;
    TIEFieldKind Kind = fkText;
    std::string Reason;    // why this kind and not a narrower one
    bool FromFile = true;  // false: a derived column, whose kind is not chosen
};

struct ImportPreview {
    std::vector<std::string> Log;
    std::vector<ColumnPreview> Columns;
    // The first rows, cell by cell as stored; nothing stands for NULL.
    std::vector<std::vector<std::optional<std::string>>> Rows;
};

// Reads the file as the import does (both its passes, the second only as
// far as rows) and touches no database.
ImportPreview PreviewImport(const std::string& fileName, TIEFormat format,
                            const TIEOptions& options, int rows = 200);
