// What one refresh of a panel's XY plot costs: both 256-point polar curves replaced (as the window
// does when an Evaluator sends a polar block) and the 104 x 104 plot repainted into an image, with
// the reference circle shown; besides, a repaint alone (an expose with unchanged curves).
#include "offscreen_main.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/xy_plot.h"

#include <QImage>

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

using namespace kestra::ui;

namespace {

const QSize plot_size(104, 104);
constexpr int curve_points = 256;
constexpr double step = 6.283 / 255;

void set_up(xy_plot& plot)
{
    plot.resize(plot_size);
    plot.set_x_axis(-65, 130);
    plot.set_y_axis(-65, 130);
    plot.set_trace(0, QStringLiteral("zero"), bgr_to_qcolor(0xFFFFFF));
    plot.set_trace(1, QString(), bgr_to_qcolor(0x0000FF));
    plot.set_trace(2, QString(), bgr_to_qcolor(0xFF0000));
    for (int k = 0; k < curve_points; ++k)
        plot.add_point(0, 30 * std::cos(k * step), 30 * std::sin(k * step));
}

// A thermosignal and a voltage curve that wander a little from one block to the next, worked out
// beforehand so that the timing is the plot's alone.
struct curve_pair {
    std::vector<QPointF> thermo;
    std::vector<QPointF> voltage;
};

const std::vector<curve_pair>& blocks()
{
    static const std::vector<curve_pair> all = [] {
        std::vector<curve_pair> b(32);
        for (std::size_t n = 0; n < b.size(); ++n) {
            const double phase = static_cast<double>(n) * 0.05;
            for (int k = 0; k < curve_points; ++k) {
                const double a = k * step;
                const double r1 = 38 + 14 * std::sin(3 * a + phase) + 6 * std::cos(7 * a) + 2 * std::sin(41 * a + phase);
                const double r2 = 24 + 10 * std::cos(2 * a + 0.5 + phase) + 1.5 * std::sin(29 * a);
                b[n].thermo.emplace_back(r1 * std::cos(a), r1 * std::sin(a));
                b[n].voltage.emplace_back(r2 * std::cos(a), r2 * std::sin(a));
            }
        }
        return b;
    }();
    return all;
}

void replace_curves(xy_plot& plot, std::size_t block)
{
    const curve_pair& c = blocks()[block % blocks().size()];
    plot.clear_trace(1);
    plot.clear_trace(2);
    for (const QPointF& p : c.thermo)
        plot.add_point(1, p.x(), p.y());
    for (const QPointF& p : c.voltage)
        plot.add_point(2, p.x(), p.y());
}

void refresh(benchmark::State& state)
{
    xy_plot plot(QStringLiteral("XYplot(0)"));
    set_up(plot);
    QImage image(plot_size, QImage::Format_RGB32);
    std::size_t block = 0;
    replace_curves(plot, block);
    plot.render(&image);
    for (auto _ : state) {
        replace_curves(plot, ++block);
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(refresh)->Unit(benchmark::kMicrosecond);

void repaint_only(benchmark::State& state)
{
    xy_plot plot(QStringLiteral("XYplot(0)"));
    set_up(plot);
    replace_curves(plot, 0);
    QImage image(plot_size, QImage::Format_RGB32);
    for (auto _ : state) {
        plot.render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(repaint_only)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) { return kestra::bench::run_offscreen_benchmarks(argc, argv); }
