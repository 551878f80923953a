// JSON: a list of objects (at the root, or as the one list member of the
// root object) or JSON Lines, one object a line; the objects' keys are the
// columns. Written as JSON Lines for .jsonl and .ndjson (or when asked), as
// a list of objects otherwise, each cell in the JSON type of its kind.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/uiefilasexport.h"

class TIEJsonImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifJson; }
    std::string Description() const override {
        return "JSON: lista de objetos o JSON Lines (un objeto por línea)";
    }
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;
    std::unique_ptr<ChunkSource> OpenChunks(const std::string& fileName,
                                            const TIEOptions& options) override;
};

class TIEJsonExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifJson; }
    std::string Description() const override {
        return "JSON: lista de objetos, o JSON Lines para .jsonl y .ndjson";
    }
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

// Appends text as a JSON string: quoted, with quotes, backslashes and
// control characters escaped; a byte that starts no UTF-8 character is
// written as U+FFFD, so that the file stays valid UTF-8.
void AppendJsonString(std::string& out, std::string_view text);
// Appends a cell of a column of the kind as its JSON value.
void AppendJsonValue(std::string& out, TIEFieldKind kind, std::string_view text);

void RegisterJsonFormat();
