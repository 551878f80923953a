// Where the table of a delimited text starts. Reports put lines
// above their table (a title, a date, a note): taken as records, they would
// name the columns and push the real header into the data. Such lines have
// one cell or fill fewer than half the table's fields; the records above the
// first one that does not look so are left out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/uieengine.h"

struct TableStart {
    int records = 0;                 // records left out
    size_t bytes = 0;                // where the first record kept starts in the text
    std::vector<std::string> lines;  // the texts of the records left out, cells joined
    bool forced = false;             // by the options, not found
};

// The start of the table in text, whole or only the file's start. forced
// (0 or more) leaves out exactly that many records; below 0 they are found
// among the records that lie whole within the first TextSampleBytes() of
// the text. A forced count the text holds fewer records for leaves out what
// is there, records telling how many.
TableStart FindTableStart(std::string_view text, bool wholeText, char separator, char quote,
                          bool trim, int32_t forced);

// "AVISO: ..." naming the lines left out; nothing when none was.
void LogTableStart(const TableStart& start, const TIELogEvent& log);
