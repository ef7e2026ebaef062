#include "channel/polar_evaluator.h"
#include <benchmark/benchmark.h>
#include <algorithm>

using namespace kestra;

namespace {

// One full evaluation of both curves of a 24-cylinder four-stroke V engine, with the detail
// window and both bar graphs showing the system, as on a fully opened station.
void both_curves_of_a_24_cylinder_engine(benchmark::State& state)
{
    sensor_channel_table channels;
    station_globals globals;
    station_settings settings;
    settings.scale_polar_t = 1;
    settings.scale_polar_a = 1;
    settings.zyl_speed_range = 3;
    globals.polar_sensor = globals.bar_sensor = globals.thermo_bar_sensor = 1;
    globals.polar_window_open = globals.bar_window_open = globals.thermo_bar_window_open = true;

    sensor_channel& ch = channels[0];
    ch.NUMZYL = 24;
    ch.CYLCONF = 2;
    ch.ENGINETYPE = 4;
    ch.ALARMLEVEL = 3;
    ch.status_fw = QStringLiteral("V2.10");
    for (int p = 0; p < 24; ++p) {
        ch.FIRINGORDER[static_cast<size_t>(p)] = (p % 2 == 0 ? 101 : 201) + p / 2;
        ch.FIRINGANGLE[static_cast<size_t>(p)] = p == 0 ? 0 : 30;
    }
    for (int i = 0; i < 256; ++i) {
        ch.thermo_curve[static_cast<size_t>(i)] = 479 + (i * 37) % 150;
        ch.angular_curve[static_cast<size_t>(i)] = 1000 + (i * 13) % 40;
    }

    polar_evaluator evaluator(channels, globals, settings);
    for (auto _ : state) {
        evaluator.disp_thermosignal(0);
        evaluator.disp_angular(0);
        benchmark::DoNotOptimize(ch.cyl_speed_dev.data());
        benchmark::DoNotOptimize(ch.cyl_thermo.data());
    }
}
BENCHMARK(both_curves_of_a_24_cylinder_engine);

} // namespace

BENCHMARK_MAIN();
