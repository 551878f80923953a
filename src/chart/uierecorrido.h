// Walking a dataset for the chart: the walk that leaves the dataset where it
// was, and a field's text without a copy where the stored text is canonical.
#pragma once

#include <string>
#include <string_view>

#include "engine/uiedataset.h"

inline std::string_view TextoDeCampo(const TIEDataset& ds, int field, TIEFieldKind kind,
                                     std::string& buffer) {
    switch (kind) {
        case fkText:
        case fkMemo:
        case fkInteger:
        case fkLargeInt:
            return ds.AsText(field);
        default:
            buffer = FieldText(ds, field, kind);
            return buffer;
    }
}

// Goes to the first record with the controls detached; on leaving, back to
// the record it was on, controls attached again, whatever happened.
class TRecorridoDataset {
public:
    explicit TRecorridoDataset(TIEDataset& ds) : ds_(ds), marca_(ds.GetBookmark()) {
        ds_.DisableControls();
        ds_.First();
    }
    ~TRecorridoDataset() {
        if (ds_.BookmarkValid(marca_)) ds_.GotoBookmark(marca_);
        ds_.EnableControls();
    }
    TRecorridoDataset(const TRecorridoDataset&) = delete;
    TRecorridoDataset& operator=(const TRecorridoDataset&) = delete;

private:
    TIEDataset& ds_;
    TIEDataset::TBookmark marca_;
};
