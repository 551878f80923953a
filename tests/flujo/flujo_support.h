// Scripted stand-ins for the windows around the workflows: dialogs that
// record what was asked and answer from a script, and a progress runner
// that can cancel at a chosen item.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "flujo/uieprogreso.h"

class ScriptedDialogos : public TIEDialogos {
public:
    std::vector<std::string> Asked;   // "caption|text" of every box shown
    std::deque<bool> Answers;         // for Pregunta; "No" when exhausted
    std::optional<std::string> Name;  // for Entrada; the proposal when empty
    bool CancelEntrada = false;       // Entrada answers as if "Cancelar" was pressed
    TIERespuestaTabla Table = rtNinguna;
    std::vector<std::string> Opened;

    bool Pregunta(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
        if (Answers.empty()) return false;
        const bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    std::optional<std::string> Entrada(const std::string& c, const std::string& p,
                                       const std::string& v) override {
        Asked.push_back(c + "|" + p + "|" + v);
        if (CancelEntrada) return std::nullopt;
        return Name ? *Name : v;
    }
    TIERespuestaTabla TablaExistente(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
        return Table;
    }
    void Error(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
    }
    void Informacion(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
    }
    void AbrirArchivo(const std::string& path) override { Opened.push_back(path); }
};

// Cancels once the work reports item CancelAt of run number CancelRun
// (1-based); never when CancelAt is negative.
class ScriptedEjecutor : public TIEEjecutor, private TIEProgreso {
public:
    int CancelRun = 1;
    int64_t CancelAt = -1;
    int64_t CancelWhenTotalIs = -1;  // cancels at the first report with this total, in any run
    std::vector<std::string> Captions;
    std::vector<std::string> Statuses;

    bool RunWithProgress(const std::string& caption, const std::string&, const std::string&,
                         const std::function<void(TIEProgreso&)>& work) override {
        Captions.push_back(caption);
        ++run_;
        requested_ = false;
        try {
            work(*this);
        } catch (const EIECancelado&) {
            return false;
        }
        return !requested_;
    }

private:
    void SetStatus(const std::string& text) override { Statuses.push_back(text); }
    void Progress(int64_t current, int64_t total, bool& cancel) override {
        if (run_ == CancelRun && CancelAt >= 0 && current >= CancelAt) requested_ = true;
        if (total == CancelWhenTotalIs) requested_ = true;
        cancel = requested_;
    }
    int run_ = 0;
    bool requested_ = false;
};
