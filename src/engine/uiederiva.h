// Columns added to every freshly imported table: the date/time breakdown,
// 1/0 twins of logical columns and the source-file column.
#pragma once

#include <string>

#include "core/uietypes.h"
#include "engine/uieengine.h"

// The column that names the file each row came from.
inline constexpr const char* kSourceColumn = "Archivo_Origen";

struct TIEDesglose {
    int32_t Columna = -1;
    bool EsHora = false;
    int32_t ColAnio = -1;
    int32_t ColPeriodo = -1;
    int32_t ColMes = -1;
    int32_t ColDia = -1;
    int32_t ColHora = -1;
    int32_t ColMinuto = -1;
};

int DesglosarFechas(TIETable* table, const TIELogEvent& onLog);
int AgregarAlternosLogicos(TIETable* table, const TIELogEvent& onLog);
int AgregarArchivoOrigen(TIETable* table, const std::string& fileName, const TIELogEvent& onLog);
int AgregarColumnaDerivada(TIETable& table, const std::string& name, TIEFieldKind kind, int size);
bool TieneHora(const TIETable& table, int column);
bool LogicoAlterno(std::string_view text, bool& value);
