#include "formats/uiecsvtrozos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/uiememoria.h"
#include "core/uiesolotexto.h"
#include "engine/uieimportacion.h"
#include "formats/uiecsv.h"

namespace {

ChunkSize chunkSize(size_t(384) << 10);

}  // namespace

size_t CsvChunkBytes() {
    return chunkSize.Get();
}

void SetCsvChunkBytes(size_t bytes) {
    chunkSize.Set(bytes);
}

CsvChunkSource::CsvChunkSource(const std::string& fileName, const TIEOptions& options,
                               const TIELogEvent& onLog)
    : fileName_(fileName),
      onLog_(onLog),
      quote_(CsvQuoteOf(options)),
      trim_(options.TrimValues),
      skipRows_(options.SkipRows) {
    fd_ = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) RaiseReadError(errno);
    stamp_ = StampOfOpenFile();
    size_ = stamp_.size;
    char head[3];
    const ssize_t n = ::pread(fd_, head, sizeof head, 0);
    if (n < 0) RaiseReadError(errno);
    encoding_ = EncodingFromMark(std::string_view(head, size_t(n)), mark_);
    EncodingGuess chosen = {"UTF-8", "UTF-8", kMarkReason};
    if (!options.Encoding.empty()) {
        // A forced encoding reads every byte, but a UTF-8 mark is no
        // character of the text whatever it is read as.
        chosen = {options.Encoding, EncodingLabel(options.Encoding), kForcedReason};
        DecodeWith(chosen);
        if (KnownEncoding(options.Encoding) != "UTF-8" || encoding_ != tcUtf8Marcado) mark_ = 0;
    } else if (encoding_ == tcUtf16LE || encoding_ == tcUtf16BE) {
        chosen.Name = chosen.Label = encoding_ == tcUtf16LE ? "UTF-16LE" : "UTF-16BE";
        DecodeWith(chosen);
    }
    StartOver();
    ReadStart();
    if (IsUtf8() && encoding_ == tcUtf8) chosen = SettleUtf8Start();
    if (text_.empty() && eof_) {
        empty_ = true;
        if (onLog) onLog("El archivo esta vacio.");
        return;
    }
    separator_ = CsvSeparatorOf(text_, quote_, options, onLog);
    LogEncoding(chosen, onLog);
    FindStart();
    LogTableStart(start_, onLog);
    cuts_.emplace(separator_, quote_);
}

CsvChunkSource::~CsvChunkSource() {
    if (fd_ >= 0) ::close(fd_);
}

void CsvChunkSource::RaiseReadError(int error) const {
    throw EIEError(
        Format("No se puede leer el archivo \"%s\": %s.", fileName_, FileErrorReason(error)));
}

CsvChunkSource::TStamp CsvChunkSource::StampOfOpenFile() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) RaiseReadError(errno);
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            st.st_ino, st.st_dev};
}

CsvChunkSource::TStamp CsvChunkSource::StampOfPath() const {
    struct stat st {};
    if (::stat(fileName_.c_str(), &st) != 0) return {};
    return {int64_t(st.st_size), int64_t(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
            st.st_ino, st.st_dev};
}

void CsvChunkSource::CheckUnchanged() const {
    // The open file may have been written to, or another put in its place.
    if (!(StampOfOpenFile() == stamp_) || !(StampOfPath() == stamp_))
        throw FileChangedError(fileName_);
}

void CsvChunkSource::StartOver() {
    if (::lseek(fd_, off_t(mark_), SEEK_SET) < 0) RaiseReadError(errno);
    raw_.clear();
    text_.clear();
    if (decoder_) decoder_->Reset();
    startDropped_ = false;
    eof_ = false;
    read_ = int64_t(mark_);
    atStart_ = true;
    if (cuts_) cuts_->Reset();
}

void CsvChunkSource::ReadStart() {
    // The separator is looked for in the first five lines; an unclosed
    // quote among them makes the whole text the sample.
    while ((text_.size() <= TextSampleBytes() || !SeparatorSampleComplete(text_, quote_)) &&
           ReadMore()) {
    }
    // The check of the start sees the text as decoded; the separator does
    // not depend on it (repairs never make ASCII).
    if (IsUtf8() && encoding_ == tcUtf8Marcado && !IsValidUtf8(text_))
        RequireTextPiece(DecodePiece(text_, encoding_), true, fileName_);
    else
        RequireTextPiece(text_, true, fileName_);
}

bool CsvChunkSource::ReadMore() {
    if (eof_) return false;
    const size_t block = CsvChunkBytes();
    const size_t had = raw_.size();
    raw_.resize(had + block);
    ssize_t n;
    do {
        n = ::read(fd_, raw_.data() + had, block);
    } while (n < 0 && errno == EINTR);
    if (n < 0) RaiseReadError(errno);
    raw_.resize(had + size_t(n));
    read_ += n;
    if (n == 0) eof_ = true;
    const size_t before = text_.size();
    if (IsUtf8()) {
        // UTF-8 is checked (and, after a mark, repaired) chunk by chunk on
        // the workers (ReadRecords), not here on the one reading thread.
        const size_t ready = eof_ ? raw_.size() : DecodableBytes(raw_, encoding_);
        text_.append(raw_.data(), ready);
        raw_.erase(0, ready);
    } else {
        // The decoder keeps a character cut by the block's end for the next.
        decoder_->Decode(raw_, eof_, text_);
        raw_.clear();
    }
    RequireTextPiece(std::string_view(text_).substr(before), false, fileName_);
    // Text waits here only for the end of a record (or of the lines the
    // separator is looked for in): one longer than an import may hold stops
    // the reading, not the machine.
    if (text_.size() > 2 * block) TIEMedidorMemoria(fileName_).Charge(int64_t(text_.size()));
    return n > 0;
}

void CsvChunkSource::FindStart() {
    for (;;) {
        start_ = FindTableStart(text_, eof_, separator_, quote_, trim_, skipRows_);
        // A forced count may reach beyond the start read so far.
        if (skipRows_ < 0 || start_.records >= skipRows_ || !ReadMore()) break;
    }
}

bool CsvChunkSource::Next(Chunk& chunk) {
    if (empty_) return false;
    if (atStart_ && !startDropped_) {
        // The lines above the table never reach a chunk.
        while (text_.size() < start_.bytes && ReadMore()) {
        }
        text_.erase(0, std::min(start_.bytes, text_.size()));
        startDropped_ = true;
    }
    const size_t target = CsvChunkBytes();
    for (;;) {
        const size_t cut = cuts_->Scan(text_, eof_);
        size_t take = 0;
        if (cut >= target)
            take = cut;
        else if (eof_)
            take = text_.size();
        if (take > 0 || eof_) {
            if (take == 0) return false;
            // The chunk takes the buffer; only what follows the cut is copied.
            chunk.Text.swap(text_);
            text_.assign(chunk.Text, take);
            chunk.Text.resize(take);
            cuts_->Drop(take);
            chunk.EndOffset = read_ - int64_t(raw_.size());
            chunk.IsFirst = atStart_;
            atStart_ = false;
            return true;
        }
        ReadMore();
    }
}

void CsvChunkSource::Rewind() {
    CheckUnchanged();
    secondPass_ = true;
    StartOver();
}

EncodingGuess CsvChunkSource::SettleUtf8Start() {
    if (IsValidUtf8(text_)) return {"UTF-8", "UTF-8", kValidUtf8Reason};
    EncodingGuess guess = GuessCodePage(CodePageSample(text_));
    DecodeWith(guess);
    StartOver();
    ReadStart();
    return guess;
}

void CsvChunkSource::DecodeWith(const EncodingGuess& encoding) {
    decoder_ = std::make_unique<TextDecoder>(encoding.Name);
}

void CsvChunkSource::Restart() {
    // Not UTF-8 after all: the whole file is read again, from its start, in
    // the code page of the chunk that showed it.
    std::string evidence;
    {
        const std::lock_guard<std::mutex> lock(evidenceLock_);
        evidence.swap(evidence_);
    }
    const EncodingGuess guess = GuessCodePage(CodePageSample(evidence));
    LogEncoding(guess, onLog_);
    DecodeWith(guess);
    StartOver();
    ReadStart();
    FindStart();
}

void CsvChunkSource::ReadRecords(const Chunk& chunk,
                                 const std::function<bool(TIERow&)>& onRecord) const {
    // Chunks end behind a line end, so none cuts a UTF-8 character: the file
    // is UTF-8 when every chunk is.
    std::string_view text = chunk.Text;
    std::string repaired;
    if (IsUtf8() && !IsValidUtf8(text)) {
        if (encoding_ == tcUtf8Marcado) {
            repaired = DecodePiece(text, encoding_);
            text = repaired;
        } else if (secondPass_) {
            throw FileChangedError(fileName_);
        } else {
            {
                const std::lock_guard<std::mutex> lock(evidenceLock_);
                if (evidence_.empty()) evidence_ = CodePageSample(text);
            }
            throw ERestartReading();
        }
    }
    TIECsvLector reader(separator_, quote_, trim_);
    TIERow row;
    reader.Read(text, [&](const std::vector<TIECsvLector::TCelda>& cells, std::string_view cellText,
                          size_t) {
        TIECsvLector::FillRow(row, cells, cellText);
        return onRecord(row);
    });
}
