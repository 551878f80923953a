/*
 * Runs long work on the GUI thread inside a modal dialog and reports whether it finished. Run
 * queues a zero timer and enters exec(); the timer waits for the window to be exposed, then
 * StartWork calls the work, which reports back through SetStatus and Progress. These pump events
 * so that the window repaints and a click on the cancel button is seen. Cancelling only raises
 * cancelRequested_, which the work learns at its next report. That flag and pendingError_ are
 * never cleared, so a form serves one run.
 */
#include "app/uprogreso.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <cmath>

#include "core/uieformato.h"
#include "core/uietypes.h"

namespace {
constexpr int kMaxLabel = 78;
constexpr qint64 kRepaintMs = 60;
// How long the work waits for the window to be mapped on the display.
constexpr int kExposeChecks = 50;
constexpr int kExposeCheckMs = 10;
}  // namespace

QString ThousandsText(int64_t value) {
    // The machine's separator, grouped from the fourth digit on as the
    // chart's masks group (some locales leave four digits ungrouped).
    return QString::fromStdString(
        GroupThousands(value, QLocale::system().groupSeparator().toStdString()));
}

QString TIEProgresoForm::ShortText(const QString& text) {
    if (text.size() <= kMaxLabel) return text;
    // Keeps the end of the text: 79 characters lose their first 4 and come out as 3 + 75 = 78.
    return "..." + text.right(kMaxLabel - 3);
}

TIEProgresoForm::TIEProgresoForm(QWidget* parent, const QString& caption, const QString& source,
                                 const QString& target)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName("TIEProgresoForm");
    setWindowTitle(caption);
    setModal(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    AddLabel("Origen:", true);
    AddLabel(source, false)->setObjectName("lblOrigen");
    if (!target.isEmpty()) {
        AddLabel("Destino:", true);
        AddLabel(target, false)->setObjectName("lblDestino");
    }
    status_ = AddLabel("Preparando...", false);
    status_->setObjectName("lblEstado");
    bar_ = new QProgressBar(this);
    bar_->setObjectName("pbProgreso");
    bar_->setRange(0, 100);
    bar_->setValue(0);
    bar_->setTextVisible(false);
    layout->addWidget(bar_);
    counter_ = AddLabel("", false);
    counter_->setObjectName("lblContador");
    counter_->setStyleSheet("color: grey");
    cancel_ = new QPushButton("Cancelar", this);
    cancel_->setObjectName("btnCancelar");
    cancel_->setFixedSize(120, 30);
    layout->addWidget(cancel_, 0, Qt::AlignHCenter);
    connect(cancel_, &QPushButton::clicked, this, &TIEProgresoForm::RequestCancel);
    // The 32 covers the two side margins of 16, leaving 520 for the contents.
    setFixedWidth(520 + 32);
    clock_.start();
}

QLabel* TIEProgresoForm::AddLabel(const QString& text, bool bold) {
    auto* label = new QLabel(ShortText(text), this);
    label->setToolTip(text);
    if (bold) {
        QFont f = label->font();
        f.setBold(true);
        label->setFont(f);
    }
    // layout() must already be set, so the constructor creates it before its first label.
    layout()->addWidget(label);
    return label;
}

void TIEProgresoForm::SetStatus(const std::string& text) {
    const QString t = QString::fromStdString(text);
    status_->setText(ShortText(t));
    status_->setToolTip(t);
    // A new status starts a new phase: the bar leaves any marquee and returns to 0 of 100, and
    // lastUpdate_ goes back to 0 so that the previous repaint does not hold back the next
    // Progress.
    counter_->clear();
    bar_->setRange(0, 100);
    bar_->setValue(0);
    lastUpdate_ = 0;
    QCoreApplication::processEvents();
}

void TIEProgresoForm::Progress(int64_t current, int64_t total, bool& cancel) {
    // Cancellation is reported on each call, even one the repaint limit would skip.
    cancel = cancelRequested_;
    if (cancel) return;
    const qint64 now = clock_.elapsed();
    // A current of 0 passes the limit, so the start of a count shows at once.
    if (current >= 1 && now - lastUpdate_ < kRepaintMs) return;
    lastUpdate_ = now;
    if (total < 1) {
        bar_->setRange(0, 0);  // marquee
        counter_->setText(ThousandsText(current) + " procesados...");
    } else {
        const int64_t shown = current < total ? current : total;
        // QProgressBar counts in int: scale large totals down.
        const int64_t scale = total > INT32_MAX ? total / INT32_MAX + 1 : 1;
        // A total of 5,000,000,000 gives a scale of 2 + 1 = 3, so the bar runs to 1,666,666,666,
        // which fits an int.
        if (bar_->maximum() != total / scale) bar_->setRange(0, static_cast<int>(total / scale));
        bar_->setValue(static_cast<int>(shown / scale));
        const int percent = static_cast<int>(std::llround(shown * 100.0 / total));
        counter_->setText(QString("%1 de %2   (%3 %)")
                              .arg(ThousandsText(shown), ThousandsText(total))
                              .arg(percent));
    }
    QCoreApplication::processEvents();
    // Read again, since the click may have arrived during processEvents().
    cancel = cancelRequested_;
}

void TIEProgresoForm::ShowRunning() {
    running_ = true;
    bar_->setRange(0, 0);
    show();
    QCoreApplication::processEvents();
}

void TIEProgresoForm::Wait(bool& cancel) {
    const qint64 now = clock_.elapsed();
    if (now - lastUpdate_ >= kRepaintMs) {
        lastUpdate_ = now;
        QCoreApplication::processEvents();
    }
    cancel = cancelRequested_;
}

void TIEProgresoForm::FinishRunning() {
    // ShowRunning used show(), not exec(), so there is no loop to end and hiding is enough.
    running_ = false;
    hide();
}

void TIEProgresoForm::RequestCancel() {
    // Also stops a second request that arrives while processEvents() below is running.
    if (cancelRequested_) return;
    cancelRequested_ = true;
    cancel_->setEnabled(false);
    cancel_->setText("Cancelando");
    status_->setText("Cancelando, deshaciendo lo hecho...");
    QCoreApplication::processEvents();
}

void TIEProgresoForm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        if (running_) RequestCancel();
        // Accepted even when idle, so Escape never reaches QDialog, which would call reject().
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TIEProgresoForm::closeEvent(QCloseEvent* event) {
    if (running_) {
        RequestCancel();
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

void TIEProgresoForm::reject() {
    // Escape and the close button while the work runs ask to cancel; the
    // window closes once the work has finished.
    if (running_) {
        RequestCancel();
        return;
    }
    QDialog::reject();
}

void TIEProgresoForm::StartWork() {
    running_ = true;
    int result = QDialog::Accepted;
    try {
        work_(*this);
        if (cancelRequested_) result = QDialog::Rejected;
    } catch (...) {
        // Kept for Run to rethrow once exec() has returned; an exception must not cross Qt's event
        // loop.
        pendingError_ = std::current_exception();
        result = QDialog::Rejected;
    }
    // Cleared before done(), since reject and closeEvent refuse to close the window while it is
    // set.
    running_ = false;
    done(result);
}

void TIEProgresoForm::StartWhenShown() {
    // A display maps the window some time after exec() shows it; work that
    // started before would run behind a window that never painted.
    QWindow* window = windowHandle();
    // At most 50 checks 10 ms apart, about half a second; after that the work starts even if the
    // window is still not exposed.
    if (window && !window->isExposed() && exposeChecks_++ < kExposeChecks) {
        QTimer::singleShot(kExposeCheckMs, this, &TIEProgresoForm::StartWhenShown);
        return;
    }
    // Paints at once, since the work then holds the event loop until it reports.
    repaint();
    StartWork();
}

bool TIEProgresoForm::Run(const std::function<void(TIEProgreso&)>& work) {
    work_ = work;
    // Fires once exec() runs its event loop, so the work starts with the dialog open.
    QTimer::singleShot(0, this, &TIEProgresoForm::StartWhenShown);
    const int result = exec();
    if (pendingError_) {
        try {
            std::rethrow_exception(pendingError_);
        } catch (const EIECancelado&) {
            return false;
        }
    }
    return result == QDialog::Accepted && !cancelRequested_;
}

bool TIEEjecutorGui::RunWithProgress(const std::string& caption, const std::string& source,
                                     const std::string& target,
                                     const std::function<void(TIEProgreso&)>& work) {
    TIEProgresoForm form(parent_, QString::fromStdString(caption), QString::fromStdString(source),
                         QString::fromStdString(target));
    return form.Run(work);
}
