// A file read as whole records in chunks, for an import that streams: the
// chunks come one after another from one thread, and each is parsed into its
// records on any thread, many at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"

// Raised by ReadRecords when a chunk shows that the file is not in the encoding its
// start suggested: whatever was gathered is void; Restart starts over.
class ERestartReading : public std::exception {
public:
    const char* what() const noexcept override { return "el archivo se lee de nuevo"; }
};

// The fields of a format whose records name their own, found by a first
// pass: the names in the order the file first shows them, and for each the
// cell its values took in the rows of that pass.
struct NamedFields {
    TIEStringArray Names;
    std::vector<int> Cells;
};

struct Chunk {
    std::string Text;       // whole records, as the reader's text
    int64_t EndOffset = 0;  // bytes of the file read up to the chunk's end
    bool IsFirst = false;   // the chunk is the file's first
};

// The size of the chunks a reader cuts its file into: its default, or the
// size a test sets to get many chunks out of a small file (0: the default).
class ChunkSize {
public:
    explicit ChunkSize(size_t byDefault) : byDefault_(byDefault) {}
    size_t Get() const {
        const size_t set = set_.load();
        return set ? set : byDefault_;
    }
    void Set(size_t bytes) { set_ = bytes; }

private:
    const size_t byDefault_;
    std::atomic<size_t> set_{0};
};

class ChunkSource {
public:
    virtual ~ChunkSource() = default;
    // Records the file holds nothing of (an empty text): no chunk ever comes.
    virtual bool IsEmpty() const = 0;
    // The next chunk in file order; false at the end.
    virtual bool Next(Chunk& chunk) = 0;
    // Hands the chunk's records, in order, to onRecord (false stops); the
    // row is valid only during the call. Safe on several threads at once.
    virtual void ReadRecords(const Chunk& chunk,
                             const std::function<bool(TIERow&)>& onRecord) const = 0;
    // The file's size in bytes, the total of the chunks' positions.
    virtual int64_t Length() const = 0;
    // Back to the first chunk, for the second pass; raises EIEError when
    // the file is no longer the one the first pass read.
    virtual void Rewind() = 0;
    // Back to the first chunk of the first pass after ERestartReading, in the
    // encoding the file turned out to have.
    virtual void Restart() = 0;
    // Raises EIEError when the file changed since it was opened.
    virtual void CheckUnchanged() const = 0;
    // True for a format whose records name their fields (no header record).
    virtual bool RecordsNameFields() const { return false; }
    // After the first pass of such a format: its fields, logging through
    // onLog what the pass skipped. From then on ReadRecords gives the cells in the
    // order of the names. The cells of the first pass follow the order in
    // which the workers met the fields, which is not always the file's.
    virtual NamedFields FieldsOfFirstPass(const TIELogEvent& onLog) {
        (void)onLog;
        return {};
    }
};
