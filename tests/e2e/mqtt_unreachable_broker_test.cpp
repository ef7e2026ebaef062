// The headless station with a broker it cannot reach, in the three ways a site meets: the
// broker's host drops connection attempts (a firewall, a VPN down), a listener takes the
// connection and never answers CONNECT, and a host name that does not resolve. The event loop
// goes on logging as if there were no broker at all, and a stop ends in bounded time.
#include "blackhole_listener.h"
#include "simulated_station.h"
#include "timing_bounds.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTime>
#include <csignal>

using namespace kestra::test;

namespace {

enum class unreachable { drops_connects, never_answers, unresolvable };

// Consecutive REC1 time stamps of a log more than a second apart, as "HH:mm:ss -> HH:mm:ss".
QStringList gaps_in(const QByteArray& log)
{
    QStringList gaps;
    QTime previous;
    for (const QByteArray& line : log.split('\n')) {
        if (!line.startsWith("<REC1> "))
            continue;
        const QTime t = QTime::fromString(QString::fromLatin1(line.mid(7, 8)), QStringLiteral("HH:mm:ss"));
        if (previous.isValid() && t.isValid() && (previous.secsTo(t) + 86400) % 86400 > 1)
            gaps << previous.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" -> ") + t.toString(QStringLiteral("HH:mm:ss"));
        if (t.isValid())
            previous = t;
    }
    return gaps;
}

struct unreachable_broker : simulated_station, ::testing::WithParamInterface<unreachable> {
    // Long enough for the library's keepalive (30 s) to give up an unanswered CONNECT once.
    static constexpr int run_ms = 40000;
};

} // namespace

TEST_P(unreachable_broker, logging_goes_on_without_a_stall_and_the_stop_is_bounded)
{
    std::unique_ptr<blackhole_listener> listener;
    QByteArray host = "127.0.0.1";
    int port = 1883;
    if (GetParam() == unreachable::unresolvable) {
        host = "nonexistent.invalid";
    } else {
        listener = std::make_unique<blackhole_listener>(GetParam() == unreachable::drops_connects);
        ASSERT_NE(listener->port(), 0);
        port = listener->port();
    }
    extra_settings = "[MQTT]\nenabled=1\nhost=" + host + "\nport=" + QByteArray::number(port) + "\ntopic_prefix=kestra\nstation=e2e\n";
    start();
    ASSERT_TRUE(wait_for_every_system_logging()) << state();
    QElapsedTimer running;
    running.start();
    wait_until([&] { return running.elapsed() >= run_ms; }, run_ms + 5000);

    QElapsedTimer stopping;
    stopping.start();
    signal_station(SIGTERM);
    const qint64 stop_ms = stopping.elapsed();
    EXPECT_LT(stop_ms, 10000) << state();
    RecordProperty("stop_ms", static_cast<int>(stop_ms));

    for (int n = 1; n <= system_count; ++n)
        EXPECT_EQ(gaps_in(log_of(n)), QStringList()) << "system " << n;
    const QByteArray trace = station_trace();
    const QRegularExpressionMatch worst
        = QRegularExpression(QStringLiteral("event loop lag: worst (\\d+) ms since start, \\d+ ms in the last minute; "
                                            "the loop's own share: worst (\\d+) ms since start"))
              .match(QString::fromUtf8(trace));
    ASSERT_TRUE(worst.hasMatch()) << state();
    // What the station does to its loop is held to 100 ms. The whole lag also counts the time
    // the loop thread stood runnable without a CPU: a busy machine, or the host of this virtual
    // machine pausing it, which no change to the station can shorten; only a frozen loop fails it.
    EXPECT_LT(worst.captured(2).toInt(), 100 * kestra::test::timing_slowdown) << trace.toStdString();
    EXPECT_LT(worst.captured(1).toInt(), 1000 * kestra::test::timing_slowdown) << trace.toStdString();
    RecordProperty("loop_lag_worst_ms", worst.captured(1).toInt());
    RecordProperty("loop_lag_own_worst_ms", worst.captured(2).toInt());
}

INSTANTIATE_TEST_SUITE_P(broker, unreachable_broker,
                         ::testing::Values(unreachable::drops_connects, unreachable::never_answers, unreachable::unresolvable),
                         [](const ::testing::TestParamInfo<unreachable>& info) {
                             switch (info.param) {
                             case unreachable::drops_connects:
                                 return std::string("drops_connects");
                             case unreachable::never_answers:
                                 return std::string("never_answers");
                             default:
                                 return std::string("unresolvable");
                             }
                         });
