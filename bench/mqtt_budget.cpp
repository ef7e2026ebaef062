// MQTT bytes per day as a broker receives them: six saturated lines (ten measurement frames a
// second whose values move, a curve pair every 625 ms, a status change a minute) go through the
// station's feed and publisher into a local mosquitto for ten minutes of station time, and a
// subscriber counts the topic and payload bytes that arrive; the count is extrapolated to a day.
// Variants: the defaults, curves off, and the defaults under a budget of 10 MB a day.
// The station's clock is a manual one, so ten minutes of traffic take seconds.
#include "channel/station_globals.h"
#include "mqtt/mqtt_publisher.h"
#include "local_broker.h"
#include "mqtt_traffic.h"
#include "platform/clock.h"
#include "qt_benchmark_main.h"
#include "station/mqtt_feed.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_subscriber.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <map>

using namespace kestra;
using namespace kestra::bench;

namespace {

// These empty overrides give the feed a log, curve evaluation and reports that do nothing, so the
// bytes counted come from publishing alone.
struct quiet_log final : channel_log {
    void createlog(int) override {}
    void write_log_record(int, int) override {}
    void write_log_comment(int, const QString&) override {}
    void write_log_marker(int, const QString&) override {}
    void close_log(int) override {}
};
struct quiet_curves final : curve_evaluation {
    void disp_thermosignal(int) override {}
    void disp_angular(int) override {}
};
struct quiet_reports final : link_reports {
    void status_line(const QString&) override {}
    void trim_status_text() override {}
    void status_bar(const QString&) override {}
    void speed_limits(int, int32_t, int32_t) override {}
    void status_shown(int, const status_display&) override {}
    void connection_lost(int) override {}
};

// Runs Qt's event loop for about ms milliseconds, at most 5 ms per call. This lets the publisher's
// and subscriber's socket work and queued calls progress on this thread.
void pump(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

void BM_mqtt_bytes_per_day(benchmark::State& state)
{
    // Variant 0 keeps the defaults, 1 sets curve_interval_s to 0, and 2 sets a budget of 10 MiB a
    // day.
    const int variant = static_cast<int>(state.range(0));
    constexpr int seconds = 600;
    for (auto _ : state) {
        // Each iteration starts a fresh broker and subscriber, so no counts carry over between
        // runs.
        test::mosquitto_broker broker;
        if (!broker.start()) {
            state.SkipWithError("mosquitto did not start");
            return;
        }
        test::mqtt_subscriber counter({broker.port(), QString::fromLatin1(test::mosquitto_broker::user),
                                       QString::fromLatin1(test::mosquitto_broker::password), {}, QStringLiteral("bench-counter")},
                                      QStringLiteral("kestra/#"));
        // Waits up to 200 × 50 ms = 10 s for the subscription. After that it goes on even if the
        // subscription has not happened.
        for (int i = 0; i < 200 && !counter.subscribed(); ++i)
            pump(50);
        QTemporaryDir dir;
        mqtt_settings s = local_broker_settings(broker);
        s.station = QStringLiteral("ship7");
        if (variant == 1)
            s.curve_interval_s = 0;
        if (variant == 2)
            s.budget_bytes_per_day = qint64(10) * 1024 * 1024;
        // The feed and publisher both read this clock, so station time moves only through
        // advance_ms.
        manual_clock clk(QDateTime(QDate(2026, 12, 14), QTime(0, 0)));
        mqtt_publisher publisher(s, dir.filePath(QStringLiteral("mqtt-queue")));
        publisher.set_clock(&clk);
        publisher.start();
        for (int i = 0; i < 200 && !publisher.broker_connected(); ++i)
            pump(50);
        quiet_log log;
        quiet_curves curves;
        quiet_reports reports;
        sensor_channel_table channels;
        station_globals globals;
        mqtt_feed feed(log, curves, reports, channels, globals, clk);
        feed.set_publisher(&publisher);
        for (int c = 0; c < lines; ++c) {
            channels.at(c) = typical_record(c + 1);
            channels.at(c).log_state = log_open;
        }
        int frame = 0;
        // 600 s × 40 gives 24,000 ticks of 25 ms each. Every 4th tick (100 ms) brings a
        // measurement, every 25th tick (625 ms) a curve pair, and every 2400th tick (60 s) a
        // status.
        for (int tick = 0; tick < seconds * 40; ++tick) {
            clk.advance_ms(25);
            for (int c = 0; c < lines; ++c) {
                sensor_channel& ch = channels.at(c);
                if (tick % 4 == 0) {
                    ++frame;
                    ch.tsignal = 40 + (frame * 7 + c) % 5;
                    ch.speed = 7418 + (frame * 3 + c) % 7;
                    ch.tvoltage = 1230 + (frame * 5 + c) % 9;
                    feed.write_log_record(c, 1);
                }
                if (tick % 25 == 0) {
                    feed.disp_thermosignal(c);
                    feed.disp_angular(c);
                }
                if (tick % 2400 == 0) {
                    status_display shown;
                    shown.ready_lamp = true;
                    // Setting inhibit_remaining to tick makes each minute's status differ from the
                    // last.
                    shown.inhibit_remaining = tick;
                    feed.status_shown(c, shown);
                }
            }
            // Every 400 ticks (10 s of station time), the loop pumps 1 ms so the publisher can
            // send while the queue fills.
            if (tick % 400 == 0)
                pump(1);
        }
        QElapsedTimer wait;
        wait.start();
        // Waits until the publisher's queue is empty and at least one message has arrived, giving
        // up after 60 s. The following 500 ms catches the last deliveries.
        while ((publisher.queued() > 0 || counter.messages().empty()) && wait.elapsed() < 60000)
            pump(50);
        pump(500);
        double bytes = 0;
        std::map<QByteArray, double> by_leaf;
        for (const test::received_message& m : counter.messages()) {
            const double b = double(m.topic.size() + m.payload.size());
            bytes += b;
            // Bytes are also summed by the last topic segment after the final slash, which feeds
            // the measurement and curves counters.
            by_leaf[m.topic.mid(m.topic.lastIndexOf('/') + 1)] += b;
        }
        // 86400 / 600 = 144, so each byte counted over ten minutes scales to 144 bytes a day,
        // expressed in MiB.
        const double per_day = 86400.0 / seconds / (1024 * 1024);
        state.counters["MB_per_day_per_system"] = bytes * per_day / lines;
        state.counters["MB_per_day_six_systems"] = bytes * per_day;
        state.counters["measurement_MB_per_day_per_system"] = by_leaf["measurement"] * per_day / lines;
        state.counters["curves_MB_per_day_per_system"] = by_leaf["curves"] * per_day / lines;
        state.counters["messages"] = double(counter.messages().size());
        publisher.stop();
    }
}
// Each variant runs one iteration, because each one already covers ten minutes of traffic.
BENCHMARK(BM_mqtt_bytes_per_day)->ArgName("variant")->Arg(0)->Arg(1)->Arg(2)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

// The publisher and subscriber run on Qt's event loop, which needs the application object that
// run_benchmarks_in_qt creates.
int main(int argc, char** argv)
{
    return run_benchmarks_in_qt(argc, argv);
}
