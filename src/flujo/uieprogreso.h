// What the workflows ask of the program around them: a progress display with
// cancellation, and the questions, input boxes and message boxes. The GUI
// answers with windows, the command-line tool from its arguments, tests from a
// script.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// One running piece of long work as the display sees it.
class TIEProgreso {
public:
    virtual ~TIEProgreso() = default;
    virtual void SetStatus(const std::string& text) = 0;
    // The TIEProgressEvent handed to drivers and the store.
    virtual void Progress(int64_t current, int64_t total, bool& cancel) = 0;
};

class TIEEjecutor {
public:
    virtual ~TIEEjecutor() = default;
    // Runs work under a progress display. True when it ran to its end without
    // cancellation; an EIECancelado raised by the work gives false, any other
    // exception reaches the caller.
    virtual bool RunWithProgress(const std::string& caption, const std::string& source,
                                 const std::string& target,
                                 const std::function<void(TIEProgreso&)>& work) = 0;
};

enum TIERespuestaTabla { rtReemplazar, rtAnadir, rtNueva, rtReemplazarArchivo, rtNinguna };

class TIEDialogos {
public:
    virtual ~TIEDialogos() = default;
    // A question with the buttons "Sí" and "No"; true for "Sí".
    virtual bool Pregunta(const std::string& caption, const std::string& text) = 0;
    // An input box proposing value; the answer, or nothing when cancelled.
    virtual std::optional<std::string> Entrada(const std::string& caption,
                                               const std::string& prompt,
                                               const std::string& value) = 0;
    // The "Tabla existente" question: replace, append, new table, or
    // replace the rows of this file.
    virtual TIERespuestaTabla TablaExistente(const std::string& caption,
                                             const std::string& text) = 0;
    // Whether a file the table already holds goes in once more: a question
    // like any other in a window; the command line answers from its options.
    virtual bool AnadirOtraVez(const std::string& caption, const std::string& text) {
        return Pregunta(caption, text);
    }
    virtual void Error(const std::string& caption, const std::string& text) = 0;
    virtual void Informacion(const std::string& caption, const std::string& text) = 0;
    // Opens a file with the program the system associates with it.
    virtual void AbrirArchivo(const std::string& path) = 0;
};
