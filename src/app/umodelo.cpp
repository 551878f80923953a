/*
 * Presents a dataset it does not own as a read-only table model. SetDataset stores the pointer
 * with its row and field counts, which the view is told, while cell text is fetched on demand by
 * DisplayText and formatted by ApplyDisplayMask. Since the dataset can change behind the model,
 * cell and header reads check its current size as well as the stored one. SetDataset must be
 * called again after such a change, and with null before the dataset is freed.
 */
#include "app/umodelo.h"

#include <QColor>
#include <QFont>
#include <charconv>

TIEModeloRejilla::TIEModeloRejilla(QObject* parent)
    : QAbstractTableModel(parent), locale_(QLocale::system()) {
    // Clears options such as the omission of group separators, so thousands are grouped as the
    // system does.
    locale_.setNumberOptions(QLocale::DefaultNumberOptions);
}

void TIEModeloRejilla::SetDataset(const TIEDataset* dataset) {
    // The pointer and both counts change inside the reset, so the view drops its old indexes and
    // never pairs them with the new counts. A null or closed dataset gives a table of 0 by 0.
    beginResetModel();
    dataset_ = dataset;
    const bool open = dataset_ && dataset_->Active();
    rows_ = open ? dataset_->RecordCount() : 0;
    fields_ = open ? dataset_->FieldCount() : 0;
    endResetModel();
}

int TIEModeloRejilla::rowCount(const QModelIndex& parent) const {
    // Cells have no children: a table model answers 0 for a valid parent.
    if (parent.isValid()) return 0;
    // Qt counts rows in int, so a larger 64-bit count is capped instead of wrapping to a negative
    // number.
    return static_cast<int>(std::min<int64_t>(rows_, INT32_MAX));
}

int TIEModeloRejilla::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fields_;
}

QString ApplyDisplayMask(const QString& mask, std::string_view text, const QLocale& locale) {
    // Times are shown as stored.
    if (mask.isEmpty() || mask == "hh:nn:ss")
        return QString::fromUtf8(text.data(), int(text.size()));
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text has to be a number. "12 kg" parses as 12 but stops before the end, so it is
    // returned unchanged, as are empty text and values out of range.
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return QString::fromUtf8(text.data(), int(text.size()));
    if (mask == "#,##0") return locale.toString(value, 'f', 0);
    // "#,##0.####": up to four decimals, trailing zeros dropped.
    QString s = locale.toString(value, 'f', 4);
    const QChar dp = locale.decimalPoint().at(0);
    // With a point as decimal sign, 1234.5 becomes "1,234.5000" and then "1,234.5"; 1234 becomes
    // "1,234.0000", then "1,234." and finally loses the point. The check for a decimal sign
    // protects the zeros of a whole number.
    if (s.contains(dp)) {
        while (s.endsWith('0'))
            s.chop(1);
        if (s.endsWith(dp)) s.chop(1);
    }
    return s;
}

QString TIEModeloRejilla::DisplayText(int row, int field) const {
    // Checked against the dataset itself as well: the store may have closed
    // or refilled it before the view was told.
    if (!dataset_ || row < 0 || row >= rows_ || field < 0 || field >= fields_) return QString();
    if (row >= dataset_->RecordCount() || field >= dataset_->FieldCount()) return QString();
    try {
        // Rows are read from the database as the view asks for them.
        if (dataset_->CellIsNull(row, field)) return QString();
        return ApplyDisplayMask(QString::fromStdString(dataset_->Field(field).DisplayFormat),
                                dataset_->Cell(row, field), locale_);
    } catch (const std::exception&) {
        return QString();  // a page that cannot be read shows empty, not a crash
    }
}

QVariant TIEModeloRejilla::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_ || index.column() >= dataset_->FieldCount())
        return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text = DisplayText(index.row(), index.column());
        // A cell is one line, so "a\r\nb" shows as "a b"; the tooltip keeps the breaks.
        if (role == Qt::DisplayRole) text.replace('\n', ' ').remove('\r');
        return text;
    }
    if (role == Qt::TextAlignmentRole) {
        const TIEDataType t = dataset_->Field(index.column()).DataType;
        const bool numeric = t == dtInteger || t == dtLargeInt || t == dtFloat;
        return int((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    }
    return QVariant();
}

QVariant TIEModeloRejilla::headerData(int section, Qt::Orientation o, int role) const {
    if (o == Qt::Horizontal && dataset_ && section >= 0 && section < fields_ &&
        section < dataset_->FieldCount()) {
        if (role == Qt::DisplayRole) return QString::fromStdString(dataset_->Field(section).Name);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
        // Filter colours depend on the column only; other roles fall through to the base class.
        if (ColumnFiltered(section)) {
            if (role == Qt::BackgroundRole) return QColor(Qt::red);
            if (role == Qt::ForegroundRole) return QColor(Qt::white);
        }
    }
    // Row headers carry no number.
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
    return QAbstractTableModel::headerData(section, o, role);
}

void TIEModeloRejilla::SetFilteredColumns(std::vector<bool> filtered) {
    // An unchanged set causes no header repaint.
    if (filtered == filtered_) return;
    filtered_ = std::move(filtered);
    // Without fields the range would be 0 to -1, which is not valid.
    if (fields_ > 0) emit headerDataChanged(Qt::Horizontal, 0, fields_ - 1);
}

bool TIEModeloRejilla::ColumnFiltered(int field) const {
    // The vector may be shorter than the field list; columns past its end count as not filtered.
    return field >= 0 && field < static_cast<int>(filtered_.size()) && filtered_[field];
}
