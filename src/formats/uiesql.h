// SQL scripts: one table rebuilt from the CREATE TABLE and INSERT statements
// of a dump without running any of them, and tables written as a script with
// an optional DROP/CREATE TABLE and INSERT statements in batches.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "engine/uiefilasexport.h"
#include "formats/uiesqlscan.h"

class TIECellBudget;

class TIESqlImporter : public TIEImporter {
public:
    TIEFormat FileFormat() const override { return ifSql; }
    std::string Description() const override;
    void Import(const std::string& fileName, TIETable& table, const TIEOptions& options) override;

private:
    void ReadCreateTable(std::string_view statement);
    // False when the statement used up the row limit.
    bool ReadInsert(std::string_view statement, const TIECellBudget& budget);
    // The column list and the tuples of an INSERT for the table.
    bool ReadValues(std::string_view rest, const TIECellBudget& budget);
    void ReportUnreadInserts(const std::string& fileName);
    void ReadTuple(std::string_view inside, const std::vector<std::string>& listed,
                   std::vector<int>& targets);
    void NoteOtherTable(const std::string& name);

    TIETable* table_ = nullptr;
    TIESqlDialect dialect_;
    int maxRows_ = 0;
    std::string wanted_;  // the table being read; empty until one is known
    bool taken_ = false;  // a CREATE TABLE gave the structure
    bool warnedExtraValues_ = false;
    int insertsOfTable_ = 0;  // INSERT statements for the table met so far
    int insertsUnread_ = 0;   // those of them that gave no row
    std::vector<std::string> others_;
};

class TIESqlExporter : public TIERowExporter {
public:
    TIEFormat FileFormat() const override { return ifSql; }
    std::string Description() const override;
    void ExportRows(ExportRowSource& rows, const std::string& fileName,
                    const TIEOptions& options) override;
};

void RegisterSqlFormat();
