#include "formats/uiecsv.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/uiesolotexto.h"
#include "core/uietexto.h"
#include "engine/uiefilasexport.h"

namespace {

constexpr char kDefaultQuote = '"';
constexpr char kDefaultSeparator = ';';

// Reads delimited text into a table in one pass over the characters. CR LF
// and a lone CR count as LF, also inside quotes, so the text needs no
// separate line-end normalisation. The cells of a line gather in reusable
// buffers; a finished line becomes a row sized exactly to its cells, so a
// row costs two allocations and no slack.
class TCsvReader {
public:
    TCsvReader(std::string_view text, TIETable& table, char separator, char quote, bool trim)
        : text_(text), table_(table), separator_(separator), quote_(quote), trim_(trim) {
        special_.fill(false);
        for (char c : {separator, quote, '\n', '\r'})
            special_[static_cast<unsigned char>(c)] = true;
    }

    // Reads rows until the text ends, rowLimit rows are read (0: no limit) or
    // atLineEnd(position, length) returns false.
    template <class LineEnd>
    void Read(int64_t rowLimit, LineEnd&& atLineEnd) {
        const char* p = text_.data();
        const char* const end = p + text_.size();
        for (;;) {
            bool quoted = false;
            const std::string_view field = ScanField(p, end, quoted);
            if (p == end) {
                if (!field.empty() || quoted || !cells_.empty()) {
                    EndField(field, quoted);
                    EndRow();
                }
                return;
            }
            EndField(field, quoted);
            const char c = *p++;
            // A line end stays a line end even when chosen as the separator.
            if (c == separator_ && c != '\n' && c != '\r') continue;
            if (c == '\r' && p < end && *p == '\n') ++p;
            EndRow();
            if (rowLimit > 0 && table_.RowCount() >= rowLimit) return;
            if (!atLineEnd(p - text_.data(), static_cast<int64_t>(text_.size()))) return;
            if (p == end) return;  // the last line ended: no empty row after it
        }
    }

private:
    struct TCell {
        size_t offset;
        size_t length;
        bool null;
    };

    // Scans one field up to (not past) the separator or line end that ends it,
    // or to the end of the text. A quote opens a quoted stretch only where
    // nothing but blanks precedes it in the field; anywhere else it is an
    // ordinary character, as in free text that quotes someone.
    std::string_view ScanField(const char*& p, const char* end, bool& quoted) {
        const char* run = p;
        for (;;) {
            while (p < end && !special_[static_cast<unsigned char>(*p)])
                ++p;
            if (p == end || *p != quote_) break;
            if (quoted || !OnlyBlanks(run, p)) {
                ++p;  // a quote inside the text
                continue;
            }
            quoteBuffer_.assign(run, p);
            quoted = true;
            ++p;
            ScanQuoted(p, end);
            run = p;
        }
        if (!quoted) return std::string_view(run, p - run);
        quoteBuffer_.append(run, p);
        return quoteBuffer_;
    }

    static bool OnlyBlanks(const char* from, const char* to) {
        return std::all_of(from, to, [](char c) { return c == ' '; });
    }

    // Appends a quoted stretch to the buffer and leaves p behind its closing
    // quote (or at the end: an unclosed quote runs to the end of the text).
    void ScanQuoted(const char*& p, const char* end) {
        for (;;) {
            const char* run = p;
            while (p < end && *p != quote_ && *p != '\r')
                ++p;
            quoteBuffer_.append(run, p);
            if (p == end) return;
            if (*p == '\r') {
                quoteBuffer_ += '\n';
                ++p;
                if (p < end && *p == '\n') ++p;
            } else if (p + 1 < end && p[1] == quote_) {
                quoteBuffer_ += quote_;
                p += 2;
            } else {
                ++p;
                return;
            }
        }
    }

    // Stores a finished field: an empty unquoted field is null, a quoted one
    // is text even when empty.
    void EndField(std::string_view field, bool quoted) {
        if (trim_ && !quoted) field = TrimView(field);
        cells_.push_back({lineText_.size(), field.size(), field.empty() && !quoted});
        lineText_.append(field);
    }

    void EndRow() {
        const int count = static_cast<int>(cells_.size());
        if (count > table_.ColumnCount()) table_.EnsureColumns(count);
        auto row = std::make_unique<TIERow>();
        row->Reserve(count, lineText_.size());
        const std::string_view text(lineText_);
        for (const TCell& cell : cells_) {
            if (cell.null)
                row->AppendNull();
            else
                row->Append(text.substr(cell.offset, cell.length));
        }
        table_.Rows.push_back(std::move(row));
        cells_.clear();
        lineText_.clear();
    }

    std::string_view text_;
    TIETable& table_;
    const char separator_;
    const char quote_;
    const bool trim_;
    std::array<bool, 256> special_;
    std::string quoteBuffer_;  // the field being read when it has quotes
    std::string lineText_;     // the texts of the line's cells, one after another
    std::vector<TCell> cells_;
};

void LogSeparator(char detected, const TIELogEvent& log) {
    if (!log) return;
    if (detected == '\t')
        log("Separador detectado: TAB");
    else if (detected != 0)
        log(Format("Separador detectado: \"%s\"", std::string_view(&detected, 1)));
    else
        log("No se detecto separador; se asume \";\" (una sola columna).");
}

bool NeedsQuotes(std::string_view text, char separator, char quote) {
    if (text.empty()) return false;
    // Blanks (and control characters) at either end would be trimmed away
    // when the file is read back.
    if (static_cast<unsigned char>(text.front()) <= 32 ||
        static_cast<unsigned char>(text.back()) <= 32)
        return true;
    // Any separator candidate is quoted, not only the separator in use: an
    // unquoted one would count when the file is read back and its separator
    // detected, and could outvote the real one.
    static const std::array<bool, 256> kQuoted = [] {
        std::array<bool, 256> table{};
        for (char c : kCsvSeparators)
            table[static_cast<unsigned char>(c)] = true;
        table['\n'] = table['\r'] = true;
        return table;
    }();
    for (char c : text)
        if (kQuoted[static_cast<unsigned char>(c)] || c == quote || c == separator) return true;
    return false;
}

}  // namespace

namespace {

constexpr size_t kCandidates = std::size(kCsvSeparators);
constexpr int kSampledLines = 5;

// How often each candidate occurs outside quotes on each of the first lines
// that hold anything but blanks.
struct TSeparatorSample {
    std::array<int, kCandidates> total = {};
    std::vector<std::array<int, kCandidates>> lines;
};

TSeparatorSample SampleSeparators(std::string_view text, char quote) {
    TSeparatorSample sample;
    std::array<int, kCandidates> line = {};
    bool lineHasText = false;
    int lineEnds = 0;
    bool inQuotes = false;
    bool fieldStart = true;  // only blanks since a line end or a candidate
    auto endLine = [&] {
        if (lineHasText) sample.lines.push_back(line);
        line = {};
        lineHasText = false;
    };
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hasNext = i + 1 < text.size();
        if (inQuotes) {
            if (c == quote) {
                if (hasNext && text[i + 1] == quote)
                    ++i;
                else
                    inQuotes = false;
            }
            continue;
        }
        if (c == '\n' || (c == '\r' && !(hasNext && text[i + 1] == '\n'))) {
            endLine();
            if (++lineEnds >= kSampledLines) return sample;
            fieldStart = true;
            continue;
        }
        if (c != ' ' && c != '\r') lineHasText = true;
        if (c == quote && fieldStart) {
            inQuotes = true;
            fieldStart = false;
        } else if (const char* at =
                       std::find(std::begin(kCsvSeparators), std::end(kCsvSeparators), c);
                   at != std::end(kCsvSeparators)) {
            const size_t k = size_t(at - std::begin(kCsvSeparators));
            ++sample.total[k];
            ++line[k];
            fieldStart = true;
        } else if (c != ' ') {
            fieldStart = false;
        }
    }
    endLine();
    return sample;
}

// True when the candidate occurs on every sampled line, as often on each.
bool SplitsEveryLineAlike(const TSeparatorSample& sample, size_t k) {
    if (sample.lines.empty()) return false;
    const int first = sample.lines.front()[k];
    if (first == 0) return false;
    for (const auto& line : sample.lines)
        if (line[k] != first) return false;
    return true;
}

// The candidate with the highest count among those that pass, the earlier
// one on equal counts; -1 when none passes or all counts are 0.
template <class Pass>
int Commonest(const TSeparatorSample& sample, Pass&& pass) {
    int winner = -1;
    int best = 0;
    for (size_t k = 0; k < kCandidates; ++k) {
        if (sample.total[k] > best && pass(k)) {
            best = sample.total[k];
            winner = int(k);
        }
    }
    return winner;
}

}  // namespace

char DetectSeparator(std::string_view text, char quote) {
    const TSeparatorSample sample = SampleSeparators(text, quote);
    int winner = Commonest(sample, [](size_t) { return true; });
    if (winner < 0) return 0;
    // Free text full of commas can outvote the real separator; the real one
    // gives every line the same number of fields.
    if (sample.lines.size() > 1 && !SplitsEveryLineAlike(sample, size_t(winner))) {
        const int regular =
            Commonest(sample, [&](size_t k) { return SplitsEveryLineAlike(sample, k); });
        if (regular >= 0) winner = regular;
    }
    return kCsvSeparators[winner];
}

void AppendQuotedField(std::string& out, std::string_view text, char separator, char quote) {
    if (!NeedsQuotes(text, separator, quote)) {
        out.append(text);
        return;
    }
    out += quote;
    for (char c : text) {
        if (c == quote) out += quote;
        out += c;
    }
    out += quote;
}

std::string QuoteField(std::string_view text, char separator, char quote) {
    std::string out;
    AppendQuotedField(out, text, separator, quote);
    return out;
}

void TIECsvImporter::Import(const std::string& fileName, TIETable& table,
                            const TIEOptions& options) {
    const std::string text = ReadTextFile(fileName);
    RequireText(text, fileName);
    if (text.empty()) {
        Log("El archivo esta vacio.");
        return;
    }
    const char quote = options.QuoteChar ? options.QuoteChar : kDefaultQuote;
    char separator = options.Delimiter;
    if (separator == 0) {
        const char detected = DetectSeparator(text, quote);
        LogSeparator(detected, OnLog);
        separator = detected ? detected : kDefaultSeparator;
    }
    const int64_t rowLimit =
        options.MaxRows > 0 ? int64_t(options.MaxRows) + (options.HasHeader ? 1 : 0) : 0;

    TCsvReader reader(text, table, separator, quote, options.TrimValues);
    reader.Read(rowLimit, [this](int64_t position, int64_t length) {
        if (Progress(position, length)) return true;
        Log("Importacion cancelada por el usuario.");
        return false;
    });

    table.NormalizeRows();
    if (options.HasHeader && table.RowCount() > 0) table.PromoteHeaderRow(0);
}

namespace {
constexpr size_t kPieceBytes = size_t(1) << 20;  // written to the file at a time
}  // namespace

void TIECsvExporter::ExportRows(TIEFilasExport& rows, const std::string& fileName,
                                const TIEOptions& options) {
    const char separator = options.Delimiter ? options.Delimiter : kDefaultSeparator;
    const char quote = options.QuoteChar ? options.QuoteChar : kDefaultQuote;
    const TIETable& header = rows.Header();
    const int columns = header.ColumnCount();
    const int64_t total = rows.Count();
    // Written in pieces as the rows come: the file is never all in memory.
    TIEArchivoTexto file(fileName, true);
    std::string out;
    if (options.WriteHeader) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0) out += separator;
            AppendQuotedField(out, header.Column(c).Name, separator, quote);
        }
        out += "\r\n";
    }
    int64_t r = 0;
    for (const TIERow* row = rows.Next(); row; row = rows.Next(), ++r) {
        for (int c = 0; c < columns; ++c) {
            if (c > 0) out += separator;
            if (row->IsNull(c)) continue;
            const std::string_view value = row->ValueView(c);
            // An empty text is a pair of quotes: nothing at all reads back as null.
            if (value.empty())
                out.append(2, quote);
            else
                AppendQuotedField(out, value, separator, quote);
        }
        out += "\r\n";
        if (out.size() >= kPieceBytes) {
            file.Write(out);
            out.clear();
        }
        if (!RowProgress(r, total)) return;  // the driver discards the unfinished file
    }
    file.Write(out);
    file.Close();
}

void RegisterCsvFormat() {
    RegisterImporter<TIECsvImporter>();
    RegisterExporter<TIECsvExporter>();
}
