/*
 * Tests the compound-file container behind .xls in both directions: WriteOle2 wraps a stream in
 * sectors, and TIEOle2 opens such bytes and gives the Workbook stream back. Input comes from two
 * builders, Written for the writer's own output and HandMade for layouts with other sector sizes
 * or a mini stream. The damage tests overwrite single fields of a good file at fixed offsets, so
 * their numbers rest on the writer's order of sectors: data, directory, FAT. A change of that
 * order moves the offsets and sector numbers used throughout.
 */
#include "formats/uieole2.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "core/uietypes.h"
#include "formats/uiebinario.h"
#include "testsupport.h"

using testing::HasSubstr;

namespace {

// The i / 251 term keeps neighbouring sectors different. With i * 7 alone the bytes repeat every
// 256, all 512-byte sectors would be equal, and a chain read in the wrong order would still
// compare equal. Byte 0 is 0, while byte 512 is 3584 + 2, masked to 2.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i)
        s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
    return s;
}

std::string Written(const std::string& stream) {
    std::ostringstream out;
    WriteOle2(out, stream);
    return out.str();
}

// Byte position of a 512-byte sector of a written file.
size_t At(uint32_t sector) {
    // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 21 at 11264.
    return 512 * (size_t{sector} + 1);
}

// The entry is counted within the given FAT sector, which has room for 128. Negative values become
// the markers of the format: -1 is a free sector, -2 the end of a chain, -3 a sector of the FAT
// itself.
void SetFat(std::string& file, uint32_t fatSector, uint32_t entry, int32_t value) {
    SetLe32(file.data() + At(fatSector) + 4 * entry, static_cast<uint32_t>(value));
}

// A compound file with sectors of 2^shift bytes laid out by hand: FAT in
// sector 0, directory in sector 1, MiniFAT in sector 2, then the stream's
// sectors (regular, or the mini stream holding it).
std::string HandMade(uint16_t shift, const std::string& name, const std::string& stream,
                     bool mini) {
    const size_t s = size_t{1} << shift;
    const uint32_t dataSectors = static_cast<uint32_t>((stream.size() + s - 1) / s);
    // Header, three table sectors and the data, each s bytes long. 5000 bytes at shift 12 need 2
    // data sectors, so the file has 6 * 4096 = 24576 bytes.
    std::string file(s * (3 + dataSectors + 1), '\0');
    const char sig[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";
    std::copy(sig, sig + 8, file.data());
    SetLe16(file.data() + 30, shift);
    SetLe16(file.data() + 32, 6);
    SetLe32(file.data() + 44, 1);
    SetLe32(file.data() + 48, 1);
    SetLe32(file.data() + 56, 4096);
    // Sector 2 is filled in either case, but the header points to it only when the stream is a
    // mini stream.
    SetLe32(file.data() + 60, mini ? 2 : 0xFFFFFFFE);
    SetLe32(file.data() + 68, 0xFFFFFFFE);
    for (int i = 0; i < 109; ++i)
        SetLe32(file.data() + 76 + 4 * i, i == 0 ? 0 : 0xFFFFFFFF);
    // The header takes up a whole sector even when sectors have 4096 bytes, hence n + 1.
    auto sector = [&](uint32_t n) { return file.data() + s * (n + 1); };
    for (size_t i = 0; i < s / 4; ++i)
        SetLe32(sector(0) + 4 * i, 0xFFFFFFFF);
    SetLe32(sector(0), 0xFFFFFFFD);
    SetLe32(sector(0) + 4, 0xFFFFFFFE);
    SetLe32(sector(0) + 8, 0xFFFFFFFE);
    // Data sector i lies at 3 + i and points to 4 + i. With two of them, entry 3 holds 4 and entry
    // 4 ends the chain.
    for (uint32_t i = 0; i < dataSectors; ++i)
        SetLe32(sector(0) + 4 * (3 + i), i + 1 < dataSectors ? 4 + i : 0xFFFFFFFE);
    std::copy(stream.begin(), stream.end(), sector(3));
    // MiniFAT: 64-byte mini sectors chained in order.
    const uint32_t miniSectors = static_cast<uint32_t>((stream.size() + 63) / 64);
    // 3000 bytes make 47 mini sectors: entries 0 to 45 point to the next one, entry 46 ends the
    // chain and the rest are free.
    for (size_t i = 0; i < s / 4; ++i)
        SetLe32(sector(2) + 4 * i, i + 1 < miniSectors    ? static_cast<uint32_t>(i + 1)
                                   : i + 1 == miniSectors ? 0xFFFFFFFE
                                                          : 0xFFFFFFFF);
    auto entry = [&](int i, std::u16string_view n, uint8_t type, uint32_t start, uint32_t size) {
        char* e = sector(1) + 128 * i;
        for (size_t k = 0; k < n.size(); ++k)
            SetLe16(e + 2 * k, n[k]);
        // The name length is in bytes and includes the terminating zero: "Workbook" gives 2 * 9 =
        // 18.
        SetLe16(e + 64, static_cast<uint16_t>(2 * (n.size() + 1)));
        e[66] = static_cast<char>(type);
        SetLe32(e + 116, start);
        SetLe32(e + 120, size);
    };
    std::u16string wide(name.begin(), name.end());
    // In the mini case the root entry owns the mini stream, which starts at regular sector 3, and
    // the named entry starts at mini sector 0 inside it. Otherwise the root owns no data and the
    // named entry starts at sector 3 itself.
    entry(0, u"Root Entry", 5, mini ? 3 : 0xFFFFFFFE,
          mini ? static_cast<uint32_t>(stream.size()) : 0);
    entry(1, wide, 2, mini ? 0 : 3, static_cast<uint32_t>(stream.size()));
    return file;
}

}  // namespace

TEST(WriteOle2, LaysOutSectorsAsDocumented) {
    const std::string file = Written(Pattern(10000));
    // Header, 20 data sectors, directory and FAT: 23 * 512 = 11776.
    ASSERT_EQ(file.size(), 11776u);
    EXPECT_EQ(GetLe32(file.data() + 44), 1u);   // FAT sectors
    EXPECT_EQ(GetLe32(file.data() + 48), 20u);  // directory after 20 data sectors
    EXPECT_EQ(GetLe32(file.data() + 76), 21u);  // FAT in sector 21
    EXPECT_EQ(GetLe32(file.data() + 80), 0xFFFFFFFFu);
    EXPECT_EQ(GetLe32(file.data() + 68), 0xFFFFFFFEu);  // no DIFAT
    EXPECT_EQ(GetLe16(file.data() + 26), 3);
    EXPECT_EQ(GetLe16(file.data() + 30), 9);
    const char* fat = file.data() + At(21);
    EXPECT_EQ(GetLe32(fat + 4 * 0), 1u);
    EXPECT_EQ(GetLe32(fat + 4 * 19), 0xFFFFFFFEu);  // last data sector
    EXPECT_EQ(GetLe32(fat + 4 * 20), 0xFFFFFFFEu);  // directory
    EXPECT_EQ(GetLe32(fat + 4 * 21), 0xFFFFFFFDu);  // the FAT itself
    EXPECT_EQ(GetLe32(fat + 4 * 22), 0xFFFFFFFFu);
    const char* dir = file.data() + At(20);
    EXPECT_EQ(GetLe16(dir + 64), 22);
    EXPECT_EQ(dir[66], 5);
    EXPECT_EQ(GetLe32(dir + 76), 1u);
    EXPECT_EQ(GetLe16(dir + 128 + 64), 18);
    EXPECT_EQ(GetLe32(dir + 128 + 120), 10000u);
    // The third directory entry is unused: type 0, and a sibling link that means "no entry" rather
    // than entry 0.
    EXPECT_EQ(dir[256 + 66], 0);
    EXPECT_EQ(GetLe32(dir + 256 + 68), 0xFFFFFFFFu);
}

TEST(WriteOle2, RoundTripsThroughTheReader) {
    // 4096 is the cutoff below which a stream would belong in the mini stream. 65553 bytes take
    // 129 data sectors, more than the 128 entries of one FAT sector.
    for (size_t size : {size_t{4096}, size_t{10000}, size_t{65536 + 17}}) {
        const std::string stream = Pattern(size);
        TIEOle2 ole(Written(stream), "x.xls");
        auto read = ole.ReadStream("Workbook");
        ASSERT_TRUE(read.has_value()) << size;
        EXPECT_EQ(*read, stream) << size;
        EXPECT_FALSE(ole.ReadStream("Book").has_value());
    }
}

TEST(WriteOle2, AddsDifatSectorsBeyond109FatSectors) {
    // 14 100 data sectors: 14 100 + 111 + 1 + 1 sectors need 112 FAT sectors,
    // and 14 100 + 112 + 1 + 1 still do; three of them are listed in one DIFAT sector.
    const std::string stream = Pattern(14100 * 512);
    const std::string file = Written(stream);
    const uint32_t f = GetLe32(file.data() + 44);
    const uint32_t x = GetLe32(file.data() + 72);
    EXPECT_EQ(f, 112u);
    EXPECT_EQ(x, 1u);
    // 112 * 128 = 14336 entries cover 14100 data, 112 FAT, 1 DIFAT and 1 directory sector, 14214
    // in all.
    EXPECT_GE(uint64_t{f} * 128, 14100u + f + x + 1);
    EXPECT_EQ(file.size(), 512u * (1 + 14100 + 1 + f + x));
    EXPECT_EQ(GetLe32(file.data() + 68), 14100u + 1 + f);
    TIEOle2 ole(file, "grande.xls");
    EXPECT_EQ(ole.ReadStream("Workbook"), stream);
}

TEST(TIEOle2, ReadsSectorSizesAndMiniStreams) {
    struct Case {
        uint16_t shift;
        size_t size;
        bool mini;
    } cases[] = {{12, 5000, false}, {9, 3000, true}, {12, 3000, true}, {9, 4096, false}};
    for (const Case& c : cases) {
        const std::string stream = Pattern(c.size);
        TIEOle2 ole(HandMade(c.shift, "Workbook", stream, c.mini), "x.xls");
        EXPECT_EQ(ole.SectorSize(), 1u << c.shift);
        EXPECT_EQ(ole.ReadStream("Workbook"), stream) << c.shift << " " << c.size;
    }
}

TEST(TIEOle2, AbsurdSectorShiftsFallBackTo512) {
    for (uint16_t shift : {8, 17}) {
        std::string file = Written(Pattern(5000));
        // The file is still laid out in 512-byte sectors, so the stream only reads back if the
        // reader ignores the patched shift.
        SetLe16(file.data() + 30, shift);
        TIEOle2 ole(file, "x.xls");
        EXPECT_EQ(ole.SectorSize(), 512u);
        EXPECT_EQ(ole.ReadStream("Workbook"), Pattern(5000));
    }
}

TEST(TIEOle2, FindsStreamNamesWithoutLetterCase) {
    const std::string stream = Pattern(5000);
    TIEOle2 ole(HandMade(9, "WORKBOOK", stream, false), "x.xls");
    EXPECT_EQ(ole.ReadStream("Workbook"), stream);
    // A prefix of the stored name is no match.
    EXPECT_FALSE(ole.ReadStream("Workboo").has_value());
}

TEST(TIEOle2, RefusesFilesThatAreNoContainer) {
    EXPECT_THROW(
        {
            try {
                // One byte short of a full header. The inner catch checks the message and
                // rethrows, so that EXPECT_THROW still sees the exception.
                TIEOle2 ole(std::string(511, '\0'), "x.xls");
            } catch (const EIEError& e) {
                EXPECT_STREQ(e.what(), "El archivo es demasiado corto para ser un .xls.");
                throw;
            }
        },
        EIEError);
    std::string file = Written(Pattern(4096));
    // Spoils the last of the eight signature bytes in a file that is long enough, so only the
    // signature can be the reason.
    file[7] = 'X';
    try {
        TIEOle2 ole(file, "x.xls");
        ADD_FAILURE() << "no error";
    } catch (const EIEError& e) {
        EXPECT_STREQ(e.what(), "El archivo no es un libro .xls (falta la firma OLE2).");
    }
}

// Each damage is a clear error naming the file, never an endless loop or a
// read outside the file.
TEST(TIEOle2, DamagedChainsAreErrorsNamingTheFile) {
    // Ending the chain at entry 8 leaves sectors 0 to 8, 9 * 512 = 4608 bytes, which is the figure
    // in the message. A free marker there reads the same, while the FAT marker counts as a sector
    // outside the table.
    struct Case {
        const char* name;
        void (*damage)(std::string&);
        const char* message;
    } cases[] = {
        {"chain loops back", [](std::string& f) { SetFat(f, 19, 15, 3); }, "forma un ciclo"},
        {"chain leaves the table", [](std::string& f) { SetFat(f, 19, 5, 90000); },
         "no esta en la tabla"},
        {"chain ends early", [](std::string& f) { SetFat(f, 19, 8, -2); }, "termina tras 4608"},
        {"free sector in chain", [](std::string& f) { SetFat(f, 19, 8, -1); }, "termina tras 4608"},
        {"FAT marker in chain", [](std::string& f) { SetFat(f, 19, 8, -3); },
         "no esta en la tabla"},
        {"size beyond the file",
         [](std::string& f) { SetLe32(f.data() + At(18) + 128 + 120, 900000); }, "termina tras"},
        {"directory loops", [](std::string& f) { SetFat(f, 19, 18, 18); },
         "directorio forma un ciclo"},
    };
    // The 9000-byte stream fills sectors 0 to 17; the directory is sector 18, the FAT 19.
    const std::string file = Written(Pattern(9000));
    ASSERT_EQ(GetLe32(file.data() + 48), 18u);
    for (const Case& c : cases) {
        std::string damaged = file;
        c.damage(damaged);
        try {
            TIEOle2 ole(damaged, "/datos/ventas.xls");
            ole.ReadStream("Workbook");
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EIEError& e) {
            // The opening quote right before the name shows that the message carries the file name
            // without its folder.
            EXPECT_THAT(e.what(), HasSubstr("\"ventas.xls\"")) << c.name;
            EXPECT_THAT(e.what(), HasSubstr(c.message)) << c.name;
        }
    }
}

TEST(TIEOle2, DamagedAllocationTablesAreErrors) {
    std::string outside = Written(Pattern(5000));
    SetLe32(outside.data() + 76, 4000);  // FAT sector far beyond the end
    EXPECT_THROW(TIEOle2(outside, "x.xls"), EIEError);

    // 70 000 bytes take 137 data sectors and two FAT sectors (138, 139). The
    // header lists only the first; the rest is to come from a DIFAT chain.
    std::string base = Written(Pattern(70000));
    ASSERT_EQ(GetLe32(base.data() + 44), 2u);
    // The header still counts two FAT sectors but now lists one, so the reader has to look for the
    // other through the DIFAT.
    SetLe32(base.data() + 80, 0xFFFFFFFF);
    auto difat = [&](uint32_t next) {
        std::string f = base;
        // Turns data sector 10 into a DIFAT sector with 127 free slots. The last slot is the link
        // to the next DIFAT sector, so no FAT sector is found and the link has to be followed.
        SetLe32(f.data() + 68, 10);
        for (int i = 0; i < 127; ++i)
            SetLe32(f.data() + At(10) + 4 * i, 0xFFFFFFFF);
        SetLe32(f.data() + At(10) + 4 * 127, next);
        return f;
    };
    EXPECT_THROW(TIEOle2(difat(10), "x.xls"), EIEError);    // points back at itself
    EXPECT_THROW(TIEOle2(difat(5000), "x.xls"), EIEError);  // goes on outside the file
}

TEST(TIEOle2, DamagedMiniStreamsAreErrors) {
    // Sector 1 is the directory and sector 2 the MiniFAT, at 512 * 2 and 512 * 3 because of the
    // header. Linking mini sector 10 back to 3 closes a loop.
    struct Case {
        const char* name;
        size_t at;  // byte position in the hand-made file (sector size 512)
        uint32_t value;
    } cases[] = {
        {"mini chain loops", 512 * 3 + 4 * 10, 3},
        {"mini sector outside the MiniFAT", 512 * 3 + 4 * 10, 70000},
        {"mini stream shorter than the stream", 512 * 2 + 120, 1000},  // the root's size
    };
    const std::string stream = Pattern(3000);
    for (const Case& c : cases) {
        std::string file = HandMade(9, "Workbook", stream, true);
        SetLe32(file.data() + c.at, c.value);
        // Built outside the expectation: opening the file must succeed, and the error must come
        // from reading the stream.
        TIEOle2 ole(file, "x.xls");
        EXPECT_THROW(ole.ReadStream("Workbook"), EIEError) << c.name;
    }
}

// A signed file too short for its header still counts: its import then says
// it is damaged instead of reading it as some other format.
TEST(HasOle2Signature, NeedsTheSignatureWhateverTheLength) {
    testsupport::TempDir dir;
    const std::string good = Written(Pattern(4096));
    testsupport::WriteAll(dir.File("a.xls"), good);
    testsupport::WriteAll(dir.File("b.xls"), good.substr(0, 511));
    // 612 bytes, longer than a header, so it is the missing signature that decides.
    testsupport::WriteAll(dir.File("c.xls"), "texto,plano\n" + std::string(600, 'x'));
    EXPECT_TRUE(HasOle2Signature(dir.File("a.xls")));
    EXPECT_TRUE(HasOle2Signature(dir.File("b.xls")));
    EXPECT_FALSE(HasOle2Signature(dir.File("c.xls")));
    EXPECT_FALSE(HasOle2Signature(dir.File("missing.xls")));
    TIEOle2 ole(dir.File("a.xls"));
    EXPECT_EQ(ole.ReadStream("workbook"), Pattern(4096));
}
