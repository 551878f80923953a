#include "store/uielectores.h"

#include <sched.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <thread>

#include "core/uietypes.h"

namespace {

constexpr unsigned kMaxLectores = 8;

// The plan reads one range of rowids of the table itself.
bool LeeUnRango(TIESqlConnection& conn, const std::string& sql) {
    TIESqlStatement plan(conn.Handle(), "EXPLAIN QUERY PLAN " + sql, conn.FileName());
    int steps = 0;
    bool range = false;
    while (plan.Step()) {
        const std::string_view detail = plan.ColumnText(3);
        ++steps;
        range = detail.starts_with("SEARCH ") &&
                detail.find("USING INTEGER PRIMARY KEY") != std::string_view::npos;
    }
    return steps == 1 && range;
}

// The cores this process may run on (a container or taskset may give it
// fewer than the machine has).
unsigned Cores() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
    return std::thread::hardware_concurrency();
}

}  // namespace

int64_t TIEBloquesRowid::Desde(uint64_t b) const {
    return static_cast<int64_t>(static_cast<uint64_t>(Primero) + b * Paso);
}

int64_t TIEBloquesRowid::Hasta(uint64_t b) const {
    const uint64_t span = static_cast<uint64_t>(Ultimo) - static_cast<uint64_t>(Primero);
    const uint64_t from = b * Paso;
    return span - from < Paso
               ? Ultimo
               : static_cast<int64_t>(static_cast<uint64_t>(Primero) + from + Paso - 1);
}

unsigned LectoresParalelos() {
    const unsigned cores = Cores();
    return cores < 2 ? 0 : std::clamp(cores - 1, 2u, kMaxLectores);
}

TIELectoresDeUnEstado AbrirLectoresDeUnEstado(const TIEEstadoSql& estado,
                                              const TIELecturaPorBloques& lectura) {
    const std::string& file = estado.fileName;
    std::error_code error;
    if (lectura.Lectores == 0 || file.empty() || file == ":memory:" ||
        !std::filesystem::is_regular_file(file, error))
        return {};
    try {
        if (!OthersReadTheSame(estado.db)) return {};
        // While this write lock is held nobody can commit: every reader
        // starts on the same state of the file.
        TIESqlConnection cerrojo(file);
        cerrojo.SetBusyTimeout(0);
        cerrojo.Open();
        if (cerrojo.ReadOnly()) return {};
        cerrojo.Begin();
        // Each of min and max alone is one look into the table; together
        // they would be a scan.
        const std::string range = "SELECT (SELECT min(" + lectura.Rowid + ") FROM " +
                                  lectura.Tabla + "), (SELECT max(" + lectura.Rowid + ") FROM " +
                                  lectura.Tabla + ")";
        TIELectoresDeUnEstado lectores;
        TIEBloquesRowid& bloques = lectores.Bloques;
        {
            TIESqlStatement st(cerrojo.Handle(), range, file);
            if (!st.Step() || st.ColumnType(0) == SQLITE_NULL) return {};
            bloques.Primero = st.ColumnInt64(0);
            bloques.Ultimo = st.ColumnInt64(1);
        }
        const uint64_t span =
            static_cast<uint64_t>(bloques.Ultimo) - static_cast<uint64_t>(bloques.Primero);
        const uint64_t perBlock = std::max<uint64_t>(1, lectura.RowidsPorBloque);
        if (span < 2 * perBlock) return {};
        bloques.Cuantos = std::min(std::max<uint64_t>(1, lectura.MaxBloques), span / perBlock + 1);
        bloques.Paso = span / bloques.Cuantos + 1;
        bloques.Cuantos = span / bloques.Paso + 1;

        for (unsigned i = 0; i < lectura.Lectores && i < bloques.Cuantos; ++i) {
            auto conn = std::make_unique<TIESqlConnection>(file);
            conn->SetBusyTimeout(0);
            conn->OpenReadOnly();
            if (i == 0 && !LeeUnRango(*conn, lectura.Sql)) return {};
            // The reader's state of the file is fixed by its first read in
            // a transaction of its own: the same range as the lock's.
            conn->Exec("BEGIN");
            TIESqlStatement st(conn->Handle(), range, file);
            if (!st.Step() || st.ColumnInt64(0) != bloques.Primero ||
                st.ColumnInt64(1) != bloques.Ultimo)
                return {};
            lectores.Conexiones.push_back(std::move(conn));
        }
        cerrojo.Rollback();
        return lectores;
    } catch (const std::exception&) {
        return {};  // busy, read-only, a table the readers do not see, no threads...
    }
}
