// The activity log: time-stamped Spanish lines, the last 5000 kept in memory,
// and the per-process log files that every import and export writes to the
// "logs" folder. The GUI and the command-line tool both log through it and
// attach their own display to OnLine.
#pragma once

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <string>
#include <vector>

class TIEBitacora {
public:
    static constexpr size_t kMaxLines = 5000;

    // logsFolder is where per-process files go (created when first needed).
    explicit TIEBitacora(std::string logsFolder);

    // Adds "hh:nn:ss  text" and tells OnLine (with the finished line and the
    // bare text).
    void Log(const std::string& text);
    void Clear();
    const std::deque<std::string>& Lines() const { return lines_; }

    // Starts a per-process log: the file name is taken now from the time
    // stamp, with _2, _3... when taken; a rule and "=== title: detail ===".
    void BeginProcessLog(const std::string& title, const std::string& detail);
    // Writes every line logged since BeginProcessLog that is still in memory.
    // Never throws: a failure becomes a warning line.
    void SaveProcessLog();
    // Every process log into file instead of one file each in the logs
    // folder (the first replaces what file held, the others add to it).
    void UseProcessLogFile(std::string file);
    // No process log is written at all.
    void WriteNoProcessLogs() { noProcessLogs_ = true; }
    bool ProcessRunning() const { return processRunning_; }
    const std::string& ProcessLogFile() const { return processLogFile_; }
    const std::string& LogsFolder() const { return logsFolder_; }

    std::function<void(const std::string& line, const std::string& text)> OnLine;
    // Called when SaveProcessLog ends a process (the GUI runs a pending chart
    // redraw then).
    std::function<void()> OnProcessEnded;
    // The clock; tests replace it.
    std::function<std::time_t()> Now = [] { return std::time(nullptr); };

private:
    std::string logsFolder_;
    std::deque<std::string> lines_;
    uint64_t dropped_ = 0;       // lines removed from the front so far
    uint64_t processStart_ = 0;  // absolute number of the process's first line
    std::string processLogFile_;
    bool processRunning_ = false;
    std::string onlyFile_;
    bool onlyFileWritten_ = false;
    bool noProcessLogs_ = false;

    std::string NextProcessLogFile() const;
};

// "hh:nn:ss", "yyyymmdd_hhnnss" and "yyyymmdd_hhnn" of a local time.
std::string ClockText(std::time_t moment);
std::string StampText(std::time_t moment);
std::string StampMinutesText(std::time_t moment);
