// What one refresh tick of the main window costs with six started panels at 1280 x 1024: the
// core's chart refresh (one sample per panel) and the window's mirror of the panel models, then
// a repaint: the whole window into an image (what an expose costs), the regions the tick marked
// dirty into the backing store (what the event loop paints after a live tick), or the six trend
// charts alone. With empty charts and with a full day of 100 ms history in every chart, at the
// 2 min and the 24 h span; the resident memory the six full histories take; and, for comparison,
// one Qt Charts chart of a panel's size fed the same decimated six traces (six of them are what
// the six charts alone compare with).
#include "offscreen_main.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/serial_port.h"
#include "platform/trace.h"
#include "station/station.h"
#include "ui/main/main_window.h"
#include "ui/main/sensor_panel.h"
#include "channel/column_reduction.h"
#include "ui/widgets/trend_chart.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QTemporaryDir>
#include <QValueAxis>

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <malloc.h>
#include <memory>
#include <unistd.h>

using namespace kestra;

namespace {

const QSize window_size(1280, 1024);
constexpr std::int64_t period_ms = 100;
constexpr std::int64_t day_samples = 24 * 3600 * 1000 / period_ms;

// A port that opens and stays silent: the channels start without any device.
class silent_port final : public serial_port {
public:
    void configure(int n, const QString&) override { number_ = n; }
    int open(int n, const QString&) override
    {
        number_ = n;
        open_ = true;
        return 0;
    }
    void close() override { open_ = false; }
    bool is_open() const override { return open_; }
    void write_text(const QByteArray&) override {}
    QByteArray read_all() override { return {}; }
    void set_rts(bool) override {}
    QString error_text() const override { return {}; }
    int port_number() const override { return number_; }

private:
    bool open_ = false;
    int number_ = 0;
};

std::int64_t resident_bytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * sysconf(_SC_PAGESIZE) : 0;
}

trend_history::values sample(std::int64_t i, int slot)
{
    const double t = static_cast<double>(i) / 10.0 + slot * 13.0;
    return {62 + 14 * std::sin(t / 23), 74 + 3 * std::sin(t / 40), 100, 31 + 4 * std::sin(t / 17),
            48 + 9 * std::sin(t / 29), 21 + 5 * std::sin(t / 5)};
}

// The station and its window as the program builds them, with six channels started and values
// that change at every tick.
struct station_window {
    QTemporaryDir dir;
    manual_clock clk{QDateTime(QDate(2026, 6, 25), QTime(14, 3, 27))};
    headless_prompts prompts;
    station st;
    main_window window;
    QImage image{window_size, QImage::Format_RGB32};
    std::int64_t tick = 0;
    std::int64_t history_rss = 0;

    static QString prepared(const QTemporaryDir& d)
    {
        QByteArray ini = "[Kestra-Logger]\r\nupd_periode= 100\r\nmax_sensors= 6\r\n";
        for (int n = 1; n <= channel_count; ++n)
            ini += QStringLiteral("comport %1= %1\r\nlocation %1=Engine %1\r\nlogpath %1=%2/\r\n").arg(n).arg(d.path()).toUtf8();
        QFile f(d.filePath(QStringLiteral("Kestra-Logger.ini")));
        if (f.open(QIODevice::WriteOnly))
            f.write(ini);
        return d.path();
    }

    station_window(bool full_history, int time_range)
        : st(prepared(dir), clk, prompts, nullptr, [](int) { return std::make_unique<silent_port>(); }), window(st)
    {
        window.resize(window_size);
        station::start_up_hooks hooks{nullptr, [this] { window.set_up_panels(); }, nullptr};
        st.start_up(hooks);
        if (!st.globals().logging_active)
            st.control().startstop();
        for (int c = 0; c < channel_count; ++c) {
            sensor_channel& ch = st.channels()[c];
            ch.params_loaded = true;
            ch.OVERSPEED = 828;
            ch.ALARMLEVEL = 80;
        }
        // The benchmark drives the ticks itself.
        st.stop_chart_timer();
        window.select_time_range(time_range);
        window.show();
        QApplication::processEvents();
        if (full_history)
            fill_history();
        set_values();
        window.render(&image);
    }

    // A full day of 100 ms samples in every chart, ending just before the first timed tick.
    void fill_history()
    {
        // Pages an earlier fixture freed stay resident until trimmed and would hide the growth.
        malloc_trim(0);
        const std::int64_t before = resident_bytes();
        const std::int64_t now_ms = clk.now().toMSecsSinceEpoch();
        for (int c = 0; c < channel_count; ++c) {
            ui::trend_chart& chart = *window.panel(c).chart();
            for (std::int64_t i = 0; i < day_samples; ++i)
                chart.append_sample(now_ms - (day_samples - i) * period_ms, sample(i, c));
        }
        history_rss = resident_bytes() - before;
    }

    void set_values()
    {
        for (int c = 0; c < channel_count; ++c) {
            const trend_history::values v = sample(day_samples + tick, c);
            sensor_channel& ch = st.channels()[c];
            ch.tsignal = static_cast<int32_t>(v[0]);
            ch.speed = static_cast<int32_t>(v[1] * 100);
            ch.tvoltage = static_cast<int32_t>(v[3] * 2);
            ch.teff_dc = static_cast<int32_t>(v[4]);
            ch.teff_ac = static_cast<int32_t>(v[5]);
        }
    }

    // The core's refresh and the window's mirror; the repaint is up to the caller.
    void refresh_tick()
    {
        clk.advance_ms(period_ms);
        ++tick;
        set_values();
        st.chart_refresh_tick();
        QCoreApplication::sendPostedEvents(&window, QEvent::MetaCall);
    }
};

// What is repainted after the tick.
enum repaint_kind : int {
    whole_window = 0,   // the whole window into an image, as on an expose
    dirty_regions = 1,  // what the tick marked dirty, into the window's backing store
    charts_only = 2,    // the six trend charts, each into an image of its size
};

void repaint(station_window& w, repaint_kind kind, QImage& chart_image)
{
    switch (kind) {
    case whole_window:
        w.window.render(&w.image);
        break;
    case dirty_regions:
        QApplication::processEvents();
        break;
    case charts_only:
        for (int c = 0; c < channel_count; ++c)
            w.window.panel(c).chart()->render(&chart_image);
        break;
    }
}

// Arguments: full day of history (0/1), time range (0: 2 min, 3: 24 h), repaint_kind.
void main_window_tick(benchmark::State& state)
{
    set_trace_enabled(false);
    station_window w(state.range(0) != 0, static_cast<int>(state.range(1)));
    const auto kind = static_cast<repaint_kind>(state.range(2));
    QImage chart_image(w.window.panel(0).chart()->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w.refresh_tick();
        repaint(w, kind, chart_image);
        benchmark::DoNotOptimize(w.image.constBits());
        benchmark::DoNotOptimize(chart_image.constBits());
    }
    if (state.range(0) != 0) {
        std::size_t full = 0;
        for (int c = 0; c < channel_count; ++c)
            full += w.window.panel(c).chart()->history().full_memory_bytes();
        state.counters["history_rss_MB"] = static_cast<double>(w.history_rss) / 1e6;
        state.counters["history_ring_MB"] = static_cast<double>(full) / 1e6;
    }
}
BENCHMARK(main_window_tick)
    ->ArgNames({"full_day", "range", "repaint"})
    ->ArgsProduct({{0, 1}, {0, 3}, {whole_window, dirty_regions, charts_only}})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(1.0);

// The six traces of a panel as our chart decimates them: the low and high of every pixel
// column over the visible span.
std::array<QList<QPointF>, ui::trend_chart::trace_count> decimated_traces(const ui::trend_chart& chart, std::int64_t now_ms)
{
    const int columns = chart.plot_area().width();
    const double column_ms = chart.time_span_days() * 86400000.0 / columns;
    const std::int64_t last = column_of(now_ms, column_ms);
    std::array<QList<QPointF>, ui::trend_chart::trace_count> out;
    for (int t = 0; t < ui::trend_chart::trace_count; ++t)
        for (const column_span& s : reduce_columns(chart.history(), t, column_ms, last - columns + 1, last, 10000)) {
            const auto x = static_cast<double>(s.column - last + columns);
            out[static_cast<std::size_t>(t)] << QPointF(x, s.low) << QPointF(x, s.high);
        }
    return out;
}

// One Qt Charts chart of a panel's chart size, its six series replaced by the decimated traces
// and the view painted; the time of one of our six panels is the main window tick over six.
void qt_charts_panel_tick(benchmark::State& state)
{
    set_trace_enabled(false);
    station_window w(true, static_cast<int>(state.range(0)));
    const ui::trend_chart& ours = *w.window.panel(0).chart();
    const auto traces = decimated_traces(ours, w.clk.now().toMSecsSinceEpoch());

    QChartView view;
    view.resize(ours.size());
    QChart* chart = view.chart();
    auto* x = new QValueAxis;
    auto* y = new QValueAxis;
    x->setRange(0, ours.plot_area().width());
    y->setRange(0, 150);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    std::array<QLineSeries*, ui::trend_chart::trace_count> series{};
    for (int t = 0; t < ui::trend_chart::trace_count; ++t) {
        auto* s = new QLineSeries;
        s->setName(ours.trace_name(t));
        s->setColor(ours.trace_colour(t));
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
        series[static_cast<std::size_t>(t)] = s;
    }
    QImage image(ours.size(), QImage::Format_RGB32);
    std::size_t points = 0;
    for (const auto& t : traces)
        points += static_cast<std::size_t>(t.size());
    for (auto _ : state) {
        for (int t = 0; t < ui::trend_chart::trace_count; ++t)
            series[static_cast<std::size_t>(t)]->replace(traces[static_cast<std::size_t>(t)]);
        view.QWidget::render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(qt_charts_panel_tick)->ArgNames({"range"})->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) { return kestra::bench::run_offscreen_benchmarks(argc, argv); }
