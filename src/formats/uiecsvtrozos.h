// A delimited text file read in chunks of whole records: decoded as
// DecodeTextFile decodes it, its separator found as the importer finds it,
// and cut behind line ends outside quotes. Each chunk is parsed on its own,
// and the records of all chunks are those of the whole text. The encoding is
// settled on the file's start; a later chunk that is not the UTF-8 the start
// was makes the reading start over in the code page that chunk shows.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/uietexto.h"
#include "engine/uieengine.h"
#include "engine/uietrozos.h"
#include "formats/uiecsvlee.h"
#include "formats/uieiniciotabla.h"

class CsvChunkSource : public ChunkSource {
public:
    // Opens the file, reads its start (the text check, the encoding and the
    // separator found and logged through onLog, or "El archivo esta vacio.").
    CsvChunkSource(const std::string& fileName, const TIEOptions& options,
                   const TIELogEvent& onLog);
    ~CsvChunkSource() override;
    CsvChunkSource(const CsvChunkSource&) = delete;
    CsvChunkSource& operator=(const CsvChunkSource&) = delete;

    bool IsEmpty() const override { return empty_; }
    bool Next(Chunk& chunk) override;
    void ReadRecords(const Chunk& chunk,
                     const std::function<bool(TIERow&)>& onRecord) const override;
    int64_t Length() const override { return size_; }
    void Rewind() override;
    void Restart() override;
    void CheckUnchanged() const override;

    char Separator() const { return separator_; }

private:
    struct TStamp {
        int64_t size = -1;
        int64_t modified = 0;  // nanoseconds
        ino_t inode = 0;
        dev_t device = 0;
        bool operator==(const TStamp&) const = default;
    };
    TStamp StampOfPath() const;
    TStamp StampOfOpenFile() const;
    [[noreturn]] void RaiseReadError(int error) const;
    // Reads the next block of bytes and appends what can be decoded of it to
    // text_; false (and nothing read) at the end of the file.
    bool ReadMore();
    void StartOver();
    // Reads until the text's start suffices for the checks of its start.
    void ReadStart();
    // The encoding of an unmarked start: UTF-8, or the code page it is
    // then read again in.
    EncodingGuess SettleUtf8Start();
    // Where the table starts in the text read so far.
    void FindStart();
    // Any other encoding is decoded as it is read.
    void DecodeWith(const EncodingGuess& encoding);
    // The text is kept as read, its UTF-8 checked when a chunk is parsed.
    bool IsUtf8() const { return !decoder_; }

    std::string fileName_;
    int fd_ = -1;
    TStamp stamp_;
    int64_t size_ = 0;
    TIECodificacion encoding_ = tcUtf8;
    std::unique_ptr<TextDecoder> decoder_;  // none: UTF-8, kept as read
    TIELogEvent onLog_;
    size_t mark_ = 0;
    // A chunk that turned out not to be UTF-8, kept for Restart to judge.
    mutable std::mutex evidenceLock_;
    mutable std::string evidence_;
    char quote_;
    char separator_ = ';';
    bool trim_;
    int32_t skipRows_;
    TableStart start_;           // the lines above the table, left out
    bool startDropped_ = false;  // from the text of this reading
    bool empty_ = false;
    bool atStart_ = true;  // the next chunk is the file's first
    bool secondPass_ = false;
    std::string raw_;   // bytes read and not yet decoded
    std::string text_;  // decoded text not yet handed out; starts with a record
    bool eof_ = false;
    int64_t read_ = 0;  // bytes read from the file
    std::optional<TIECsvCortes> cuts_;
};

// The size a chunk aims at; tests make it small to cut files everywhere.
size_t CsvChunkBytes();
void SetCsvChunkBytes(size_t bytes);  // 0: the default
