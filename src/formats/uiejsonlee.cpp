/*
 * Reads JSON files as rows in two stages. The reading thread cuts the text into chunks that end
 * between records, going by strings, brackets, commas and line ends; ReadRecords then parses a
 * chunk with simdjson, flattens nested objects and maps each key to a cell number. Workers share
 * the key table under a mutex and number keys as they arrive, so FieldsOfFirstPass renumbers them
 * by place in the file once the first pass is over. Rewind starts a second pass that uses those
 * numbers, provided the file is unchanged. Syntax errors from either stage are reported with line
 * and column.
 */
#include "formats/uiejsonlee.h"

#include <simdjson.h>

#include <algorithm>
#include <charconv>
#include <deque>
#include <filesystem>
#include <regex>

#include "core/uietexto.h"
#include "core/uieutf.h"
#include "engine/uieimportacion.h"

namespace fs = std::filesystem;
namespace od = simdjson::ondemand;

namespace {

// A target, not a limit: a chunk grows past it when its record or line is longer.
ChunkSize chunkSize(size_t(1) << 20);
constexpr std::string_view kBom = "\xEF\xBB\xBF";
constexpr size_t kNone = std::string_view::npos;
// Enough of the file's start to tell JSON Lines from a document.
constexpr size_t kStartBytes = size_t(64) << 10;
// Flattening recurses once a level: deeper objects keep their text.
constexpr int kMaxDepth = 64;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// NextListChunk also uses this to notice a missing value, as in "[,".
bool EndsScalar(char c) {
    return IsBlank(c) || c == ',' || c == ']' || c == '}' || c == ':';
}

// The end of the value that starts at at, found from its strings and
// brackets alone (the parser checks the rest); kNone when text ends first.
size_t LexicalValueEnd(std::string_view text, size_t at) {
    // at must lie on the value's first byte, inside text and past any blanks.
    const char first = text[at];
    if (first != '{' && first != '[' && first != '"') {
        // A number or word that touches the end of text may go on in bytes not read yet, so it
        // gives kNone; "12," gives 2.
        for (size_t i = at; i < text.size(); ++i)
            if (EndsScalar(text[i])) return i;
        return kNone;
    }
    int64_t depth = 0;
    bool inString = false;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            // A backslash takes the next byte with it, so \" does not close the string. A closing
            // quote always clears inString, but ends the value only at depth 0, when the value is
            // itself a string.
            if (c == '\\')
                ++i;
            else if (c == '"' && (inString = false, depth == 0))
                return i + 1;
        } else if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            // Both kinds of bracket share one counter. For {"a":[1]} the depth runs 1, 2, 1, 0 and
            // the result is 9; a mismatched pair such as [} is left for the parser to refuse.
            ++depth;
        } else if ((c == '}' || c == ']') && --depth == 0) {
            return i + 1;
        }
    }
    return kNone;
}

struct TextPosition {
    int64_t line = 1;
    int64_t column = 1;  // in characters
};

// Line and column of a byte of the file, counted again from its start: only
// an error needs them, and the workers never know their chunk's first line.
TextPosition PlaceOf(const std::string& fileName, int64_t offset) {
    TextPosition place;
    std::ifstream in(fileName, std::ios::binary);
    std::string block(size_t(1) << 16, '\0');
    int64_t done = 0;
    while (done < offset && in) {
        in.read(block.data(),
                std::streamsize(std::min<int64_t>(int64_t(block.size()), offset - done)));
        const auto got = size_t(in.gcount());
        for (size_t i = 0; i < got; ++i) {
            // UTF-8 continuation bytes (10xxxxxx) do not move the column, so a two-byte letter
            // counts once.
            const auto b = static_cast<unsigned char>(block[i]);
            if (b == '\n')
                ++place.line, place.column = 1;
            else if ((b & 0xC0) != 0x80)
                ++place.column;
        }
        done += int64_t(got);
        if (got == 0) break;
    }
    return place;
}

struct SyntaxErrorText {
    simdjson::error_code code;
    const char* text;
};
constexpr SyntaxErrorText kErrorTexts[] = {
    {simdjson::UTF8_ERROR, "el texto no es UTF-8 válido"},
    {simdjson::DEPTH_ERROR, "demasiados niveles de anidamiento"},
    {simdjson::NUMBER_ERROR, "número no válido"},
    {simdjson::STRING_ERROR, "cadena no válida"},
    {simdjson::UNESCAPED_CHARS, "carácter de control sin escapar dentro de una cadena"},
    {simdjson::UNCLOSED_STRING, "cadena sin cerrar"},
    {simdjson::T_ATOM_ERROR, "valor no válido"},
    {simdjson::F_ATOM_ERROR, "valor no válido"},
    {simdjson::N_ATOM_ERROR, "valor no válido"},
    {simdjson::INCOMPLETE_ARRAY_OR_OBJECT, "objeto o lista sin cerrar"},
    {simdjson::TRAILING_CONTENT, "contenido de más tras el valor"},
    {simdjson::CAPACITY, "registro demasiado grande"},
};

// The first byte of text that starts no UTF-8 character (text.size() when
// every one does): where a UTF-8 error lies, which the parser does not say.
size_t FirstInvalidUtf8(std::string_view text) {
    char32_t code;
    for (size_t i = 0; i < text.size();) {
        const size_t length = DecodeUtf8(text, i, code);
        if (length == 0) return i;
        i += length;
    }
    return text.size();
}

// Codes outside the table get the general text.
const char* ErrorText(simdjson::error_code code) {
    for (const SyntaxErrorText& e : kErrorTexts)
        if (e.code == code) return e.text;
    return "JSON mal formado";
}

// A number as the file writes it when it reads as a number of the text
// files' rules (digits, a sign, a point); one with an exponent is written
// out in full, so that it reads as the number it is.
std::string_view NumberText(od::value& value, std::deque<std::string>& owned) {
    // The token can carry the blanks that follow the number, which must not end up in the cell.
    std::string_view token = value.raw_json_token();
    while (!token.empty() && IsBlank(token.back()))
        token.remove_suffix(1);
    double number = 0;
    if (value.get_double().get(number)) {
        // Beyond a double's range yet well written: kept as its text.
        static const std::regex kJsonNumber(R"(-?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][-+]?[0-9]+)?)");
        // 1e400 matches and stays as written; 01 or 1. does not and is raised as an error.
        if (std::regex_match(token.begin(), token.end(), kJsonNumber)) return token;
        throw simdjson::simdjson_error(simdjson::NUMBER_ERROR);
    }
    // Without an exponent the file's own digits are returned, so 1.10 keeps its zero and a long
    // integer is not rounded to a double.
    if (token.find_first_of("eE") == kNone) return token;
    // 1.5e3 becomes 1500 and 2e-3 becomes 0.002. The largest double has 309 digits in this form,
    // so 400 characters hold it.
    char buffer[400];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::fixed);
    if (result.ec != std::errc()) return token;
    return owned.emplace_back(buffer, result.ptr);
}

std::string_view Minified(std::string_view json, std::deque<std::string>& owned) {
    // Dropping blanks never lengthens the text, so json.size() bytes are enough. Text that minify
    // refuses is kept as it stands.
    std::string& out = owned.emplace_back(json.size(), '\0');
    size_t length = 0;
    if (simdjson::minify(json.data(), json.size(), out.data(), length) != simdjson::SUCCESS)
        out.assign(json);
    else
        out.resize(length);
    return out;
}

}  // namespace

size_t JsonChunkBytes() {
    return chunkSize.Get();
}

void SetJsonChunkBytes(size_t bytes) {
    chunkSize.Set(bytes);
}

// ---- One chunk's records into rows, on a worker ----

class JsonChunkSource::ChunkReader {
public:
    // The start is derived from the end: a chunk of 100 bytes whose EndOffset is 350 begins at
    // byte 250. Error places are counted from it.
    ChunkReader(const JsonChunkSource& owner, const Chunk& chunk)
        : owner_(owner), chunk_(chunk), start_(chunk.EndOffset - int64_t(chunk.Text.size())) {}

    // In a JSON Lines file each line is one record; in a list the commas between elements are
    // skipped unchecked, because NextListChunk has checked them already.
    void Run(const std::function<bool(TIERow&)>& onRecord) {
        const std::string_view text = chunk_.Text;
        bool more = true;
        for (size_t at = 0; more && at < text.size();) {
            size_t end;
            if (owner_.lines_) {
                end = text.find('\n', at);
                if (end == kNone) end = text.size();
            } else {
                while (at < text.size() && (IsBlank(text[at]) || text[at] == ','))
                    ++at;
                if (at >= text.size()) break;
                end = LexicalValueEnd(text, at);
                // A list chunk ends right after its last element, so a number standing there has
                // no terminator and runs to the end of the text.
                if (end == kNone) end = text.size();
            }
            size_t first = at;
            while (first < end && IsBlank(text[first]))
                ++first;
            // A blank line leaves first at end and is passed over without counting as skipped.
            // onRecord gets the same row_ every time and stops the loop by returning false.
            if (first < end && Record(first, end)) more = onRecord(row_);
            at = owner_.lines_ ? end + 1 : end;
        }
        // Also done when onRecord stopped early, so the columns of the rows already delivered are
        // known.
        if (!owner_.secondPass_) owner_.NoteFirstSeen(start_, std::move(firstSeen_));
    }

private:
    // text points into the record, the parser's string buffer or owned_, and holds only until the
    // next record is parsed.
    struct ParsedCell {
        int cell;
        std::string_view text;
        bool null;
    };

    // Parses the record text[at, end); false when it is skipped.
    bool Record(size_t at, size_t end) {
        const std::string& text = chunk_.Text;
        od::document doc;
        simdjson::padded_string copy;
        simdjson::padded_string_view view;
        // simdjson may read SIMDJSON_PADDING bytes past a record. Spare capacity or later records
        // behind it serve as that room, and Hand reserves it; a chunk text without enough room has
        // the record copied instead.
        if (text.capacity() - at >= end - at + simdjson::SIMDJSON_PADDING) {
            view = simdjson::padded_string_view(text.data() + at, end - at, text.capacity() - at);
        } else {
            copy = simdjson::padded_string(text.data() + at, end - at);
            view = copy;
        }
        // Until iterate has succeeded, doc has no location that the handler could ask for.
        bool iterated = false;
        try {
            if (const auto error = parser_.iterate(view).get(doc))
                throw simdjson::simdjson_error(error);
            iterated = true;
            if (doc.type() != od::json_type::object) return Skip(at);
            // cells_ must be empty before Fields starts, as CellOf takes its size as the key's
            // place in the record.
            cells_.clear();
            owned_.clear();
            od::object object = doc.get_object();
            Fields(object, std::string(), owner_.depth_);
            // Past the object the document has no place left, unless more follows.
            const char* after = nullptr;
            if (!doc.current_location().get(after))
                throw simdjson::simdjson_error(simdjson::TRAILING_CONTENT);
        } catch (const simdjson::simdjson_error& e) {
            // Without a better place the error points at the record's first byte. The parser's
            // place is measured from view, which is right for the copy as well, and is capped at
            // the record's end.
            const char* place = nullptr;
            size_t within = 0;
            if (e.error() == simdjson::UTF8_ERROR)
                within = FirstInvalidUtf8(std::string_view(text).substr(at, end - at));
            else if (iterated && !doc.current_location().get(place) && place >= view.data())
                within = std::min(size_t(place - view.data()), end - at);
            owner_.RaiseSyntax(start_ + int64_t(at + within), ErrorText(e.error()));
        }
        // Must run before this method returns: the cells may point into copy, which dies with it.
        FillRow();
        return true;
    }

    // Outside strict mode the record is only counted, and only on the first pass, or a second one
    // would double the number in the warning.
    bool Skip(size_t at) {
        if (owner_.strict_) {
            const TextPosition place = PlaceOf(owner_.fileName_, start_ + int64_t(at));
            throw EIEError(
                Format("En \"%s\", línea %d, columna %d: el registro no es un objeto JSON.",
                       owner_.fileName_, place.line, place.column));
        }
        if (!owner_.secondPass_) ++owner_.skipped_;
        return false;
    }

    // The object's fields as cells, nested objects flattened while
    // depthLeft lasts; the number of fields.
    int Fields(od::object& object, const std::string& prefix, int depthLeft) {
        // Counts nulls and nested objects too, because the caller takes 0 to mean an empty object.
        int count = 0;
        for (auto field : object) {
            ++count;
            // {"a":{"b":1}} gives the name a.b. A key written "a.b" at the root gets the same
            // cell, and FillRow keeps the later value.
            std::string name(prefix);
            if (!prefix.empty()) name += '.';
            name += std::string_view(field.unescaped_key());
            od::value value = field.value();
            switch (value.type()) {
                case od::json_type::object: {
                    od::object inner = value.get_object();
                    // With a depth of 1, {"a":{"b":{"c":1}}} becomes the cell a.b holding {"c":1}:
                    // one level is spent on a, none is left for b.
                    if (depthLeft > 0) {
                        // An empty object flattens into nothing: it keeps its text.
                        if (Fields(inner, name, depthLeft - 1) == 0) Add(name, "{}");
                    } else {
                        Add(name, Minified(inner.raw_json(), owned_));
                    }
                    break;
                }
                // Lists are never spread over columns, whatever the depth; their JSON text becomes
                // the cell.
                case od::json_type::array: {
                    od::array list = value.get_array();
                    Add(name, Minified(list.raw_json(), owned_));
                    break;
                }
                case od::json_type::string:
                    Add(name, value.get_string());
                    break;
                case od::json_type::number:
                    Add(name, NumberText(value, owned_));
                    break;
                case od::json_type::boolean:
                    Add(name, bool(value.get_bool()) ? "true" : "false");
                    break;
                case od::json_type::null:
                    // type() goes by the first letter alone, so a misspelt null is caught only
                    // here.
                    if (!value.is_null()) throw simdjson::simdjson_error(simdjson::N_ATOM_ERROR);
                    // A null still asks for its cell, so a key that is null in every record gets a
                    // column.
                    cells_.push_back({CellOf(name), {}, true});
                    break;
            }
        }
        return count;
    }

    void Add(const std::string& name, std::string_view text) {
        // CellOf is evaluated before the push, while cells_.size() is still this key's place.
        cells_.push_back({CellOf(name), text, false});
    }

    // The cells in cell order; a key given twice keeps its last value.
    void FillRow() {
        // The <= makes the test demand strictly rising cells: 0, 2, 2 counts as unsorted, so
        // repeated keys also take the slow path.
        if (!std::is_sorted(
                cells_.begin(), cells_.end(),
                [](const ParsedCell& a, const ParsedCell& b) { return a.cell <= b.cell; })) {
            // The sort has to be stable: equal cells stay in the record's order, so the last one
            // overwrites the others below.
            std::stable_sort(
                cells_.begin(), cells_.end(),
                [](const ParsedCell& a, const ParsedCell& b) { return a.cell < b.cell; });
            std::vector<ParsedCell> kept;
            for (const ParsedCell& c : cells_) {
                if (!kept.empty() && kept.back().cell == c.cell)
                    kept.back() = c;
                else
                    kept.push_back(c);
            }
            cells_ = std::move(kept);
        }
        // Gaps become nulls: cells 0 and 3 give a value, two nulls and a value. The row ends at
        // its highest cell, so rows can differ in length.
        row_.SetCount(0);
        for (const ParsedCell& c : cells_) {
            while (row_.Count() < c.cell)
                row_.AppendNull();
            if (c.null)
                row_.AppendNull();
            else
                row_.Append(c.text);
        }
    }

    // Records of one file mostly repeat their keys in one order: the cell
    // of the key at the same place in the previous record is tried first.
    int CellOf(const std::string& name) {
        // Three steps, cheapest first: the same place in the previous record, this reader's own
        // cache, then the owner's table, which takes a lock. Each key new to this reader therefore
        // locks once per chunk.
        const size_t place = cells_.size();
        if (place < lastNames_.size() && lastNames_[place] == name) return lastCells_[place];
        int cell;
        if (const auto it = cache_.find(name); it != cache_.end()) {
            cell = it->second;
        } else {
            cell = owner_.CellOf(name);
            cache_.emplace(name, cell);
            // Lists the chunk's keys in order of appearance, from which the column order is built
            // later.
            firstSeen_.push_back(cell);
        }
        if (place >= lastNames_.size()) lastNames_.resize(place + 1), lastCells_.resize(place + 1);
        lastNames_[place] = name;
        lastCells_[place] = cell;
        return cell;
    }

    // Owner and chunk are only referenced and must outlive the reader; ReadRecords creates one for
    // a single call.
    const JsonChunkSource& owner_;
    const Chunk& chunk_;
    const int64_t start_;  // the chunk's first byte in the file
    // One parser serves all records of the chunk, so its buffers are reused.
    od::parser parser_;
    std::vector<ParsedCell> cells_;
    std::deque<std::string> owned_;  // texts made here; a deque never moves them
    std::unordered_map<std::string, int> cache_;
    std::vector<std::string> lastNames_;
    std::vector<int> lastCells_;
    std::vector<int> firstSeen_;
    TIERow row_;
};

// ---- The file, cut into chunks on the reading thread ----

JsonChunkSource::JsonChunkSource(const std::string& fileName, const TIEOptions& options)
    : fileName_(fileName),
      depth_(std::clamp(options.JsonDepth, 0, kMaxDepth)),
      strict_(options.Strict) {
    in_.open(fileName, std::ios::binary);
    if (!in_) throw EIEError(Format("No se puede abrir el archivo \"%s\".", fileName));
    // Taken before anything is read; CheckUnchanged compares against it.
    stamp_ = StampOfFile();
    size_ = stamp_.size;
    const std::string ext = ExtractFileExt(fileName);
    // The extension settles it for these names; for others StartOver may still find JSON Lines
    // from the content.
    lines_ = SameTextAscii(ext, ".jsonl") || SameTextAscii(ext, ".ndjson");
    StartOver();
}

JsonChunkSource::~JsonChunkSource() = default;

JsonChunkSource::FileStamp JsonChunkSource::StampOfFile() const {
    std::error_code ec;
    FileStamp stamp;
    stamp.size = int64_t(fs::file_size(fileName_, ec));
    if (ec) return {};
    stamp.modified = int64_t(fs::last_write_time(fileName_, ec).time_since_epoch().count());
    return stamp;
}

// Appends at least want bytes to text_, or what the file has left, and returns false when nothing
// was added. text_ may move in memory, so callers keep offsets across this call, never pointers or
// views.
bool JsonChunkSource::ReadMore(size_t want) {
    if (eof_) return false;
    const size_t block = std::max(want, JsonChunkBytes());
    const size_t before = text_.size();
    text_.resize(before + block);
    in_.read(text_.data() + before, std::streamsize(block));
    const auto got = size_t(in_.gcount());
    text_.resize(before + got);
    // Reaching the end sets the stream's fail flag too, which is normal here; only bad() means
    // that reading failed.
    if (in_.bad()) throw EIEError(Format("No se puede leer el archivo \"%s\".", fileName_));
    if (got < block) eof_ = true;
    return got > 0;
}

void JsonChunkSource::StartOver() {
    // A pass that reached the end leaves the stream failed, and seekg would then do nothing.
    in_.clear();
    in_.seekg(0);
    text_.clear();
    textStart_ = 0;
    eof_ = false;
    atStart_ = true;
    listDone_ = false;
    afterElement_ = false;
    sawComma_ = false;
    ReadMore(kStartBytes);
    scan_ = std::string_view(text_).substr(0, kBom.size()) == kBom ? kBom.size() : 0;
    const size_t at = SkipBlanks(scan_);
    empty_ = at >= text_.size();
    // A file known as JSON Lines needs no search for a list: its chunks start at scan_.
    if (empty_ || lines_) return;
    if (text_[at] == '{') {
        // An object that ends its line with more after it can be no single
        // document: JSON Lines.
        const size_t lineEnd = text_.find('\n', at);
        const size_t end = lineEnd == kNone
                               ? kNone
                               : LexicalValueEnd(std::string_view(text_).substr(0, lineEnd), at);
        if (end != kNone) {
            // In {"a":1} followed by a line {"a":2}, the first value closes on its own line and
            // text follows: JSON Lines. If only blanks follow, or the object is still open at the
            // line's end, it is taken as a root object holding a list.
            size_t next = end;
            while (next < text_.size() && IsBlank(text_[next]))
                ++next;
            if (next < text_.size()) {
                lines_ = true;
                return;
            }
        }
        envelope_ = true;
    } else if (text_[at] != '[') {
        RaiseSyntax(Offset(at),
                    "se esperaba una lista de objetos, un objeto por línea o un objeto "
                    "con una lista");
    }
    FindList();
}

// Reads on as needed, so a result equal to text_.size() means the end of the file; callers test
// for just that.
size_t JsonChunkSource::SkipBlanks(size_t at) {
    for (;;) {
        while (at < text_.size() && IsBlank(text_[at]))
            ++at;
        if (at < text_.size() || !ReadMore()) return at;
    }
}

size_t JsonChunkSource::ValueEndReading(size_t at) {
    for (;;) {
        const size_t end = LexicalValueEnd(text_, at);
        if (end != kNone) return end;
        // Doubling what is read keeps the rescans of a long value linear.
        if (!ReadMore(text_.size())) {
            // A number or word may end with the file; an object, list or string may not.
            if (std::string_view("{[\"").find(text_[at]) == kNone) return text_.size();
            RaiseSyntax(Offset(at), "valor sin cerrar al final del archivo");
        }
    }
}

// Leaves scan_ just past the list's opening bracket, where NextListChunk takes over.
void JsonChunkSource::FindList() {
    size_t at = SkipBlanks(scan_);
    if (!envelope_) {
        scan_ = at + 1;
        return;
    }
    // The root object's members up to the first one whose value is a list.
    for (at = SkipBlanks(at + 1);;) {
        // Met for {} and also after the last member, when the loop comes round with at still on
        // the brace.
        if (at < text_.size() && text_[at] == '}')
            throw EIEError(
                Format("El archivo \"%s\" no contiene una lista de objetos: ni la raíz "
                       "es una lista ni el objeto raíz tiene un miembro que lo sea.",
                       fileName_));
        std::string key;
        at = MemberValue(at, key);
        // The search stops at the first list; a second one is noticed by CheckAfterList once this
        // one has been read.
        if (text_[at] == '[') {
            listKey_ = key;
            scan_ = at + 1;
            return;
        }
        at = SkipBlanks(ValueEndReading(at));
        if (at < text_.size() && text_[at] == ',') {
            at = SkipBlanks(at + 1);
            continue;
        }
        if (at >= text_.size() || text_[at] != '}')
            RaiseSyntax(Offset(at), "se esperaba ',' o '}'");
    }
}

size_t JsonChunkSource::MemberValue(size_t at, std::string& key) {
    if (at >= text_.size() || text_[at] != '"')
        RaiseSyntax(Offset(at), "se esperaba el nombre de un miembro");
    const size_t keyEnd = ValueEndReading(at);
    // The raw text between the quotes, escapes untouched: for "ab" at 0 the end is 4, and two
    // characters from 1 are taken. It serves for messages only.
    key = text_.substr(at + 1, keyEnd - at - 2);
    at = SkipBlanks(keyEnd);
    if (at >= text_.size() || text_[at] != ':') RaiseSyntax(Offset(at), "se esperaba ':'");
    at = SkipBlanks(at + 1);
    if (at >= text_.size()) RaiseSyntax(Offset(at), "objeto sin cerrar al final del archivo");
    return at;
}

// Runs before the last chunk is handed out, so an error behind the list is raised before its final
// records are delivered.
void JsonChunkSource::CheckAfterList(size_t at) {
    at = SkipBlanks(at);
    if (envelope_) {
        while (at < text_.size() && text_[at] == ',') {
            std::string key;
            at = MemberValue(SkipBlanks(at + 1), key);
            if (text_[at] == '[')
                throw EIEError(
                    Format("El objeto raíz de \"%s\" tiene más de una lista (\"%s\" y "
                           "\"%s\"): no se sabe cuál contiene los registros.",
                           fileName_, listKey_, key));
            at = SkipBlanks(ValueEndReading(at));
        }
        if (at >= text_.size() || text_[at] != '}')
            RaiseSyntax(Offset(at), "se esperaba ',' o '}'");
        at = SkipBlanks(at + 1);
    }
    if (at < text_.size()) RaiseSyntax(Offset(at), "contenido de más tras la lista");
}

bool JsonChunkSource::Next(Chunk& chunk) {
    if (empty_) return false;
    return lines_ ? NextLines(chunk) : NextListChunk(chunk);
}

bool JsonChunkSource::NextLines(Chunk& chunk) {
    const size_t target = JsonChunkBytes();
    // ReadMore does the work in the condition; the loop ends with a full target or at the end of
    // the file.
    while (text_.size() - scan_ < target && ReadMore()) {
    }
    if (scan_ >= text_.size()) return false;
    // The last line end within the chunk's size, else the first one after it.
    size_t cut = text_.rfind('\n', scan_ + target - 1);
    // With a target of 100 and line ends at 40, 95 and 120, the cut is 95 and the chunk takes 96
    // bytes. With no line end in reach, the search goes on behind the target.
    if (cut == kNone || cut < scan_) {
        size_t from = scan_ + target;
        while ((cut = text_.find('\n', std::min(from, text_.size()))) == kNone) {
            // What has been searched is not searched again; each read asks for as much as is
            // already held.
            from = text_.size();
            if (!ReadMore(text_.size())) break;
        }
    }
    // A last line without a line end goes out with the rest of the text.
    Hand(chunk, cut == kNone ? text_.size() : cut + 1);
    return true;
}

// Checks the commas between elements and gathers whole elements up to the target size.
// afterElement_ and sawComma_ are members because a chunk can end right after an element, leaving
// its comma to the next call.
bool JsonChunkSource::NextListChunk(Chunk& chunk) {
    if (listDone_) return false;
    size_t first = kNone, last = kNone;
    for (size_t at = scan_;;) {
        at = SkipBlanks(at);
        if (at >= text_.size()) RaiseSyntax(Offset(at), "lista sin cerrar al final del archivo");
        const char c = text_[at];
        if (c == ']') {
            if (sawComma_) RaiseSyntax(Offset(at), "coma de más antes de ']'");
            listDone_ = true;
            CheckAfterList(at + 1);
            break;
        }
        if (afterElement_) {
            if (c != ',') RaiseSyntax(Offset(at), "se esperaba ',' o ']'");
            afterElement_ = false;
            sawComma_ = true;
            ++at;
            continue;
        }
        // A comma, colon or closing brace where an element should start, as in [1,,2].
        if (EndsScalar(c)) RaiseSyntax(Offset(at), "se esperaba un valor");
        const size_t end = ValueEndReading(at);
        if (first == kNone) first = at;
        last = at = end;
        afterElement_ = true;
        sawComma_ = false;
        if (last - first >= JsonChunkBytes()) break;
    }
    // An empty list, or one whose last element already went out with the previous chunk.
    if (first == kNone) return false;
    // Starts the chunk at its first element, leaving out the comma and blanks before it.
    scan_ = first;
    Hand(chunk, last);
    return true;
}

void JsonChunkSource::Hand(Chunk& chunk, size_t end) {
    // The parser reads a little past a record: the chunk's text has room
    // for that behind its end.
    chunk.Text.clear();
    chunk.Text.reserve(end - scan_ + simdjson::SIMDJSON_PADDING);
    chunk.Text.append(text_, scan_, end - scan_);
    // Has to be computed before textStart_ moves on below.
    chunk.EndOffset = Offset(end);
    chunk.IsFirst = atStart_;
    atStart_ = false;
    // Drops everything up to end and brings the rest to the front, so positions found earlier no
    // longer hold and scan_ returns to 0.
    text_.erase(0, end);
    textStart_ += int64_t(end);
    scan_ = 0;
}

// Each call builds its own reader, so workers share only the key table, the first-seen lists and
// the skipped count.
void JsonChunkSource::ReadRecords(const Chunk& chunk,
                                  const std::function<bool(TIERow&)>& onRecord) const {
    ChunkReader(*this, chunk).Run(onRecord);
}

void JsonChunkSource::Rewind() {
    CheckUnchanged();
    // From here on readers neither note first-seen cells nor count skipped records; the first pass
    // has settled both.
    secondPass_ = true;
    StartOver();
}

void JsonChunkSource::CheckUnchanged() const {
    if (!(StampOfFile() == stamp_)) throw FileChangedError(fileName_);
}

// Always throws, and callers rely on it: many index text_ right after a check that ends here.
void JsonChunkSource::RaiseSyntax(int64_t offset, const std::string& what) const {
    const TextPosition place = PlaceOf(fileName_, offset);
    throw EIEError(Format("Error de sintaxis JSON en \"%s\", línea %d, columna %d: %s.", fileName_,
                          place.line, place.column, what));
}

int JsonChunkSource::CellOf(const std::string& name) const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    // The next free number is offered; emplace ignores it when the name is already known.
    const auto [it, added] = cellOf_.emplace(name, int(names_.size()));
    if (added) names_.push_back(name);
    return it->second;
}

void JsonChunkSource::NoteFirstSeen(int64_t chunkStart, std::vector<int>&& cells) const {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    // Filed under the chunk's start, not by the order in which workers finish.
    firstSeen_[chunkStart] = std::move(cells);
}

// To be called when the first pass is over, since it renumbers the cells. If a later chunk
// registered b as 0 and the first chunk then a as 1, Cells becomes 1, 0 and Names a, b: Cells[i]
// is the first-pass cell of column i.
NamedFields JsonChunkSource::FieldsOfFirstPass(const TIELogEvent& onLog) {
    std::lock_guard<std::mutex> lock(fieldsMutex_);
    NamedFields fields;
    std::vector<bool> placed(names_.size());
    for (const auto& chunkCells : firstSeen_)
        for (int cell : chunkCells.second)
            if (!placed[size_t(cell)]) placed[size_t(cell)] = true, fields.Cells.push_back(cell);
    // Names that no noted chunk lists go last, in the order of their numbers.
    for (size_t cell = 0; cell < names_.size(); ++cell)
        if (!placed[cell]) fields.Cells.push_back(int(cell));
    for (size_t i = 0; i < fields.Cells.size(); ++i) {
        fields.Names.push_back(names_[size_t(fields.Cells[i])]);
        // Gives the name its final number, so rows of a second pass come in column order. Readers'
        // caches end with their chunk and keep no old numbers.
        cellOf_[fields.Names.back()] = int(i);
    }
    names_ = fields.Names;
    firstSeen_.clear();
    if (const int64_t skipped = skipped_.load(); skipped > 0 && onLog)
        onLog(Format(lines_
                         ? "AVISO: se han omitido %d línea(s) de \"%s\" que no son un objeto JSON."
                         : "AVISO: se han omitido %d elemento(s) de la lista de \"%s\" que no "
                           "son un objeto JSON.",
                     skipped, ExtractFileName(fileName_)));
    return fields;
}
