#pragma once
#include "ui/widgets/trend_chart.h"
#include "ui/widgets/xy_plot.h"

#include <cstdint>

namespace kestra::gallery {

// A plausible engine run for the charts: thermosignal with pre-alarm excursions and a spike,
// speed, the alarm line, thermo voltage and the effective signals, one sample every period_ms.
// Trace 1 stays empty for the first minute, as before the Evaluator's parameters arrive.
void fill_engine_run(ui::trend_chart& chart, std::int64_t start_ms, std::int64_t period_ms, int samples);

// The reference circle in trace 0 and a polar curve pair in traces 1 and 2.
void fill_polar(ui::xy_plot& plot);

} // namespace kestra::gallery
