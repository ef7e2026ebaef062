// What one refresh of a panel's strip chart costs: one six-trace sample appended and the 635 x 200
// chart repainted into an image, with a short and with a full day's history, at the shortest and
// the longest span; besides, a full repaint (resize, span change) and the same picture through
// Qt Charts for comparison.
#include "offscreen_main.h"
#include "ui/widgets/bgr_colour.h"
#include "ui/widgets/trend_chart.h"

#include <QChart>
#include <QGraphicsScene>
#include <QImage>
#include <QLineSeries>
#include <QPainter>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

using namespace kestra;
using namespace kestra::ui;

namespace {

const QSize chart_size(635, 200);
constexpr std::int64_t period_ms = 100;
constexpr std::int64_t start_ms = 1'781'000'000'000;

trend_history::values sample(std::int64_t i)
{
    const double t = static_cast<double>(i) / 10.0;
    return {62 + 14 * std::sin(t / 23), 74 + 3 * std::sin(t / 40), 100, 31 + 4 * std::sin(t / 17),
            48 + 9 * std::sin(t / 29), 21 + 5 * std::sin(t / 5)};
}

std::unique_ptr<trend_chart> make_chart(std::int64_t samples, double span_days)
{
    auto chart = std::make_unique<trend_chart>(QStringLiteral("chart(0)"));
    chart->resize(chart_size);
    const std::pair<const char*, int> traces[] = {{"Tsig %DCA", 0x0000FF}, {"RPM /10", 0xFF0000},
                                                  {"TAlm 100%", 0x0080FF}, {"TmV x50", 0x00C000},
                                                  {"Teff %DCA", 0xC000C0}, {"Teff %ACA", 0xFFFFFF}};
    for (int k = 0; k < 6; ++k)
        chart->set_trace(k, QString::fromLatin1(traces[k].first), bgr_to_qcolor(traces[k].second));
    chart->set_time_span_days(span_days);
    for (std::int64_t i = 0; i < samples; ++i)
        chart->append_sample(start_ms + i * period_ms, sample(i));
    return chart;
}

// Arguments: history samples, span index (0: 2 min, 1: 24 h).
void append_and_repaint(benchmark::State& state)
{
    const double span = state.range(1) == 0 ? 1.0 / 720.0 : 1.0;
    auto chart = make_chart(state.range(0), span);
    QImage image(chart_size, QImage::Format_RGB32);
    chart->render(&image);
    std::int64_t i = state.range(0);
    for (auto _ : state) {
        chart->append_sample(start_ms + i * period_ms, sample(i));
        ++i;
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["history_MB"] = static_cast<double>(chart->history().full_memory_bytes()) / 1e6;
}
BENCHMARK(append_and_repaint)
    ->ArgNames({"samples", "span24h"})
    ->Args({1200, 0})
    ->Args({864000, 0})
    ->Args({864000, 1})
    ->Unit(benchmark::kMicrosecond);

// A full repaint of the plot: what a resize, a span change or a trace shown costs.
void full_repaint(benchmark::State& state)
{
    auto chart = make_chart(state.range(0), state.range(1) == 0 ? 1.0 / 720.0 : 1.0);
    QImage image(chart_size, QImage::Format_RGB32);
    bool visible = false;
    for (auto _ : state) {
        chart->set_trace_visible(3, visible);
        visible = !visible;
        chart->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(full_repaint)->ArgNames({"samples", "span24h"})->Args({864000, 0})->Args({864000, 1})->Unit(benchmark::kMillisecond);

// The same six traces through Qt Charts: replace 1270 points per series and render.
void qt_charts_replace_and_render(benchmark::State& state)
{
    QChart chart;
    chart.legend()->setVisible(true);
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    y->setRange(0, 150);
    chart.addAxis(x, Qt::AlignBottom);
    chart.addAxis(y, Qt::AlignLeft);
    QList<QLineSeries*> series;
    for (int k = 0; k < 6; ++k) {
        auto* s = new QLineSeries;
        chart.addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        series << s;
    }
    QGraphicsScene scene;
    scene.addItem(&chart);
    chart.resize(chart_size);
    QImage image(chart_size, QImage::Format_RGB32);
    std::int64_t i = 0;
    constexpr int points = 1270;
    x->setRange(0, points);
    for (auto _ : state) {
        for (int k = 0; k < 6; ++k) {
            QList<QPointF> data;
            data.reserve(points);
            for (int p = 0; p < points; ++p)
                data << QPointF(p, sample(i + p)[static_cast<std::size_t>(k)]);
            series[k]->replace(data);
        }
        ++i;
        QPainter painter(&image);
        scene.render(&painter);
        benchmark::DoNotOptimize(image.constBits());
    }
    scene.removeItem(&chart);
}
BENCHMARK(qt_charts_replace_and_render)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kestra::bench::run_offscreen_benchmarks(argc, argv); }
