/*
 * Checks the columns derived from others: the parts of dates and times, a 1/0 twin for logicals,
 * and the name of the source file. The functions on a whole table return how many columns they
 * added and accept a null table and a null log. A name already taken, ignoring ASCII case, is not
 * derived again. TIEColumnasDerivadas does the work in two steps, preparing the table first and
 * filling a row afterwards.
 */
#include "engine/uiederiva.h"

#include <gtest/gtest.h>

#include "tablecells.h"

using namespace testsupport;

namespace {

// A table of one column of the given kind holding the given cells.
std::unique_ptr<TIETable> OneColumn(const std::string& name, TIEFieldKind kind,
                                    const std::vector<Cell>& cells) {
    auto table = std::make_unique<TIETable>();
    table->AddColumn(name, kind);
    for (const Cell& cell : cells) {
        TIERow& row = table->AddRow();
        // A null cell writes nothing: its row stays without cells, which reads as null.
        if (cell) row.SetValue(0, *cell);
    }
    return table;
}

struct TLog {
    std::vector<std::string> lines;
    TIELogEvent Event() {
        // The event keeps a pointer to this log, so the log must outlive it and stay where it is.
        return [this](const std::string& line) { lines.push_back(line); };
    }
};

TEST(DesglosarFechas, DateColumnGetsYearPeriodMonthAndDay) {
    auto table = OneColumn("Fecha", fkDate, {"05/03/2024", Null, "no es fecha", "2023-12-31"});
    TLog log;
    EXPECT_EQ(DesglosarFechas(table.get(), log.Event()), 4);
    EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"Fecha", "Fecha_Año", "Fecha_Periodo",
                                                             "Fecha_Mes", "Fecha_Dia"}));
    // The year is a number and the other parts are texts, so that "03" keeps its zero. The sizes
    // are those of the written forms: 4 for the year, 7 for "2024-03", 2 for month and day.
    EXPECT_EQ(table->Column(1).Kind, fkInteger);
    EXPECT_EQ(table->Column(1).Size, 4);
    EXPECT_EQ(table->Column(2).Kind, fkText);
    EXPECT_EQ(table->Column(2).Size, 7);
    EXPECT_EQ(table->Column(4).Size, 2);
    // A null or unreadable date gives zeros of the same width, not nulls, except for the year,
    // which is a plain 0. The source cell itself is not touched.
    EXPECT_EQ(TableCells(*table), (Cells{{"05/03/2024", "2024", "2024-03", "03", "05"},
                                         {Null, "0", "0000-00", "00", "00"},
                                         {"no es fecha", "0", "0000-00", "00", "00"},
                                         {"2023-12-31", "2023", "2023-12", "12", "31"}}));
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Fechas y horas desglosadas: 4 columna(s) nueva(s) "
                                       "a partir de 1 de fecha y 0 de hora."});
}

TEST(DesglosarFechas, DateTimeGetsHourAndMinuteOnlyWhenSomeValueHasATime) {
    auto midnight = OneColumn("Alta", fkDateTime, {"2024-01-02 00:00:00", "2024-01-03"});
    // Both values fall at midnight, so nothing in the column has a time and the hour and minute
    // would be noise; the four date parts are all that is added.
    EXPECT_EQ(DesglosarFechas(midnight.get(), nullptr), 4);
    EXPECT_EQ(midnight->IndexOfColumn("Alta_Hora"), -1);

    auto timed = OneColumn("Alta", fkDateTime, {"2024-01-02 00:00:00", "03/01/2024 14:07:30"});
    TLog log;
    // One value with a time is enough for the whole column: the midnight row gets "00" and "00"
    // too.
    EXPECT_EQ(DesglosarFechas(timed.get(), log.Event()), 6);
    EXPECT_EQ(ColumnNames(*timed),
              (std::vector<std::string>{"Alta", "Alta_Año", "Alta_Periodo", "Alta_Mes", "Alta_Dia",
                                        "Alta_Hora", "Alta_Minuto"}));
    EXPECT_EQ(TableCells(*timed)[0][5], "00");
    EXPECT_EQ(TableCells(*timed)[0][6], "00");
    EXPECT_EQ(TableCells(*timed)[1], (std::vector<Cell>{"03/01/2024 14:07:30", "2024", "2024-01",
                                                        "01", "03", "14", "07"}));
    // The same column counts twice in the message, once as a date and once for its hour.
    EXPECT_EQ(log.lines,
              std::vector<std::string>{"Fechas y horas desglosadas: 6 columna(s) nueva(s) "
                                       "a partir de 1 de fecha y 1 de hora."});
}

TEST(DesglosarFechas, TimeColumnGetsOnlyHourAndMinute) {
    auto table = OneColumn("Hora", fkTime, {"7:05 PM", "08:30:00", Null, "25:00"});
    EXPECT_EQ(DesglosarFechas(table.get(), nullptr), 2);
    // The clock of 12 hours is turned into 24, so 7:05 PM gives 19. Seconds have no column, and
    // "25:00" is not a time, so it gets zeros like the null.
    EXPECT_EQ(TableCells(*table), (Cells{{"7:05 PM", "19", "05"},
                                         {"08:30:00", "08", "30"},
                                         {Null, "00", "00"},
                                         {"25:00", "00", "00"}}));
}

TEST(DesglosarFechas, TakenNamesAreSkippedAndTheirValuesLeftAlone) {
    auto table = OneColumn("Fecha", fkDate, {"05/03/2024"});
    table->AddColumn("FECHA_Año").Size = 9;  // taken, ignoring ASCII case
    table->Row(0).SetValue(1, "antes");
    // The year is skipped and the other three are added after the existing columns, so each value
    // must follow its own column and not a fixed place.
    EXPECT_EQ(DesglosarFechas(table.get(), nullptr), 3);
    EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"Fecha", "FECHA_Año", "Fecha_Periodo",
                                                             "Fecha_Mes", "Fecha_Dia"}));
    EXPECT_EQ(TableCells(*table), (Cells{{"05/03/2024", "antes", "2024-03", "03", "05"}}));
}

// A file that brings the breakdown of a date column under the names the
// database gave it (a table exported and read again: Fecha_Año came back as
// Fecha_Ano) gets none of those columns again, and the import says so; what
// it lacks is still derived, and a long name cut to the identifier's length
// still gets its breakdown.
TEST(TIEColumnasDerivadas, ABreakdownTheFileBringsIsNotDerivedAgain) {
    // With a suffix such as _Periodo this makes 68 characters. Cutting such a name eats into the
    // suffix, which must not make a part look like one the file brings.
    const std::string longName(60, 'F');
    const struct {
        const char* what;
        std::string date;
        std::vector<std::string> brought;
        std::vector<std::string> added;
        std::vector<std::string> log;
    } cases[] = {
        {"the whole breakdown, exported",
         "Fecha",
         {"Fecha_Ano", "Fecha_Periodo", "Fecha_Mes", "Fecha_Dia"},
         {},
         {"Columna Fecha: el archivo ya trae 4 columna(s) de su desglose; no se vuelven a "
          "derivar."}},
        {"its year only, in another case",
         "Fecha alta",
         {"FECHA_ALTA_ANO"},
         {"Fecha alta_Periodo", "Fecha alta_Mes", "Fecha alta_Dia"},
         {"Columna Fecha alta: el archivo ya trae 1 columna(s) de su desglose; no se vuelven a "
          "derivar.",
          "Fechas y horas desglosadas: 3 columna(s) nueva(s) a partir de 1 de fecha y 0 de "
          "hora."}},
        {"nothing of it, a name as long as an identifier",
         longName,
         {},
         {longName + "_Año", longName + "_Periodo", longName + "_Mes", longName + "_Dia"},
         {"Fechas y horas desglosadas: 4 columna(s) nueva(s) a partir de 1 de fecha y 0 de "
          "hora."}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto table = OneColumn(c.date, fkDate, {"05/03/2024"});
        for (const std::string& name : c.brought) {
            table->AddColumn(name);
            // The new column is the last one, so its index is the count less one.
            table->Row(0).SetValue(table->ColumnCount() - 1, "del archivo");
        }
        TLog log;
        TIEOptions options;
        // The other derivations are switched off so that the names and the log show the dates
        // alone.
        options.DeriveLogicals = options.AddSourceColumn = false;
        TIEColumnasDerivadas derived;
        // The columns have to exist before a row is filled: Preparar sees the table, the options
        // and the log, and Rellenar then gets just the row.
        derived.Preparar(
            *table, "datos.csv", options, [](int) { return false; }, 1, log.Event());
        TIERow& row = table->Row(0);
        derived.Rellenar(row);

        // Expected order: the date, what the file brought in its own order, then what was derived.
        std::vector<std::string> names{c.date};
        names.insert(names.end(), c.brought.begin(), c.brought.end());
        names.insert(names.end(), c.added.begin(), c.added.end());
        EXPECT_EQ(ColumnNames(*table), names);
        EXPECT_EQ(log.lines, c.log);
        // Index 0 is the date, so the columns the file brought run from 1 to their count, and
        // their cells must keep the file's text.
        for (size_t i = 1; i <= c.brought.size(); ++i)
            EXPECT_EQ(row.ValueView(static_cast<int>(i)), "del archivo");
        // The day is the last part derived in the cases that add any. When nothing is added the
        // last column belongs to the file and holds its text.
        if (!c.added.empty()) {
            EXPECT_EQ(row.ValueView(table->ColumnCount() - 1), "05");  // the day
        }
    }
}

TEST(DesglosarFechas, NothingToDo) {
    EXPECT_EQ(DesglosarFechas(nullptr, nullptr), 0);
    // The kind of the column decides, not what its cells look like: a text column holding a date
    // gets no breakdown.
    auto text = OneColumn("Nombre", fkText, {"05/03/2024"});
    TLog log;
    EXPECT_EQ(DesglosarFechas(text.get(), log.Event()), 0);
    EXPECT_EQ(text->ColumnCount(), 1);

    auto full = OneColumn("F", fkDate, {"05/03/2024"});
    for (const char* n : {"F_Año", "F_Periodo", "F_Mes", "F_Dia"})
        full->AddColumn(n);
    // With the four names taken there is nothing to add and no message either; the log is still
    // empty after both calls.
    EXPECT_EQ(DesglosarFechas(full.get(), log.Event()), 0);
    EXPECT_TRUE(log.lines.empty());
}

TEST(AgregarAlternosLogicos, TwinHoldsOneOrZeroOrNull) {
    auto table = OneColumn("Activo", fkBool, {"sí", "no", "1", "-1", "0", Null, "quizá"});
    TLog log;
    EXPECT_EQ(AgregarAlternosLogicos(table.get(), log.Event()), 1);
    EXPECT_EQ(ColumnNames(*table), (std::vector<std::string>{"Activo", "Activo_Alt"}));
    EXPECT_EQ(table->Column(1).Kind, fkInteger);
    EXPECT_EQ(table->Column(1).Size, 1);
    std::vector<Cell> twin;
    for (const auto& row : TableCells(*table))
        twin.push_back(row[1]);
    // Any of the accepted forms ends as "1" or "0", and -1 counts as true. Null and an unknown
    // word give null here, unlike the zeros of an unreadable date.
    EXPECT_EQ(twin, (std::vector<Cell>{"1", "0", "1", "1", "0", Null, Null}));
    EXPECT_EQ(log.lines, std::vector<std::string>{"Lógicos: 1 columna(s) alterna(s) con 1/0."});
}

TEST(AgregarAlternosLogicos, NoLogicalOrTakenTwin) {
    EXPECT_EQ(AgregarAlternosLogicos(nullptr, nullptr), 0);
    auto text = OneColumn("Activo", fkText, {"sí"});
    EXPECT_EQ(AgregarAlternosLogicos(text.get(), nullptr), 0);
    auto taken = OneColumn("Activo", fkBool, {"sí"});
    taken->AddColumn("activo_alt");
    TLog log;
    EXPECT_EQ(AgregarAlternosLogicos(taken.get(), log.Event()), 0);
    EXPECT_TRUE(log.lines.empty());
    // The column that held the name gets no values: its cell is still missing and reads as null.
    EXPECT_TRUE(taken->Row(0).IsNull(1));
}

TEST(LogicoAlterno, AcceptsWordsAndNumbers) {
    struct Case {
        const char* text;
        bool ok;
        bool value;
    } cases[] = {{"Sí", true, true}, {"FALSO", true, false}, {" -1 ", true, true},
                 {"1", true, true},  {"0", true, false},     {"2", false, false},
                 {"", false, false}, {"Í", false, false}};
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so returning true without setting it would
        // fail.
        bool value = !c.value;
        EXPECT_EQ(LogicoAlterno(c.text, value), c.ok) << c.text;
        // When the text is not accepted the value is left unchecked, since just the returned false
        // counts.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
    }
}

TEST(AgregarArchivoOrigen, AddsTheColumnOnceAndOverwritesOnReimport) {
    auto table = OneColumn("A", fkText, {"x", "y"});
    TLog log;
    // The folder is dropped and the same name goes into each row. The size is the length of
    // "enero.csv", 9.
    EXPECT_EQ(AgregarArchivoOrigen(table.get(), "/datos/enero.csv", log.Event()), 1);
    EXPECT_EQ(TableCells(*table), (Cells{{"x", "enero.csv"}, {"y", "enero.csv"}}));
    EXPECT_EQ(table->Column(1).Size, 9);

    // On a second import the column is there already, so 0 columns are added, but the names are
    // written over and the size grows to 11.
    EXPECT_EQ(AgregarArchivoOrigen(table.get(), "/datos/febrero.csv", log.Event()), 0);
    EXPECT_EQ(table->ColumnCount(), 2);
    EXPECT_EQ(TableCells(*table), (Cells{{"x", "febrero.csv"}, {"y", "febrero.csv"}}));
    EXPECT_EQ(table->Column(1).Size, 11);
    EXPECT_EQ(AgregarArchivoOrigen(table.get(), "/datos/a.csv", nullptr), 0);
    EXPECT_EQ(table->Column(1).Size, 11);  // never narrowed
    // Two messages for three calls, because the third one had no log. A message comes even when no
    // column was added.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "Columna Archivo_Origen: 2 fila(s) marcadas con \"enero.csv\".",
                             "Columna Archivo_Origen: 2 fila(s) marcadas con \"febrero.csv\"."}));
    EXPECT_EQ(AgregarArchivoOrigen(nullptr, "x", nullptr), 0);
}

TEST(AgregarColumnaDerivada, RefusesATakenName) {
    TIETable table;
    table.AddColumn("Total");
    // Returns the index of the new column, or -1 when the name is taken; "TOTAL" clashes with
    // "Total".
    EXPECT_EQ(AgregarColumnaDerivada(table, "TOTAL", fkInteger, 3), -1);
    EXPECT_EQ(AgregarColumnaDerivada(table, "Total_Alt", fkInteger, 1), 1);
    EXPECT_EQ(table.Column(1).Kind, fkInteger);
    EXPECT_EQ(table.Column(1).Size, 1);
}

}  // namespace

// A file that brings its own Archivo_Origen column of numbers: the column
// now holds file names, so it must be text, or the load would store 0.
TEST(AgregarArchivoOrigen, AnOwnColumnInferredAsANumberBecomesText) {
    for (const TIEFieldKind kind : {fkInteger, fkFloat, fkDate, fkBool}) {
        auto table = OneColumn("Archivo_Origen", kind, {"5", "7"});
        // The result is 0 because the column was in the file, yet its numbers are replaced and its
        // kind is changed.
        EXPECT_EQ(AgregarArchivoOrigen(table.get(), "/datos/enero.csv", nullptr), 0);
        EXPECT_EQ(table->Column(0).Kind, fkText) << kind;
        EXPECT_EQ(TableCells(*table), (Cells{{"enero.csv"}, {"enero.csv"}}));
    }
    auto memo = OneColumn("Archivo_Origen", fkMemo, {"x"});
    AgregarArchivoOrigen(memo.get(), "a.csv", nullptr);
    // A memo already holds text, so its kind is kept and not turned into fkText.
    EXPECT_EQ(memo->Column(0).Kind, fkMemo);
}
