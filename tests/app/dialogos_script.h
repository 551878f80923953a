// A scripted TIEDialogosApp for GUI tests: records every box that would have
// been shown and answers from queues set by the test.
#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <string>
#include <vector>

#include "app/udialogos.h"

// Replaces the program's dialogs so that a test runs without anyone at the screen. A box is logged
// first, and where it needs a reply, that comes from the front of a queue the test filled
// beforehand. An empty queue gives a fixed fallback instead of waiting. Both kinds of question
// share Answers, and the folder, file and destination choosers share Files, so entries must be
// queued in the order in which the boxes come up.
class TIEDialogosGuion : public TIEDialogosApp {
public:
    // Kept in call order, so back() is the latest box. The choosers log a fixed word such as
    // "archivo" or "destino" where the other boxes log their caption.
    std::vector<std::string> Asked;  // "caption|text" of each box
    std::deque<bool> Answers;        // Pregunta / Confirmar; "No" when exhausted
    std::deque<std::optional<std::string>>
        Names;                             // Entrada (nullopt cancels); the proposal when exhausted
    std::deque<TIERespuestaTabla> Tables;  // TablaExistente; none when exhausted
    std::deque<QString> Files;             // ElegirArchivo/Destino/Carpeta; "" when exhausted
    std::deque<int> FilterIndexes;         // the filter chosen in ElegirArchivo
    std::deque<QStringList> FileLists;     // ElegirArchivos; else one of Files
    std::vector<std::string> Opened;
    std::vector<std::string> Warned;  // the boxes of Advertencia, also in Asked

    bool Pregunta(const std::string& c, const std::string& t) override { return Answer(c, t); }
    bool Confirmar(const std::string& c, const std::string& t, TIETipoAviso, bool) override {
        return Answer(c, t);
    }
    std::optional<std::string> Entrada(const std::string& c, const std::string& p,
                                       const std::string& v) override {
        // The value offered goes in as a third part, so a test can check the proposal as well as
        // the question.
        Asked.push_back(c + "|" + p + "|" + v);
        // An empty queue accepts the proposal, while a queued nullopt is handed back as it is; the
        // two cases must stay distinct.
        if (Names.empty()) return v;
        std::optional<std::string> n = Names.front();
        Names.pop_front();
        return n;
    }
    TIERespuestaTabla TablaExistente(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
        if (Tables.empty()) return rtNinguna;
        TIERespuestaTabla r = Tables.front();
        Tables.pop_front();
        return r;
    }
    void Error(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
    }
    void Informacion(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
    }
    void Advertencia(const std::string& c, const std::string& t) override {
        Asked.push_back(c + "|" + t);
        Warned.push_back(c + "|" + t);
    }
    void AbrirArchivo(const std::string& path) override { Opened.push_back(path); }
    QString ElegirCarpeta(const QString& title, const QString&) override {
        Asked.push_back("carpeta|" + title.toStdString());
        return NextFile();
    }
    QString ElegirArchivo(const QString& title, const QString&, const QString&,
                          int& index) override {
        Asked.push_back("archivo|" + title.toStdString());
        // Without a queued filter, index keeps the value the caller passed in. A queued one is
        // used up even when Files is empty, so the two queues have to be filled in step.
        if (!FilterIndexes.empty()) {
            index = FilterIndexes.front();
            FilterIndexes.pop_front();
        }
        return NextFile();
    }
    QStringList ElegirArchivos(const QString& title, const QString& folder, const QString& filter,
                               int& index) override {
        // On this path no "archivos|" entry is logged here; the base class decides how the choice
        // is made.
        if (FileLists.empty()) return TIEDialogosApp::ElegirArchivos(title, folder, filter, index);
        Asked.push_back("archivos|" + title.toStdString());
        QStringList files = FileLists.front();
        FileLists.pop_front();
        return files;
    }
    QString ElegirDestino(const QString& title, const QString&, const QString&, const QString&,
                          const QString& proposed) override {
        Asked.push_back("destino|" + title.toStdString() + "|" + proposed.toStdString());
        return NextFile();
    }

private:
    bool Answer(const std::string& c, const std::string& t) {
        Asked.push_back(c + "|" + t);
        // With Answers = {true}, a first question gets true and a second gets false, so an
        // unplanned question is declined.
        if (Answers.empty()) return false;
        bool a = Answers.front();
        Answers.pop_front();
        return a;
    }
    QString NextFile() {
        // A null QString also compares equal to "", so callers need no separate test for it.
        if (Files.empty()) return QString();
        QString f = Files.front();
        Files.pop_front();
        return f;
    }
};
