// What the browser view costs the event loop per answer and per change: a day's trend reduced to
// a browser's width and serialised (the /api/trend answer, made on the loop), and a panel change
// found and serialised once for every client.
#include "channel/trend_history.h"
#include "web/trend_json.h"
#include "web/web_feed.h"
#include <QJsonDocument>
#include <benchmark/benchmark.h>
#include <cmath>

using namespace kestra;

namespace {

// Sample times start at this fixed millisecond value and step by period_ms, so every sample of the
// day has a distinct, increasing timestamp.
constexpr std::int64_t start_ms = 1'781'000'000'000;
constexpr std::int64_t period_ms = 100;

// A full day at the fastest refresh.
const trend_history& full_day()
{
    // Built once on the first call and reused by every later run, so filling the day's history is
    // never part of a timed loop.
    static const trend_history history = [] {
        trend_history h;
        for (std::size_t i = 0; i < trend_history::day_capacity; ++i) {
            // t grows by 0.1 per sample, so each sine wave moves with the sample's time in
            // seconds; the third trace stays at 100.
            const double t = static_cast<double>(i) / 10.0;
            h.append(start_ms + static_cast<std::int64_t>(i) * period_ms,
                     {62 + 14 * std::sin(t / 23), 74 + 3 * std::sin(t / 40), 100, 31 + 4 * std::sin(t / 17), 48 + 9 * std::sin(t / 29),
                      21 + 5 * std::sin(t / 5)});
        }
        return h;
    }();
    return history;
}

void BM_trend_answer(benchmark::State& state)
{
    const trend_history& h = full_day();
    const int span = static_cast<int>(state.range(0));
    const int width = static_cast<int>(state.range(1));
    // now is the newest sample's time, so each requested span ends exactly at the end of the data.
    const std::int64_t now = h.time_at(h.size() - 1);
    std::size_t bytes = 0;
    for (auto _ : state) {
        const QByteArray body = QJsonDocument(trend_json(&h, 1, now, span, width)).toJson(QJsonDocument::Compact);
        // Only the last answer's size survives the loop and becomes the bytes counter.
        bytes = static_cast<std::size_t>(body.size());
        benchmark::DoNotOptimize(body.constData());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
// Each pair is span then width: two browser widths at the short span, then two wider ones at the
// long span.
BENCHMARK(BM_trend_answer)->Args({3600, 390})->Args({3600, 1280})->Args({86400, 1280})->Args({86400, 4096})->Unit(benchmark::kMillisecond);

void BM_panel_change(benchmark::State& state)
{
    const QJsonObject before{{QStringLiteral("location"), QStringLiteral("Engine 1")}, {QStringLiteral("thermo"), 41},
                             {QStringLiteral("speed"), 718},  {QStringLiteral("tvoltage"), 3.21},
                             {QStringLiteral("teff_dc"), 38}, {QStringLiteral("teff_ac"), 12},
                             {QStringLiteral("stale"), false}};
    // after differs from before in speed and thermo only, so changed_fields always compares
    // objects that differ in two fields.
    QJsonObject after = before;
    after.insert(QStringLiteral("speed"), 720);
    after.insert(QStringLiteral("thermo"), 42);
    for (auto _ : state) {
        QJsonObject diff = changed_fields(before, after);
        // Each iteration times the diff, the two added tags and the compact serialisation
        // together.
        diff.insert(QStringLiteral("type"), QStringLiteral("panel"));
        diff.insert(QStringLiteral("system"), 1);
        const QByteArray text = QJsonDocument(diff).toJson(QJsonDocument::Compact);
        benchmark::DoNotOptimize(text.constData());
    }
}
BENCHMARK(BM_panel_change);

} // namespace

// Nothing here is a widget, so the library's stock main runs the benchmarks without a
// QApplication.
BENCHMARK_MAIN();
