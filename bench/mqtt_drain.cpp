// The drain after a one-hour outage: the disk queue holds what six saturated lines publish in an
// hour, then the publisher connects to a local mosquitto and the time until the broker has
// acknowledged the last message is measured. Goal: under a minute.
#include "mqtt/mqtt_publisher.h"
#include "local_broker.h"
#include "mqtt_traffic.h"
#include "qt_benchmark_main.h"
#include "platform/trace.h"
#include "support/mosquitto_broker.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kestra;
using namespace kestra::bench;

namespace {

void BM_drain_one_hour_outage_to_local_broker(benchmark::State& state)
{
    const int seconds = static_cast<int>(state.range(0));
    for (auto _ : state) {
        test::mosquitto_broker broker;
        QTemporaryDir dir;
        const QString queue_dir = dir.filePath(QStringLiteral("mqtt-queue"));
        qint64 messages = 0;
        qint64 bytes = 0;
        {
            disk_queue outage(queue_dir, qint64(512) * 1024 * 1024);
            outage.open();
            six_lines_traffic(seconds, [&](const queued_message& m) {
                outage.append(m);
                ++messages;
                bytes += m.payload.size();
            });
        }
        if (!broker.start()) {
            state.SkipWithError("mosquitto did not start");
            return;
        }
        mqtt_settings s = local_broker_settings(broker);
        mqtt_publisher publisher(s, queue_dir);
        QElapsedTimer clock;
        clock.start();
        publisher.start();
        while (publisher.queued() > 0 && clock.elapsed() < 600000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) * 1e-9);
        state.counters["messages"] = static_cast<double>(messages);
        state.counters["payload_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
        state.counters["left"] = static_cast<double>(publisher.queued());
        state.counters["messages_per_s"] = static_cast<double>(messages) / (static_cast<double>(clock.nsecsElapsed()) * 1e-9);
    }
}
BENCHMARK(BM_drain_one_hour_outage_to_local_broker)->Arg(3600)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv)
{
    return run_benchmarks_in_qt(argc, argv);
}
