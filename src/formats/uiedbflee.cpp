/*
 * Gives bounded access to the bytes of a table and its memo file, and turns single-byte text into
 * UTF-8. A memo is reached by block number: TDbfMemo turns the number into an offset, checks it
 * against the file size and reads through TDbfFile, which shortens any read that would pass the
 * end. Memo bytes come back undecoded; TDbfDecoder converts them separately, with a table built
 * once for the code page. Failing to open, seek or read throws, while a bad block number or a
 * truncated memo yields false or a shorter text. Each TDbfFile tracks one stream position, so its
 * reads must not overlap.
 */
#include "formats/uiedbflee.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/uieformato.h"
#include "core/uietexto.h"
#include "core/uietypes.h"

namespace fs = std::filesystem;

void RaiseDbfError(std::string_view message, const std::string& fileName) {
    throw EIEError(Format("%s Archivo: \"%s\".", message, fileName));
}

// ---- TDbfFile ----

TDbfFile::TDbfFile(const std::string& fileName) : fileName_(fileName) {
    file_ = std::fopen(fileName.c_str(), "rb");
    if (!file_) RaiseDbfError("No se puede abrir el archivo para leerlo.", fileName);
    if (fseeko(file_, 0, SEEK_END) != 0) {
        // Closed by hand because the destructor does not run when a constructor throws.
        std::fclose(file_);
        RaiseDbfError("No se puede leer el archivo.", fileName);
    }
    const off_t end = ftello(file_);
    size_ = end > 0 ? uint64_t(end) : 0;
    // The stream really stands at the end after the seek above, so position_ starts out true.
    position_ = size_;
}

TDbfFile::~TDbfFile() {
    if (file_) std::fclose(file_);
}

size_t TDbfFile::ReadAt(uint64_t offset, void* buffer, size_t count) {
    if (offset >= size_ || count == 0) return 0;
    // With a size of 1000, asking for 32 bytes at 990 reads 10.
    count = size_t(std::min<uint64_t>(count, size_ - offset));
    // A read that continues where the last one ended needs no seek, which keeps the stream's
    // buffer useful in sequential reading.
    if (offset != position_ && fseeko(file_, off_t(offset), SEEK_SET) != 0)
        RaiseDbfError("No se puede leer el archivo.", fileName_);
    const size_t got = std::fread(buffer, 1, count, file_);
    // A short count alone may mean that the file shrank after opening; only a stream error throws.
    if (got < count && std::ferror(file_)) RaiseDbfError("No se puede leer el archivo.", fileName_);
    position_ = offset + got;
    return got;
}

// ---- Code pages ----

const char* DbfCodePage(uint8_t languageDriver) {
    // Values not listed fall back to cp1252, among them the 3 that the DBF writer stores.
    switch (languageDriver) {
        case 0x00:
        case 0x01:
        case 0x6A:
            return "cp437";
        case 0x02:
        case 0x64:
        case 0x6B:
            return "cp850";
        case 0x08:
        case 0x65:
            return "cp865";
        case 0xC8:
            return "cp1250";
        case 0xC9:
            return "cp1251";
        default:
            return "cp1252";
    }
}

TDbfDecoder::TDbfDecoder(const char* codePage) {
    for (int b = 0; b < 256; ++b) {
        const char byte = char(b);
        // A byte the code page leaves undefined converts to nothing, as the
        // conversion of a whole text would skip it.
        const std::string text = ConvertCodePage(std::string_view(&byte, 1), codePage, "UTF-8");
        // No UTF-8 character is longer than four bytes, so one always fits its slot.
        const size_t n = std::min<size_t>(text.size(), 4);
        std::memcpy(utf8_[b].data(), text.data(), n);
        length_[b] = uint8_t(n);
        // One ASCII byte that does not map to itself turns off the shortcut in IsVerbatim for the
        // whole page.
        if (b < 0x80 && (n != 1 || text[0] != byte)) asciiVerbatim_ = false;
    }
}

bool TDbfDecoder::IsVerbatim(std::string_view bytes) const {
    if (!asciiVerbatim_) return false;
    for (unsigned char c : bytes)
        if (c >= 0x80) return false;
    return true;
}

void TDbfDecoder::Append(std::string_view bytes, std::string& out) const {
    // Undefined bytes have length 0 and add nothing. In cp1252, F1 (ñ) adds the two bytes C3 B1.
    for (unsigned char c : bytes)
        out.append(utf8_[c].data(), length_[c]);
}

std::string TDbfDecoder::Decode(std::string_view bytes) const {
    if (IsVerbatim(bytes)) return std::string(bytes);
    std::string out;
    // A first estimate, not a limit: the euro sign takes three bytes, and the string then grows.
    out.reserve(bytes.size() * 2);
    Append(bytes, out);
    return out;
}

// ---- Memo files ----

namespace {

// A file in the table's folder whose name is stem + extension without regard
// to letter case; the exact spelling wins.
std::string FindSibling(const fs::path& folder, const std::string& stem, const char* extension) {
    // The error-code overloads make an unreadable folder count as no memo file instead of
    // throwing.
    std::error_code ec;
    const fs::path exact = folder / (stem + extension);
    if (fs::is_regular_file(exact, ec)) return exact.string();
    const std::string wanted = stem + extension;
    // A table given by its bare name has an empty parent path, so the current folder is searched.
    for (fs::directory_iterator it(folder.empty() ? fs::path(".") : folder, ec), end;
         !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (SameTextAscii(name, wanted) && it->is_regular_file(ec)) return it->path().string();
    }
    return {};
}

uint32_t BigEndian32(const unsigned char* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}

uint32_t LittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

constexpr int kDbtBlockSize = 512;
constexpr int kFptDefaultBlockSize = 64;

}  // namespace

std::string FindMemoFile(const std::string& tableFile) {
    const fs::path path(tableFile);
    const std::string stem = path.stem().string();
    // The order decides when both files exist: the .fpt wins.
    for (const char* extension : {".fpt", ".dbt"}) {
        std::string found = FindSibling(path.parent_path(), stem, extension);
        if (!found.empty()) return found;
    }
    return {};
}

TDbfMemoKind MemoKindOf(const std::string& memoFile) {
    return SameTextAscii(fs::path(memoFile).extension().string(), ".fpt") ? TDbfMemoKind::Fpt
                                                                          : TDbfMemoKind::Dbt;
}

TDbfMemo::TDbfMemo(const std::string& fileName, TDbfMemoKind kind) : file_(fileName), kind_(kind) {
    if (kind_ == TDbfMemoKind::Fpt) {
        unsigned char size[2] = {0, 0};
        file_.ReadAt(6, size, 2);
        // FoxPro stores the size high byte first: 02 00 is 512. A zero, also left by a file too
        // short to hold it, becomes 64, which keeps Read from dividing by zero.
        blockSize_ = int(size[0]) << 8 | int(size[1]);
        if (blockSize_ == 0) blockSize_ = kFptDefaultBlockSize;
    } else {
        blockSize_ = kDbtBlockSize;
    }
}

bool TDbfMemo::Read(int64_t block, std::string& out) {
    out.clear();
    // Zero and negative numbers point to no memo; a negative one would also turn into a huge value
    // in the unsigned arithmetic below.
    if (block < 1) return false;
    // Block numbers come from the table and may be anything: the product is
    // checked against the file size before any read, without overflow.
    if (uint64_t(block) > file_.Size() / uint64_t(blockSize_)) return false;
    // In a file of 1000000 bytes with blocks of 512, block 1953 starts at 999936 and passes the
    // check, while 1954 is refused.
    const uint64_t offset = uint64_t(block) * uint64_t(blockSize_);
    return kind_ == TDbfMemoKind::Fpt ? ReadFpt(offset, out) : ReadDbt(offset, out);
}

bool TDbfMemo::ReadFpt(uint64_t offset, std::string& out) {
    unsigned char head[8];
    // Having all eight bytes also guarantees that the subtraction for left cannot go below zero.
    if (file_.ReadAt(offset, head, 8) < 8) return false;
    const uint32_t type = BigEndian32(head);
    if (type == 0) return false;  // pictures
    const uint64_t left = file_.Size() - offset - 8;
    // The stored length is capped by what the file still holds, so a damaged one cannot demand a
    // huge buffer.
    const size_t length = size_t(std::min<uint64_t>(BigEndian32(head + 4), left));
    out.resize(length);
    // The second resize trims the text to the bytes actually read.
    out.resize(file_.ReadAt(offset + 8, out.data(), length));
    return true;
}

// dBase III memos run to the first 0x1A. dBase IV writes a block header
// (FF FF 08 00 and the length, header included) and no end mark worth
// trusting, so its text is taken by the length.
bool TDbfMemo::ReadDbt(uint64_t offset, std::string& out) {
    unsigned char head[8];
    // Fewer than eight bytes is no error here: a short dBase III memo may end the file.
    const size_t got = file_.ReadAt(offset, head, 8);
    if (got == 8 && head[0] == 0xFF && head[1] == 0xFF && head[2] == 0x08 && head[3] == 0x00) {
        const uint32_t total = LittleEndian32(head + 4);
        const uint64_t left = file_.Size() - offset - 8;
        // The stored length counts its own header: 108 means 100 bytes of text. Below 8 it is
        // taken as empty, since the subtraction would wrap around.
        const size_t length = size_t(std::min<uint64_t>(total >= 8 ? total - 8 : 0, left));
        out.resize(length);
        out.resize(file_.ReadAt(offset + 8, out.data(), length));
        return true;
    }
    char chunk[kDbtBlockSize];
    // Starts again at offset, because without the dBase IV header the eight bytes just examined
    // are text.
    for (uint64_t at = offset;;) {
        const size_t n = file_.ReadAt(at, chunk, sizeof chunk);
        if (n == 0) break;
        const char* end = static_cast<const char*>(std::memchr(chunk, 0x1A, n));
        // Text before the mark is kept and the mark is not; without one, the memo runs on through
        // the chunks to the end of the file.
        out.append(chunk, end ? size_t(end - chunk) : n);
        if (end) break;
        at += n;
    }
    return true;
}
