// Every row of a statement read into a dataset that holds them, as the grid
// held its results before it read them in pages: the peer the benchmarks
// measure the paged query against.
#pragma once

#include <memory>
#include <string>

#include "engine/uiedataset.h"
#include "store/uiesqlite.h"
#include "store/uiestore.h"

inline std::unique_ptr<TIEDataset> HeldRows(const std::string& file, const std::string& sql) {
    auto d = std::make_unique<TIEDataset>();
    TIESqlConnection conn(file);
    conn.OpenReadOnly();
    TIESqlStatement st(conn.Handle(), sql, file);
    for (int i = 0; i < st.ColumnCount(); ++i)
        d->AddField(FieldFromDeclared(st.ColumnName(i), st.ColumnDeclType(i)));
    std::string scratch;
    while (st.Step()) {
        for (int i = 0; i < st.ColumnCount(); ++i) {
            std::string_view text;
            if (ReadCell(st.Handle(), i, scratch, text))
                d->AppendText(text);
            else
                d->AppendNull();
        }
        d->EndRow();
    }
    d->SQL = sql;
    d->SetActive(true);
    ApplyDisplayFormats(*d);
    return d;
}
