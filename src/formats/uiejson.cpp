/*
 * Turns JSON text into table rows and table rows into JSON text. On import a JsonChunkSource cuts
 * the file and parses its records; Import drains it on one thread and asks for the column names
 * last, while OpenChunks hands the source over for the caller to drive. On export rows are pulled
 * one at a time, and each cell goes through AppendJsonValue by its column's kind, falling back to
 * a JSON string when the text does not fit that kind. Output gathers in a buffer that is written
 * piece by piece, so a long table is never held as one text.
 */
#include "formats/uiejson.h"

#include <charconv>
#include <cmath>

#include "core/uietexto.h"
#include "core/uieutf.h"
#include "engine/uieimportacion.h"
#include "formats/uiejsonlee.h"

namespace {

const char* const kHex = "0123456789abcdef";

void AppendEscaped(std::string& out, unsigned char c) {
    switch (c) {
        case '"':
            out += "\\\"";
            return;
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        case '\b':
            out += "\\b";
            return;
        case '\f':
            out += "\\f";
            return;
        default:
            out += "\\u00";
            out += kHex[c >> 4];
            out += kHex[c & 15];
    }
}

// Bytes from 0x80 up are listed so that AppendJsonString stops to check them as UTF-8; valid ones
// are still copied unescaped.
bool NeedsEscape(unsigned char c) {
    return c < 0x20 || c == '"' || c == '\\' || c >= 0x80;
}

// The canonical text of a number column as a JSON number; false when it is
// none (it is then written as a string, never lost).
bool AppendJsonNumber(std::string& out, TIEFieldKind kind, std::string_view text) {
    // Large enough for both kinds: the shortest form of a double takes at most 24 characters, an
    // int64_t 20.
    char buffer[32];
    std::to_chars_result written{};
    if (kind == fkFloat) {
        double value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        // The whole text has to be read, so "12abc" is refused. from_chars also takes "inf" and
        // "nan", which JSON cannot write as numbers.
        if (read.ec != std::errc() || read.ptr != text.data() + text.size() ||
            !std::isfinite(value))
            return false;
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
    } else {
        int64_t value = 0;
        const auto read = std::from_chars(text.data(), text.data() + text.size(), value);
        if (read.ec != std::errc() || read.ptr != text.data() + text.size()) return false;
        // Written back for the comparison below; "-0" reads as 0 and therefore stays text too.
        written = std::to_chars(buffer, buffer + sizeof buffer, value);
        // Only the integer's own digits: "007" or "+7" is a code, kept as text.
        if (std::string_view(buffer, size_t(written.ptr - buffer)) != text) return false;
    }
    out.append(buffer, written.ptr);
    return true;
}

bool WantsJsonLines(const std::string& fileName, const TIEOptions& options) {
    const std::string ext = ExtractFileExt(fileName);
    return options.JsonLines || SameTextAscii(ext, ".jsonl") || SameTextAscii(ext, ".ndjson");
}

constexpr size_t kPieceBytes = size_t(1) << 20;  // written to the file at a time

}  // namespace

// Clean stretches are copied in one go: for a"b the loop stops at 1, appends a and the escaped
// quote, sets plain to 2, and the last append adds b.
void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    size_t plain = 0;  // start of the stretch copied as it is
    for (size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (!NeedsEscape(c)) {
            ++i;
            continue;
        }
        if (c >= 0x80) {
            char32_t code;
            if (const size_t length = DecodeUtf8(text, i, code)) {
                i += length;
                continue;
            }
        }
        out.append(text.substr(plain, i - plain));
        if (c >= 0x80)
            AppendUtf8(out, kReplacementChar);
        else
            AppendEscaped(out, c);
        // One byte is replaced at a time, so two stray bytes in a row give two U+FFFD.
        plain = ++i;
    }
    out.append(text.substr(plain));
    out += '"';
}

// A break means the text does not fit its kind; it then reaches the string at the end, so no cell
// is dropped.
void AppendJsonValue(std::string& out, TIEFieldKind kind, std::string_view text) {
    switch (kind) {
        case fkInteger:
        case fkLargeInt:
        case fkFloat:
            if (AppendJsonNumber(out, kind, text)) return;
            break;
        case fkBool:
            if (text == "1" || text == "0") {
                out += text == "1" ? "true" : "false";
                return;
            }
            break;
        case fkDateTime:
            // ISO 8601 puts a T between the date and the time.
            if (text.size() > 10 && text[10] == ' ') {
                // text is only a view, so a copy is changed. Index 10 follows a ten-character
                // date; a bare date goes on as it is.
                std::string iso(text);
                iso[10] = 'T';
                AppendJsonString(out, iso);
                return;
            }
            break;
        default:
            break;
    }
    AppendJsonString(out, text);
}

void TIEJsonImporter::Import(const std::string& fileName, TIETable& table,
                             const TIEOptions& options) {
    JsonChunkSource chunks(fileName, options);
    if (chunks.IsEmpty()) Log("El archivo esta vacio.");
    const int64_t total = chunks.Length();
    bool going = true;
    Chunk chunk;
    while (going && chunks.Next(chunk)) {
        chunks.ReadRecords(chunk, [&](TIERow& row) {
            // The reader refills one row object for record after record, so the table needs its
            // own copy.
            table.Rows.push_back(CopyOf(row));
            // With MaxRows 3 the third row makes this false, which ends both the chunk's reading
            // and the outer loop.
            going = options.MaxRows <= 0 || table.RowCount() < options.MaxRows;
            return going;
        });
        // Progress counts bytes, as the number of rows is unknown until the end. After a cancel
        // the rows read so far still get their columns.
        if (going && !Progress(chunk.EndOffset, total)) {
            Log("Importación cancelada por el usuario.");
            going = false;
        }
    }
    // Read on one thread, the cells already follow the order of the names.
    for (const std::string& name : chunks.FieldsOfFirstPass(OnLog).Names)
        table.AddColumn(name);
    table.NormalizeRows();
}

std::unique_ptr<ChunkSource> TIEJsonImporter::OpenChunks(const std::string& fileName,
                                                         const TIEOptions& options) {
    auto chunks = std::make_unique<JsonChunkSource>(fileName, options);
    if (chunks->IsEmpty()) Log("El archivo esta vacio.");
    return chunks;
}

void TIEJsonExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
                                 const TIEOptions& options) {
    const bool lines = WantsJsonLines(fileName, options);
    const TIETable& header = rows.Header();
    const int columns = header.ColumnCount();
    std::vector<std::string> keys;  // each "name": ready to copy
    for (int c = 0; c < columns; ++c) {
        std::string key;
        AppendJsonString(key, header.Column(c).Name);
        keys.push_back(key + ':');
    }
    const int64_t total = rows.Count();
    TIEArchivoTexto file(fileName, false);
    std::string out = lines ? "" : "[";
    int64_t r = 0;
    for (const TIERow* row = rows.Next(); row; row = rows.Next(), ++r) {
        // The separator goes before a row, since only the next call to Next tells whether another
        // one follows.
        if (!lines) out += r == 0 ? "\n" : ",\n";
        out += '{';
        for (int c = 0; c < columns; ++c) {
            if (c > 0) out += ',';
            out += keys[size_t(c)];
            if (row->IsNull(c))
                out += "null";
            else
                AppendJsonValue(out, header.Column(c).Kind, row->ValueView(c));
        }
        out += lines ? "}\n" : "}";
        if (out.size() >= kPieceBytes) {
            file.Write(out);
            out.clear();
        }
        if (!RowProgress(r, total)) return;  // the driver discards the unfinished file
    }
    // Without rows this gives "[]", otherwise the closing bracket stands on its own line.
    if (!lines) out += r == 0 ? "]\n" : "\n]\n";
    file.Write(out);
    file.Close();
}

void RegisterJsonFormat() {
    RegisterImporter<TIEJsonImporter>();
    RegisterExporter<TIEJsonExporter>();
}
