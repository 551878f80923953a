// Every column kind through each markup and script writer and back through the
// import driver, which detects the format and infers (or keeps) the kinds.
#include <gtest/gtest.h>

#include "engine/uieengine.h"
#include "formats/uieregistro.h"
#include "formattest.h"

using namespace formattest;
using testsupport::TempDir;

namespace {

std::vector<TIEFieldKind> Kinds(const TIETable& table) {
    std::vector<TIEFieldKind> kinds;
    for (const auto& c : table.Columns)
        kinds.push_back(c->Kind);
    return kinds;
}

class MarkupRoundTrip : public ::testing::TestWithParam<const char*> {};

TEST_P(MarkupRoundTrip, KindsValuesAndNullsComeBack) {
    RegisterAllFormats();
    TempDir dir;
    auto table = AllKindsTable();
    const std::string file = dir.File(std::string("datos.") + GetParam());
    const TIEOptions options = PlainImport();
    ExportTable(table.get(), file, ifUnknown, &options, nullptr, nullptr);
    std::unique_ptr<TIETable> back = ImportFile(file, ifUnknown, &options, nullptr, nullptr);

    Cells expected = TableCells(*table);
    if (std::string(GetParam()) == "html") {
        // A page has no empty text apart from an empty cell, and a tab is a blank there.
        expected[2][0] = Null;
        expected[1][1] = "tab here; punto y coma";
    }
    std::vector<TIEFieldKind> kinds = Kinds(*table);
    if (std::string(GetParam()) != "sql") {
        // Only the script declares kinds; in a document, logicals written as
        // 1 and 0 read as integers.
        kinds[5] = fkInteger;
    }
    EXPECT_EQ(ColumnNames(*back), ColumnNames(*table));
    EXPECT_EQ(TableCells(*back), expected);
    EXPECT_EQ(Kinds(*back), kinds);
}

INSTANTIATE_TEST_SUITE_P(Formats, MarkupRoundTrip, ::testing::Values("xml", "html", "sql"));

}  // namespace
