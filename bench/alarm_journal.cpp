// The alarm journal's figures: how long the filters of the journal window and of kestra-xlg
// alarms take on a journal of a million rows, and what handing one change to the journal costs
// the event loop (the write itself runs on the journal's thread).
#include "alarms/alarm_journal.h"
#include "alarms/alarm_journal_store.h"
#include "platform/trace.h"
#include "qt_benchmark_main.h"
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <benchmark/benchmark.h>

using namespace kestra;

namespace {

constexpr qint64 million = 1000000;
constexpr qint64 day_ms = 24 * 3600 * 1000;
constexpr qint64 first_ms = 1735689600000; // 2025-01-01T00:00:00Z
constexpr int days = 730;
const char* const alarm_ids[] = {"pre_alarm",        "main_alarm",      "main_alarm_dc",  "main_alarm_ac",
                                 "overspeed",        "evaluator_fault", "sensor_fault_1", "sensor_fault_2",
                                 "sensor_fault_3",   "link_lost",       "crc_error",      "inhibit"};
constexpr int alarm_count = int(std::size(alarm_ids));

double thread_cpu_us()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e6 + double(t.tv_nsec) * 1e-3;
}

alarm_transition change(qint64 i)
{
    alarm_transition t;
    // Two years, rows spread evenly; systems and alarms interleaved.
    t.utc_ms = first_ms + i * (qint64(days) * day_ms / million);
    t.utc_offset_s = 3600;
    t.system = int(i % 6) + 1;
    t.location = QStringLiteral("Engine %1").arg(t.system);
    t.alarm_id = QString::fromLatin1(alarm_ids[(i / 6) % alarm_count]);
    t.text = t.alarm_id;
    t.state = alarm_state(i % 4);
    t.by = t.state == alarm_state::active_acknowledged ? QStringLiteral("operator") : QString();
    return t;
}

// One journal of a million rows for every filter benchmark, written once.
struct million_row_journal {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("alarm_journal.db"));
    million_row_journal()
    {
        alarm_journal_store store;
        if (!store.open(path, alarm_journal_store::access::write))
            qFatal("%s", qPrintable(store.error()));
        QList<alarm_journal_row> rows;
        for (qint64 i = 0; i < million; ++i) {
            rows << journal_row_of(change(i));
            if (rows.size() == 50000 || i + 1 == million) {
                if (!store.append(rows))
                    qFatal("%s", qPrintable(store.error()));
                rows.clear();
            }
        }
    }
};

million_row_journal& journal_file()
{
    static million_row_journal j;
    return j;
}

void run_filter(benchmark::State& state, const alarm_journal_filter& filter)
{
    alarm_journal_store store;
    if (!store.open(journal_file().path, alarm_journal_store::access::read_only)) {
        state.SkipWithError(store.error().toStdString().c_str());
        return;
    }
    qint64 rows = 0;
    bool ok = true;
    for (auto _ : state) {
        rows = 0;
        ok = store.query(filter, [&](const alarm_journal_row& r) {
            benchmark::DoNotOptimize(r.utc_ms);
            ++rows;
            return true;
        }) && ok;
    }
    if (!ok)
        state.SkipWithError(store.error().toStdString().c_str());
    state.counters["rows"] = double(rows);
}

alarm_journal_filter one_day(int system, const char* alarm)
{
    alarm_journal_filter f;
    f.from_utc_ms = first_ms + 400 * day_ms;
    f.to_utc_ms = first_ms + 401 * day_ms - 1;
    f.system = system;
    f.alarm_id = alarm ? QString::fromLatin1(alarm) : QString();
    return f;
}

void BM_filter_system_alarm_and_day(benchmark::State& state) { run_filter(state, one_day(3, "main_alarm_dc")); }
BENCHMARK(BM_filter_system_alarm_and_day)->Unit(benchmark::kMillisecond);

void BM_filter_system_and_day(benchmark::State& state) { run_filter(state, one_day(3, nullptr)); }
BENCHMARK(BM_filter_system_and_day)->Unit(benchmark::kMillisecond);

void BM_filter_day(benchmark::State& state) { run_filter(state, one_day(0, nullptr)); }
BENCHMARK(BM_filter_day)->Unit(benchmark::kMillisecond);

// One alarm of every system over the two years: the widest filter the window offers short of
// everything (its table takes the first 20000).
void BM_filter_alarm_first_rows(benchmark::State& state)
{
    alarm_journal_filter f;
    f.alarm_id = QStringLiteral("overspeed");
    f.limit = 20001;
    run_filter(state, f);
}
BENCHMARK(BM_filter_alarm_first_rows)->Unit(benchmark::kMillisecond);

// What append costs the caller, the event loop: each call timed on its own while the journal's
// thread commits what came (with the disk's flush) behind it. max_us is the worst single call on
// the wall clock, which on a busy machine includes the moments the scheduler took the thread
// away; max_cpu_us is the worst on the thread's own clock; over_2ms counts the calls that took
// longer than the loop may lose.
struct append_timing {
    double worst_us = 0;
    double worst_cpu_us = 0;
    double total_us = 0;
    qint64 calls = 0;
    qint64 over = 0;

    void append(alarm_journal& journal, const alarm_transition& t)
    {
        const double cpu_start = thread_cpu_us();
        const auto start = std::chrono::steady_clock::now();
        journal.append(t);
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        worst_cpu_us = std::max(worst_cpu_us, thread_cpu_us() - cpu_start);
        worst_us = std::max(worst_us, us);
        total_us += us;
        ++calls;
        over += us > 2000 ? 1 : 0;
    }
    void report(benchmark::State& state) const
    {
        state.counters["max_us"] = worst_us;
        state.counters["max_cpu_us"] = worst_cpu_us;
        state.counters["mean_us"] = total_us / double(std::max<qint64>(calls, 1));
        state.counters["over_2ms"] = double(over);
    }
};

// Every alarm of six systems changing at once, burst after burst as the thread finishes the
// last: the most a station's alarms ever ask of the journal.
void BM_append_bursts(benchmark::State& state)
{
    QTemporaryDir dir;
    alarm_journal journal(dir.filePath(QStringLiteral("alarm_journal.db")));
    journal.wait_idle();
    append_timing timing;
    qint64 i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 6 * alarm_count; ++k)
            timing.append(journal, change(i++));
        state.PauseTiming();
        journal.wait_idle();
        state.ResumeTiming();
    }
    timing.report(state);
}
BENCHMARK(BM_append_bursts)->Iterations(500)->Unit(benchmark::kMicrosecond);

// A flood far beyond any station: changes come faster than the thread commits them, so what
// waits piles up by the hundred thousand.
void BM_append_flood(benchmark::State& state)
{
    QTemporaryDir dir;
    auto journal = std::make_unique<alarm_journal>(dir.filePath(QStringLiteral("alarm_journal.db")));
    journal->wait_idle();
    append_timing timing;
    qint64 i = 0;
    for (auto _ : state)
        timing.append(*journal, change(i++));
    // The loop above is all that is timed; the writes still queued end here.
    journal->wait_idle();
    journal.reset();
    timing.report(state);
}
BENCHMARK(BM_append_flood)->Iterations(100000)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    return run_benchmarks_in_qt(argc, argv);
}
