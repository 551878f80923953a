/*
 * Keeps the user informed on standard error and carries Ctrl+C into running work. The signal
 * handler only raises a flag; the progress object reads it on each call and asks the work to
 * cancel, and RunWithProgress reports the run as not completed. Bar and log lines share one
 * terminal object, which erases a drawn bar before it prints a line. The workflow's questions are
 * answered at once from values set beforehand, without waiting for input.
 */
#include "cli/uieclitty.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {

// A volatile sig_atomic_t is what a signal handler may write. Nothing here lowers it again, so
// runs started after an interrupt also count as cancelled.
volatile std::sig_atomic_t gInterrupted = 0;

void OnInterrupt(int) {
    gInterrupted = 1;
    // A second Ctrl+C ends the program at once; the database stays
    // consistent through SQLite's journal.
    std::signal(SIGINT, SIG_DFL);
}

class BarProgress : public TIEProgreso {
public:
    explicit BarProgress(TTerminal& t) : terminal_(t), start_(Clock::now()) {}

    void SetStatus(const std::string& text) override { terminal_.Status(text); }

    void Progress(int64_t current, int64_t total, bool& cancel) override {
        // Comes before the bar test, so that a quiet or redirected run can be cancelled too.
        cancel = InterruptRequested();
        if (cancel) {
            cancelled_ = true;
            return;
        }
        if (!terminal_.ShowsBar()) return;
        const auto now = Clock::now();
        // Redraws at most every 100 ms; a call with current at 0 is drawn regardless.
        if (current > 0 && now - lastDraw_ < std::chrono::milliseconds(100)) return;
        lastDraw_ = now;
        const double seconds = std::chrono::duration<double>(now - start_).count();
        const int64_t rate = seconds > 0 ? static_cast<int64_t>(current / seconds) : 0;
        std::string text;
        if (total > 0) {
            // The clamp keeps percent within 100; beyond it, 30 - filled would turn negative and
            // become a huge string length.
            const int64_t shown = current < total ? current : total;
            // Adding half the total rounds to the nearest percent: 2 of 3 gives (200 + 1) / 3 =
            // 67, and 67 * 30 / 100 fills 20 of the 30 places.
            const int percent = static_cast<int>((shown * 100 + total / 2) / total);
            const int filled = percent * 30 / 100;
            text = "[" + std::string(static_cast<size_t>(filled), '#') +
                   std::string(static_cast<size_t>(30 - filled), '.') + "] " +
                   Format("%s / %s  %d %%  %s filas/s", GroupThousands(shown),
                          GroupThousands(total), percent, GroupThousands(rate));
        } else {
            text = Format("%s procesados...  %s filas/s", GroupThousands(current),
                          GroupThousands(rate));
        }
        terminal_.Bar(text);
    }

    bool Cancelled() const { return cancelled_; }

private:
    using Clock = std::chrono::steady_clock;
    TTerminal& terminal_;
    Clock::time_point start_;
    Clock::time_point lastDraw_{};
    bool cancelled_ = false;
};

}  // namespace

TTerminal::TTerminal(bool quiet) : quiet_(quiet), showBar_(!quiet && isatty(STDERR_FILENO)) {}

void TTerminal::Status(const std::string& text) {
    if (!quiet_) Line(text);
}

void TTerminal::Line(const std::string& text) {
    // Quiet does not stop Line, only Status, so errors and warnings can still get through.
    EndBar();
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
}

void TTerminal::Bar(const std::string& text) {
    // Returns to the start of the line and erases it, so a shorter text leaves no remains of a
    // longer one.
    std::fprintf(stderr, "\r\033[K%s", text.c_str());
    std::fflush(stderr);
    barShown_ = true;
}

void TTerminal::EndBar() {
    if (!barShown_) return;
    std::fprintf(stderr, "\r\033[K");
    barShown_ = false;
}

void InstallInterruptHandler() {
    std::signal(SIGINT, OnInterrupt);
}
bool InterruptRequested() {
    return gInterrupted != 0;
}

bool TCliEjecutor::RunWithProgress(const std::string&, const std::string&, const std::string&,
                                   const std::function<void(TIEProgreso&)>& work) {
    BarProgress progress(terminal_);
    bool ok = true;
    try {
        // Only EIECancelado is turned into a false result; other exceptions go on to the caller,
        // and the bar is then erased by the next Line.
        work(progress);
    } catch (const EIECancelado&) {
        ok = false;
    }
    terminal_.EndBar();
    // Work may also stop by returning normally after a cancel, so the flags count even without an
    // exception.
    if (progress.Cancelled() || InterruptRequested()) ok = false;
    if (!ok) cancelled_ = true;
    return ok;
}

bool TCliDialogos::Pregunta(const std::string& caption, const std::string&) {
    // An empty file still makes its (empty) table; nothing is opened.
    return caption == "Importar";
}

std::optional<std::string> TCliDialogos::Entrada(const std::string&, const std::string&,
                                                 const std::string& value) {
    return TablaDestino.empty() ? value : TablaDestino;
}

TIERespuestaTabla TCliDialogos::TablaExistente(const std::string&, const std::string&) {
    return RespuestaTabla.value_or(rtNinguna);
}

bool TCliDialogos::AnadirOtraVez(const std::string&, const std::string& text) {
    // A refusal leaves its reason in UltimoError, which Session::ExitOf prints. Without a line
    // break in text, find gives npos and the whole text is kept.
    if (OtraVez) return true;
    // The question's first line names the earlier load; the second asks.
    UltimoError = text.substr(0, text.find("\r\n")) + " Indique --again para añadirlo otra vez.";
    return false;
}
