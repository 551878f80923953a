/*
 * Sums up a column cell by cell and settles its kind from what is left standing. Every kind starts
 * out as possible, and each non-blank cell can only refute kinds, never restore them. Summaries of
 * consecutive row ranges are merged in row order before the result is read. That result comes
 * either from inference, which also says how dates are to be read, or from plain measuring, which
 * uses separate counters. Cells of a date column can then be rewritten in the order found.
 */
#include "core/uieresumen.h"

#include <algorithm>

#include "core/uiefechas.h"
#include "core/uieparseo.h"

namespace {

// Number of digits after the last "." or ",".
int DecimalsOf(std::string_view text) {
    // In "1.234,56" the last separator is at 5 of 8 characters, which gives 8 - 5 - 1 = 2
    // decimals.
    text = TrimView(text);
    size_t p = text.find_last_of(".,");
    return p == std::string_view::npos ? 0 : static_cast<int>(text.size() - p - 1);
}

int32_t Clamped(size_t n) {
    return n > INT32_MAX ? INT32_MAX : static_cast<int32_t>(n);
}

}  // namespace

bool HasClockTime(double moment) {
    int year, month, day, hour, minute, second;
    DecodeDateTime(moment, year, month, day, hour, minute, second);
    return hour != 0 || minute != 0 || second != 0;
}

// Keeps two counts apart: a cell of blanks only is blank for inference but not empty for
// measuring, where its length still matters. Blank cells never reach TestCell, so they refute
// nothing.
void TIEResumenColumna::Add(std::string_view cell, bool null) {
    if (null || cell.empty()) {
        ++empties_;
    } else {
        longest_ = std::max(longest_, cell.size());
        if (!lineBreak_ && FindAnyOf(cell, "\r\n") != std::string_view::npos) lineBreak_ = true;
    }
    if (null || TrimView(cell).empty()) {
        ++blanks_;
        return;
    }
    TestCell(cell);
}

void TIEResumenColumna::AddNulls(int64_t n) {
    empties_ += n;
    blanks_ += n;
}

void TIEResumenColumna::TestCell(std::string_view raw) {
    std::string_view text = TrimView(raw);
    nonBlank_++;
    // The length is that of the untrimmed cell in bytes, so surrounding blanks count towards the
    // size.
    maxLength_ = std::max(maxLength_, Clamped(raw.size()));
    if (!hasLineBreak_ && FindAnyOf(raw, "\r\n") != std::string_view::npos) hasLineBreak_ = true;

    int64_t iv = 0;
    // Still needed once the integer kind is refuted, because TryParseNumber refuses whole numbers:
    // a column with "2.5" and "1" stays a number column only through this result.
    const bool isInteger = (integer_ || number_) && TryParseInteger(text, iv);
    if (integer_) {
        if (!isInteger)
            integer_ = false;
        else if (iv < INT32_MIN || iv > INT32_MAX)
            large_ = true;
    }
    if (number_) {
        double dv = 0;
        if (TryParseNumber(text, dv))
            maxDecimals_ = std::max(maxDecimals_, DecimalsOf(text));
        else if (!isInteger)
            number_ = false;
    }
    bool b = false;
    if (logical_ && !TryParseBool(text, b)) logical_ = false;
    double t = 0;
    if (time_ && !TryParseTime(text, t)) time_ = false;
    // Each reading order keeps its own hypothesis; the one that survives
    // decides how the column's values are read later.
    const auto tryOrder = [&](int order, bool& standing, bool& clock) {
        if (!standing) return;
        TIEDateTime dt = 0;
        bool withTime = false;
        if (!TryParseDateTimeOrder(text, order, dt, withTime)) {
            standing = false;
        } else if (withTime) {
            hasTime_ = true;
            if (!clock && HasClockTime(dt)) clock = true;
        }
    };
    // "25/12/2019" refutes month first, since there is no month 25, while "08/04/2019" leaves both
    // orders standing.
    tryOrder(0, dayFirst_, clockDayFirst_);
    tryOrder(1, monthFirst_, clockMonthFirst_);
    // The parsers drop offsets: values with different ones would become the
    // same instant, so such a column keeps its texts.
    if (time_ || dayFirst_ || monthFirst_) {
        std::string offset = TimeZoneOffset(text);
        // A value without an offset conflicts with nothing; only two different offsets refute the
        // time and date kinds.
        if (offset.empty()) return;
        if (offset_.empty())
            offset_ = std::move(offset);
        else if (offset != offset_)
            time_ = dayFirst_ = monthFirst_ = false;
    }
}

// A hypothesis of the later rows only counts where it still stood at the
// end of the earlier ones; what the later rows gathered under a hypothesis
// the earlier rows had already refuted is not taken.
void TIEResumenColumna::Merge(const TIEResumenColumna& next) {
    // These lines must run before the flags below are combined, as they need to know what stood at
    // the end of the earlier rows. If those rows held "abc", a later "3000000000" no longer marks
    // the column as large.
    large_ = large_ || (integer_ && next.large_);
    if (number_) maxDecimals_ = std::max(maxDecimals_, next.maxDecimals_);
    clockDayFirst_ = clockDayFirst_ || (dayFirst_ && next.clockDayFirst_);
    clockMonthFirst_ = clockMonthFirst_ || (monthFirst_ && next.clockMonthFirst_);
    hasTime_ = hasTime_ || next.hasTime_;
    integer_ = integer_ && next.integer_;
    number_ = number_ && next.number_;
    logical_ = logical_ && next.logical_;
    time_ = time_ && next.time_;
    dayFirst_ = dayFirst_ && next.dayFirst_;
    monthFirst_ = monthFirst_ && next.monthFirst_;
    if (offset_.empty())
        offset_ = next.offset_;
    else if (!next.offset_.empty() && next.offset_ != offset_)
        time_ = dayFirst_ = monthFirst_ = false;
    hasLineBreak_ = hasLineBreak_ || next.hasLineBreak_;
    maxLength_ = std::max(maxLength_, next.maxLength_);
    nonBlank_ += next.nonBlank_;
    blanks_ += next.blanks_;
    empties_ += next.empties_;
    longest_ = std::max(longest_, next.longest_);
    lineBreak_ = lineBreak_ || next.lineBreak_;
}

TIEResumenColumna::TFechas TIEResumenColumna::Infer(TIEColumn& col) const {
    TFechas dates;
    col.NullCount = Clamped(size_t(blanks_));
    col.Size = maxLength_;
    col.Decimals = maxDecimals_;
    // With no non-blank cell every kind still stands, so without this case an empty column would
    // come out as integer. The order of the tests matters as well: whole numbers also satisfy the
    // number kind, so integer is asked first.
    if (nonBlank_ == 0)
        col.Kind = fkText;
    else if (integer_)
        col.Kind = large_ ? fkLargeInt : fkInteger;
    else if (number_)
        col.Kind = fkFloat;
    else if (logical_)
        col.Kind = fkBool;
    else if (dayFirst_ || monthFirst_) {
        col.Kind = hasTime_ ? fkDateTime : fkDate;
        // Day first wins when both orders survived, so texts are marked as month first only when
        // some cell ruled the other order out.
        dates.MonthFirst = !dayFirst_;
        dates.WithTime = hasTime_;
        dates.Clock = dayFirst_ ? clockDayFirst_ : clockMonthFirst_;
        // Rewritten texts are canonical and carry no offset any more.
        if (dayFirst_) dates.Offset = offset_;
    } else if (time_) {
        col.Kind = fkTime;
        dates.Offset = offset_;
    } else if (hasLineBreak_ || maxLength_ > 255)
        col.Kind = fkMemo;
    else
        col.Kind = fkText;
    return dates;
}

// Leaves the inferred kinds aside: without resetKinds the column keeps the Kind and Decimals it
// came with.
void TIEResumenColumna::Measure(TIEColumn& col, bool resetKinds) const {
    col.NullCount = Clamped(size_t(empties_));
    col.Size = Clamped(longest_);
    if (resetKinds) {
        col.Decimals = 0;
        col.Kind = (lineBreak_ || longest_ > 255) ? fkMemo : fkText;
    }
}

// A blank cell, or one that does not read as a date in this order, keeps its text. With order 1,
// "08/04/2019" is rewritten as 4 August.
void RewriteDateCell(TIERow& row, int column, int order, bool withTime) {
    if (row.IsNull(column) || TrimView(row.ValueView(column)).empty()) return;
    TIEDateTime value = 0;
    bool hasTime = false;
    if (TryParseDateTimeOrder(row.ValueView(column), order, value, hasTime))
        row.SetValue(column, withTime ? FormatDateTime(value) : FormatDate(value));
}
