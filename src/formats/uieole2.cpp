/*
 * Reads named streams out of compound files held in memory and writes new compound files around a
 * single stream. When reading, Open checks the header, loads the sector table into fat_ and notes
 * the root directory entry; ReadStream then looks a name up in the directory and follows its
 * sectors through fat_ or, for small streams, through miniFat_ and the mini stream. Those two are
 * loaded at the first small read and kept. When writing, TIEOle2Escritor reserves the header,
 * passes data through, and Finish must come last, because the table sizes depend on the final
 * stream length. Damage met along a chain is thrown as EIEError through Damaged.
 */
#include "formats/uieole2.h"

#include <algorithm>
#include <fstream>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"
#include "formats/uiebinario.h"

namespace {

constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};
constexpr size_t kHeaderSize = 512;
// Negative sector numbers are markers, not positions. The first two end a chain; the other two
// label sectors that hold the tables themselves, so meeting one of them inside a stream's chain
// counts as damage.
constexpr int32_t kFree = -1;
constexpr int32_t kEndOfChain = -2;
constexpr int32_t kFatSector = -3;
constexpr int32_t kDifatSector = -4;
constexpr int kHeaderDifatSlots = 109;
constexpr size_t kEntrySize = 128;
constexpr uint8_t kEntryStream = 2;
constexpr uint8_t kEntryRoot = 5;

bool EndsChain(int32_t sector) {
    return sector == kFree || sector == kEndOfChain;
}

unsigned char AsciiLower(unsigned char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c;
}

}  // namespace

bool HasOle2Signature(const std::string& fileName) {
    std::ifstream in(fileName, std::ios::binary);
    if (!in) return false;
    char head[8];
    // A file shorter than eight bytes makes the read fail, so it is reported as having no
    // signature.
    if (!in.read(head, sizeof head)) return false;
    return std::equal(head, head + 8, kSignature);
}

// ---- Reader ----

TIEOle2::TIEOle2(const std::string& fileName)
    : fileName_(fileName), bytes_(ReadFileBytes(fileName)) {
    Open();
}

TIEOle2::TIEOle2(std::string bytes, const std::string& fileName)
    : fileName_(fileName), bytes_(std::move(bytes)) {
    Open();
}

void TIEOle2::Damaged(const std::string& detail) const {
    throw EIEError(
        Format("El archivo \"%s\" esta danado: %s.", ExtractFileName(fileName_), detail));
}

// Outside the loaded bytes this gives 0, and Header32 gives the end-of-chain marker, so a missing
// field reads as "nothing there" instead of running past the buffer.
uint16_t TIEOle2::Header16(size_t offset) const {
    return offset + 2 <= bytes_.size() ? GetLe16(bytes_.data() + offset) : 0;
}

int32_t TIEOle2::Header32(size_t offset) const {
    return offset + 4 <= bytes_.size() ? static_cast<int32_t>(GetLe32(bytes_.data() + offset))
                                       : kEndOfChain;
}

// Sector n starts at (n + 1) * sectorSize_ because the header takes the first place: with 512-byte
// sectors, sector 0 starts at byte 512 and sector 3 at 2048. The 64-bit parameter keeps sector + 1
// from overflowing. The caller passes how many bytes it needs, which may be less than a sector.
bool TIEOle2::SectorInFile(int64_t sector, uint64_t bytes) const {
    if (sector < 0) return false;
    const uint64_t start = static_cast<uint64_t>(sector + 1) * sectorSize_;
    return start + bytes <= bytes_.size();
}

// Does no checking of its own: SectorInFile must have accepted the sector first.
const char* TIEOle2::SectorData(int32_t sector) const {
    return bytes_.data() + static_cast<uint64_t>(sector + 1) * sectorSize_;
}

// Runs once from either constructor. The signature and length checks come first, since the header
// fields read below lie within the first 512 bytes.
void TIEOle2::Open() {
    // The signature with less than a header behind it is a damaged file,
    // not some other format to be read as text.
    const bool signed8 =
        bytes_.size() >= 8 && std::equal(kSignature, kSignature + 8, bytes_.data());
    if (bytes_.size() < kHeaderSize && signed8)
        Damaged(
            Format("tiene la firma de un libro .xls pero solo %d byte(s), menos que su "
                   "cabecera de %d",
                   bytes_.size(), kHeaderSize));
    if (bytes_.size() < kHeaderSize)
        throw EIEError("El archivo es demasiado corto para ser un .xls.");
    if (!std::equal(kSignature, kSignature + 8, bytes_.data()))
        throw EIEError("El archivo no es un libro .xls (falta la firma OLE2).");

    const uint16_t shift = Header16(30);
    // The header stores the size as a power of two: 9 gives 512 and 12 gives 4096. A value outside
    // 9 to 16 falls back to 512, so the divisions by sectorSize_ further on cannot meet zero.
    sectorSize_ = (shift >= 9 && shift <= 16) ? (1u << shift) : 512;
    const uint16_t miniShift = Header16(32);
    // The range test comes before the shift, so an oversized exponent is not used to shift. A mini
    // sector may not be larger than a regular one; 6 gives the usual 64 bytes, which is also the
    // fallback.
    miniSectorSize_ = (miniShift >= 4 && miniShift < 31 && (1u << miniShift) <= sectorSize_)
                          ? (1u << miniShift)
                          : 64;
    const uint32_t cutoff = static_cast<uint32_t>(Header32(56));
    miniCutoff_ = cutoff == 0 ? 4096 : cutoff;
    firstDirSector_ = Header32(48);

    // Must run after the sector size is set and before the first ReadChain, which finds each next
    // sector in fat_.
    BuildFat();

    const std::string directory = ReadChain(firstDirSector_, std::nullopt, "directorio");
    for (size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const char* entry = directory.data() + at;
        // The root entry locates the mini stream, the container of all small streams. The first
        // root entry wins; without one, rootStart_ and rootSize_ keep their defaults and the mini
        // stream is empty.
        if (static_cast<uint8_t>(entry[66]) != kEntryRoot) continue;
        rootStart_ = static_cast<int32_t>(GetLe32(entry + 116));
        rootSize_ = GetLe32(entry + 120);
        break;
    }
}

// Adds one sector's worth of entries to the end of fat_: 128 for 512-byte sectors. The order of
// calls matters, because an entry's index in fat_ is the number of the sector it describes.
void TIEOle2::AppendFatSector(int32_t sector) {
    if (!SectorInFile(sector, sectorSize_))
        Damaged(Format(
            "la tabla de asignacion de sectores (FAT) esta en el sector %d, fuera del archivo",
            sector));
    const char* p = SectorData(sector);
    const uint32_t k = sectorSize_ / 4;
    for (uint32_t i = 0; i < k; ++i)
        fat_.push_back(static_cast<int32_t>(GetLe32(p + 4 * i)));
}

void TIEOle2::BuildFat() {
    const uint32_t k = sectorSize_ / 4;
    // The header counts FAT sectors; multiplied by k this becomes a count of entries, in 64 bits
    // so that a huge declared count cannot wrap.
    const uint64_t declared = static_cast<uint64_t>(static_cast<uint32_t>(Header32(44))) * k;
    // Entries beyond the sectors of the file can never be followed; a table
    // that lists the same FAT sector over and over must not grow past them.
    const uint64_t sectorsInFile = bytes_.size() / sectorSize_ + 1;
    // Rounds up to whole FAT sectors. A 51200-byte file with 512-byte sectors gives sectorsInFile
    // = 101 and useful = 128, so a header that declares 1000 FAT sectors still loads 128 entries.
    const uint64_t useful = (sectorsInFile + k - 1) / k * k;
    const uint64_t wanted = std::min(declared, useful);
    fat_.reserve(wanted);

    // The first 109 FAT sector numbers sit in the header from byte 76 to its end at 512. A free
    // slot here ends the whole list, and the DIFAT chain is then not looked at.
    for (int slot = 0; slot < kHeaderDifatSlots; ++slot) {
        if (fat_.size() >= wanted) return;
        const int32_t sector = Header32(76 + 4 * static_cast<size_t>(slot));
        if (EndsChain(sector)) return;
        AppendFatSector(sector);
    }
    int32_t difat = Header32(68);
    uint64_t visited = 0;
    while (!EndsChain(difat) && fat_.size() < wanted) {
        // The chain cannot have more links than the file has sectors, so a higher count proves a
        // loop even when its slots are all free and fat_ does not grow.
        if (++visited > sectorsInFile) Damaged("la cadena de la tabla DIFAT forma un ciclo");
        if (!SectorInFile(difat, sectorSize_))
            Damaged(Format("la tabla DIFAT sigue en el sector %d, fuera del archivo", difat));
        const char* p = SectorData(difat);
        // The last of the k entries is the link to the next DIFAT sector, hence i + 1 < k. Free
        // slots are skipped here instead of ending the list as they do in the header.
        for (uint32_t i = 0; i + 1 < k && fat_.size() < wanted; ++i) {
            const int32_t sector = static_cast<int32_t>(GetLe32(p + 4 * i));
            if (!EndsChain(sector)) AppendFatSector(sector);
        }
        difat = static_cast<int32_t>(GetLe32(p + 4 * (k - 1)));
    }
}

void TIEOle2::BuildMiniFat() {
    // A file without small streams leaves miniFat_ empty, so a separate flag records that the
    // table has been asked for.
    miniFatBuilt_ = true;
    const std::string table =
        ReadChain(Header32(60), std::nullopt, "tabla de flujos pequenos (MiniFAT)");
    miniFat_.resize(table.size() / 4);
    for (size_t i = 0; i < miniFat_.size(); ++i)
        miniFat_[i] = static_cast<int32_t>(GetLe32(table.data() + 4 * i));
}

// Joins the sectors from start on. With a size it stops as soon as that many bytes are gathered,
// even if the chain goes on; without one it runs to the end marker, as the directory and MiniFAT
// need. A size of 0 returns an empty string without looking at the chain.
std::string TIEOle2::ReadChain(int32_t start, std::optional<uint64_t> size,
                               std::string_view what) const {
    std::string out;
    // The declared size comes from the file, so the reservation is capped at the file's own
    // length.
    if (size) out.reserve(std::min<uint64_t>(*size, bytes_.size()));
    // A sector met twice means the chain loops: without this its data would
    // repeat (or, without a size, never end).
    std::vector<bool> visited(fat_.size(), false);
    int32_t sector = start;
    while (!EndsChain(sector) && !(size && out.size() >= *size)) {
        // Also catches the negative markers that EndsChain does not accept, before the value is
        // used as an index.
        if (sector < 0 || static_cast<uint64_t>(sector) >= fat_.size())
            Damaged(
                Format("la cadena de sectores del %s pasa por el sector %d, que no esta en la "
                       "tabla de asignacion",
                       what, sector));
        if (visited[static_cast<size_t>(sector)])
            Damaged(Format("la cadena de sectores del %s forma un ciclo", what));
        visited[static_cast<size_t>(sector)] = true;
        // The last piece is cut to what is missing: 1000 bytes in 512-byte sectors are taken as
        // 512 and 488. As SectorInFile is asked about this amount, a file that ends in the middle
        // of its last sector can still be read if the stream's own bytes are there.
        const uint64_t take =
            size ? std::min<uint64_t>(sectorSize_, *size - out.size()) : sectorSize_;
        if (!SectorInFile(sector, take))
            Damaged(Format("la cadena de sectores del %s pasa por el sector %d, fuera del archivo",
                           what, sector));
        out.append(SectorData(sector), take);
        sector = fat_[static_cast<size_t>(sector)];
    }
    if (size && out.size() < *size)
        Damaged(Format("el %s declara %d bytes, pero su cadena de sectores termina tras %d", what,
                       static_cast<int64_t>(*size), static_cast<int64_t>(out.size())));
    return out;
}

// The counterpart of ReadChain for small streams: links come from miniFat_ and data from the mini
// stream, itself a regular chain that starts at the root entry. Both are loaded at the first call,
// which is why this method and ReadStream are not const.
std::string TIEOle2::ReadMiniChain(int32_t start, uint64_t size, std::string_view what) {
    if (!miniFatBuilt_) BuildMiniFat();
    if (!miniStream_) miniStream_ = ReadChain(rootStart_, rootSize_, "flujo de sectores pequenos");
    const std::string& mini = *miniStream_;
    std::string out;
    out.reserve(std::min<uint64_t>(size, mini.size()));
    std::vector<bool> visited(miniFat_.size(), false);
    int32_t sector = start;
    while (!EndsChain(sector) && out.size() < size) {
        if (sector < 0 || static_cast<uint64_t>(sector) >= miniFat_.size())
            Damaged(
                Format("la cadena del %s pasa por el sector pequeno %d, que no esta en la MiniFAT",
                       what, sector));
        if (visited[static_cast<size_t>(sector)])
            Damaged(Format("la cadena del %s forma un ciclo", what));
        visited[static_cast<size_t>(sector)] = true;
        const uint64_t take = std::min<uint64_t>(miniSectorSize_, size - out.size());
        // The mini stream has no header in front, so there is no + 1 here: mini sector 3 of 64
        // bytes starts at byte 192.
        const uint64_t at = static_cast<uint64_t>(sector) * miniSectorSize_;
        if (at + take > mini.size())
            Damaged(
                Format("la cadena del %s pasa por el sector pequeno %d, fuera del flujo de "
                       "sectores pequenos",
                       what, sector));
        out.append(mini, at, take);
        sector = miniFat_[static_cast<size_t>(sector)];
    }
    if (out.size() < size)
        Damaged(Format("el %s declara %d bytes, pero su cadena de sectores termina tras %d", what,
                       static_cast<int64_t>(size), static_cast<int64_t>(out.size())));
    return out;
}

// Walks the 128-byte directory entries in stored order and ignores the tree links between them, so
// the first matching stream entry wins. The directory is read again at each call.
std::optional<TIEOle2::TStreamEntry> TIEOle2::FindStream(std::string_view name) const {
    const std::string directory = ReadChain(firstDirSector_, std::nullopt, "directorio");
    for (size_t at = 0; at + kEntrySize <= directory.size(); at += kEntrySize) {
        const char* entry = directory.data() + at;
        if (static_cast<uint8_t>(entry[66]) != kEntryStream) continue;
        const uint16_t nameSize = GetLe16(entry + 64);
        // The stored size is in bytes and includes the final zero, so "Workbook" has 18 and 18 / 2
        // - 1 = 8 characters. Sizes up to 2 mean no name, and dropping them here keeps the
        // subtraction from going below zero.
        if (nameSize <= 2) continue;
        // The name field holds at most 31 characters and the terminating zero.
        const size_t units = std::min<size_t>(nameSize / 2 - 1, 31);
        if (units != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < units && same; ++i) {
            const uint16_t unit = GetLe16(entry + 2 * i);
            const auto wanted = static_cast<unsigned char>(name[i]);
            // Names are stored as 16-bit units. A unit of 128 or more fails the match, so names
            // with characters outside ASCII cannot be found.
            same = unit < 128 && AsciiLower(static_cast<unsigned char>(unit)) == AsciiLower(wanted);
        }
        if (same)
            return TStreamEntry{static_cast<int32_t>(GetLe32(entry + 116)), GetLe32(entry + 120)};
    }
    return std::nullopt;
}

bool TIEOle2::HasStream(std::string_view name) const {
    return FindStream(name).has_value();
}

std::optional<std::string> TIEOle2::ReadStream(std::string_view name) {
    const std::optional<TStreamEntry> found = FindStream(name);
    if (!found) return std::nullopt;
    const std::string what = Format("flujo \"%s\"", name);
    // The size alone decides where the data lies: with a cutoff of 4096, a stream of 4095 bytes is
    // in mini sectors and one of 4096 in regular sectors. Following the wrong table would return
    // unrelated bytes.
    if (found->size < miniCutoff_) return ReadMiniChain(found->start, found->size, what);
    return ReadChain(found->start, found->size, what);
}

bool IsEncryptedPackage(const TIEOle2& container) {
    return container.HasStream("EncryptionInfo") && container.HasStream("EncryptedPackage");
}

// ---- Writer ----

namespace {

constexpr uint32_t kWriterSectorSize = 512;
constexpr uint32_t kEntriesPerSector = kWriterSectorSize / 4;

// Division rounded up: 512 bytes need 1 sector of 512, 513 need 2, and 0 gives 0.
uint32_t CeilDiv(uint64_t a, uint64_t b) {
    return static_cast<uint32_t>((a + b - 1) / b);
}

// Appends one 128-byte directory entry, at the offsets FindStream and Open read from. The name
// must fit the 64-byte field with its final zero, so 31 units at most.
void PutEntry(std::string& dir, std::u16string_view name, uint8_t type, int32_t child,
              int32_t start, uint32_t size) {
    std::string entry(kEntrySize, '\0');
    for (size_t i = 0; i < name.size(); ++i)
        SetLe16(entry.data() + 2 * i, name[i]);
    SetLe16(entry.data() + 64, static_cast<uint16_t>(name.empty() ? 0 : 2 * (name.size() + 1)));
    entry[66] = static_cast<char>(type);
    entry[67] = type == 0 ? 0 : 1;  // black
    // Both sibling links are left empty; only the child link varies, and it is an index into the
    // directory, not a sector number.
    SetLe32(entry.data() + 68, static_cast<uint32_t>(kFree));
    SetLe32(entry.data() + 72, static_cast<uint32_t>(kFree));
    SetLe32(entry.data() + 76, static_cast<uint32_t>(child));
    SetLe32(entry.data() + 116, static_cast<uint32_t>(start));
    SetLe32(entry.data() + 120, size);
    dir += entry;
}

void PutSector32(std::string& out, const std::vector<int32_t>& entries, size_t from) {
    for (size_t i = 0; i < kEntriesPerSector; ++i)
        PutLe32(out, static_cast<uint32_t>(entries[from + i]));
}

}  // namespace

// Remembers where the container begins, so it need not start at position 0 of out, and fills the
// header's place with zeros so the stream data lands at sector 0.
TIEOle2Escritor::TIEOle2Escritor(std::ostream& out) : out_(out), start_(out.tellp()) {
    const std::string header(kHeaderSize, '\0');  // written again by Finish
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
}

// size_ counts stream bytes alone, without the header; Finish derives the whole layout from it.
void TIEOle2Escritor::Write(std::string_view bytes) {
    out_.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    size_ += bytes.size();
}

// Lays out the sectors after the header as d of data, one of directory, f of FAT and x of DIFAT,
// in that order. Call it once, after the last Write.
void TIEOle2Escritor::Finish() {
    const uint64_t h = size_;
    // Even an empty stream gets one sector, which keeps d - 1 below from wrapping.
    const uint32_t d = std::max<uint32_t>(1, CeilDiv(h, kWriterSectorSize));
    // FAT and DIFAT sectors are themselves counted in the FAT: settle both.
    uint32_t f = 1, x = 0;
    // Repeats until the counts stop changing. With d = 127 the first total is 129, which needs 2
    // FAT sectors; the next total, 130, still needs 2, and the loop ends.
    for (;;) {
        const uint64_t total = uint64_t{d} + f + x + 1;
        const uint32_t f2 = CeilDiv(total, kEntriesPerSector);
        // This is (f2 - 109) / 127 rounded up, as each DIFAT sector lists 127 FAT sectors beyond
        // the header's 109: 110 gives 1, 236 still 1, and 237 gives 2.
        const uint32_t x2 = f2 <= kHeaderDifatSlots ? 0 : (f2 + 17) / 127;
        if (f2 == f && x2 == x) break;
        f = f2;
        x = x2;
    }
    const uint32_t dirSector = d;
    const uint32_t firstFat = d + 1;
    const uint32_t firstDifat = d + f + 1;

    std::vector<int32_t> fat(size_t{f} * kEntriesPerSector, kFree);
    // The data sectors are consecutive, so each links to the next one and the last closes the
    // chain. Entries past the final sector stay free.
    for (uint32_t i = 0; i + 1 < d; ++i)
        fat[i] = static_cast<int32_t>(i + 1);
    fat[d - 1] = kEndOfChain;
    fat[dirSector] = kEndOfChain;
    for (uint32_t i = 0; i < f; ++i)
        fat[firstFat + i] = kFatSector;
    for (uint32_t i = 0; i < x; ++i)
        fat[firstDifat + i] = kDifatSector;

    // Fills the last data sector so the directory starts on a sector boundary: 5000 bytes take 10
    // sectors, or 5120 bytes, and need 120 zeros.
    const std::string padding(uint64_t{d} * kWriterSectorSize - h, '\0');
    out_.write(padding.data(), static_cast<std::streamsize>(padding.size()));

    std::string dir;
    // The order matters: the root's child link 1 is the position of Workbook in this list. The two
    // empty entries bring the directory to exactly 512 bytes, the one sector reserved for it. The
    // root has no mini stream.
    PutEntry(dir, u"Root Entry", kEntryRoot, 1, kEndOfChain, 0);
    PutEntry(dir, u"Workbook", kEntryStream, kFree, 0, static_cast<uint32_t>(h));
    PutEntry(dir, u"", 0, kFree, kFree, 0);
    PutEntry(dir, u"", 0, kFree, kFree, 0);
    out_.write(dir.data(), static_cast<std::streamsize>(dir.size()));

    std::string tables;
    tables.reserve((size_t{f} + x) * kWriterSectorSize);
    for (uint32_t i = 0; i < f; ++i)
        PutSector32(tables, fat, size_t{i} * kEntriesPerSector);
    for (uint32_t r = 0; r < x; ++r) {
        std::vector<int32_t> difat(kEntriesPerSector, kFree);
        for (uint32_t k = 0; k < kEntriesPerSector - 1; ++k) {
            // DIFAT sector r goes on where the previous one stopped: r = 0 starts at FAT sector
            // 109 and r = 1 at 236. Slots beyond f stay free.
            const uint64_t i = kHeaderDifatSlots + uint64_t{127} * r + k;
            if (i < f) difat[k] = static_cast<int32_t>(firstFat + i);
        }
        // The last slot links to the following DIFAT sector, numbered firstDifat + r + 1; the
        // final one ends the chain.
        difat[kEntriesPerSector - 1] =
            r + 1 < x ? static_cast<int32_t>(d + f + 2 + r) : kEndOfChain;
        PutSector32(tables, difat, 0);
    }
    out_.write(tables.data(), static_cast<std::streamsize>(tables.size()));

    std::string header(kHeaderSize, '\0');
    std::copy(kSignature, kSignature + 8, header.data());
    SetLe16(header.data() + 24, 0x003E);
    SetLe16(header.data() + 26, 3);
    SetLe16(header.data() + 28, 0xFFFE);
    // These exponents must agree with the sizes used above: 9 stands for 512-byte sectors and 6
    // for 64-byte mini sectors, as Open decodes them.
    SetLe16(header.data() + 30, 9);
    SetLe16(header.data() + 32, 6);
    SetLe32(header.data() + 44, f);
    SetLe32(header.data() + 48, dirSector);
    SetLe32(header.data() + 56, 4096);
    SetLe32(header.data() + 60, static_cast<uint32_t>(kEndOfChain));
    SetLe32(header.data() + 64, 0);
    SetLe32(header.data() + 68, x == 0 ? static_cast<uint32_t>(kEndOfChain) : firstDifat);
    SetLe32(header.data() + 72, x);
    for (uint32_t slot = 0; slot < kHeaderDifatSlots; ++slot)
        SetLe32(header.data() + 76 + 4 * slot,
                slot < f ? firstFat + slot : static_cast<uint32_t>(kFree));
    // The header goes into the place reserved by the constructor; afterwards the position returns
    // to the end, so whatever the caller writes next does not overwrite the container.
    const std::streampos end = out_.tellp();
    out_.seekp(start_);
    out_.write(header.data(), static_cast<std::streamsize>(header.size()));
    out_.seekp(end);
}

void WriteOle2(std::ostream& out, std::string_view stream) {
    TIEOle2Escritor file(out);
    file.Write(stream);
    file.Finish();
}
