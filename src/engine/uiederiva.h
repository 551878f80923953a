// Columns added to every freshly imported table: the date/time breakdown,
// 1/0 twins of logical columns and the source-file column.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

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

// A date or time column whose file already brings columns of its breakdown
// (a table exported and read again): they are not derived again.
struct TIEYaDesglosada {
    std::string Columna;
    int Columnas = 0;
};

// The breakdown columns of a table's date and time columns.
struct TIEDesgloseFechas {
    std::vector<TIEDesglose> Columnas;
    int Added = 0, Dates = 0, Times = 0;
    std::vector<TIEYaDesglosada> YaDesglosadas;
};
// A logical column and its 1/0 twin.
struct LogicalTwin {
    int Origen;
    int Alterno;
};
using LogicalTwins = std::vector<LogicalTwin>;
// The column that names the source file, and the name it holds.
struct TIEOrigen {
    int Columna = -1;
    std::string Valor;
    bool Nueva = false;  // added, not the file's own column of that name
};

// Each derived column comes in two steps: planning adds the columns to the
// table (hasClock tells whether a date-time column has times of day worth
// their own columns), filling gives one row, padded to the table's width,
// its values. The functions on whole tables below do both; an import that
// streams its rows plans once and fills each row as it comes.
TIEDesgloseFechas PlanearDesglose(TIETable& table, const std::function<bool(int)>& hasClock);
void RellenarDesglose(TIERow& row, const TIEDesgloseFechas& plan);
LogicalTwins PlanearAlternos(TIETable& table);
void RellenarAlternos(TIERow& row, const LogicalTwins& twins);
TIEOrigen PlanearOrigen(TIETable& table, const std::string& fileName);
// What the source column holds for rows of fileName: its name without folder.
std::string ValorArchivoOrigen(const std::string& fileName);

// The derived columns an import's options ask for, planned at once (with
// the log lines of each kind) and filled row by row.
class TIEColumnasDerivadas {
public:
    void Preparar(TIETable& table, const std::string& fileName, const TIEOptions& options,
                  const std::function<bool(int)>& hasClock, int64_t rows, const TIELogEvent& onLog);
    void Rellenar(TIERow& row) const;

private:
    TIEDesgloseFechas desglose_;
    LogicalTwins alternos_;
    TIEOrigen origen_;
    int ancho_ = 0;
};

int DesglosarFechas(TIETable* table, const TIELogEvent& onLog);
int AgregarAlternosLogicos(TIETable* table, const TIELogEvent& onLog);
int AgregarArchivoOrigen(TIETable* table, const std::string& fileName, const TIELogEvent& onLog);
int AgregarColumnaDerivada(TIETable& table, const std::string& name, TIEFieldKind kind, int size);
bool TieneHora(const TIETable& table, int column);
bool LogicoAlterno(std::string_view text, bool& value);
