/*
 * Listens to the store's fetch progress while it lives and puts a cancellable window in front of a
 * wait that outlasts DelayMs.
 */
#include "app/uespera.h"

#include "app/uprogreso.h"
#include "store/uiestore.h"

TIEEsperaCancelable::TIEEsperaCancelable(QWidget* parent, TIEStore& store, QString caption,
                                         QString source)
    : parent_(parent), store_(store), caption_(std::move(caption)), source_(std::move(source)) {
    clock_.start();
    store_.OnFetchProgress = [this](int64_t, int64_t, bool& cancel) { Progress(cancel); };
}

TIEEsperaCancelable::~TIEEsperaCancelable() {
    // The callback captures this, so it must not outlive the object.
    store_.OnFetchProgress = nullptr;
    if (form_) form_->FinishRunning();
}

void TIEEsperaCancelable::Progress(bool& cancel) {
    cancel = false;
    if (!form_) {
        // Checked only when the store reports progress: at 399 ms nothing opens, at 400 ms the
        // window does.
        if (clock_.elapsed() < DelayMs) return;
        form_ = std::make_unique<TIEProgresoForm>(parent_, caption_, source_, QString());
        form_->SetStatus("Contando las filas...");
        form_->ShowRunning();
    }
    form_->Wait(cancel);
}
