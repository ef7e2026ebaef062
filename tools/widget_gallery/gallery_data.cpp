/*
 * Fills the gallery's instruments with made-up data. fill_engine_run appends period_ms-spaced
 * samples built from sums of sines for the six chart values. fill_polar clears an xy_plot and adds
 * 256 points to each of three closed curves.
 */
#include "gallery_data.h"

#include <cmath>
#include <limits>
#include <numbers>

namespace kestra::gallery {

void fill_engine_run(ui::trend_chart& chart, std::int64_t start_ms, std::int64_t period_ms, int samples)
{
    for (int i = 0; i < samples; ++i) {
        const double t = i * period_ms / 1000.0;
        // Every 997th sample, from i 500 on, adds 55 to the thermosignal: at a 100 ms period the
        // spikes fall at 50 s, 149.7 s and so on.
        const double tsig = 62.0 + 14.0 * std::sin(t / 23.0) + 6.0 * std::sin(t / 3.1) + (i % 997 == 500 ? 55.0 : 0.0);
        const double speed = 742.0 + 25.0 * std::sin(t / 40.0);
        trend_history::values v{
            tsig,
            t < 60.0 ? std::numeric_limits<double>::quiet_NaN() : speed / 10.0,
            100.0,
            31.0 + 4.0 * std::sin(t / 17.0),
            48.0 + 9.0 * std::sin(t / 29.0 + 1.0),
            21.0 + 5.0 * std::sin(t / 5.0)};
        chart.append_sample(start_ms + i * period_ms, v);
    }
}

void fill_polar(ui::xy_plot& plot)
{
    plot.clear();
    for (int k = 0; k <= 255; ++k) {
        // 6.283 is just under 2π, so k from 0 to 255 sweeps nearly one full turn and the last
        // point lands just short of the first.
        const double a = k * 6.283 / 255;
        plot.add_point(0, 30 * std::cos(a), 30 * std::sin(a));
        const double r1 = 38 + 14 * std::sin(3 * a) + 6 * std::cos(7 * a);
        const double r2 = 24 + 10 * std::cos(2 * a + 0.5);
        plot.add_point(1, r1 * std::cos(a), r1 * std::sin(a));
        plot.add_point(2, r2 * std::cos(a), r2 * std::sin(a));
    }
}

} // namespace kestra::gallery
