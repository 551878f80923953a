// The chart the benchmarks compute over the grid benchmark's sales table:
// two sums by province.
#pragma once

#include "chart/uiechartdata.h"

inline TIEChartSpec ProvinceChart() {
    TIEChartSpec chart;
    chart.CampoX = "provincia";
    chart.CamposY = {"importe", "total"};
    return chart;
}
