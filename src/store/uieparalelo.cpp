/*
 * Chunks of rows circulate between reading threads and one walk. Each TLector fills a chunk from
 * its own statement and queues it. TCursorParalelo takes chunks from the reader that owns the
 * current block, serves cells out of them and hands them back for reuse. The queue, its byte
 * count, the spare chunk and a caught exception are shared under the reader's mutex. Readers are
 * all built before the first is started, and the cursor must deal blocks by the same count of
 * readers as they were started with.
 */
#include "store/uieparalelo.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <charconv>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "core/uienumtexto.h"
#include "core/uietypes.h"
#include "store/uielectores.h"

namespace {

// Reading threads started and not yet ended and waited for.
std::atomic<int> lectoresSinTerminar{0};

// A chunk ends at whichever comes first: its rows, the bytes of its cells,
// the bytes of its texts. Cells are 24 bytes each: a wide table's chunk has
// fewer rows, and every reader holds a few chunks whatever the width.
constexpr int64_t kFilasPorTrozo = 4096;
// With 10 columns a row takes 240 bytes, so a chunk ends at 1092 rows; with 2 columns 5461 would
// fit and kFilasPorTrozo cuts it to 4096.
constexpr size_t kBytesCeldasPorTrozo = size_t(256) << 10;
constexpr size_t kBytesPorTrozo = size_t(256) << 10;
// What one reader may hold read ahead of the walk (at least one chunk).
constexpr size_t kBytesEnCola = size_t(1) << 20;

// One cell as the statement gave it: Dato is where its text starts in the
// chunk's texts when Escrito, else the integer or the float's bits.
struct TCelda {
    double Numero;  // what the cell's text reads as, when HayNumero
    int64_t Dato;
    uint32_t Largo;
    uint8_t Tipo;
    bool HayNumero, Escrito;
};

// Consecutive rows of one block.
struct TTrozo {
    // Row after row, so Filas times the column count; TCursorParalelo::Celda depends on this
    // layout.
    std::vector<TCelda> Celdas;
    // The texts end to end without separators; only Dato and Largo of a cell delimit one.
    std::string Textos;
    int64_t Filas = 0;
    bool FinDeBloque = false;  // the block's last chunk
    size_t Bytes() const { return Celdas.size() * sizeof(TCelda) + Textos.size(); }
    void Clear() {
        Celdas.clear();
        Textos.clear();
        Filas = 0;
        FinDeBloque = false;
    }
};

// One reading thread: its connection and statement, and the chunks read and
// not yet taken by the walk.
class TLector {
public:
    // Prepares on the caller's thread, so a failure surfaces before any thread exists. After Start
    // the connection and the statement are used by the reading thread.
    TLector(std::unique_ptr<TIESqlConnection> conn, const TIELecturaParalela& lectura)
        : conn_(std::move(conn)),
          campos_(lectura.Campos),
          numerosEscritos_(lectura.NumerosEscritos) {
        st_ = std::make_unique<TIESqlStatement>(conn_->Handle(), lectura.Sql, conn_->FileName());
        if (st_->ColumnCount() != campos_) throw EIEError("Las columnas del resultado cambiaron.");
        // The max keeps a result of no columns from dividing by zero below.
        const size_t rowBytes = sizeof(TCelda) * static_cast<size_t>(std::max(1, campos_));
        filasPorTrozo_ = std::clamp<int64_t>(static_cast<int64_t>(kBytesCeldasPorTrozo / rowBytes),
                                             1, kFilasPorTrozo);
        desde_ = st_->ParameterIndex(":kv_desde");
        hasta_ = st_->ParameterIndex(":kv_hasta");
    }
    ~TLector() { Stop(); }
    TLector(const TLector&) = delete;
    TLector& operator=(const TLector&) = delete;

    // Reads blocks first, first + every... of bloques on a thread.
    void Start(const TIEBloquesRowid& bloques, uint64_t first, uint64_t every) {
        // bloques is captured by value because the caller's object ends before the thread does.
        thread_ = std::thread([this, bloques, first, every] { Run(bloques, first, every); });
        // Counted only once the thread exists: if std::thread throws, Stop finds nothing joinable
        // and does not count down either.
        ++lectoresSinTerminar;
    }
    void RequestStop() {
        {
            // stop_ is atomic, yet it is set under the mutex: otherwise Give could test its
            // condition, miss the notification and then sleep on.
            std::lock_guard<std::mutex> lock(m_);
            stop_ = true;
        }
        cv_.notify_all();
    }
    // Can be called again: after the join the thread is no longer joinable, so the count goes down
    // once. The destructor relies on it to end the thread before the members it uses go.
    void Stop() {
        RequestStop();
        if (!thread_.joinable()) return;
        thread_.join();
        --lectoresSinTerminar;
    }
    // The next chunk read, once there is one; raises what the reading raised.
    std::unique_ptr<TTrozo> Take() {
        std::unique_lock<std::mutex> lock(m_);
        // Chunks queued before a failure are delivered first, and the exception comes when they
        // run out. Nothing here signals a normal end, so asking for more than the reader's blocks
        // would wait forever; the cursor stops by counting blocks.
        cv_.wait(lock, [&] { return !listos_.empty() || error_; });
        if (listos_.empty()) std::rethrow_exception(error_);
        std::unique_ptr<TTrozo> trozo = std::move(listos_.front());
        listos_.pop_front();
        bytesListos_ -= trozo->Bytes();
        cv_.notify_all();
        return trozo;
    }
    // A chunk taken and read, to be filled again.
    void GiveBack(std::unique_ptr<TTrozo> trozo) {
        std::lock_guard<std::mutex> lock(m_);
        // One spare is kept and others are freed, which bounds the memory held outside the queue.
        if (libres_.empty()) libres_.push_back(std::move(trozo));
    }

private:
    std::unique_ptr<TTrozo> Blank() {
        std::lock_guard<std::mutex> lock(m_);
        if (libres_.empty()) return std::make_unique<TTrozo>();
        std::unique_ptr<TTrozo> trozo = std::move(libres_.back());
        libres_.pop_back();
        // Clearing keeps the vector's capacity, so a reused chunk need not grow its cells again.
        trozo->Clear();
        return trozo;
    }
    // Hands a chunk to the walk, waiting while it has enough; false once
    // the walk is gone.
    bool Give(std::unique_ptr<TTrozo> trozo) {
        std::unique_lock<std::mutex> lock(m_);
        const size_t bytes = trozo->Bytes();
        // An empty queue accepts a chunk of any size; without that, one chunk above kBytesEnCola
        // would wait forever. Four chunks of 262080 bytes fit within the limit and a fifth waits
        // for a Take.
        cv_.wait(lock,
                 [&] { return stop_ || listos_.empty() || bytesListos_ + bytes <= kBytesEnCola; });
        if (stop_) return false;
        bytesListos_ += bytes;
        listos_.push_back(std::move(trozo));
        cv_.notify_all();
        return true;
    }
    // Adds the current row, one cell per column. A number keeps its value in Numero even when its
    // text is also written, in which case Dato changes from the value to the text's offset. With
    // 10 bytes already in Textos, the cell "Lugo" gets Dato 10 and Largo 4.
    void Append(TTrozo& trozo) {
        for (int c = 0; c < campos_; ++c) {
            TCelda& celda = trozo.Celdas.emplace_back();
            celda.Tipo = static_cast<uint8_t>(st_->ColumnType(c));
            celda.HayNumero = false;
            celda.Escrito = false;
            celda.Largo = 0;
            celda.Dato = 0;
            const bool number = celda.Tipo == SQLITE_INTEGER || celda.Tipo == SQLITE_FLOAT;
            if (celda.Tipo == SQLITE_INTEGER) {
                celda.Dato = st_->ColumnInt64(c);
                celda.Numero = static_cast<double>(celda.Dato);
                celda.HayNumero = true;
            } else if (celda.Tipo == SQLITE_FLOAT) {
                const double real = st_->ColumnDouble(c);
                celda.Dato = std::bit_cast<int64_t>(real);
                celda.HayNumero = FloatTextValue(real, celda.Numero);
            }
            if (celda.Tipo == SQLITE_NULL || (number && !numerosEscritos_)) continue;
            std::string_view text;
            ReadCell(st_->Handle(), c, scratch_, text);
            celda.Dato = static_cast<int64_t>(trozo.Textos.size());
            celda.Largo = static_cast<uint32_t>(text.size());
            celda.Escrito = true;
            trozo.Textos.append(text);
        }
        ++trozo.Filas;
    }
    // The thread's body. Each block closes with a chunk marked FinDeBloque, even one of no rows,
    // because the walk moves to the next block only on that mark. Chunks never span blocks, since
    // consecutive blocks of a reader are not neighbours in the table.
    void Run(const TIEBloquesRowid& bloques, uint64_t first, uint64_t every) {
        try {
            std::unique_ptr<TTrozo> trozo = Blank();
            for (uint64_t b = first; b < bloques.Cuantos; b += every) {
                st_->Reset();
                st_->BindInt64(desde_, bloques.Desde(b));
                st_->BindInt64(hasta_, bloques.Hasta(b));
                while (st_->Step()) {
                    // Relaxed is enough: the flag publishes no other data, and Give tests it again
                    // under the mutex.
                    if (stop_.load(std::memory_order_relaxed)) return;
                    Append(*trozo);
                    if (trozo->Filas < filasPorTrozo_ && trozo->Textos.size() < kBytesPorTrozo)
                        continue;
                    if (!Give(std::move(trozo))) return;
                    trozo = Blank();
                }
                trozo->FinDeBloque = true;
                if (!Give(std::move(trozo))) return;
                trozo = Blank();
            }
            st_->Reset();
        } catch (...) {
            // An exception leaving a thread's function would terminate the process, so it is kept
            // for Take to raise on the walk's thread.
            std::lock_guard<std::mutex> lock(m_);
            error_ = std::current_exception();
            cv_.notify_all();
        }
    }

    std::unique_ptr<TIESqlConnection> conn_;
    int campos_;
    bool numerosEscritos_;
    int64_t filasPorTrozo_ = kFilasPorTrozo;
    // Declared after conn_, so it is destroyed before the connection it was prepared on.
    std::unique_ptr<TIESqlStatement> st_;
    std::string scratch_;
    int desde_ = 0, hasta_ = 0;
    std::thread thread_;
    // Guards listos_, bytesListos_, libres_ and error_, and the writing of stop_.
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::unique_ptr<TTrozo>> listos_;
    size_t bytesListos_ = 0;
    std::vector<std::unique_ptr<TTrozo>> libres_;
    std::exception_ptr error_;
    std::atomic<bool> stop_{false};
};

class TCursorParalelo : public RowCursor {
public:
    TCursorParalelo(std::shared_ptr<TIEEstadoSql> estado,
                    std::vector<std::unique_ptr<TLector>> lectores, uint64_t bloques, int campos)
        : estado_(std::move(estado)),
          db_(estado_->db),
          cambios_(estado_->cambios),
          lectores_(std::move(lectores)),
          bloques_(bloques),
          scratch_(static_cast<size_t>(campos)),
          campos_(campos) {}
    ~TCursorParalelo() override {
        // Every thread is told first, so that they end together.
        for (auto& l : lectores_)
            l->RequestStop();
        for (auto& l : lectores_)
            l->Stop();
    }

    // Steps within the chunk, or returns it and takes the following one, passing over chunks
    // without rows. The state is compared on every call, so a change is noticed in mid-chunk too.
    // After the end it keeps returning false.
    bool Next() override {
        if (estado_->db != db_ || estado_->cambios != cambios_)
            throw EIEError("Los datos cambiaron durante la lectura; vuelva a abrirlos.");
        if (trozo_ && ++fila_ < trozo_->Filas) return true;
        for (;;) {
            if (trozo_) {
                // Found before bloque_ moves on, because the chunk must go back to the reader it
                // came from.
                TLector& lector = Lector();
                if (trozo_->FinDeBloque) ++bloque_;
                lector.GiveBack(std::move(trozo_));
            }
            if (bloque_ >= bloques_) return false;
            trozo_ = Lector().Take();
            fila_ = 0;
            if (trozo_->Filas > 0) return true;
        }
    }
    bool IsNull(int field) const override { return Celda(field).Tipo == SQLITE_NULL; }
    bool IsFloat(int field) const override { return Celda(field).Tipo == SQLITE_FLOAT; }
    bool Number(int field, double& value) const override {
        const TCelda& c = Celda(field);
        if (c.HayNumero) value = c.Numero;
        return c.HayNumero;
    }
    // As ReadCell gives the cell.
    std::string_view Text(int field) const override {
        const TCelda& c = Celda(field);
        if (c.Escrito)
            return std::string_view(trozo_->Textos).substr(static_cast<size_t>(c.Dato), c.Largo);
        std::string& scratch = scratch_[static_cast<size_t>(field)];
        switch (c.Tipo) {
            case SQLITE_INTEGER: {
                // The longest int64_t, with its sign, takes 20 characters.
                char buf[32];
                const auto r = std::to_chars(buf, buf + sizeof buf, c.Dato);
                scratch.assign(buf, r.ptr);
                return scratch;
            }
            case SQLITE_FLOAT:
                scratch = FloatText(std::bit_cast<double>(c.Dato));
                return scratch;
            default:
                return {};
        }
    }

private:
    // With 3 readers, block 4 belongs to reader 1, matching the first and every given to Start.
    TLector& Lector() { return *lectores_[bloque_ % lectores_.size()]; }
    const TCelda& Celda(int field) const {
        // With 5 columns, field 3 of row 2 is cell 13.
        return trozo_->Celdas[static_cast<size_t>(fila_ * campos_ + field)];
    }

    std::shared_ptr<TIEEstadoSql> estado_;
    // The connection and change count as they were at opening, which Next compares with the
    // current ones.
    sqlite3* db_;
    uint64_t cambios_;
    std::vector<std::unique_ptr<TLector>> lectores_;
    uint64_t bloques_;
    uint64_t bloque_ = 0;  // the block the walk is in
    // Null before the first Next and after the last row.
    std::unique_ptr<TTrozo> trozo_;
    int64_t fila_ = 0;
    // One buffer per column, so that the number texts of several columns in a row can be held
    // together.
    mutable std::vector<std::string> scratch_;
    int campos_;
};

}  // namespace

int LectoresSinTerminar() {
    return lectoresSinTerminar.load();
}

std::unique_ptr<RowCursor> AbrirCursorParalelo(const std::shared_ptr<TIEEstadoSql>& estado,
                                               const TIELecturaParalela& lectura) {
    TIELecturaPorBloques porBloques;
    porBloques.Tabla = lectura.Tabla;
    porBloques.Rowid = lectura.Rowid;
    porBloques.Sql = lectura.Sql;
    porBloques.Lectores = LectoresParalelos();
    TIELectoresDeUnEstado lectores = AbrirLectoresDeUnEstado(*estado, porBloques);
    if (lectores.Empty()) return nullptr;
    try {
        std::vector<std::unique_ptr<TLector>> lista;
        for (auto& conn : lectores.Conexiones)
            lista.push_back(std::make_unique<TLector>(std::move(conn), lectura));
        // Started only when every statement is prepared. If a later start throws, destroying lista
        // stops and joins the threads already running.
        for (size_t i = 0; i < lista.size(); ++i)
            lista[i]->Start(lectores.Bloques, i, lista.size());
        return std::make_unique<TCursorParalelo>(estado, std::move(lista), lectores.Bloques.Cuantos,
                                                 lectura.Campos);
    } catch (const std::exception&) {
        return nullptr;  // a statement the readers cannot prepare, no threads...
    }
}
