// Reading BIFF record streams: the record reader with its string forms, and
// the shared-string table whose strings run on across CONTINUE records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Turns the byte strings of BIFF5 and older files into UTF-8. The workbook's
// CODEPAGE record chooses the code page; Windows-1252 until it is seen.
class TIEBiffCodePage {
public:
    // Takes the value of a CODEPAGE record; unknown values keep Windows-1252.
    void Set(uint16_t codePage);
    std::string Decode(std::string_view bytes) const;

private:
    const char* name_ = "CP1252";
};

// Appends the UTF-8 form of BIFF8 8-bit characters, code points 0 to 255
// (16-bit ones are UTF-16LE: AppendUtf16Le of core/uieutf.h).
void AppendLatin1(std::string& out, std::string_view bytes);

// Sequential reader of the records of an in-memory stream. The stream must
// outlive the reader; bodies are views into it.
class TIEBiff {
public:
    TIEBiff(std::string_view stream, std::string fileName);

    // Moves to the next record: false when fewer than 4 bytes remain. A record
    // whose body runs past the end of the stream raises EIEError.
    bool Next();
    uint16_t Id() const { return id_; }
    size_t Length() const { return body_.size(); }
    std::string_view Body() const { return body_; }

    // Field readers advance the position; past the body's end they give 0.
    uint8_t Byte();
    uint16_t Word();
    uint32_t Dword();
    double Double();
    void Skip(size_t n);
    size_t Remaining() const { return body_.size() - pos_; }
    // EIEError when the current body is shorter than a record of its kind must be.
    void Require(size_t length, std::string_view record) const;

    // Positions the stream so that the next record read starts at offset;
    // false (nothing moved) when the offset lies outside the stream.
    bool Seek(uint64_t offset);

    // A string inside the current body: a character count of 8 or 16 bits,
    // then the BIFF8 form (option byte, characters of 1 or 2 bytes, rich-text
    // runs and extended data skipped) or the older form (bytes decoded with
    // codePage). A string longer than what is left of its record raises EIEError.
    std::string ReadString(bool count16, bool biff8, const TIEBiffCodePage& codePage);

    [[noreturn]] void Damaged(const std::string& detail) const;

private:
    std::string_view stream_;
    std::string fileName_;
    size_t next_ = 0;
    size_t recordOffset_ = 0;
    uint16_t id_ = 0;
    std::string_view body_;
    size_t pos_ = 0;
};

// The shared-string table: the body of the SST record and of the CONTINUE
// records after it, read as one sequence of segments.
class TIESst {
public:
    void AddSegment(std::string_view body) { segments_.push_back(body); }
    bool Empty() const { return segments_.empty(); }
    // Reads up to count strings, starting after the two counts of the SST
    // body. When the segments end between strings, the strings read so far
    // are kept; when they end inside a string, biff raises EIEError.
    std::vector<std::string> Parse(uint32_t count, const TIEBiff& biff);

private:
    bool AtEnd();
    uint8_t Byte();
    uint16_t Word();
    uint32_t Dword();
    void Skip(uint64_t n);

    std::vector<std::string_view> segments_;
    size_t segment_ = 0;
    size_t pos_ = 0;
};

// Hexadecimal text of a record id for messages ("0x00FC").
std::string RecordIdText(uint16_t id);
