// XML: any document read as a table by taking the element that repeats most
// often under one parent as the row, with attributes and nested elements
// flattened into columns; tables written as a simple dataset document.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/uiefilasexport.h"

namespace pugi {
class xml_node;
}

class TIEXmlImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    std::string Description() const override;
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;

private:
    TIETable* table_ = nullptr;
    bool trimValues_ = true;
    // Lower-cased column name -> index: IndexOfColumn without its linear scan.
    std::unordered_map<std::string, int> columnIndex_;
    // Name and column of each field of the previous row, in the order met.
    std::vector<std::pair<std::string, int>> fieldOrder_;
    size_t fieldPos_ = 0;

    void FlattenRow(TIERow& row, const pugi::xml_node& element);
    void FlattenInto(TIERow& row, const pugi::xml_node& element, const std::string& prefix,
                     int depth);
    // An attribute's value is stored as written: its blanks are the value's
    // own, where those around a leaf's text are often the document's layout.
    void SetField(TIERow& row, const std::string& name, std::string_view value);
    // A leaf's text, trimmed when the options say so.
    void SetLeafText(TIERow& row, const std::string& name, std::string_view text);
    // The column of a field, created when new.
    int FieldIndex(const std::string& name);
};

class TIEXmlExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    std::string Description() const override;
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

void RegisterXmlFormat();
