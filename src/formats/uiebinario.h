// Little-endian reading and writing of the fixed-width fields of binary file
// formats. The readers take a pointer the caller has already bounds-checked.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

// Reading through unsigned char avoids sign extension, and building the value by shifts makes the
// result independent of host byte order and alignment: FC 00 gives 0x00FC.
inline uint16_t GetLe16(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    return static_cast<uint16_t>(b[0] | (b[1] << 8));
}

inline uint32_t GetLe32(const char* p) {
    const auto* b = reinterpret_cast<const unsigned char*>(p);
    // Widened before shifting, since a top byte of 0x80 or more shifted by 24 as an int would
    // reach the sign bit.
    return static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
           (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

inline uint64_t GetLe64(const char* p) {
    return static_cast<uint64_t>(GetLe32(p)) | (static_cast<uint64_t>(GetLe32(p + 4)) << 32);
}

inline double GetLeDouble(const char* p) {
    // Reinterprets the bits without a numeric conversion, so NaN patterns and negative zero are
    // kept.
    return std::bit_cast<double>(GetLe64(p));
}

inline void SetLe16(char* p, uint16_t v) {
    p[0] = static_cast<char>(v & 0xFF);
    p[1] = static_cast<char>(v >> 8);
}

inline void SetLe32(char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
}

inline void PutLe16(std::string& out, uint16_t v) {
    char b[2];
    SetLe16(b, v);
    out.append(b, 2);
}

inline void PutLe32(std::string& out, uint32_t v) {
    char b[4];
    SetLe32(b, v);
    out.append(b, 4);
}

inline void PutLeDouble(std::string& out, double v) {
    const uint64_t bits = std::bit_cast<uint64_t>(v);
    // Low half first, the order in which GetLe64 reads them back.
    PutLe32(out, static_cast<uint32_t>(bits));
    PutLe32(out, static_cast<uint32_t>(bits >> 32));
}
