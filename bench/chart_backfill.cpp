// The start-up refill of one trend chart from a full day of REC1 lines (864,000), read into
// chart samples on one core: the worker's share of the goal of six systems in under 2 s.
#include "rec1_day.h"
#include "station/chart_backfill.h"
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kestra;

namespace {

void BM_backfill_one_day(benchmark::State& state)
{
    QTemporaryDir dir;
    const QDate day(2019, 6, 25);
    bench::put_rec1_days(dir.path(), 1, day);
    const ini_store ini(dir.filePath(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    // Started just before midnight: the whole day lies in the 24 h.
    const QDateTime now(day, QTime(23, 59, 59, 999));
    backfill_job job;
    job.files = backfill_files(ini, 0, now, 0);
    job.until = to_log_time(now.addSecs(1));
    job.from = job.until - std::chrono::hours(24);
    job.sample_period_ms = static_cast<int>(state.range(0));
    int64_t samples = 0;
    for (auto _ : state) {
        samples = read_backfill(job, chart_backfill::chunk_size, [](backfill_chunk&& c) { benchmark::DoNotOptimize(c.data()); },
                                [&state](const QString& p) { state.SkipWithError(qPrintable(p)); });
    }
    state.counters["samples"] = static_cast<double>(samples);
    state.SetBytesProcessed(int64_t(state.iterations()) * QFileInfo(job.files.last()).size());
}
// Charts refreshed every 100 ms (every line a sample) and every second.
BENCHMARK(BM_backfill_one_day)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
