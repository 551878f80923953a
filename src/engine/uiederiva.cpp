/*
 * Adds columns worked out from the others: the parts of dates and times, a 1/0 twin for logicals,
 * and the name of the source file. The work has two steps: a planning function appends the columns
 * to the table and returns their indexes, and a filling step writes the rows from that plan. The
 * whole-table functions run both over stored rows, while Preparar and Rellenar do the same for
 * rows handed over one at a time. Rows have to be widened between the steps, since the plan points
 * past the cells they were made with.
 */
#include "engine/uiederiva.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "core/uiefechas.h"
#include "core/uienombres.h"
#include "core/uieparseo.h"
#include "core/uieresumen.h"
#include "core/uietexto.h"

namespace {

// Writes value as exactly `digits` decimal digits (zero-padded) at out.
void PutDigits(char* out, int value, int digits) {
    // Fills from the right: 7 in two digits gives 07. Digits that do not fit are dropped, value
    // must not be negative, and no terminator is written, so callers pass the length along.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

bool IsDateKind(TIEFieldKind kind) {
    return kind == fkDate || kind == fkDateTime;
}

// The columns a file brings, by the field names they will get (the
// identifier rule, ASCII case ignored): a table exported and read again
// brings its derived columns as the database named them, Fecha_Año as
// Fecha_Ano.
class TColumnasDelArchivo {
public:
    // Has to be built before derived columns are added, or those would count as the file's own.
    explicit TColumnasDelArchivo(const TIETable& table) {
        for (const auto& column : table.Columns)
            ++count_[Key(column->Name)];
    }
    // True when a column of the file other than source makes the field name
    // that name makes. Source itself never counts: a long name cut to the
    // identifier's length makes the same field name as its derived ones.
    bool Brings(const std::string& name, const std::string& source) const {
        const std::string key = Key(name);
        const auto it = count_.find(key);
        if (key.empty() || it == count_.end()) return false;
        // A source that makes this same key accounts for one of the columns counted, so then it
        // takes two to mean that another column brings the name.
        return it->second > (Key(source) == key ? 1 : 0);
    }

private:
    static std::string Key(std::string_view name) {
        std::string key = SanitizeIdentifier(name, "");
        for (char& c : key)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        return key;
    }
    std::unordered_map<std::string, int> count_;
};

// Adds the derived columns of one date or time column that neither the file
// brings nor an earlier column made; counts what it made.
void AddBreakdownColumns(TIETable& table, TIEDesglose& d, bool clock,
                         const TColumnasDelArchivo& file, TIEDesgloseFechas& plan) {
    const TIEColumn& source = table.Column(d.Columna);
    const std::string name = source.Name;
    int brought = 0;
    // Answers -1 in two cases, which FillBreakdown skips alike: the file brings the column, which
    // is counted in brought, or the table already has the name, which is not.
    auto add = [&](const char* suffix, TIEFieldKind kind, int size) {
        if (file.Brings(name + suffix, name)) {
            ++brought;
            return -1;
        }
        const int at = AgregarColumnaDerivada(table, name + suffix, kind, size);
        if (at >= 0) ++plan.Added;
        return at;
    };
    if (IsDateKind(source.Kind)) {
        // Month, day and period are text, which keeps the leading zero of 03; the period takes 7
        // characters, as in 2024-03.
        d.ColAnio = add("_Año", fkInteger, 4);
        d.ColPeriodo = add("_Periodo", fkText, 7);
        d.ColMes = add("_Mes", fkText, 2);
        d.ColDia = add("_Dia", fkText, 2);
        ++plan.Dates;
    }
    // A date-time column gets hour and minute only when the caller found a clock time in it; a
    // time column is given them without that test.
    if (d.EsHora || (source.Kind == fkDateTime && clock)) {
        d.ColHora = add("_Hora", fkText, 2);
        d.ColMinuto = add("_Minuto", fkText, 2);
        ++plan.Times;
    }
    if (brought > 0) plan.YaDesglosadas.push_back({name, brought});
}

// Parses one cell of a date or time column; false for a null or unreadable value.
bool ParseMoment(const TIERow& row, const TIEDesglose& d, TIEDateTime& moment) {
    if (row.IsNull(d.Columna)) return false;
    const std::string_view text = row.ValueView(d.Columna);
    if (d.EsHora) return TryParseTimeOfDay(text, moment);
    bool hasTime = false;
    return TryParseDateTime(text, moment, hasTime);
}

void FillBreakdown(TIERow& row, const TIEDesglose& d) {
    TIEDateTime moment = 0;
    // Defaults stand for a missing date: year 0, period 0000-00, 00 elsewhere.
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
    // A null or unreadable cell leaves the zeros above in place, so the row still gets values and
    // not nulls.
    if (ParseMoment(row, d, moment)) DecodeDateTime(moment, year, month, day, hour, minute, second);
    char text[8];
    auto put = [&](int column, std::string_view value) {
        if (column >= 0) row.SetValue(column, value);
    };
    if (d.ColAnio >= 0) {
        if (year == 0) {
            put(d.ColAnio, "0");
        } else {
            PutDigits(text, year, 4);
            put(d.ColAnio, std::string_view(text, 4));
        }
    }
    // For March 2024 this puts 2024 at 0, the dash at 4 and 03 at 5: seven of the eight
    // characters.
    PutDigits(text, year, 4);
    text[4] = '-';
    PutDigits(text + 5, month, 2);
    put(d.ColPeriodo, std::string_view(text, 7));
    PutDigits(text, month, 2);
    put(d.ColMes, std::string_view(text, 2));
    PutDigits(text, day, 2);
    put(d.ColDia, std::string_view(text, 2));
    PutDigits(text, hour, 2);
    put(d.ColHora, std::string_view(text, 2));
    PutDigits(text, minute, 2);
    put(d.ColMinuto, std::string_view(text, 2));
}

}  // namespace

// An existing column of that name is left alone, and -1 tells the caller so. The new column goes
// last, which leaves earlier indexes valid, but stored rows are not widened here.
int AgregarColumnaDerivada(TIETable& table, const std::string& name, TIEFieldKind kind, int size) {
    if (table.IndexOfColumn(name) >= 0) return -1;
    table.AddColumn(name, kind).Size = size;
    return table.ColumnCount() - 1;
}

bool TieneHora(const TIETable& table, int column) {
    for (const auto& row : table.Rows) {
        if (row->IsNull(column)) continue;
        TIEDateTime moment = 0;
        bool hasTime = false;
        if (TryParseDateTime(row->ValueView(column), moment, hasTime) && hasTime &&
            HasClockTime(moment))
            return true;
    }
    return false;
}

TIEDesgloseFechas PlanearDesglose(TIETable& table, const std::function<bool(int)>& hasClock) {
    TIEDesgloseFechas plan;
    const TColumnasDelArchivo file(table);
    // Taken before columns are added, so the loop does not visit the derived ones.
    const int columns = table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        const TIEFieldKind kind = table.Column(c).Kind;
        if (!IsDateKind(kind) && kind != fkTime) continue;
        TIEDesglose d;
        d.Columna = c;
        d.EsHora = kind == fkTime;
        // hasClock may have to scan the rows, so it is asked for date-time columns only.
        AddBreakdownColumns(table, d, kind == fkDateTime && hasClock(c), file, plan);
        plan.Columnas.push_back(d);
    }
    // With nothing new, an empty list spares RellenarDesglose the parsing of each row.
    // YaDesglosadas stays for the log.
    if (plan.Added == 0) plan.Columnas.clear();
    return plan;
}

void RellenarDesglose(TIERow& row, const TIEDesgloseFechas& plan) {
    for (const TIEDesglose& d : plan.Columnas)
        FillBreakdown(row, d);
}

void InformarDesglose(const TIEDesgloseFechas& plan, const TIELogEvent& onLog) {
    if (onLog && plan.Added > 0)
        onLog(Format(
            "Fechas y horas desglosadas: %d columna(s) nueva(s) a partir de %d de fecha y %d de "
            "hora.",
            plan.Added, plan.Dates, plan.Times));
}

void InformarYaDesglosadas(const TIEDesgloseFechas& plan, const TIELogEvent& onLog) {
    if (!onLog) return;
    for (const TIEYaDesglosada& ya : plan.YaDesglosadas)
        onLog(
            Format("Columna %s: el archivo ya trae %d columna(s) de su desglose; no se vuelven "
                   "a derivar.",
                   ya.Columna, ya.Columnas));
}

int DesglosarFechas(TIETable* table, const TIELogEvent& onLog) {
    if (!table) return 0;
    const TIEDesgloseFechas plan =
        PlanearDesglose(*table, [table](int c) { return TieneHora(*table, c); });
    if (plan.Added == 0) return 0;
    // Stored rows were made before the new columns, so they are brought to the new width before
    // being filled.
    table->NormalizeRows();
    for (const auto& row : table->Rows)
        RellenarDesglose(*row, plan);
    InformarDesglose(plan, onLog);
    return plan.Added;
}

// Accepts 1, -1 and 0 besides what TryParseBool reads; when the result is false, value is not to
// be used.
bool LogicoAlterno(std::string_view text, bool& value) {
    if (TryParseBool(text, value)) return true;
    const std::string_view trimmed = TrimView(text);
    if (trimmed == "1" || trimmed == "-1") {
        value = true;
        return true;
    }
    if (trimmed == "0") {
        value = false;
        return true;
    }
    return false;
}

LogicalTwins PlanearAlternos(TIETable& table) {
    LogicalTwins twins;
    const int columns = table.ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (table.Column(c).Kind != fkBool) continue;
        // Activo gets Activo_Alt, unless the table already has that name: the existing column then
        // keeps its values and no twin is planned.
        const int at = AgregarColumnaDerivada(table, table.Column(c).Name + "_Alt", fkInteger, 1);
        if (at >= 0) twins.push_back({c, at});
    }
    return twins;
}

void RellenarAlternos(TIERow& row, const LogicalTwins& twins) {
    for (const LogicalTwin& t : twins) {
        // A null or unreadable logical gives a null twin, so that it is not taken for a false 0.
        bool value = false;
        if (row.IsNull(t.Origen) || !LogicoAlterno(row.ValueView(t.Origen), value))
            row.SetNull(t.Alterno);
        else
            row.SetValue(t.Alterno, value ? "1" : "0");
    }
}

void InformarAlternos(const LogicalTwins& twins, const TIELogEvent& onLog) {
    if (onLog && !twins.empty())
        onLog(Format("Lógicos: %d columna(s) alterna(s) con 1/0.", static_cast<int>(twins.size())));
}

int AgregarAlternosLogicos(TIETable* table, const TIELogEvent& onLog) {
    if (!table) return 0;
    const LogicalTwins twins = PlanearAlternos(*table);
    if (twins.empty()) return 0;
    table->NormalizeRows();
    for (const auto& row : table->Rows)
        RellenarAlternos(*row, twins);
    InformarAlternos(twins, onLog);
    return static_cast<int>(twins.size());
}

std::string ValorArchivoOrigen(const std::string& fileName) {
    std::string value = ExtractFileName(fileName);
    // A path that ends without a file name is kept whole, so the value is empty only when fileName
    // is.
    return value.empty() ? fileName : value;
}

TIEOrigen PlanearOrigen(TIETable& table, const std::string& fileName) {
    TIEOrigen source;
    source.Valor = ValorArchivoOrigen(fileName);
    const int size = static_cast<int>(source.Valor.size());
    source.Columna = table.IndexOfColumn(kSourceColumn);
    if (source.Columna < 0) {
        source.Columna = AgregarColumnaDerivada(table, kSourceColumn, fkText, size);
        source.Nueva = true;
    } else {
        // The file's own column of that name (a table exported and read
        // again) was inferred from its old values, perhaps as a number; it
        // now holds file names, and a number column would store them as 0.
        TIEColumn& own = table.Column(source.Columna);
        if (own.Kind != fkText && own.Kind != fkMemo) own.Kind = fkText;
        // Only widens: a Size of 10 grows to 15 for ventas_2024.csv, and 40 stays 40.
        own.Size = std::max(own.Size, size);
    }
    return source;
}

void InformarOrigen(const TIEOrigen& source, int64_t rows, const TIELogEvent& onLog) {
    if (onLog)
        onLog(Format("Columna %s: %d fila(s) marcadas con \"%s\".", kSourceColumn, rows,
                     source.Valor));
}

int AgregarArchivoOrigen(TIETable* table, const std::string& fileName, const TIELogEvent& onLog) {
    if (!table) return 0;
    const TIEOrigen source = PlanearOrigen(*table, fileName);
    table->NormalizeRows();
    for (const auto& row : table->Rows)
        row->SetValue(source.Columna, source.Valor);
    InformarOrigen(source, table->RowCount(), onLog);
    return source.Nueva ? 1 : 0;
}

// Has to run before Rellenar, with the file's columns already in table. The caller supplies
// hasClock, so no stored rows are needed here, and rows only feeds the log.
void TIEColumnasDerivadas::Preparar(TIETable& table, const std::string& fileName,
                                    const TIEOptions& options,
                                    const std::function<bool(int)>& hasClock, int64_t rows,
                                    const TIELogEvent& onLog) {
    if (options.DeriveDates) {
        desglose_ = PlanearDesglose(table, hasClock);
        InformarYaDesglosadas(desglose_, onLog);
        InformarDesglose(desglose_, onLog);
    }
    if (options.DeriveLogicals) {
        alternos_ = PlanearAlternos(table);
        InformarAlternos(alternos_, onLog);
    }
    if (options.AddSourceColumn) {
        origen_ = PlanearOrigen(table, fileName);
        InformarOrigen(origen_, rows, onLog);
    }
    // Read last, so that it covers the columns of all three steps.
    ancho_ = table.ColumnCount();
}

void TIEColumnasDerivadas::Rellenar(TIERow& row) const {
    // Widens the row to the planned columns first; without this the derived indexes could lie past
    // its end.
    row.SetCount(ancho_);
    RellenarDesglose(row, desglose_);
    RellenarAlternos(row, alternos_);
    // A negative index means that there is no source column to fill. The index may be that of the
    // file's own column, whose value is then replaced.
    if (origen_.Columna >= 0) row.SetValue(origen_.Columna, origen_.Valor);
}
