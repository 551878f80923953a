// A forward walk over one table read by several threads, each on a
// connection of its own: the table's rowids are cut into blocks, thread i
// reads blocks i, i + n, i + 2n..., and the walk gives the blocks' rows in
// order, so the rows come in rowid order, as one statement scanning the
// table gives them. The threads stay a few chunks of rows ahead of the walk:
// what is held does not grow with the table.
#pragma once

#include <memory>
#include <string>

#include "engine/uieorigen.h"
#include "store/uiesqlite.h"

struct TIELecturaParalela {
    std::string Tabla;  // as written in SQL
    std::string Rowid;  // a name of the rowid that no column has
    // The statement over one block: rows of Tabla whose rowid is from
    // :kv_desde to :kv_hasta, in rowid order.
    std::string Sql;
    int Campos = 0;  // its column count
    // Numbers are written out as texts by the reading threads: for a walk
    // that reads every cell as text (an export). Otherwise a number's text
    // is written when asked for, on the walk's thread, and a walk reading
    // numbers (a chart) never pays for it.
    bool NumerosEscritos = false;
};

// The walk, or null when the table cannot be read this way and give the
// same rows as the store's connection (see AbrirLectoresDeUnEstado). A
// change through the store's connection during the walk makes its Next
// raise, as any walk's.
std::unique_ptr<RowCursor> AbrirCursorParalelo(const std::shared_ptr<TIEEstadoSql>& estado,
                                               const TIELecturaParalela& lectura);

// The reading threads of parallel walks, in the whole process, started and
// not yet ended and waited for: a walk left before its end ends its own.
int LectoresSinTerminar();
