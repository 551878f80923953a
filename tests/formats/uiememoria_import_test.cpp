// Small files that would make huge tables: one long shared string behind
// many cells of an .xlsx, one memo block behind many DBF records. Under a
// low memory budget the import stops with a message naming the file and the
// limit; with room enough the same files import.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "core/uiememoria.h"
#include "dbfbytes.h"
#include "engine/uieengine.h"
#include "formats/uieregistro.h"
#include "testsupport.h"
#include "xlsxpaquete.h"

using namespace testsupport;

namespace {

constexpr int kCells = 200;
constexpr size_t kLong = 256 * 1024;  // 200 cells of it: 50 MB

std::string FanOutXlsx(const TempDir& dir) {
    std::string rows;
    for (int r = 1; r <= kCells; ++r)
        rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) +
                "\" t=\"s\"><v>0</v></c></row>";
    const std::string path = dir.File("abanico.xlsx");
    xlsxtest::WriteZip(
        path,
        xlsxtest::OneSheet(
            rows, {{"xl/sharedStrings.xml",
                    xlsxtest::SharedStringsXml({"<t>" + std::string(kLong, 'x') + "</t>"})}}));
    return path;
}

std::string FanOutDbf(const TempDir& dir) {
    std::vector<std::string> records;
    for (int r = 0; r < kCells; ++r)
        records.push_back(" " + dbfbytes::LE(8, 4));
    const std::string path = dir.File("abanico.dbf");
    WriteAll(path, dbfbytes::Table({{"NOTA", 'M', 4}}, records, 0x03, 0x30));
    WriteAll(dir.File("abanico.fpt"), dbfbytes::Fpt(64, {{8, 1, std::string(kLong, 'y')}}));
    return path;
}

class MemoryBudget : public ::testing::Test {
protected:
    static void SetUpTestSuite() { RegisterAllFormats(); }
    void TearDown() override { SetImportMemoryBudget(0); }
    TempDir dir;
};

}  // namespace

TEST_F(MemoryBudget, FanOutStopsAtTheBudgetAndNamesFileAndLimit) {
    for (const std::string& path : {FanOutXlsx(dir), FanOutDbf(dir)}) {
        SCOPED_TRACE(path);
        EXPECT_LT(std::filesystem::file_size(path), kLong + 64 * 1024);
        SetImportMemoryBudget(8u << 20);
        try {
            ImportFile(path, ifUnknown, nullptr, nullptr, nullptr);
            FAIL() << "imported beyond the budget";
        } catch (const EIEError& e) {
            const std::string m = e.what();
            EXPECT_NE(m.find("\"" + path + "\""), std::string::npos) << m;
            EXPECT_NE(m.find("(límite: 8 MB)"), std::string::npos) << m;
            EXPECT_NE(m.find("MemoriaImportacionMB"), std::string::npos) << m;
        }
        // The default budget (half the memory) has room for 50 MB.
        SetImportMemoryBudget(0);
        TIEOptions noHeader;
        noHeader.HasHeader = false;
        const auto table = ImportFile(path, ifUnknown, &noHeader, nullptr, nullptr);
        ASSERT_EQ(table->RowCount(), kCells);
        EXPECT_EQ(table->Row(kCells - 1).ValueView(0).size(), kLong);
    }
}

// The budget is for one import: each starts from nothing, also after one
// that stopped at the budget. The file needs more than half of it, so that
// no two imports could share one budget.
TEST_F(MemoryBudget, EachImportHasTheWholeBudget) {
    constexpr size_t kCell = 5u << 20;
    const std::string csv = dir.File("ok.csv");
    WriteAll(csv, "a;b\n" + std::string(kCell, 'z') + ";1\n");
    const std::string big = dir.File("grande.csv");
    WriteAll(big, "a;b\n" + std::string(9u << 20, 'z') + ";1\n");
    SetImportMemoryBudget(kCell - (1u << 20));
    EXPECT_THROW(ImportFile(csv, ifCsv, nullptr, nullptr, nullptr), EIEError)
        << "the file takes less than the budget this test is about";

    SetImportMemoryBudget(8u << 20);
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const auto table = ImportFile(csv, ifCsv, nullptr, nullptr, nullptr);
        ASSERT_EQ(table->RowCount(), 1);
        EXPECT_EQ(table->Row(0).ValueView(0).size(), kCell);
        EXPECT_THROW(ImportFile(big, ifCsv, nullptr, nullptr, nullptr), EIEError);
    }
}

// A huge script of NUL bytes is refused from its first bytes: under an
// address-space limit far below its size, the import still ends with the
// "not text" message rather than running out of memory.
TEST_F(MemoryBudget, ANonTextScriptIsRefusedBeforeItIsRead) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit allows";
#else
    const std::string path = dir.File("ceros.sql");
    std::filesystem::resize_file((WriteAll(path, ""), path), 1ull << 30);  // sparse
    const pid_t pid = fork();
    if (pid == 0) {
        const rlimit limit{512ull << 20, 512ull << 20};
        setrlimit(RLIMIT_AS, &limit);
        try {
            ImportFile(path, ifUnknown, nullptr, nullptr, nullptr);
        } catch (const EIEError& e) {
            _exit(std::string(e.what()).find("El archivo no es de texto") == 0 ? 0 : 2);
        } catch (...) {
        }
        _exit(3);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}
