// What kind inference and measuring need to know of a column, gathered cell
// by cell. The summary of some rows merges with the summary of the rows that
// follow them, so a column can be summed up in pieces (a file read in chunks
// on several threads) and settled exactly as if it had been read whole.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/uietypes.h"

class TIEResumenColumna {
public:
    // One cell of the column, in row order.
    void Add(std::string_view cell, bool null);
    // n null cells (the missing cells of rows shorter than the table).
    void AddNulls(int64_t n);
    // Takes in the summary of the rows that come right after these.
    void Merge(const TIEResumenColumna& next);

    // How a settled date column's texts are to be read. Month-first texts
    // are rewritten as canonical texts; Offset is the time-zone offset the
    // values carry and the store drops; Clock tells whether some date-time
    // value (as it reads after a rewrite) has a time of day other than 0:00:00.
    struct TFechas {
        bool MonthFirst = false;
        bool WithTime = false;
        bool Clock = false;
        std::string Offset;
    };
    // The column's kind, size, decimals and null count by inference.
    TFechas Infer(TIEColumn& column) const;
    // Null count and size only; with resetKinds also text or memo.
    void Measure(TIEColumn& column, bool resetKinds) const;

private:
    void TestCell(std::string_view raw);

    // Inference: the hypotheses still standing, over the non-blank cells.
    bool integer_ = true, number_ = true, logical_ = true, time_ = true;
    bool dayFirst_ = true, monthFirst_ = true;
    bool hasTime_ = false, hasLineBreak_ = false, large_ = false;
    bool clockDayFirst_ = false, clockMonthFirst_ = false;
    int32_t maxLength_ = 0, maxDecimals_ = 0;
    int64_t nonBlank_ = 0, blanks_ = 0;
    std::string offset_;  // the time-zone offset of the first value that has one
    // Measuring: over the cells that are not null or empty.
    int64_t empties_ = 0;
    size_t longest_ = 0;
    bool lineBreak_ = false;
};

// Gives the cell, when it is not blank and reads as a date in the given order
// (0 day first, 1 month first), its canonical text (date, or date and time).
void RewriteDateCell(TIERow& row, int column, int order, bool withTime);
// A date-time whose time of day, to the second, is not 0:00:00.
bool HasClockTime(double moment);
