// Builds small DBF tables and memo files byte by byte, so that each test shows
// the exact bytes it is about, and reads them back with the importer.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "formats/uiedbf.h"
#include "testsupport.h"

namespace dbfbytes {

struct Field {
    std::string name;
    char type = 'C';
    int width = 1;  // 16 bits for C, as FoxPro writes wide texts
    int decimals = 0;
};

inline void PutLE(std::string& s, size_t at, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
        s[at + i] = char((value >> (8 * i)) & 0xFF);
}

inline std::string LE(uint64_t value, int bytes) {
    std::string s(size_t(bytes), '\0');
    PutLE(s, 0, value, bytes);
    return s;
}

inline std::string BE(uint64_t value, int bytes) {
    std::string s(size_t(bytes), '\0');
    for (int i = 0; i < bytes; ++i)
        s[size_t(i)] = char((value >> (8 * (bytes - 1 - i))) & 0xFF);
    return s;
}

// A table whose records are given whole, deletion flag included.
inline std::string Table(const std::vector<Field>& fields, const std::vector<std::string>& records,
                         uint8_t language = 0x03, uint8_t version = 0x03) {
    const size_t headerLength = 32 * (fields.size() + 1) + 1;
    size_t recordLength = 1;
    for (const Field& f : fields)
        recordLength += size_t(f.width);
    std::string s(headerLength, '\0');
    s[0] = char(version);
    PutLE(s, 4, records.size(), 4);
    PutLE(s, 8, headerLength, 2);
    PutLE(s, 10, recordLength, 2);
    s[29] = char(language);
    size_t at = 32;
    for (const Field& f : fields) {
        s.replace(at, f.name.size(), f.name);
        s[at + 11] = f.type;
        if (f.type == 'C') {
            PutLE(s, at + 16, uint64_t(f.width), 2);
        } else {
            s[at + 16] = char(f.width);
            s[at + 17] = char(f.decimals);
        }
        at += 32;
    }
    s[at] = 0x0D;
    for (const std::string& r : records)
        s += r;
    return s + "\x1A";
}

// One FoxPro memo file: header with the block size, then each memo at the
// block it names.
struct FptMemo {
    uint32_t block;
    uint32_t type;
    std::string data;
    uint32_t declaredLength = UINT32_MAX;  // the data's length unless given
};

inline std::string Fpt(uint16_t blockSize, const std::vector<FptMemo>& memos) {
    const size_t unit = blockSize == 0 ? 64 : blockSize;
    std::string s(512, '\0');
    s.replace(6, 2, BE(blockSize, 2));
    for (const FptMemo& m : memos) {
        const size_t at = m.block * unit;
        const uint32_t length =
            m.declaredLength == UINT32_MAX ? uint32_t(m.data.size()) : m.declaredLength;
        const std::string bytes = BE(m.type, 4) + BE(length, 4) + m.data;
        if (s.size() < at + bytes.size()) s.resize(at + bytes.size(), '\0');
        s.replace(at, bytes.size(), bytes);
    }
    return s;
}

struct Imported {
    std::unique_ptr<TIETable> table = std::make_unique<TIETable>();
    std::vector<std::string> log;
    bool Logged(const std::string& line) const {
        for (const std::string& l : log)
            if (l == line) return true;
        return false;
    }
};

inline Imported ImportFile(const std::string& path, const TIEOptions& options = TIEOptions()) {
    Imported result;
    TIEDbfImporter importer;
    importer.OnLog = [&result](const std::string& line) { result.log.push_back(line); };
    importer.Import(path, *result.table, options);
    return result;
}

inline Imported ImportBytes(const std::string& bytes, const TIEOptions& options = TIEOptions()) {
    testsupport::TempDir dir;
    const std::string path = dir.File("tabla.dbf");
    testsupport::WriteAll(path, bytes);
    return ImportFile(path, options);
}

}  // namespace dbfbytes
