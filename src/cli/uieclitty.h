// The terminal side of korvane-cli: log lines on standard error, a one-line
// progress bar on a terminal, Ctrl+C as cooperative cancellation, and the
// workflow's questions answered from the command line.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "flujo/uieprogreso.h"

// Standard error, shared by log lines and the bar so that they do not mix.
class TTerminal {
public:
    // quiet: neither the bar nor the status lines of the work.
    explicit TTerminal(bool quiet);
    void Line(const std::string& text);  // clears the bar first
    void Status(const std::string& text);
    void Bar(const std::string& text);
    void EndBar();
    bool ShowsBar() const { return showBar_; }

private:
    bool quiet_;
    bool showBar_;
    bool barShown_ = false;
};

// Installs the SIGINT handler; the flag stays set once Ctrl+C was pressed.
void InstallInterruptHandler();
bool InterruptRequested();

class TCliEjecutor : public TIEEjecutor {
public:
    explicit TCliEjecutor(TTerminal& terminal) : terminal_(terminal) {}
    bool RunWithProgress(const std::string& caption, const std::string& source,
                         const std::string& target,
                         const std::function<void(TIEProgreso&)>& work) override;
    // True once any run was cancelled.
    bool WasCancelled() const { return cancelled_; }

private:
    TTerminal& terminal_;
    bool cancelled_ = false;
};

class TCliDialogos : public TIEDialogos {
public:
    // What the user said on the command line: the target table name and,
    // when given, the answer to "Tabla existente".
    std::string TablaDestino;
    std::optional<TIERespuestaTabla> RespuestaTabla;
    // --again: a file the table already holds is appended once more.
    bool OtraVez = false;
    // The last error shown, for the final "ERROR" line.
    std::string UltimoError;

    bool Pregunta(const std::string& caption, const std::string& text) override;
    std::optional<std::string> Entrada(const std::string&, const std::string&,
                                       const std::string& value) override;
    TIERespuestaTabla TablaExistente(const std::string&, const std::string&) override;
    bool AnadirOtraVez(const std::string&, const std::string& text) override;
    void Error(const std::string&, const std::string& text) override { UltimoError = text; }
    void Informacion(const std::string&, const std::string& text) override { UltimoError = text; }
    void AbrirArchivo(const std::string&) override {}
};
