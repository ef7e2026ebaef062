// The Evaluator link over a realistic stream: five seconds of one line at 38400 baud (parameter
// set, measurement frames every 100 ms, status every second, the two curves as often as the
// wire allows), through framing, check characters, decoding and status evaluation. The counter
// x_wire_rate says how many times faster than six lines at 38400 baud (6 x 3840 bytes/s) one
// core takes the stream.
#include "channel/sensor_channel.h"
#include "channel/station_globals.h"
#include "link/commands.h"
#include "link/evaluator_link.h"
#include "link/frame_assembler.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "platform/operator_prompts.h"
#include "platform/trace.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <benchmark/benchmark.h>

using namespace kestra;

namespace {

constexpr double six_lines_bytes_per_second = 6 * 3840.0;

QByteArray frame(const QByteArray& body) { return command_line(body); }

QByteArray parameter_set()
{
    QByteArray b = ":06" + hex4(3) + hex4(70) + hex4(720) + hex4(828) + hex4(4) + hex4(6) + hex4(4);
    const int order[6] = {1, 5, 3, 6, 2, 4};
    for (int i = 0; i < 24; ++i)
        b += hex2(i < 6 ? order[i] : 0);
    for (int i = 0; i < 24; ++i)
        b += hex4(i == 0 ? 30 : i < 6 ? 120 : 0);
    b += hex4(0) + hex4(24) + hex4(10) + hex2(3) + hex4(80) + hex4(120) + hex4(300) + "2.31.0007 ";
    b += hex4(5) + hex4(10) + hex4(150) + hex4(100) + hex4(3) + hex4(60) + "EV210401" + hex4(100);
    return frame(b);
}

QByteArray curves(int seed)
{
    QByteArray out;
    for (int function = 3; function <= 4; ++function)
        for (int block = 1; block <= 4; ++block) {
            QByteArray body = ":0" + QByteArray::number(function) + hex2(block);
            for (int i = 0; i < 64; ++i)
                body += hex4(function == 3 ? 479 + (i * 7 + seed) % 60 : 800 + (i * 3 + seed) % 25);
            out += frame(body);
        }
    return out;
}

// Five seconds of one Evaluator line.
QByteArray five_seconds()
{
    QByteArray stream = parameter_set();
    for (int tenth = 0; tenth < 50; ++tenth) {
        stream += frame(":01" + hex4(33268 + tenth) + hex4(7200 + tenth % 7) + hex4(0) + hex4(33000) + hex4(455) + hex4(125));
        if (tenth % 10 == 0)
            stream += frame(":08V2.31" + hex4(0x0020) + hex4(0) + "0000" + "01" + hex4(0) + hex4(0) + "00");
        if (tenth % 6 == 0)
            stream += curves(tenth);
    }
    return stream;
}

struct link_bench {
    manual_clock clk;
    headless_prompts prompts;
    sensor_channel_table channels;
    station_globals globals;
    station_panels panels;
    status_text status;
    event_file events{clk, prompts};
    evaluator_link link{channels, globals, panels, status, events, clk};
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
