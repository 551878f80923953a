// What threads reading one table at once need so that, together, they read
// what one statement would: read-only connections to the database's file,
// each in a read transaction begun on the same state of the file, and the
// table's rowids cut into blocks that the threads share out.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "store/uiesqlite.h"

// The rowid ranges of the blocks: Primero .. Ultimo cut into Cuantos blocks
// of Paso rowids (the last one shorter).
struct TIEBloquesRowid {
    int64_t Primero = 0, Ultimo = 0;
    uint64_t Paso = 1, Cuantos = 0;
    int64_t Desde(uint64_t b) const;
    int64_t Hasta(uint64_t b) const;
};

// The threads a parallel read is given on this machine: 0 on one core.
unsigned LectoresParalelos();

struct TIELectoresDeUnEstado {
    TIEBloquesRowid Bloques;
    // Each in a read transaction, all begun while nobody could commit.
    std::vector<std::unique_ptr<TIESqlConnection>> Conexiones;
    bool Empty() const { return Conexiones.empty(); }
};

// What is read, and how it is cut.
struct TIELecturaPorBloques {
    std::string Tabla;  // as written in SQL
    std::string Rowid;  // a name of the rowid that no column has
    // The statement over one block: rows of Tabla whose rowid is from
    // :kv_desde to :kv_hasta. It must read that range of the table itself,
    // which is checked on the first connection.
    std::string Sql;
    unsigned Lectores = 0;            // connections wanted
    uint64_t RowidsPorBloque = 4096;  // at least
    uint64_t MaxBloques = uint64_t(1) << 16;
};

// The connections, or none when the table cannot be read this way and give
// what the store's connection would read: a database not in a file, a
// transaction of the store's connection open (its changes are its own), a
// temporary table or an attached database there (either could give a name
// another meaning), a write lock held elsewhere (readers starting apart
// could see different states), a file that cannot be locked for writing, a
// table spanning fewer than two blocks of rowids, a statement that would not
// read a range of rowids.
TIELectoresDeUnEstado AbrirLectoresDeUnEstado(const TIEEstadoSql& estado,
                                              const TIELecturaPorBloques& lectura);
