#include "store/uiecuentaparalela.h"

#include <algorithm>
#include <chrono>

#include "core/uietypes.h"

std::unique_ptr<TIECuentaParalela> TIECuentaParalela::Empezar(const TIEEstadoSql& estado,
                                                              const TIELecturaPorBloques& lectura) {
    TIELectoresDeUnEstado lectores = AbrirLectoresDeUnEstado(estado, lectura);
    if (lectores.Empty()) return nullptr;
    try {
        return std::unique_ptr<TIECuentaParalela>(
            new TIECuentaParalela(std::move(lectores), lectura.Sql));
    } catch (const std::exception&) {
        return nullptr;  // a statement the readers cannot prepare, no threads...
    }
}

TIECuentaParalela::TIECuentaParalela(TIELectoresDeUnEstado lectores, const std::string& sql)
    : bloques_(lectores.Bloques) {
    for (auto& conn : lectores.Conexiones) {
        TLector& l = lectores_.emplace_back();
        l.st = std::make_unique<TIESqlStatement>(conn->Handle(), sql, conn->FileName());
        l.desde = l.st->ParameterIndex(":kv_desde");
        l.hasta = l.st->ParameterIndex(":kv_hasta");
        l.conn = std::move(conn);
    }
    running_ = lectores_.size();
    try {
        for (TLector& l : lectores_)
            threads_.emplace_back([this, &l] { Count(l); });
    } catch (...) {
        Interrupt();
        {
            std::unique_lock<std::mutex> lock(mutex_);
            running_ -= lectores_.size() - threads_.size();
            WaitDone(lock);
        }
        for (std::thread& t : threads_)
            t.join();
        throw;
    }
}

TIECuentaParalela::~TIECuentaParalela() {
    Interrupt();
    {
        std::unique_lock<std::mutex> lock(mutex_);
        WaitDone(lock);
    }
    for (std::thread& t : threads_)
        t.join();
}

void TIECuentaParalela::Combine(std::vector<int64_t>& into, const std::vector<int64_t>& row) {
    if (into.empty()) {
        into = row;
        return;
    }
    for (size_t c = 0; c < into.size() && c < row.size(); ++c)
        into[c] = c == 0 ? into[c] + row[c] : std::max(into[c], row[c]);
}

void TIECuentaParalela::Count(TLector& lector) {
    std::vector<int64_t> mine, row;
    std::exception_ptr error;
    try {
        TIESqlStatement& st = *lector.st;
        // Blocks are taken one at a time, so that a thread slowed down by
        // its core or by a dense part of the table does not hold up the rest.
        for (uint64_t b = next_++; b < bloques_.Cuantos && !stop_; b = next_++) {
            st.Reset();
            st.BindInt64(lector.desde, bloques_.Desde(b));
            st.BindInt64(lector.hasta, bloques_.Hasta(b));
            if (!st.Step()) continue;
            row.resize(static_cast<size_t>(st.ColumnCount()));
            for (int c = 0; c < st.ColumnCount(); ++c)
                row[static_cast<size_t>(c)] = st.ColumnInt64(c);
            Combine(mine, row);
        }
        st.Reset();
    } catch (...) {
        error = std::current_exception();
        stop_ = true;  // the count is lost: the others need not go on
    }
    const std::lock_guard<std::mutex> lock(mutex_);
    if (error && !error_) error_ = error;
    Combine(total_, mine);
    --running_;
    doneChanged_.notify_all();
}

void TIECuentaParalela::InterruptAll() {
    for (TLector& l : lectores_)
        l.conn->Interrupt();
}

bool TIECuentaParalela::WaitDone(std::unique_lock<std::mutex>& lock, int ms) {
    // SQLite forgets an interrupt that comes before a step has begun, so it
    // is sent again until every thread has stopped. The connections are
    // this count's alone: a flag left over stops nothing else.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    const auto done = [this] { return running_ == 0; };
    while (!doneChanged_.wait_for(lock, std::chrono::milliseconds(10), done)) {
        if (ms >= 0 && std::chrono::steady_clock::now() >= until) return false;
        if (interrupted_) InterruptAll();
    }
    return true;
}

bool TIECuentaParalela::Wait(int ms) {
    std::unique_lock<std::mutex> lock(mutex_);
    return WaitDone(lock, ms);
}

void TIECuentaParalela::Interrupt() {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (running_ == 0) return;
    interrupted_ = true;
    // A thread between two blocks sees the flag; one in a block's step is
    // stopped by SQLite.
    stop_ = true;
    InterruptAll();
}

std::vector<int64_t> TIECuentaParalela::Result() {
    std::unique_lock<std::mutex> lock(mutex_);
    WaitDone(lock);
    if (error_ && !interrupted_) std::rethrow_exception(error_);
    if (interrupted_) throw EIEError("interrupted");
    return total_;
}
