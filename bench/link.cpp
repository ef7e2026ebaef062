// The Evaluator link over a realistic stream: five seconds of one line at 38400 baud (parameter
// set, measurement frames every 100 ms, status every second, the two curves as often as the
// wire allows), through framing, check characters, decoding and status evaluation. The counter
// x_wire_rate says how many times faster than six lines at 38400 baud (6 x 3840 bytes/s) one
// core takes the stream.
#include "evaluator_stream.h"
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "link/commands.h"
#include "link/evaluator_link.h"
#include "link/frame_assembler.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/trace.h"
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <benchmark/benchmark.h>

using namespace kestra;
using namespace kestra::bench;

namespace {

struct link_bench {
    manual_clock clk;
    headless_prompts prompts;
    sensor_channel_table channels;
    station_globals globals;
    station_panels panels;
    status_text status;
    event_file events{clk, prompts};
    link_panel_reports reports{panels, status, clk};
    evaluator_link link{channels, globals, reports, events};
};

void feed_in_chunks(evaluator_link& link, const QByteArray& stream, qsizetype chunk)
{
    for (qsizetype at = 0; at < stream.size(); at += chunk)
        link.receive_chunk(0, QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at)));
}

void report(benchmark::State& state, qsizetype bytes)
{
    const double total = static_cast<double>(bytes) * static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(total));
    state.counters["x_wire_rate"] = benchmark::Counter(total / six_lines_bytes_per_second, benchmark::Counter::kIsRate);
}

void link_path(benchmark::State& state)
{
    set_trace_enabled(false);
    link_bench b;
    const QByteArray stream = five_seconds();
    const qsizetype chunk = state.range(0);
    for (auto _ : state)
        feed_in_chunks(b.link, stream, chunk);
    benchmark::DoNotOptimize(b.channels.at(0).speed);
    report(state, stream.size());
    if (!b.channels.at(0).params_loaded || b.channels.at(0).speed != 720)
        state.SkipWithError("stream not decoded");
}
// One readAll() returns what arrived since the last event: a few bytes up to whole frames.
BENCHMARK(link_path)->Arg(8)->Arg(64)->Arg(4096);

void framing_only(benchmark::State& state)
{
    const QByteArray stream = five_seconds();
    frame_assembler a;
    size_t frames = 0;
    for (auto _ : state)
        a.feed(stream, [&](const QByteArray&) { ++frames; });
    benchmark::DoNotOptimize(frames);
    report(state, stream.size());
}
BENCHMARK(framing_only);

void lrc_only(benchmark::State& state)
{
    const QByteArray stream = five_seconds();
    unsigned acc = 0;
    for (auto _ : state)
        acc += lrc_value(stream);
    benchmark::DoNotOptimize(acc);
    report(state, stream.size());
}
BENCHMARK(lrc_only);

} // namespace

BENCHMARK_MAIN();
