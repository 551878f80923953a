/*
 * Keeps a bounded list of log lines and copies the stretch belonging to each process into a file.
 * A line's absolute number is dropped_ plus its index in lines_, so a remembered start stays valid
 * while old lines leave the front. BeginProcessLog fixes the file name and the start, Log appends,
 * and SaveProcessLog writes what remains and ends the process.
 */
#include "flujo/uiebitacora.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "core/uieformato.h"

namespace fs = std::filesystem;

namespace {

std::tm LocalTime(std::time_t moment) {
    std::tm tm{};
    localtime_r(&moment, &tm);
    return tm;
}

}  // namespace

std::string ClockText(std::time_t moment) {
    const std::tm t = LocalTime(moment);
    return Format("%02d:%02d:%02d", t.tm_hour, t.tm_min, t.tm_sec);
}

std::string StampText(std::time_t moment) {
    const std::tm t = LocalTime(moment);
    // tm_year counts from 1900 and tm_mon from 0: 5 March 2024, 09:07:03 gives 20240305_090703.
    return Format("%04d%02d%02d_%02d%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min, t.tm_sec);
}

std::string StampMinutesText(std::time_t moment) {
    const std::tm t = LocalTime(moment);
    return Format("%04d%02d%02d_%02d%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour,
                  t.tm_min);
}

TIEBitacora::TIEBitacora(std::string logsFolder) : logsFolder_(std::move(logsFolder)) {}

void TIEBitacora::Log(const std::string& text) {
    std::string line = ClockText(Now()) + "  " + text;
    lines_.push_back(line);
    while (lines_.size() > kMaxLines) {
        lines_.pop_front();
        ++dropped_;
    }
    if (OnLine) OnLine(line, text);
}

void TIEBitacora::Clear() {
    // Cleared lines count as dropped, so numbering goes on and a running process later saves only
    // what was logged after the clear.
    dropped_ += lines_.size();
    lines_.clear();
}

void TIEBitacora::UseProcessLogFile(std::string file) {
    onlyFile_ = std::move(file);
    onlyFileWritten_ = false;
}

std::string TIEBitacora::NextProcessLogFile() const {
    // An empty name makes SaveProcessLog write nothing, and this setting wins over a single file.
    if (noProcessLogs_) return "";
    if (!onlyFile_.empty()) return onlyFile_;
    const std::string base = (fs::path(logsFolder_) / StampText(Now())).string();
    std::string name = base + ".log";
    std::error_code ec;
    for (int n = 2; fs::exists(name, ec); ++n)
        name = Format("%s_%d.log", base, n);
    return name;
}

void TIEBitacora::BeginProcessLog(const std::string& title, const std::string& detail) {
    processLogFile_ = NextProcessLogFile();
    // Taken before the rule and title are logged, so both reach the file.
    processStart_ = dropped_ + lines_.size();
    processRunning_ = true;
    Log(std::string(62, '-'));
    Log(Format("=== %s: %s ===", title, detail));
}

void TIEBitacora::SaveProcessLog() {
    if (!processLogFile_.empty()) {
        try {
            std::error_code ec;
            // Made absolute so that a bare file name also yields a parent folder.
            const fs::path folder = fs::absolute(processLogFile_, ec).parent_path();
            fs::create_directories(folder, ec);
            if (!fs::is_directory(folder, ec))
                throw std::runtime_error("no se pudo crear la carpeta " + folder.string());
            std::string text;
            // With start 5100 and 200 dropped, copying begins at index 4900; if the start itself
            // was dropped, at 0.
            const uint64_t first = processStart_ > dropped_ ? processStart_ - dropped_ : 0;
            for (size_t i = static_cast<size_t>(first); i < lines_.size(); ++i)
                text += lines_[i] + "\r\n";
            const bool adds = processLogFile_ == onlyFile_ && onlyFileWritten_;
            std::ofstream out(processLogFile_,
                              std::ios::binary | (adds ? std::ios::app : std::ios::trunc));
            out.write(text.data(), static_cast<std::streamsize>(text.size()));
            // Closed before the check because buffered text may only fail to be written at this
            // point.
            out.close();
            if (!out) throw std::runtime_error("no se pudo escribir " + processLogFile_);
            // Set only after a successful write, so a failed first save leaves the next one still
            // replacing the old contents.
            if (processLogFile_ == onlyFile_) onlyFileWritten_ = true;
            Log("Registro del proceso guardado en: " + processLogFile_);
        } catch (const std::exception& e) {
            Log(std::string("AVISO: no se pudo guardar el registro del proceso: ") + e.what());
        }
    }
    // Reached after a failure too, and before the callback, which therefore sees no process
    // running.
    processLogFile_.clear();
    processRunning_ = false;
    if (OnProcessEnded) OnProcessEnded();
}
