// Which log lines korvane-cli writes to standard error. The log itself (and
// the process log files) keeps every line; the terminal shows as much of it
// as asked: warnings and errors only, the work's course, or all of it.
#pragma once

#include <string>
#include <vector>

enum class LogDetail { WarningsOnly, Course, Everything };

class LogLineFilter {
public:
    explicit LogLineFilter(LogDetail detail) : detail_(detail) {}
    // True when the line whose bare text is text goes to the terminal.
    bool Shows(const std::string& text);

private:
    // Whether text belongs to a block of the deduced structure (its title,
    // its columns, its DDL line); follows where one begins and ends.
    bool InStructure(const std::string& text);
    // An import reports the structure before and after the load: what the
    // second block repeats of the first is not shown again.
    bool NewInStructure(const std::string& text);

    LogDetail detail_;
    bool inBlock_ = false;
    std::vector<std::string> shown_;  // the title and columns of the block shown
    bool repeating_ = false;
    size_t repeatAt_ = 0;  // the line of shown_ a repeat has reached
};
