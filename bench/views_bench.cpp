// Listing the saved views of a table as `korvane-cli views` does (every
// filter loaded for its column count, every chart configuration for its
// kind), beside its peer, reading the same settings file once. The ratio of
// the two stays the same as the views grow in number when listing is linear.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <string>

#include "core/uieini.h"
#include "views/uievistas.h"

namespace {

// A settings file with count saved filters and as many chart
// configurations, built once per count.
std::string SettingsWith(int count) {
    const std::string path =
        "/tmp/korvane-views-bench-" + std::to_string(getpid()) + "-" + std::to_string(count);
    TIEIniFile ini(path);
    for (int i = 0; i < count; ++i) {
        const std::string name = "Vista " + std::to_string(i);
        ini.WriteInteger("FiltrosGuardados.ventas", name, 2);
        ini.WriteString("FiltroGuardado.ventas." + name, "Zona", "3|Norte|");
        ini.WriteString("FiltroGuardado.ventas." + name, "Importe", "4|10|20");
        ini.WriteString("GraficasGuardadas.ventas", name, "Barras");
        ini.WriteString("GraficaGuardada.ventas." + name, "CampoX", "Zona");
        ini.WriteString("GraficaGuardada.ventas." + name, "CamposY", "Importe");
    }
    ini.UpdateFile();
    return path;
}

void Remove(const std::string& path) {
    unlink(path.c_str());
    unlink((path + ".lock").c_str());
}

void BM_ListAndLoadViews(benchmark::State& state) {
    const std::string path = SettingsWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const TIEIniFile ini(path);
        TIEStringArray names;
        size_t columns = 0;
        ListSavedFilters(ini, "ventas", names);
        for (const auto& name : names)
            columns += LoadSavedFilter(ini, "ventas", name).size();
        ListSavedCharts(ini, "ventas", names);
        TIEChartSpec definition;
        for (const auto& name : names)
            columns += LoadChartConfig(ini, "ventas", name, &definition);
        benchmark::DoNotOptimize(columns);
    }
    state.SetComplexityN(state.range(0));
    Remove(path);
}
BENCHMARK(BM_ListAndLoadViews)->DenseRange(1000, 8000, 1000)->Complexity();

// Peer: the same file read, every key of every section visited once.
void BM_ReadSettingsPeer(benchmark::State& state) {
    const std::string path = SettingsWith(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        const TIEIniFile ini(path);
        size_t keys = 0;
        for (const auto& section : ini.ReadSections())
            keys += ini.ReadSection(section).size();
        benchmark::DoNotOptimize(keys);
    }
    state.SetComplexityN(state.range(0));
    Remove(path);
}
BENCHMARK(BM_ReadSettingsPeer)->DenseRange(1000, 8000, 1000)->Complexity();

}  // namespace

BENCHMARK_MAIN();
