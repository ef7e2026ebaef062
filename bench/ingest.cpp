// The whole ingest path of six lines: the Evaluator stream through framing, check characters,
// decoding, status and curve evaluation into the measurement logs, every record written to a
// real file and flushed. Six saturated lines at 38400 baud bring 6 x 3840 bytes a second; the
// counter core_percent says how much of one core they cost, cpu_ms_per_s the same in
// milliseconds of CPU per second of wire (both from the cost per byte, whatever line_load is).
#include "evaluator_stream.h"
#include "log_writer_parts.h"
#include "channel/polar_evaluator.h"
#include "config/sensor_key.h"
#include "link/evaluator_link.h"
#include "logging/event_file.h"
#include "platform/operator_prompts.h"
#include "platform/trace.h"
#include "station/link_panel_reports.h"
#include "station/panel_model.h"
#include "station/status_text.h"
#include <QFile>
#include <algorithm>
#include <ctime>
#include <benchmark/benchmark.h>

using namespace kestra;
using namespace kestra::bench;

namespace {

// The parts of the station the received bytes go through, wired as the station wires them, with
// six started channels whose logs the first parameter frame opens.
struct ingest_station : log_writer_parts {
    headless_prompts prompts;
    polar_evaluator evaluator{channels, globals, settings};
    station_panels panels;
    status_text status;
    event_file events{clk, prompts};
    link_panel_reports reports{panels, status, clk};
    evaluator_link link{channels, globals, reports, events};

    ingest_station()
    {
        for (int c = 0; c < channel_count; ++c) {
            ini.write_setting(sensor_key("logpath", c + 1), dir.path() + QLatin1Char('/'));
            ini.write_setting(sensor_key("location", c + 1), QStringLiteral("Engine%1").arg(c + 1));
            globals.channel_started[c] = true;
            channels[c].log_state = log_requested;
        }
        globals.sensor_count = channel_count;
        link.set_channel_log(&log);
        link.set_curve_evaluation(&evaluator);
    }

    qint64 logged_bytes() const
    {
        qint64 total = 0;
        for (int c = 0; c < channel_count; ++c)
            if (const QFile* file = log.open_file(c))
                total += file->size();
        return total;
    }
};

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// The six lines' bytes arrive interleaved, one read of each port in turn.
void feed_six_lines(evaluator_link& link, const QByteArray& stream, qsizetype chunk)
{
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        const QByteArrayView piece = QByteArrayView(stream).sliced(at, std::min(chunk, stream.size() - at));
        for (int c = 0; c < channel_count; ++c)
            link.receive_chunk(c, piece);
    }
}

void ingest_six_lines_to_logs(benchmark::State& state)
{
    set_trace_enabled(false);
    ingest_station s;
    const QByteArray stream = five_seconds();
    const qsizetype chunk = state.range(0);
    feed_six_lines(s.link, stream, chunk); // opens the six logs and writes their headers
    const qint64 logged_before = s.logged_bytes();
    const double cpu_before = thread_cpu_seconds();
    for (auto _ : state)
        feed_six_lines(s.link, stream, chunk);
    const double cpu_seconds = thread_cpu_seconds() - cpu_before;

    for (int c = 0; c < channel_count; ++c)
        if (s.channels.at(c).log_state != log_open || !s.log.open_file(c))
            state.SkipWithError("a log was not opened");
    const double wire_bytes = static_cast<double>(stream.size()) * channel_count * static_cast<double>(state.iterations());
    const double wire_seconds = wire_bytes / six_lines_bytes_per_second;
    state.SetBytesProcessed(static_cast<int64_t>(wire_bytes));
    state.counters["log_bytes"] = benchmark::Counter(static_cast<double>(s.logged_bytes() - logged_before),
                                                     benchmark::Counter::kIsRate);
    state.counters["cpu_ms_per_s"] = cpu_seconds / wire_seconds * 1000.0;
    state.counters["core_percent"] = cpu_seconds / wire_seconds * 100.0;
    // How full the simulated line is: 1 is 3840 bytes every second.
    state.counters["line_load"] = static_cast<double>(stream.size()) / (stream_seconds * 3840.0);
}
// One read returns what arrived since the last port event: a few bytes up to whole frames.
BENCHMARK(ingest_six_lines_to_logs)->Arg(8)->Arg(64)->Arg(4096);

} // namespace

BENCHMARK_MAIN();
