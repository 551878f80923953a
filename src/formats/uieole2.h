// OLE2 compound files: a small file system of sectors inside one file, with a
// sector allocation table (FAT), a table for small streams (MiniFAT) and a
// directory of named streams. TIEOle2 reads one named stream out of such a
// file; WriteOle2 wraps one record stream into a new compound file.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// True when the file exists and begins with the eight signature bytes of a
// compound file, whatever its length. Reads only the first bytes.
bool HasOle2Signature(const std::string& fileName);

class TIEOle2 {
public:
    // Loads the whole file; EIEError when it is too short, lacks the
    // signature or its allocation tables are damaged.
    explicit TIEOle2(const std::string& fileName);
    // Works on bytes already in memory; fileName only names them in messages.
    TIEOle2(std::string bytes, const std::string& fileName);

    // The bytes of the first stream whose name equals name (ASCII letter case
    // ignored), or nothing when there is none. A stream whose sector chain is
    // damaged (a cycle, a sector outside the file or the tables, a chain
    // shorter than the declared size) raises EIEError naming the file.
    std::optional<std::string> ReadStream(std::string_view name);
    // Whether a stream of that name exists, without reading it.
    bool HasStream(std::string_view name) const;

    uint32_t SectorSize() const { return sectorSize_; }
    uint32_t MiniSectorSize() const { return miniSectorSize_; }

private:
    struct TStreamEntry {
        int32_t start;
        uint32_t size;
    };
    std::optional<TStreamEntry> FindStream(std::string_view name) const;
    void Open();
    uint16_t Header16(size_t offset) const;
    int32_t Header32(size_t offset) const;
    bool SectorInFile(int64_t sector, uint64_t bytes) const;
    const char* SectorData(int32_t sector) const;
    void BuildFat();
    void AppendFatSector(int32_t sector);
    void BuildMiniFat();
    std::string ReadChain(int32_t start, std::optional<uint64_t> size, std::string_view what) const;
    std::string ReadMiniChain(int32_t start, uint64_t size, std::string_view what);
    [[noreturn]] void Damaged(const std::string& detail) const;

    std::string fileName_;
    std::string bytes_;
    uint32_t sectorSize_ = 512;
    uint32_t miniSectorSize_ = 64;
    uint32_t miniCutoff_ = 4096;
    int32_t firstDirSector_ = -2;
    std::vector<int32_t> fat_;
    std::vector<int32_t> miniFat_;
    bool miniFatBuilt_ = false;
    int32_t rootStart_ = -2;
    uint32_t rootSize_ = 0;
    std::optional<std::string> miniStream_;
};

// True when the container is an encrypted package: a workbook (or another
// document) saved with a password, its real contents ciphered in the stream
// EncryptedPackage and described by EncryptionInfo.
bool IsEncryptedPackage(const TIEOle2& container);

// Writes a compound file (512-byte sectors) whose only stream, "Workbook",
// is given piece by piece: the pieces go to out as they come, after the
// header's place; the directory and the allocation tables follow the stream
// and the header is written last, in its place (out must seek back). The
// stream is stored in regular sectors, so it should be at least 4096 bytes
// long (the small-stream cutoff).
class TIEOle2Escritor {
public:
    explicit TIEOle2Escritor(std::ostream& out);
    void Write(std::string_view bytes);
    uint64_t Size() const { return size_; }  // of the stream so far
    void Finish();

private:
    std::ostream& out_;
    std::streampos start_;
    uint64_t size_ = 0;
};

// Writes a complete compound file (512-byte sectors) whose only stream,
// "Workbook", holds stream. The stream is stored in regular sectors, so it
// should be at least 4096 bytes long (the small-stream cutoff).
void WriteOle2(std::ostream& out, std::string_view stream);
