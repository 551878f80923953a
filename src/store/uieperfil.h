// The profile of one column over the rows a search and column filters leave:
// how many rows, empty and distinct values, the smallest and largest value,
// for numbers their mean, median and sum, the most frequent values and a
// small histogram. All of it is SQL over the filtered statement, so that a
// table of any size is read by SQLite alone.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/uietypes.h"
#include "engine/uieengine.h"
#include "store/uiestore.h"

struct FrequentValue {
    std::string Value;
    int64_t Count = 0;
};

// Values from From up to To (numbers: To excluded but in the last bin; dates:
// one year or month, From == To).
struct HistogramBin {
    std::string From, To;
    int64_t Count = 0;
};

struct ColumnProfile {
    std::string Field;
    TIEFieldKind Kind = fkText;
    int64_t Rows = 0;
    int64_t Empty = 0;     // null or blank
    int64_t Distinct = 0;  // among the values that are not empty
    // "" when every value is empty; texts in the Spanish order.
    std::string Minimum, Maximum;
    bool Numeric = false;  // Mean, Median and Sum hold figures
    std::string Mean, Median, Sum;
    std::vector<FrequentValue> Frequent;  // by count, then by value
    std::vector<HistogramBin> Histogram;  // numbers and dates only
};

inline constexpr int kFrequentValues = 10;
inline constexpr const char* kPerfilCancelado = "Perfil cancelado por el usuario.";
inline constexpr int kHistogramBins = 10;

// The rows one profile reads: the table's, narrowed as the grid narrows them.
struct ProfileRows {
    std::string Table;
    std::string Search;
    bool SearchIsRegex = false;
    TIEFiltrosColumna Filters;
};

// The profile of field (of the kind the grid gives it) over rows; with
// onProgress the statements run interruptible (TIEStore::RunInterruptible)
// and a cancel raises EIECancelado.
ColumnProfile ProfileColumn(TIEStore& store, const ProfileRows& rows, const std::string& field,
                            TIEFieldKind kind, const TIEProgressEvent& onProgress = {});

// The profile's figures as label and value, in the order they are shown
// ("Filas", "Vacíos", ...); the figures of numbers only for numbers.
using ProfileFigure = std::pair<std::string, std::string>;
std::vector<ProfileFigure> ProfileFigures(const ColumnProfile& p);
// "From - To" of a bin of numbers, "From" of a bin of dates.
std::string BinLabel(const HistogramBin& bin);
