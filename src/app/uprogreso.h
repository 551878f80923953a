// The modal progress window under which long work runs on the GUI thread:
// source and target, a status text, a bar with a counter, and "Cancelar".
// Repaints at most every 60 ms; cancellation is cooperative.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <exception>
#include <functional>

#include "flujo/uieprogreso.h"

class QLabel;
class QProgressBar;
class QPushButton;

class TIEProgresoForm : public QDialog, public TIEProgreso {
    Q_OBJECT
public:
    TIEProgresoForm(QWidget* parent, const QString& caption, const QString& source,
                    const QString& target);

    void SetStatus(const std::string& text) override;
    void Progress(int64_t current, int64_t total, bool& cancel) override;

    // Runs work inside the window: true when it ran to its end without
    // cancellation; EIECancelado gives false; other exceptions reach the caller.
    bool Run(const std::function<void(TIEProgreso&)>& work);

    // For work that began before the window was needed (a count that turned
    // out long): Show marks the work as running, so that Escape and closing
    // ask to cancel; Wait repaints a bar without counter and reports a
    // cancel; Finish closes the window.
    void ShowRunning();
    void Wait(bool& cancel);
    void FinishRunning();

    bool CancelRequested() const { return cancelRequested_; }
    void RequestCancel();

    // Label text cut to 78 characters: "..." and the last 75.
    static QString ShortText(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QLabel* AddLabel(const QString& text, bool bold);
    void StartWhenShown();
    void StartWork();

    std::function<void(TIEProgreso&)> work_;
    std::exception_ptr pendingError_;
    QLabel* status_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QLabel* counter_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QElapsedTimer clock_;
    qint64 lastUpdate_ = 0;
    bool running_ = false;
    bool cancelRequested_ = false;
    int exposeChecks_ = 0;
};

// RunWithProgress over TIEProgresoForm, for the workflows.
class TIEEjecutorGui : public TIEEjecutor {
public:
    explicit TIEEjecutorGui(QWidget* parent) : parent_(parent) {}
    bool RunWithProgress(const std::string& caption, const std::string& source,
                         const std::string& target,
                         const std::function<void(TIEProgreso&)>& work) override;

private:
    QWidget* parent_;
};

// An integer with the system's thousands separator.
QString ThousandsText(int64_t value);
