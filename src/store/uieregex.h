// A compiled regular expression of a filter or the search box: Unicode
// aware, case-blind unless the pattern says otherwise ("(?-i)"), looked for
// anywhere in a text. Every match is bounded in time, so that a pattern that
// backtracks without end stops the query with a message instead of hanging
// it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

struct URegularExpression;
struct UText;

class RegexPattern {
public:
    // Raises EIEError with a Spanish message naming the pattern when it is
    // not a valid expression.
    explicit RegexPattern(std::string_view pattern);
    ~RegexPattern();
    RegexPattern(const RegexPattern&) = delete;
    RegexPattern& operator=(const RegexPattern&) = delete;

    // True when the pattern occurs somewhere in the UTF-8 text. Raises
    // EIEError when one match takes longer than the limit.
    bool Matches(std::string_view text);

    // The limit of one match, in ICU's steps of its match engine (each of the
    // order of a millisecond of work).
    static constexpr int kTimeLimitSteps = 2000;

private:
    std::string pattern_;
    URegularExpression* regex_ = nullptr;
    UText* text_ = nullptr;
};
