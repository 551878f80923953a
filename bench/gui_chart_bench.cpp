// The chart view over a 1,000,000-point line chart (every row a category of
// its own, no category limit): building the series with DibujarGrafica and
// painting the chart at 900 x 520, against computing the same data with
// CalcularGrafica over the same rows in the same run. A bar chart of 10,000
// categories likewise.
//
//   build/default/bench/gui_chart_bench [--benchmark_repetitions=3]
//
// The counters "ratio" give draw + paint divided by the computation.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChart>
#include <QImage>
#include <chrono>
#include <memory>
#include <string>

#include "chart/uiecalculo.h"
#include "chart/uiechartdata.h"
#include "chartview/uiechartview.h"
#include "chartview/uievistagrafica.h"
#include "engine/uiedataset.h"

namespace {

using Clock = std::chrono::steady_clock;

std::unique_ptr<TIEDataset> Rows(int64_t n, int64_t categories) {
    auto d = std::make_unique<TIEDataset>();
    d->AddField(FieldFromDeclared("fecha", "VARCHAR(20)"));
    d->AddField(FieldFromDeclared("importe", "DOUBLE"));
    d->Reserve(n, static_cast<size_t>(n) * 24);
    for (int64_t r = 0; r < n; ++r) {
        d->AppendText("Punto " + std::to_string(categories > 0 ? r % categories : r));
        d->AppendText(std::to_string((r * 7919) % 10007) + ".5");
        d->EndRow();
    }
    d->SetActive(true);
    return d;
}

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

// Times the computation and the drawing plus painting of its result.
void Run(benchmark::State& state, TIEDataset& rows, const TIEChartSpec& definition) {
    TIEVistaGrafica view;
    view.resize(900, 520);
    view.SetDefinition(&definition);
    double calc = 0, draw = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        auto datos = CalcularGrafica(&rows, definition, nullptr, nullptr);
        calc += Seconds(t0);
        t0 = Clock::now();
        DibujarGrafica(view.chart(), datos.get(), &definition);
        const QImage image = PintarGrafica(view.chart(), 900, 520, 1);
        benchmark::DoNotOptimize(image.constBits());
        draw += Seconds(t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["calc_ms"] = calc / n * 1000;
    state.counters["draw_paint_ms"] = draw / n * 1000;
    state.counters["ratio"] = calc > 0 ? draw / calc : 0;
}

void BM_LineaMillonDePuntos(benchmark::State& state) {
    static auto rows = Rows(1000000, 0);
    TIEChartSpec definition;
    definition.Tipo = ckLineas;
    definition.CampoX = "fecha";
    definition.CamposY = {"importe"};
    definition.Agregacion = agNinguna;
    definition.MaxCategorias = 0;
    Run(state, *rows, definition);
}
BENCHMARK(BM_LineaMillonDePuntos)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BarrasDiezMilCategorias(benchmark::State& state) {
    static auto rows = Rows(1000000, 10000);
    TIEChartSpec definition;
    definition.CampoX = "fecha";
    definition.CamposY = {"importe"};
    definition.MaxCategorias = 0;
    Run(state, *rows, definition);
}
BENCHMARK(BM_BarrasDiezMilCategorias)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
