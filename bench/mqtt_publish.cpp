// What publishing costs the station: one second of six saturated lines' messages built from the
// record, appended to the disk queue, read back and acknowledged as the publisher does while
// the broker keeps up. core_percent is that second's cost in percent of one core (the network
// thread's write to the socket comes on top; the load test measures the whole).
#include "mqtt_traffic.h"
#include "platform/trace.h"
#include <QTemporaryDir>
#include <ctime>
#include <benchmark/benchmark.h>

using namespace kestra;
using namespace kestra::bench;

namespace {

double thread_cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

void BM_publish_one_second_of_six_lines(benchmark::State& state)
{
    QTemporaryDir dir;
    disk_queue queue(dir.filePath(QStringLiteral("mqtt-queue")), qint64(512) * 1024 * 1024);
    queue.open();
    qint64 messages = 0;
    const double cpu_before = thread_cpu_seconds();
    for (auto _ : state) {
        six_lines_traffic(1, [&](const queued_message& m) {
            queue.append(m);
            const auto next = queue.next();
            queue.acknowledge(next->second);
            ++messages;
        });
        queue.save_index();
    }
    // Each iteration is one second of wire.
    state.counters["core_percent"] = (thread_cpu_seconds() - cpu_before) / static_cast<double>(state.iterations()) * 100.0;
    state.counters["messages_per_s"] = static_cast<double>(messages) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_publish_one_second_of_six_lines)->Unit(benchmark::kMillisecond);

// The queue alone, per message of the mix: append while the broker is away, then the drain's
// read and acknowledgement.
void BM_queue_fill_and_drain(benchmark::State& state)
{
    std::vector<queued_message> mix;
    six_lines_traffic(10, [&](const queued_message& m) { mix.push_back(m); });
    for (auto _ : state) {
        QTemporaryDir dir;
        disk_queue queue(dir.filePath(QStringLiteral("mqtt-queue")), qint64(512) * 1024 * 1024);
        queue.open();
        for (const queued_message& m : mix)
            queue.append(m);
        while (auto next = queue.next())
            queue.acknowledge(next->second);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(mix.size()));
}
BENCHMARK(BM_queue_fill_and_drain)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    set_trace_enabled(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
