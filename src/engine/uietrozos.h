// A file read as whole records in chunks, for an import that streams: the
// chunks come one after another from one thread, and each is parsed into its
// records on any thread, many at once.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"

// Raised by Leer when a chunk shows that the file is not in the encoding its
// start suggested: whatever was gathered is void; Releer starts over.
class EIEReleer : public std::exception {
public:
    const char* what() const noexcept override { return "el archivo se lee de nuevo"; }
};

// The fields of a format whose records name their own, found by a first
// pass: the names in the order the file first shows them, and for each the
// cell its values took in the rows of that pass.
struct TIECamposLeidos {
    TIEStringArray Nombres;
    std::vector<int> Celdas;
};

struct TIETrozo {
    std::string Texto;         // whole records, as the reader's text
    int64_t Posicion = 0;      // bytes of the file read up to the chunk's end
    bool DesdeInicio = false;  // the chunk is the file's first
};

class TIETrozos {
public:
    virtual ~TIETrozos() = default;
    // Records the file holds nothing of (an empty text): no chunk ever comes.
    virtual bool Vacio() const = 0;
    // The next chunk in file order; false at the end.
    virtual bool Siguiente(TIETrozo& chunk) = 0;
    // Hands the chunk's records, in order, to onRecord (false stops); the
    // row is valid only during the call. Safe on several threads at once.
    virtual void Leer(const TIETrozo& chunk,
                      const std::function<bool(TIERow&)>& onRecord) const = 0;
    // The file's size in bytes, the total of the chunks' positions.
    virtual int64_t Longitud() const = 0;
    // Back to the first chunk, for the second pass; raises EIEError when
    // the file is no longer the one the first pass read.
    virtual void Rebobinar() = 0;
    // Back to the first chunk of the first pass after EIEReleer, in the
    // encoding the file turned out to have.
    virtual void Releer() = 0;
    // Raises EIEError when the file changed since it was opened.
    virtual void ComprobarSinCambios() const = 0;
    // True for a format whose records name their fields (no header record).
    virtual bool NombraCampos() const { return false; }
    // After the first pass of such a format: its fields, logging through
    // onLog what the pass skipped. From then on Leer gives the cells in the
    // order of the names. The cells of the first pass follow the order in
    // which the workers met the fields, which is not always the file's.
    virtual TIECamposLeidos CamposLeidos(const TIELogEvent& onLog) {
        (void)onLog;
        return {};
    }
};
