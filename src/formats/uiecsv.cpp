#include "formats/uiecsv.h"

#include <algorithm>
#include <array>
#include <memory>

#include "core/uiesolotexto.h"
#include "core/uietexto.h"
#include "engine/uiefilasexport.h"
#include "formats/uiecsvlee.h"
#include "formats/uiecsvtrozos.h"
#include "formats/uieiniciotabla.h"

namespace {

constexpr char kDefaultQuote = '"';
constexpr char kDefaultSeparator = ';';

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
    bool complete = false;  // the five lines ended before the text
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
            if (++lineEnds >= kSampledLines) {
                sample.complete = true;
                return sample;
            }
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

char CsvQuoteOf(const TIEOptions& options) {
    return options.QuoteChar ? options.QuoteChar : kDefaultQuote;
}

char CsvSeparatorOf(std::string_view text, char quote, const TIEOptions& options,
                    const TIELogEvent& onLog) {
    if (options.Delimiter != 0) return options.Delimiter;
    const char detected = DetectSeparator(text, quote);
    LogSeparator(detected, onLog);
    return detected ? detected : kDefaultSeparator;
}

void LogSeparator(char detected, const TIELogEvent& log) {
    if (!log) return;
    if (detected == '\t')
        log("Separador detectado: TAB");
    else if (detected != 0)
        log(Format("Separador detectado: \"%s\"", std::string_view(&detected, 1)));
    else
        log("No se detecto separador; se asume \";\" (una sola columna).");
}

void LogEncoding(const EncodingGuess& encoding, const TIELogEvent& log) {
    // UTF-8 and a marked file are no guess: only a code page found or given
    // is worth a line.
    if (encoding.Reason == kMarkReason || encoding.Reason == kValidUtf8Reason) return;
    if (log) log(Format("Codificación: %s (%s).", encoding.Label, encoding.Reason));
}

bool SeparatorSampleComplete(std::string_view text, char quote) {
    return SampleSeparators(text, quote).complete;
}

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
    const DecodedText decoded = DecodeTextFile(ReadFileBytes(fileName), options.Encoding);
    const std::string& text = decoded.Text;
    RequireText(text, fileName);
    if (text.empty()) {
        Log("El archivo esta vacio.");
        return;
    }
    const char quote = CsvQuoteOf(options);
    const char separator = CsvSeparatorOf(text, quote, options, OnLog);
    LogEncoding(decoded.Encoding, OnLog);
    const TableStart start =
        FindTableStart(text, true, separator, quote, options.TrimValues, options.SkipRows);
    LogTableStart(start, OnLog);
    const int64_t rowLimit =
        options.MaxRows > 0 ? int64_t(options.MaxRows) + (options.HasHeader ? 1 : 0) : 0;

    TIECsvLector reader(separator, quote, options.TrimValues);
    reader.Read(
        std::string_view(text).substr(start.bytes),
        [&](const std::vector<TIECsvLector::TCelda>& cells, std::string_view cellText, size_t end) {
            const int count = static_cast<int>(cells.size());
            if (count > table.ColumnCount()) table.EnsureColumns(count);
            auto row = std::make_unique<TIERow>();
            TIECsvLector::FillRow(*row, cells, cellText);
            table.Rows.push_back(std::move(row));
            if (rowLimit > 0 && table.RowCount() >= rowLimit) return false;
            if (Progress(int64_t(start.bytes + end), int64_t(text.size()))) return true;
            Log("Importación cancelada por el usuario.");
            return false;
        });

    table.NormalizeRows();
    if (options.HasHeader && table.RowCount() > 0) table.PromoteHeaderRow(0);
}

std::unique_ptr<ChunkSource> TIECsvImporter::OpenChunks(const std::string& fileName,
                                                        const TIEOptions& options) {
    return std::make_unique<CsvChunkSource>(fileName, options, OnLog);
}

namespace {
constexpr size_t kPieceBytes = size_t(1) << 20;  // written to the file at a time
}  // namespace

void TIECsvExporter::ExportRows(ExportRowSource& rows, const std::string& fileName,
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
