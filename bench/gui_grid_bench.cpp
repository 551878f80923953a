// The data grid over a 1,000,000-row result: what the view costs beyond the
// dataset itself. Peer: the dataset's own cell reads over the same rows.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <memory>
#include <string>

#include "app/umodelo.h"
#include "engine/uiedataset.h"

namespace {

constexpr int64_t kRows = 1000000;

const TIEDataset& MillionRows() {
    static std::unique_ptr<TIEDataset> dataset = [] {
        auto d = std::make_unique<TIEDataset>();
        TIEField id = FieldFromDeclared("id", "INTEGER");
        id.DisplayFormat = "#,##0";
        d->AddField(id);
        d->AddField(FieldFromDeclared("nombre", "VARCHAR(30)"));
        TIEField importe = FieldFromDeclared("importe", "DOUBLE");
        importe.DisplayFormat = "#,##0.####";
        d->AddField(importe);
        d->Reserve(kRows, kRows * 30);
        for (int64_t r = 0; r < kRows; ++r) {
            d->AppendText(std::to_string(r + 1));
            d->AppendText("Cliente " + std::to_string(r % 977));
            d->AppendText(std::to_string(r % 10007) + ".25");
            d->EndRow();
        }
        d->SetActive(true);
        return d;
    }();
    return *dataset;
}

QApplication& App() {
    static int argc = 1;
    static char name[] = "gui_grid_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
    return app;
}

// Peer: reading the cells of the last screenful straight from the dataset.
void BM_DatasetLastScreen(benchmark::State& state) {
    const TIEDataset& d = MillionRows();
    for (auto _ : state) {
        size_t bytes = 0;
        for (int64_t r = kRows - 40; r < kRows; ++r)
            for (int f = 0; f < d.FieldCount(); ++f)
                bytes += d.Cell(r, f).size();
        benchmark::DoNotOptimize(bytes);
    }
}
BENCHMARK(BM_DatasetLastScreen);

// The model's display texts (masks with the system's separators) of the
// last screenful.
void BM_ModelLastScreen(benchmark::State& state) {
    App();
    TIEModeloRejilla model;
    model.SetDataset(&MillionRows());
    for (auto _ : state) {
        int chars = 0;
        for (int r = kRows - 40; r < kRows; ++r)
            for (int f = 0; f < model.columnCount(); ++f)
                chars += model.DisplayText(r, f).size();
        benchmark::DoNotOptimize(chars);
    }
}
BENCHMARK(BM_ModelLastScreen);

// Showing the result: reset the model, fit the columns, scroll to the end
// and paint.
void BM_ViewShowAndScrollToEnd(benchmark::State& state) {
    App();
    QTableView view;
    view.resize(1200, 800);
    view.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view.horizontalHeader()->setResizeContentsPrecision(200);
    TIEModeloRejilla model;
    view.setModel(&model);
    view.show();
    for (auto _ : state) {
        model.SetDataset(nullptr);
        model.SetDataset(&MillionRows());
        view.resizeColumnsToContents();
        view.scrollToBottom();
        view.viewport()->repaint();
        QApplication::processEvents();
    }
}
BENCHMARK(BM_ViewShowAndScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
