#include "engine/uiederiva.h"

#include <algorithm>

#include <vector>

#include "core/uietexto.h"
#include "core/uievalor.h"

namespace {

// Writes value as exactly `digits` decimal digits (zero-padded) at out.
void PutDigits(char* out, int value, int digits) {
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = char('0' + value % 10);
        value /= 10;
    }
}

bool IsDateKind(TIEFieldKind kind) {
    return kind == fkDate || kind == fkDateTime;
}

// Adds the derived columns of one date or time column; counts what it made.
void AddBreakdownColumns(TIETable& table, TIEDesglose& d, int& added, int& dates, int& times) {
    const TIEColumn& source = table.Column(d.Columna);
    const std::string name = source.Name;
    auto add = [&](const char* suffix, TIEFieldKind kind, int size) {
        const int at = AgregarColumnaDerivada(table, name + suffix, kind, size);
        if (at >= 0) ++added;
        return at;
    };
    if (IsDateKind(source.Kind)) {
        d.ColAnio = add("_Año", fkInteger, 4);
        d.ColPeriodo = add("_Periodo", fkText, 7);
        d.ColMes = add("_Mes", fkText, 2);
        d.ColDia = add("_Dia", fkText, 2);
        ++dates;
    }
    if (d.EsHora || (source.Kind == fkDateTime && TieneHora(table, d.Columna))) {
        d.ColHora = add("_Hora", fkText, 2);
        d.ColMinuto = add("_Minuto", fkText, 2);
        ++times;
    }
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
        if (!TryParseDateTime(row->ValueView(column), moment, hasTime) || !hasTime) continue;
        int year, month, day, hour, minute, second;
        DecodeDateTime(moment, year, month, day, hour, minute, second);
        if (hour != 0 || minute != 0 || second != 0) return true;
    }
    return false;
}

int DesglosarFechas(TIETable* table, const TIELogEvent& onLog) {
    if (!table) return 0;
    std::vector<TIEDesglose> breakdowns;
    for (int c = 0; c < table->ColumnCount(); ++c) {
        const TIEFieldKind kind = table->Column(c).Kind;
        if (IsDateKind(kind) || kind == fkTime) {
            TIEDesglose d;
            d.Columna = c;
            d.EsHora = kind == fkTime;
            breakdowns.push_back(d);
        }
    }
    if (breakdowns.empty()) return 0;

    int added = 0, dates = 0, times = 0;
    for (TIEDesglose& d : breakdowns)
        AddBreakdownColumns(*table, d, added, dates, times);
    if (added == 0) return 0;

    table->NormalizeRows();
    for (const auto& row : table->Rows)
        for (const TIEDesglose& d : breakdowns)
            FillBreakdown(*row, d);
    if (onLog)
        onLog(Format(
            "Fechas y horas desglosadas: %d columna(s) nueva(s) a partir de %d de fecha y %d de "
            "hora.",
            added, dates, times));
    return added;
}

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

int AgregarAlternosLogicos(TIETable* table, const TIELogEvent& onLog) {
    if (!table) return 0;
    struct TTwin {
        int source;
        int twin;
    };
    std::vector<TTwin> twins;
    bool anyLogical = false;
    const int columns = table->ColumnCount();
    for (int c = 0; c < columns; ++c) {
        if (table->Column(c).Kind != fkBool) continue;
        anyLogical = true;
        const int at = AgregarColumnaDerivada(*table, table->Column(c).Name + "_Alt", fkInteger, 1);
        if (at >= 0) twins.push_back({c, at});
    }
    if (!anyLogical || twins.empty()) return 0;

    table->NormalizeRows();
    for (const auto& row : table->Rows) {
        for (const TTwin& t : twins) {
            bool value = false;
            if (row->IsNull(t.source) || !LogicoAlterno(row->ValueView(t.source), value))
                row->SetNull(t.twin);
            else
                row->SetValue(t.twin, value ? "1" : "0");
        }
    }
    const int count = static_cast<int>(twins.size());
    if (onLog) onLog(Format("Logicos: %d columna(s) alterna(s) con 1/0.", count));
    return count;
}

int AgregarArchivoOrigen(TIETable* table, const std::string& fileName, const TIELogEvent& onLog) {
    if (!table) return 0;
    std::string value = ExtractFileName(fileName);
    if (value.empty()) value = fileName;
    const int size = static_cast<int>(value.size());

    int result = 0;
    int column = table->IndexOfColumn(kSourceColumn);
    if (column < 0) {
        column = AgregarColumnaDerivada(*table, kSourceColumn, fkText, size);
        result = 1;
    } else {
        // The file's own column of that name (a table exported and read
        // again) was inferred from its old values, perhaps as a number; it
        // now holds file names, and a number column would store them as 0.
        TIEColumn& own = table->Column(column);
        if (own.Kind != fkText && own.Kind != fkMemo) own.Kind = fkText;
        own.Size = std::max(own.Size, size);
    }
    table->NormalizeRows();
    for (const auto& row : table->Rows)
        row->SetValue(column, value);
    if (onLog)
        onLog(Format("Columna %s: %d fila(s) marcadas con \"%s\".", kSourceColumn,
                     table->RowCount(), value));
    return result;
}
