// Helpers for the format tests: run one importer or exporter directly on a
// small text, and read a table back as rows of texts.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"
#include "tablecells.h"
#include "testsupport.h"

namespace formattest {

using testsupport::Cell;
using testsupport::Cells;
using testsupport::ColumnNames;
using testsupport::Null;
using testsupport::TableCells;

struct Imported {
    std::unique_ptr<TIETable> Table = std::make_unique<TIETable>();
    std::vector<std::string> Log;
    bool HasLog(const std::string& line) const {
        for (const auto& l : Log)
            if (l == line) return true;
        return false;
    }
};

// Options that read values back as they were written: no trimming and no
// derived columns.
inline TIEOptions PlainImport() {
    TIEOptions options;
    options.TrimValues = false;
    options.DeriveDates = false;
    options.DeriveLogicals = false;
    options.AddSourceColumn = false;
    return options;
}

// Imports a file with importer I as the import driver would call it.
template <class I>
Imported ImportFileWith(const std::string& path, const TIEOptions& options = {}) {
    Imported result;
    I importer;
    importer.OnLog = [&](const std::string& line) { result.Log.push_back(line); };
    importer.Import(path, *result.Table, options);
    return result;
}

// Writes content to a file named name in dir and imports it with importer I.
template <class I>
Imported ImportText(const testsupport::TempDir& dir, const std::string& name,
                    const std::string& content, const TIEOptions& options = {}) {
    testsupport::WriteAll(dir.File(name), content);
    return ImportFileWith<I>(dir.File(name), options);
}

// Exports table with exporter E and returns the file's bytes.
template <class E>
std::string ExportText(const testsupport::TempDir& dir, const std::string& name,
                       const TIETable& table, const TIEOptions& options = {},
                       std::vector<std::string>* log = nullptr) {
    E exporter;
    if (log) exporter.OnLog = [log](const std::string& line) { log->push_back(line); };
    exporter.Export(table, dir.File(name), options);
    return testsupport::ReadAll(dir.File(name));
}

// A table with one column of each kind and a few awkward values, nulls and
// empty texts included; every cell in canonical form.
inline std::unique_ptr<TIETable> AllKindsTable() {
    auto table = std::make_unique<TIETable>();
    table->Name = "muestra";
    const std::pair<const char*, TIEFieldKind> columns[] = {
        {"Texto", fkText},      {"Memo", fkMemo},        {"Entero", fkInteger},
        {"Grande", fkLargeInt}, {"Decimal", fkFloat},    {"Logico", fkBool},
        {"Fecha", fkDate},      {"Momento", fkDateTime}, {"Hora", fkTime},
    };
    for (const auto& [name, kind] : columns) {
        table->AddColumn(name, kind).Size = 40;
    }
    const Cells rows = {
        {"O'Brien & <Hijos> \"SA\"", "línea 1\nlínea 2", "-42", "9007199254740993", "3.25", "1",
         "2024-02-29", "2024-05-31 17:05:09", "23:59:59"},
        {"año à ñ € 中文", "tab\there; punto y coma", "0", "-9223372036854775808", "-0.001", "0",
         "1899-12-30", "2000-01-01 00:00:00", "00:00:00"},
        {"", Null, Null, "7", "0.5", Null, Null, Null, Null},
        {"C:\\ruta\\nueva", "--no es comentario # ni esto /* */", "12", Null, "0", "1",
         "9999-12-31", "1970-01-01 12:00:00", "12:30:00"},
    };
    for (const auto& values : rows) {
        TIERow& row = table->AddRow();
        for (size_t c = 0; c < values.size(); ++c) {
            if (values[c])
                row.SetValue(int(c), *values[c]);
            else
                row.SetNull(int(c));
        }
    }
    for (auto& column : table->Columns)
        column->FieldName = column->Name;
    return table;
}

}  // namespace formattest
