/*
 * Lays out an already computed column profile as a table of figures, a table of frequent values
 * and, if there are bins, a bar chart. The constructor copies what it shows into the widgets, so
 * the profile need not outlive it. A click on a frequent value emits the field and the value and
 * then accepts the dialog, while the Close button rejects it without emitting.
 */
#include "app/uperfil.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// Bars of the bins' counts, tallest to the widget's height, each bin's label
// in its tooltip.
class HistogramView : public QWidget {
public:
    HistogramView(std::vector<HistogramBin> bins, QWidget* parent)
        : QWidget(parent), bins_(std::move(bins)) {
        setMinimumHeight(90);
        QStringList tips;
        // Reads bins_ and not the parameter, which has been moved from by now.
        for (const HistogramBin& b : bins_)
            tips << QString::fromStdString(BinLabel(b)) + ": " + QString::number(b.Count);
        setToolTip(tips.join('\n'));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (bins_.empty()) return;
        // Starting at 1 keeps the division below from being by zero when all the counts are 0.
        int64_t top = 1;
        for (const HistogramBin& b : bins_)
            top = std::max(top, b.Count);
        QPainter p(this);
        const double w = double(width()) / double(bins_.size());
        for (size_t i = 0; i < bins_.size(); ++i) {
            // Two pixels stay free above the tallest bar. With a height of 92 and counts of 5 and
            // 10, the bars are 45 and 90 high and start at 47 and 2. The result is cut to whole
            // pixels, so a count tiny beside the tallest may draw nothing.
            const int h = int(double(height() - 2) * double(bins_[i].Count) / double(top));
            p.fillRect(QRectF(i * w + 1, height() - h, w - 2, h), palette().highlight());
        }
    }

private:
    std::vector<HistogramBin> bins_;
};

// The rows are created without items, so the caller has to fill each of them with SetRow.
QTableWidget* TwoColumns(const char* name, const QStringList& titles, int rows, QWidget* parent) {
    auto* table = new QTableWidget(rows, 2, parent);
    table->setObjectName(name);
    table->setHorizontalHeaderLabels(titles);
    table->verticalHeader()->hide();
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->horizontalHeader()->setStretchLastSection(true);
    return table;
}

// The table takes ownership of the items.
void SetRow(QTableWidget* table, int row, const QString& a, const QString& b) {
    table->setItem(row, 0, new QTableWidgetItem(a));
    table->setItem(row, 1, new QTableWidgetItem(b));
}

}  // namespace

ProfileDialog::ProfileDialog(const ColumnProfile& profile, QWidget* parent) : QDialog(parent) {
    setObjectName("frmPerfil");
    const QString field = QString::fromStdString(profile.Field);
    setWindowTitle("Perfil de la columna " + field);
    auto* layout = new QVBoxLayout(this);

    const std::vector<ProfileFigure> figures = ProfileFigures(profile);
    // One row more than there are figures, because row 0 holds the column's type; figure 0 goes to
    // row 1.
    auto* figuresTable =
        TwoColumns("tblCifras", {"Medida", "Valor"}, int(figures.size()) + 1, this);
    SetRow(figuresTable, 0, "Tipo", NombresTipo[profile.Kind]);
    for (size_t i = 0; i < figures.size(); ++i)
        SetRow(figuresTable, int(i) + 1, QString::fromStdString(figures[i].first),
               QString::fromStdString(figures[i].second));
    layout->addWidget(figuresTable);

    layout->addWidget(
        new QLabel("Valores más frecuentes (un clic filtra la rejilla por el valor):", this));
    auto* frequent =
        TwoColumns("tblFrecuentes", {"Valor", "Filas"}, int(profile.Frequent.size()), this);
    for (size_t i = 0; i < profile.Frequent.size(); ++i)
        SetRow(frequent, int(i), QString::fromStdString(profile.Frequent[i].Value),
               QString::number(profile.Frequent[i].Count));
    // The field is captured by copy because the constructor's local is gone when the click comes.
    // The signal goes out before accept(), so directly connected slots run while the dialog is
    // still open.
    connect(frequent, &QTableWidget::cellClicked, this, [this, frequent, field](int row, int) {
        emit ValueChosen(field, frequent->item(row, 0)->text());
        accept();
    });
    layout->addWidget(frequent);

    // A profile without bins gets no chart, rather than an empty area.
    if (!profile.Histogram.empty()) {
        auto* histogram = new HistogramView(profile.Histogram, this);
        histogram->setObjectName("histograma");
        layout->addWidget(histogram);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
    resize(420, 560);
}
