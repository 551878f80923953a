// A result that stays in the database: what a dataset needs from the store
// to read its rows on demand instead of holding them. No database code here.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "engine/uiefilas.h"

// A forward walk over a result through one statement: each row is read once
// and not kept.
class TIECursorFilas {
public:
    virtual ~TIECursorFilas() = default;
    // Moves to the next row (the first one on the first call); false at the
    // end. Raises EIEError when the data changed under the walk.
    virtual bool Next() = 0;
    // The current row's cells; a text stays valid until the next Next.
    virtual bool IsNull(int field) const = 0;
    virtual std::string_view Text(int field) const = 0;
    // True when the cell is a floating-point number whose text is FloatText's,
    // which is already the canonical text of a float.
    virtual bool IsFloat(int /*field*/) const { return false; }
};

class TIEOrigenFilas {
public:
    virtual ~TIEOrigenFilas() = default;
    // False once the data behind the result may have changed.
    virtual bool Vigente() const = 0;
    // Runs the query again after a change; the new record count.
    virtual int64_t Reabrir() = 0;
    // Appends the rows first .. first + count - 1 to page (fewer at the end).
    virtual void LeerFilas(int64_t first, int64_t count, TIEFilas& page) = 0;
    virtual std::unique_ptr<TIECursorFilas> AbrirCursor() = 0;
};
