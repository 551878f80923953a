// A count of one table's rows made by several threads at once, each on a
// connection of its own over its share of the table's rowid blocks, all on
// one state of the file: the count of the table is the sum of its blocks'
// counts, and a count of the whole table or of a condition scans each block
// once, on its own core.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "store/uielectores.h"
#include "store/uiesqlite.h"

// A count running apart from the thread that waits for it, which stays free
// to read something else and to show progress meanwhile.
class TIECuentaAparte {
public:
    virtual ~TIECuentaAparte() = default;
    // Waits up to ms milliseconds; true once the count is done.
    virtual bool Wait(int ms) = 0;
    // Stops it; Result then raises.
    virtual void Interrupt() = 0;
    // Waits for it: the count's one row as integers (empty for no row), or
    // its error raised here.
    virtual std::vector<int64_t> Result() = 0;
};

class TIECuentaParalela : public TIECuentaAparte {
public:
    // Starts the count of lectura.Sql over every block (its row of integers
    // for one block's rows; see Result), or null when the table cannot be
    // read this way (see AbrirLectoresDeUnEstado) or the statement cannot
    // be prepared there.
    static std::unique_ptr<TIECuentaParalela> Empezar(const TIEEstadoSql& estado,
                                                      const TIELecturaPorBloques& lectura);
    ~TIECuentaParalela() override;  // stops the threads and waits for them
    TIECuentaParalela(const TIECuentaParalela&) = delete;
    TIECuentaParalela& operator=(const TIECuentaParalela&) = delete;

    bool Wait(int ms) override;
    void Interrupt() override;
    // The blocks' rows combined column by column: the first summed (a
    // COUNT), the others by their largest value (max aggregates), NULL
    // counting as 0.
    std::vector<int64_t> Result() override;

private:
    struct TLector {
        std::unique_ptr<TIESqlConnection> conn;
        std::unique_ptr<TIESqlStatement> st;
        int desde = 0, hasta = 0;
    };
    explicit TIECuentaParalela(TIELectoresDeUnEstado lectores, const std::string& sql);
    void Count(TLector& lector);
    void InterruptAll();
    // Waits up to ms milliseconds (for ever when negative) for every thread
    // to end; true once they have.
    bool WaitDone(std::unique_lock<std::mutex>& lock, int ms = -1);
    static void Combine(std::vector<int64_t>& into, const std::vector<int64_t>& row);

    TIEBloquesRowid bloques_;
    std::vector<TLector> lectores_;
    std::vector<std::thread> threads_;
    std::atomic<uint64_t> next_{0};  // the next block to count
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable doneChanged_;
    size_t running_ = 0;
    bool interrupted_ = false;
    std::vector<int64_t> total_;
    std::exception_ptr error_;
};
