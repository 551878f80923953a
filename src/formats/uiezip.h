// ZIP packages over libzip, read and written in memory: members are never
// extracted to disk, so no member name can reach outside a folder.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;
struct zip_file;

// Reads members of an existing archive. Failures raise EIEError with a
// Spanish reason alone (no file name): the caller words the message.
class TIEZipReader {
public:
    explicit TIEZipReader(const std::string& fileName);
    ~TIEZipReader();
    TIEZipReader(const TIEZipReader&) = delete;
    TIEZipReader& operator=(const TIEZipReader&) = delete;

    // Names are matched as a folder of extracted files would match them:
    // without regard to ASCII case, "\" and "/" alike, "." and ".." resolved.
    bool Has(std::string_view name) const;
    // The member's bytes, or nothing when there is no such member. A member
    // that would inflate beyond MaxMemberSize() is refused before reading.
    std::optional<std::string> Read(std::string_view name) const;
    uint64_t MaxMemberSize() const { return maxMemberSize_; }
    // Receives the inflated size first (with an empty piece), then the
    // member piece by piece; returns false to stop reading early.
    using TIEChunkSink = std::function<bool(std::string_view piece, uint64_t size)>;
    // The member through onChunk with the checks of Read, so that a large
    // member never sits whole in memory; false when there is no such member.
    bool ReadChunks(std::string_view name, const TIEChunkSink& onChunk) const;

    // The lookup key of a member name; empty for a name that climbs above
    // the root of the package.
    static std::string NormalizeName(std::string_view name);

private:
    // The open member and its inflated size; null when there is none.
    zip_file* OpenMember(std::string_view name, uint64_t& size) const;

    zip* archive_ = nullptr;
    uint64_t maxMemberSize_ = 0;
    std::unordered_map<std::string, uint64_t> index_;
};

// Builds a new archive; members are compressed with deflate and written in
// the order they were added when Close is called.
class TIEZipWriter {
public:
    // Fills chunk (given empty) with the next piece of the member; returns
    // false once the member is complete.
    using TIEChunkSource = std::function<bool(std::string& chunk)>;

    explicit TIEZipWriter(const std::string& fileName);
    ~TIEZipWriter();
    TIEZipWriter(const TIEZipWriter&) = delete;
    TIEZipWriter& operator=(const TIEZipWriter&) = delete;

    void AddText(const std::string& name, std::string text);
    // The member is produced piece by piece while the archive is written, so
    // a large member never sits whole in memory.
    void AddStream(const std::string& name, TIEChunkSource source);
    // Writes the archive; raises EIEError naming the file on failure, and
    // passes on an exception raised by a chunk source.
    void Close();

    struct TIEStreamState;

private:
    void Fail(const std::string& reason) const;
    void AddSource(const std::string& name, void* source);

    zip* archive_ = nullptr;
    std::string fileName_;
    std::vector<std::unique_ptr<std::string>> texts_;
    std::vector<std::unique_ptr<TIEStreamState>> streams_;
};
