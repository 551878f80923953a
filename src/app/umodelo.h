// The read-only grid's model: the store's grid query (TIEDataset) as a Qt
// table model. Cells are read straight from the dataset, which reads the
// pages the view shows from the database, so the size of the table costs
// nothing; display masks use the system's separators.
#pragma once

#include <QAbstractTableModel>
#include <QLocale>
#include <vector>

#include "engine/uiedataset.h"

class TIEModeloRejilla : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TIEModeloRejilla(QObject* parent = nullptr);

    // Shows dataset (may be null); call again after the dataset changed.
    void SetDataset(const TIEDataset* dataset);
    const TIEDataset* Dataset() const { return dataset_; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation o, int role = Qt::DisplayRole) const override;

    // The text a cell shows: its display mask applied (what a copy takes).
    QString DisplayText(int row, int field) const;
    // Titles of filtered columns are drawn white on red.
    void SetFilteredColumns(std::vector<bool> filtered);
    bool ColumnFiltered(int field) const;

private:
    const TIEDataset* dataset_ = nullptr;
    int64_t rows_ = 0;
    int fields_ = 0;
    QLocale locale_;
    std::vector<bool> filtered_;
};

// A cell's text with a display mask ("#,##0", "#,##0.####", "hh:nn:ss").
QString ApplyDisplayMask(const QString& mask, std::string_view text, const QLocale& locale);
