#include "engine/uiedbfcabecera.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {

constexpr size_t kHeaderSize = 32;
constexpr size_t kDescriptorSize = 32;
constexpr unsigned char kDescriptorEnd = 0x0D;
constexpr unsigned char kVersions[] = {0x02, 0x03, 0x04, 0x05, 0x07, 0x30, 0x31, 0x32, 0x43,
                                       0x63, 0x7B, 0x83, 0x8B, 0x8E, 0xCB, 0xF5, 0xFB};

unsigned LittleEndian16(const unsigned char* p) {
    return unsigned(p[0]) | unsigned(p[1]) << 8;
}

uint32_t LittleEndian32(const unsigned char* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The width a field takes in the record, read as the DBF reader reads it:
// a character field keeps wide widths in two bytes.
unsigned FieldWidth(const unsigned char* descriptor) {
    const bool character = descriptor[11] == 'C' || descriptor[11] == 'c';
    return character ? LittleEndian16(descriptor + 16) : descriptor[16];
}

// The descriptors of header (the first headerLength bytes of the file) end
// with the terminator at a descriptor boundary, after at least one field,
// and their widths fit recordLength with its deletion flag.
bool DescriptorsFit(const std::vector<unsigned char>& header, unsigned recordLength) {
    uint64_t used = 1;
    for (size_t at = kHeaderSize; at < header.size(); at += kDescriptorSize) {
        if (header[at] == kDescriptorEnd) return at > kHeaderSize && used <= recordLength;
        if (at + kDescriptorSize > header.size()) return false;
        used += FieldWidth(&header[at]);
    }
    return false;
}

}  // namespace

// Text cannot pass: bytes 4 to 11 (record count, header and record lengths)
// would all be at least 0x09, which declares records of at least 2313 bytes
// times 151 million, far beyond the size of any text file.
bool HasConsistentDbfHeader(const std::string& fileName) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(fileName, ec)) return false;
    const uint64_t size = std::filesystem::file_size(fileName, ec);
    if (ec || size < kHeaderSize + kDescriptorSize + 1) return false;
    std::ifstream in(fileName, std::ios::binary);
    unsigned char fixed[kHeaderSize];
    if (!in.read(reinterpret_cast<char*>(fixed), kHeaderSize)) return false;
    if (std::find(std::begin(kVersions), std::end(kVersions), fixed[0]) == std::end(kVersions))
        return false;
    const uint64_t records = LittleEndian32(fixed + 4);
    const unsigned headerLength = LittleEndian16(fixed + 8);
    const unsigned recordLength = LittleEndian16(fixed + 10);
    if (headerLength < kHeaderSize + kDescriptorSize + 1 || recordLength == 0 ||
        headerLength + records * recordLength > size)
        return false;
    std::vector<unsigned char> header(headerLength);
    std::copy(std::begin(fixed), std::end(fixed), header.begin());
    if (!in.read(reinterpret_cast<char*>(header.data() + kHeaderSize),
                 std::streamsize(headerLength - kHeaderSize)))
        return false;
    return DescriptorsFit(header, recordLength);
}
