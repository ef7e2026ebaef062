// The cost of the log writer on the ingest path: record lines built, encoded, written to a real
// file and flushed, as every decoded frame is.
#include "log_writer_parts.h"
#include "logging/log_lines.h"
#include <benchmark/benchmark.h>

using namespace kestra;

namespace {

struct logging_station : kestra::bench::log_writer_parts {
    logging_station()
    {
        ini.write_setting(QStringLiteral("logpath 1"), dir.path() + QLatin1Char('/'));
        ini.write_setting(QStringLiteral("location 1"), QStringLiteral("Engine1"));
        globals.sensor_count = 1;
        globals.channel_started[0] = true;
        sensor_channel& ch = channels[0];
        for (int i = 0; i < curve_points; ++i)
            ch.thermo_curve[static_cast<size_t>(i)] = 30000 + 113 * i;
        ch.log_state = log_requested;
        log.createlog(0);
        ch.log_state = log_open;
    }
};

// One record line of the kind given as argument, written to a real file and flushed: REC1 is
// the frame that arrives most often (about 128 a second on a saturated line), REC2 the longest.
void write_record_to_file(benchmark::State& state)
{
    logging_station station;
    const int kind = static_cast<int>(state.range(0));
    const qint64 before = station.log.open_file(0)->size();
    for (auto _ : state)
        station.log.write_log_record(0, kind);
    state.SetBytesProcessed(station.log.open_file(0)->size() - before);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(write_record_to_file)->Arg(record_linear)->Arg(record_thermo);

void build_rec2_line(benchmark::State& state)
{
    sensor_channel ch;
    for (int i = 0; i < curve_points; ++i)
        ch.thermo_curve[static_cast<size_t>(i)] = 30000 + 113 * i;
    const QString time = QStringLiteral("14:03:27");
    for (auto _ : state)
        benchmark::DoNotOptimize(log_record_line(ch, record_thermo, time));
}
BENCHMARK(build_rec2_line);

} // namespace

BENCHMARK_MAIN();
