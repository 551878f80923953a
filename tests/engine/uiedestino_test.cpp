// What an export may write over: files the program uses, targets that are
// not regular files, leftovers of killed exports, and messages that name the
// target rather than the temporary file written first.
#include "engine/uiedestino.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "engine/uieengine.h"
#include "formats/uiecsv.h"
#include "testsupport.h"

using namespace testsupport;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TIETable> SmallTable() {
    auto table = std::make_unique<TIETable>();
    table->AddColumn("n");
    table->AddRow().SetValue(0, "1");
    return table;
}

// The message of the export to path, or "" when it succeeded.
std::string ExportError(const std::string& path) {
    try {
        ExportTable(SmallTable().get(), path, ifCsv, nullptr, nullptr, nullptr);
        return "";
    } catch (const EIEError& e) {
        return e.what();
    }
}

// A pid that no process has now: a child that has ended and been reaped.
pid_t DeadPid() {
    const pid_t pid = fork();
    if (pid == 0) _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

class Targets : public ::testing::Test {
protected:
    void SetUp() override {
        ClearRegistry();
        RegisterCsvFormat();
    }
    void TearDown() override { ClearRegistry(); }
    TempDir dir;
};

}  // namespace

TEST_F(Targets, ProtectedFilesAreRefusedUnderAnySpelling) {
    const std::string db = dir.File("datos.sqlite");
    WriteAll(db, "base");
    ProtectFromExport(db, "la base de datos abierta");
    fs::create_hard_link(db, dir.File("enlace.csv"));
    fs::create_symlink(db, dir.File("simbolico.csv"));
    const std::string cwd = fs::current_path();
    fs::current_path(dir.Path());
    const std::string spellings[] = {db, dir.File("./datos.sqlite"), "datos.sqlite",
                                     dir.File("enlace.csv"), dir.File("simbolico.csv")};
    for (const std::string& path : spellings) {
        EXPECT_EQ(ExportError(path),
                  "No se exporta sobre \"" + path + "\": es la base de datos abierta.")
            << path;
    }
    fs::current_path(cwd);
    EXPECT_EQ(ReadAll(db), "base");
    // Protected twice, released twice: then it is an ordinary target.
    ProtectFromExport(db, "la base de datos abierta");
    UnprotectFromExport(db);
    EXPECT_NE(ExportError(db), "");
    UnprotectFromExport(db);
    EXPECT_EQ(ExportError(db), "");
}

TEST_F(Targets, ExistingTargetsThatAreNotRegularFilesAreLeftAlone) {
    struct Case {
        const char* name;
        std::function<bool(const std::string&)> make;  // false: cannot here
    } cases[] = {
        {"tubo.csv", [](const std::string& p) { return mkfifo(p.c_str(), 0600) == 0; }},
        // A device of the test's own, the same as /dev/null.
        {"nulo.csv",
         [](const std::string& p) { return mknod(p.c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0; }},
        {"enlace_tubo.csv",
         [this](const std::string& p) {
             return mkfifo(dir.File("otro_tubo").c_str(), 0600) == 0 &&
                    symlink(dir.File("otro_tubo").c_str(), p.c_str()) == 0;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.File(c.name);
        if (!c.make(path)) {
            std::printf("[  SKIPPED ] %s cannot be made here\n", c.name);
            continue;
        }
        const fs::file_type before = fs::status(path).type();
        EXPECT_EQ(ExportError(path),
                  "No se exporta sobre \"" + path +
                      "\": ya existe y no es un archivo normal (es un dispositivo, una tubería "
                      "o un socket).");
        EXPECT_EQ(fs::status(path).type(), before);
    }
}

TEST_F(Targets, LeftoversOfKilledExportsGoOthersStay) {
    const std::string dead = ".informe.tmp-" + std::to_string(DeadPid()) + "-3.csv";
    const std::string alive = ".informe.tmp-" + std::to_string(getpid()) + "-999.csv";
    const std::string otherStem = ".otro.tmp-" + std::to_string(DeadPid()) + "-1.csv";
    const std::string notOurs = ".informe.tmp-x-1.csv";
    // The ZIP library's own temporary file beside ours, as an .xlsx leaves it.
    const std::string zipOwn = dead + ".Ab12Cd";
    for (const std::string& name : {dead, zipOwn, alive, otherStem, notOurs})
        WriteAll(dir.File(name), "x");
    EXPECT_EQ(ExportError(dir.File("informe.csv")), "");
    EXPECT_FALSE(fs::exists(dir.File(dead)));
    EXPECT_FALSE(fs::exists(dir.File(zipOwn)));
    for (const std::string& name : {alive, otherStem, notOurs})
        EXPECT_TRUE(fs::exists(dir.File(name))) << name;
}

namespace {

// Fails as a full disk does, naming the file it was given.
class TFullDiskExporter : public TIEExporter {
public:
    TIEFormat FileFormat() const override { return ifXml; }
    void Export(const TIETable&, const std::string& fileName, const TIEOptions&) override {
        throw EIEError("No se puede escribir el archivo \"" + fileName + "\" (" +
                       fs::path(fileName).filename().string() + "): no queda espacio en el disco.");
    }
};

}  // namespace

TEST_F(Targets, ErrorsNameTheTargetNotTheTemporaryFile) {
    RegisterExporter<TFullDiskExporter>();
    const std::string target = dir.File("informe.xml");
    try {
        ExportTable(SmallTable().get(), target, ifXml, nullptr, nullptr, nullptr);
        FAIL() << "exported";
    } catch (const EIEError& e) {
        EXPECT_EQ(std::string(e.what()), "No se puede escribir el archivo \"" + target +
                                             "\" (informe.xml): no queda espacio en el disco.");
    }
    EXPECT_TRUE(fs::is_empty(dir.Path()));
}
