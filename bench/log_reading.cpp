// Reading the measurement logs back: the reader alone, from memory and from a file, and the CSV
// export on it. Goals: reading 200 MB/s, export 100 MB/s, per core.
#include "logging/log_csv_export.h"
#include "logging/log_reader.h"
#include "discard_device.h"
#include "recorded_day.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kestra;
using kestra::bench::discard_device;

namespace {

// An hour of a saturated line: about 22 MB.
const QByteArray& hour_of_log()
{
    static const QByteArray bytes = bench::recorded_log(3600);
    return bytes;
}

int64_t read_lines(log_reader& reader)
{
    int64_t lines = 0;
    while (reader.next())
        ++lines;
    return lines;
}

void BM_read_from_memory(benchmark::State& state)
{
    QByteArray bytes = hour_of_log();
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        log_reader reader(buffer, QStringLiteral("hour.xlg"));
        benchmark::DoNotOptimize(read_lines(reader));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_read_from_memory)->Unit(benchmark::kMillisecond);

void BM_read_from_file(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("20190625Or_Engine 1.xlg"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(hour_of_log()) != hour_of_log().size()) {
        state.SkipWithError("cannot write the log");
        return;
    }
    file.close();
    for (auto _ : state) {
        log_reader reader(path);
        benchmark::DoNotOptimize(read_lines(reader));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * hour_of_log().size());
}
BENCHMARK(BM_read_from_file)->Unit(benchmark::kMillisecond);

// Export of the records alone (arg 0) and with the curves and events tables (arg 1).
void BM_export_csv(benchmark::State& state)
{
    QByteArray bytes = hour_of_log();
    const bool all_tables = state.range(0) != 0;
    for (auto _ : state) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        log_reader reader(buffer, QStringLiteral("hour.xlg"));
        discard_device records;
        discard_device side;
        log_csv_export table(records, all_tables ? &side : nullptr, all_tables ? &side : nullptr);
        while (const log_line* line = reader.next())
            table.add(log_merge::item{line, &reader, 0});
        benchmark::DoNotOptimize(table.finish());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_export_csv)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
