// The pieces the DBF reader stands on: a bounds-checked binary file, the
// decoding of the table's single-byte code page to UTF-8, and the memo files
// (.fpt of FoxPro, .dbt of dBase) with their lookup beside the table.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

// Raises EIEError with the message followed by the file it concerns.
[[noreturn]] void RaiseDbfError(std::string_view message, const std::string& fileName);

// A file opened for reading whose size is known up front, so that every read
// can be checked against it. Reads past the end come back short, never fail.
class TDbfFile {
public:
    explicit TDbfFile(const std::string& fileName);
    ~TDbfFile();
    TDbfFile(const TDbfFile&) = delete;
    TDbfFile& operator=(const TDbfFile&) = delete;

    uint64_t Size() const { return size_; }
    const std::string& FileName() const { return fileName_; }
    // Reads up to count bytes at offset; returns how many were read.
    size_t ReadAt(uint64_t offset, void* buffer, size_t count);

private:
    std::string fileName_;
    std::FILE* file_ = nullptr;
    uint64_t size_ = 0;
    uint64_t position_ = 0;
};

// The iconv name of the code page of a language driver byte.
const char* DbfCodePage(uint8_t languageDriver);

// Decodes text of one single-byte code page to UTF-8. The 256 byte values are
// converted once through the core's code-page conversion, so a record costs a
// table lookup per byte instead of a conversion call per field.
class TDbfDecoder {
public:
    explicit TDbfDecoder(const char* codePage);
    // Appends the UTF-8 form of bytes to out.
    void Append(std::string_view bytes, std::string& out) const;
    // True when bytes are their own UTF-8 form (plain ASCII here).
    bool IsVerbatim(std::string_view bytes) const;
    std::string Decode(std::string_view bytes) const;

private:
    std::array<std::array<char, 4>, 256> utf8_{};
    std::array<uint8_t, 256> length_{};
    bool asciiVerbatim_ = true;
};

enum class TDbfMemoKind { Fpt, Dbt };

// The memo file of a table: the same name with extension .fpt, else .dbt,
// letter case ignored (files copied from other systems keep "CLIENTES.FPT").
// Empty when there is none.
std::string FindMemoFile(const std::string& tableFile);
TDbfMemoKind MemoKindOf(const std::string& memoFile);

class TDbfMemo {
public:
    TDbfMemo(const std::string& fileName, TDbfMemoKind kind);
    int BlockSize() const { return blockSize_; }
    // The raw bytes of the memo that starts at block; false when the block
    // lies outside the file or holds no text.
    bool Read(int64_t block, std::string& out);

private:
    bool ReadFpt(uint64_t offset, std::string& out);
    bool ReadDbt(uint64_t offset, std::string& out);

    TDbfFile file_;
    TDbfMemoKind kind_;
    int blockSize_ = 512;
};
