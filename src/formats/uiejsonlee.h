// A JSON file read in chunks of whole records: JSON Lines (one object a
// line) or a list of objects, at the root or as the one list member of the
// root object (the envelope of an API's answer: {"data": [...]}). The list's
// brackets and commas are followed here as the file streams past; each
// record is parsed on its own by simdjson, on any thread. The records' keys
// become the columns, in the order the file first shows them; nested objects
// are flattened into "padre.hijo" names down to the depth asked for, and
// lists and deeper objects keep their JSON text.
#pragma once

#include <atomic>
#include <cstdint>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/uieengine.h"
#include "engine/uietrozos.h"

class JsonChunkSource : public ChunkSource {
public:
    // Opens the file and finds its form; raises EIEError with the file's
    // name, line and column when its start is not one of the two forms.
    JsonChunkSource(const std::string& fileName, const TIEOptions& options);
    ~JsonChunkSource() override;
    JsonChunkSource(const JsonChunkSource&) = delete;
    JsonChunkSource& operator=(const JsonChunkSource&) = delete;

    bool IsEmpty() const override { return empty_; }
    bool Next(Chunk& chunk) override;
    void ReadRecords(const Chunk& chunk,
                     const std::function<bool(TIERow&)>& onRecord) const override;
    int64_t Length() const override { return size_; }
    void Rewind() override;
    // Nothing here raises ERestartReading (JSON is UTF-8 only): a plain restart.
    void Restart() override { StartOver(); }
    void CheckUnchanged() const override;
    bool RecordsNameFields() const override { return true; }
    NamedFields FieldsOfFirstPass(const TIELogEvent& onLog) override;

private:
    class ChunkReader;
    struct FileStamp {
        int64_t size = -1;
        int64_t modified = 0;
        bool operator==(const FileStamp&) const = default;
    };
    FileStamp StampOfFile() const;
    void StartOver();
    // Appends at least min(want, what is left) bytes of the file to text_;
    // false at the end of the file.
    bool ReadMore(size_t want = 0);
    // Positions in the file and in text_.
    int64_t Offset(size_t at) const { return textStart_ + int64_t(at); }
    [[noreturn]] void RaiseSyntax(int64_t offset, const std::string& what) const;
    // Skips blanks from at, reading on as needed; the position of the next
    // byte, or text_.size() at the end of the file.
    size_t SkipBlanks(size_t at);
    // The end of the value starting at at (lexically: strings and brackets),
    // reading on as needed; raises at the end of the file.
    size_t ValueEndReading(size_t at);
    // The list's start: the root's '[' or the one list member of the root
    // object; scan_ is left on the first element (or the closing bracket).
    void FindList();
    // A member of the root object from its name on: the name in key, and
    // the position of its value.
    size_t MemberValue(size_t at, std::string& key);
    // After the list's closing bracket: the rest of the root object, which
    // may hold no other list, and nothing after it.
    void CheckAfterList(size_t at);
    bool NextLines(Chunk& chunk);
    bool NextListChunk(Chunk& chunk);
    void Hand(Chunk& chunk, size_t end);
    // The cell of a field name, registering it when it is new.
    int CellOf(const std::string& name) const;
    void NoteFirstSeen(int64_t chunkStart, std::vector<int>&& cells) const;

    std::string fileName_;
    std::ifstream in_;
    FileStamp stamp_;
    int64_t size_ = 0;
    int depth_ = 1;
    bool strict_ = false;
    bool lines_ = false;
    bool envelope_ = false;
    bool empty_ = false;
    bool atStart_ = true;
    bool listDone_ = false;
    bool afterElement_ = false;  // in the list, behind an element
    bool sawComma_ = false;      // in the list, behind a comma
    bool secondPass_ = false;
    std::string listKey_;  // the envelope's member that holds the list
    std::string text_;     // bytes read and not yet handed out
    int64_t textStart_ = 0;
    size_t scan_ = 0;  // in text_: where the next chunk's records start
    bool eof_ = false;

    // The field names, shared by the workers.
    mutable std::mutex fieldsMutex_;
    mutable std::unordered_map<std::string, int> cellOf_;
    mutable std::vector<std::string> names_;  // by cell
    // Per chunk of the first pass (by its start in the file), the cells in
    // the order the chunk first met them: the file's order of the fields.
    mutable std::map<int64_t, std::vector<int>> firstSeen_;
    mutable std::atomic<int64_t> skipped_{0};
};

// The size a chunk aims at; tests make it small to cut files everywhere.
size_t JsonChunkBytes();
void SetJsonChunkBytes(size_t bytes);  // 0: the default
