#include "formats/uieiniciotabla.h"

#include <algorithm>
#include <map>

#include "core/uieformato.h"
#include "core/uiesolotexto.h"
#include "formats/uiecsvlee.h"

namespace {

// A title block is a few lines; the table's width shows in the lines below.
constexpr int kSampledRecords = 50;
constexpr int kMostTitleLines = 20;

struct RecordShape {
    int cells = 0;
    int filled = 0;  // cells holding anything but blanks
    size_t end = 0;
    std::string text;
};

// The width most records have, the wider one on a tie; 0 when no two
// records agree on one, and a table then shows none.
int TableWidth(const std::vector<RecordShape>& records) {
    std::map<int, int> counts;
    for (const RecordShape& r : records)
        ++counts[r.cells];
    int width = 0, most = 1;
    for (const auto& [cells, count] : counts)
        if (count >= most && count >= 2) most = count, width = cells;
    return width;
}

// A title, a date, a note: one cell of text, or a line narrower than the
// table with at most half its fields filled.
bool LooksLikeATitle(const RecordShape& r, int width) {
    return r.filled <= 1 || (r.cells < width && r.filled * 2 <= width);
}

}  // namespace

namespace {

// How many of the leading records are lines above the table.
int RecordsAboveTable(const std::vector<RecordShape>& records) {
    const int width = TableWidth(records);
    // One column has no title lines to tell apart from its values.
    if (width < 2) return 0;
    int skip = 0;
    while (skip < kMostTitleLines && skip + 1 < int(records.size()) &&
           LooksLikeATitle(records[size_t(skip)], width))
        ++skip;
    return skip;
}

TableStart StartOf(const std::vector<RecordShape>& records, int skip, bool forced) {
    TableStart start;
    start.forced = forced;
    start.records = skip;
    if (skip > 0) start.bytes = records[size_t(skip - 1)].end;
    for (int i = 0; i < skip; ++i)
        if (records[size_t(i)].filled > 0) start.lines.push_back(records[size_t(i)].text);
    return start;
}

void AddCell(RecordShape& shape, std::string_view value) {
    if (!TrimView(value).empty()) ++shape.filled;
    if (!value.empty()) shape.text += (shape.text.empty() ? "" : " ") + std::string(value);
}

}  // namespace

TableStart FindTableStart(std::string_view text, bool wholeText, char separator, char quote,
                          bool trim, int32_t forced) {
    const std::string_view sample =
        forced >= 0 ? text : text.substr(0, std::min(text.size(), TextSampleBytes()));
    const bool sampleWhole = wholeText && sample.size() == text.size();
    const int wanted = forced >= 0 ? forced : kSampledRecords;
    std::vector<RecordShape> records;
    if (wanted > 0) {
        TIECsvLector reader(separator, quote, trim);
        reader.Read(sample, [&](const std::vector<TIECsvLector::TCelda>& cells,
                                std::string_view cellText, size_t end) {
            // A record cut by the sample's end is no record yet.
            if (end >= sample.size() && !sampleWhole) return false;
            RecordShape shape{int(cells.size()), 0, end, {}};
            for (const auto& cell : cells)
                AddCell(shape, cellText.substr(cell.Offset, cell.Length));
            records.push_back(std::move(shape));
            return int(records.size()) < wanted;
        });
    }
    const int skip = forced >= 0 ? int(records.size()) : RecordsAboveTable(records);
    return StartOf(records, skip, forced >= 0);
}

void LogTableStart(const TableStart& start, const TIELogEvent& log) {
    if (!log || start.records == 0) return;
    std::string named;
    for (const std::string& line : start.lines)
        named += (named.empty() ? "" : ", ") + std::string("\"") + CutForLog(line, 80) + "\"";
    if (start.forced)
        log(Format("Se saltan %d línea(s) del principio, como se ha indicado%s%s.", start.records,
                   named.empty() ? "" : ": ", named));
    else if (named.empty())
        log(Format("AVISO: %d línea(s) en blanco antes de la tabla se saltan.", start.records));
    else
        log(Format("AVISO: %d línea(s) antes de la tabla no son datos y se saltan: %s.",
                   start.records, named));
}
