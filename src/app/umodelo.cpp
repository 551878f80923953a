#include "app/umodelo.h"

#include <QFont>
#include <charconv>

TIEModeloRejilla::TIEModeloRejilla(QObject* parent)
    : QAbstractTableModel(parent), locale_(QLocale::system()) {
    locale_.setNumberOptions(QLocale::DefaultNumberOptions);
}

void TIEModeloRejilla::SetDataset(const TIEDataset* dataset) {
    beginResetModel();
    dataset_ = dataset;
    const bool open = dataset_ && dataset_->Active();
    rows_ = open ? dataset_->RecordCount() : 0;
    fields_ = open ? dataset_->FieldCount() : 0;
    endResetModel();
}

int TIEModeloRejilla::rowCount(const QModelIndex& parent) const {
    if (parent.isValid()) return 0;
    return static_cast<int>(std::min<int64_t>(rows_, INT32_MAX));
}

int TIEModeloRejilla::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : fields_;
}

QString ApplyDisplayMask(const QString& mask, std::string_view text, const QLocale& locale) {
    if (mask.isEmpty() || mask == "hh:nn:ss") return QString::fromUtf8(text.data(), int(text.size()));
    double value = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
    if (r.ec != std::errc() || r.ptr != text.data() + text.size())
        return QString::fromUtf8(text.data(), int(text.size()));
    if (mask == "#,##0") return locale.toString(value, 'f', 0);
    // "#,##0.####": up to four decimals, trailing zeros dropped.
    QString s = locale.toString(value, 'f', 4);
    const QChar dp = locale.decimalPoint().at(0);
    if (s.contains(dp)) {
        while (s.endsWith('0')) s.chop(1);
        if (s.endsWith(dp)) s.chop(1);
    }
    return s;
}

QString TIEModeloRejilla::DisplayText(int row, int field) const {
    if (!dataset_ || row < 0 || row >= rows_ || field < 0 || field >= fields_) return QString();
    if (dataset_->CellIsNull(row, field)) return QString();
    return ApplyDisplayMask(QString::fromStdString(dataset_->Field(field).DisplayFormat),
                            dataset_->Cell(row, field), locale_);
}

QVariant TIEModeloRejilla::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataset_) return QVariant();
    if (role == Qt::DisplayRole || role == Qt::ToolTipRole) {
        QString text = DisplayText(index.row(), index.column());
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
    if (o == Qt::Horizontal && dataset_ && section >= 0 && section < fields_) {
        if (role == Qt::DisplayRole) return QString::fromStdString(dataset_->Field(section).Name);
        if (role == Qt::FontRole) {
            QFont f;
            f.setBold(true);
            return f;
        }
    }
    if (o == Qt::Vertical && role == Qt::DisplayRole) return QVariant();
    return QAbstractTableModel::headerData(section, o, role);
}
