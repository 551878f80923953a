/*
 * Checks that copying over a file either replaces its contents completely or leaves the old file
 * as it was with a reason for the user. Each test works in its own temporary folder, and several
 * list that folder afterwards to catch leftover files. A full or read-only disk is imitated with a
 * small tmpfs mount, and those tests are skipped where it cannot be mounted. The last test fixes
 * how temporary names are built.
 */
#include "core/uiecopia.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>

#include <filesystem>
#include <regex>

#include "testsupport.h"
#include "tmpfs.h"

namespace fs = std::filesystem;
using testsupport::ReadAll;
using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Every entry of a folder, hidden temporary files included.
std::vector<std::string> Entries(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder))
        names.push_back(e.path().filename().string());
    // Directory iteration has no defined order, so the names are sorted to compare with a fixed
    // list.
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(CopyFileSafely, CopiesAndReplacesKeepingTheTargetsPermissions) {
    TempDir dir;
    const std::string source = dir.File("origen.bin"), target = dir.File("destino.bin");
    // 3 << 20 is 3 MiB, so the copy needs several rounds of reading and writing.
    const std::string bytes(3 << 20, '\x5a');  // more than one buffer
    WriteAll(source, bytes);
    WriteAll(target, "viejo");
    ::chmod(target.c_str(), 0640);
    std::string reason;
    ASSERT_TRUE(CopyFileSafely(source, target, reason)) << reason;
    EXPECT_EQ(ReadAll(target), bytes);
    // 0640 is read and write for the owner and read for the group. The target's own mode must
    // survive, not the one the source was created with.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(dir.Path().string()),
              (std::vector<std::string>{"destino.bin", "origen.bin"}));
}

TEST(CopyFileSafely, ALinkKeepsPointingAtTheNewContents) {
    TempDir dir;
    const std::string real = dir.File("real.db"), link = dir.File("enlace.db");
    WriteAll(real, "viejo");
    fs::create_symlink(real, link);
    WriteAll(dir.File("nuevo"), "nuevo");
    std::string reason;
    ASSERT_TRUE(CopyFileSafely(dir.File("nuevo"), link, reason)) << reason;
    // Replacing the path itself would turn the link into a plain file and leave real.db with the
    // old text, so both are checked.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadAll(real), "nuevo");
}

TEST(CopyFileSafely, FailuresLeaveTheTargetAndNoTemporaryFile) {
    TempDir dir;
    WriteAll(dir.File("destino"), "viejo");
    std::string reason;
    EXPECT_FALSE(CopyFileSafely(dir.File("no_existe"), dir.File("destino"), reason));
    EXPECT_NE(reason.find("no_existe"), std::string::npos) << reason;
    // The second failure is on the target side: the source exists, but the folder to write in does
    // not.
    EXPECT_FALSE(CopyFileSafely(dir.File("destino"), dir.File("sin_carpeta/x"), reason));
    EXPECT_EQ(ReadAll(dir.File("destino")), "viejo");
    EXPECT_EQ(Entries(dir.Path().string()), std::vector<std::string>{"destino"});
}

TEST(CopyFileSafely, AFullDiskLeavesTheOldFileWhole) {
    TMontajeTmpfs disk("256k");
    SKIP_WITHOUT_TMPFS(disk);
    TempDir dir;
    // 512 KiB cannot fit in a 256 KiB disk, so the copy fails after it has begun, with the old
    // file already in place.
    WriteAll(dir.File("grande"), std::string(512 * 1024, 'g'));
    WriteAll(disk.File("destino"), "viejo");
    std::string reason;
    EXPECT_FALSE(CopyFileSafely(dir.File("grande"), disk.File("destino"), reason));
    EXPECT_EQ(reason, "no queda espacio en el disco");
    EXPECT_EQ(ReadAll(disk.File("destino")), "viejo");
    EXPECT_EQ(Entries(disk.Path()), std::vector<std::string>{"destino"});
}

TEST(CopyFileSafely, AReadOnlyMediumIsReported) {
    TMontajeTmpfs disk("256k");
    SKIP_WITHOUT_TMPFS(disk);
    TempDir dir;
    WriteAll(dir.File("origen"), "nuevo");
    WriteAll(disk.File("destino"), "viejo");
    // The mount is made read-only after viejo is written, since the target could not be created
    // later.
    ASSERT_TRUE(disk.SetReadOnly(true));
    std::string reason;
    EXPECT_FALSE(CopyFileSafely(dir.File("origen"), disk.File("destino"), reason));
    EXPECT_NE(reason.find("de solo lectura"), std::string::npos) << reason;
    EXPECT_EQ(ReadAll(disk.File("destino")), "viejo");
}

TEST(TIEArchivoTemporal, OneNameSchemeWithThePidAndTheExtension) {
    TempDir dir;
    const TIEArchivoTemporal first(dir.File("informe.csv"));
    const TIEArchivoTemporal second(dir.File("informe.csv"));
    // For process 4321 a name looks like .informe.tmp-4321-7.csv: hidden, in the target's folder
    // and with its extension kept. The final number separates two temporaries of one target that
    // are alive together.
    const std::regex scheme("\\.informe\\.tmp-" + std::to_string(getpid()) + "-[0-9]+\\.csv");
    for (const TIEArchivoTemporal* t : {&first, &second}) {
        EXPECT_EQ(fs::path(t->Path()).parent_path(), dir.Path());
        EXPECT_TRUE(std::regex_match(fs::path(t->Path()).filename().string(), scheme)) << t->Path();
    }
    EXPECT_NE(first.Path(), second.Path());
}
