// The whole start-up refill as the window sees it: six systems with a full day of REC1 lines
// each, read by the workers and appended to six 635 x 200 trend charts in the GUI thread, from
// the start to the last chunk in (real time). Goal: under 2 s, and the GUI thread back in its
// loop every few milliseconds meanwhile (longest_gui_block_ms, with a 5 ms timer). The CPU
// column is the GUI thread's share.
#include "../rec1_day.h"
#include "offscreen_main.h"
#include "ui/main/chart_refill.h"
#include "ui/widgets/trend_chart.h"
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <ctime>
#include <memory>

using namespace kestra;

namespace {

void BM_refill_six_days(benchmark::State& state)
{
    QTemporaryDir dir;
    const QDate day(2019, 6, 25);
    bench::put_rec1_days(dir.path(), channel_count, day);
    const ini_store ini(dir.filePath(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    const QDateTime now(day, QTime(23, 59, 59, 999));
    std::vector<backfill_job> jobs;
    for (int c = 0; c < channel_count; ++c) {
        backfill_job job;
        job.slot = c;
        job.files = backfill_files(ini, c, now, 0);
        job.until = to_log_time(now.addSecs(1));
        job.from = job.until - std::chrono::hours(24);
        job.sample_period_ms = static_cast<int>(state.range(0));
        jobs.push_back(job);
    }
    int64_t longest_gap_ms = 0;
    // All threads' CPU: on a machine of its own the refill takes about this over the workers.
    const auto process_cpu_ms = [] {
        timespec t{};
        ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
    };
    double cpu_ms = 0;
    for (auto _ : state) {
        const double cpu_before = process_cpu_ms();
        std::array<std::unique_ptr<ui::trend_chart>, channel_count> charts;
        for (auto& c : charts) {
            c = std::make_unique<ui::trend_chart>();
            c->resize(635, 200);
            c->set_time_span_days(1.0);
        }
        chart_refill refill([&charts](int slot) { return charts[static_cast<size_t>(slot)].get(); },
                            [](int, const chart_sample&, qint64) {});
        QEventLoop loop;
        // The GUI thread's longest stretch without returning to its loop: a frozen window shows here.
        QElapsedTimer since_tick;
        QTimer tick;
        tick.setInterval(5);
        QObject::connect(&tick, &QTimer::timeout, [&] {
            longest_gap_ms = std::max<int64_t>(longest_gap_ms, since_tick.restart());
            if (refill.finished())
                loop.quit();
        });
        since_tick.start();
        refill.start(jobs);
        tick.start();
        loop.exec();
        cpu_ms += process_cpu_ms() - cpu_before;
    }
    state.counters["longest_gui_block_ms"] = static_cast<double>(longest_gap_ms);
    state.counters["all_threads_cpu_ms"] = cpu_ms / static_cast<double>(state.iterations());
}
BENCHMARK(BM_refill_six_days)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) { return kestra::bench::run_offscreen_benchmarks(argc, argv); }
