// The headless station with a broker it cannot reach, in the three ways a site meets: the
// broker's host drops connection attempts (a firewall, a VPN down), a listener takes the
// connection and never answers CONNECT, and a host name that does not resolve. The event loop
// goes on logging as if there were no broker at all, and a stop ends in bounded time.
#include "simulated_station.h"
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTime>
#include <arpa/inet.h>
#include <csignal>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

using namespace kestra::test;

namespace {

// A listener on 127.0.0.1 that never accepts. With drop_attempts its accept queue is filled
// first, so the kernel drops every further connection attempt unanswered; without, the kernel
// completes the handshake and nobody ever reads what the client sends.
class blackhole_listener {
public:
    explicit blackhole_listener(bool drop_attempts)
    {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0
            || ::listen(listener_, drop_attempts ? 0 : 64) != 0
            || ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        port_ = ntohs(address.sin_port);
        // A backlog of 0 holds one connection; the ones after it wait unanswered as the
        // station's will.
        for (int i = 0; drop_attempts && i < 3; ++i) {
            const int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(filler, reinterpret_cast<sockaddr*>(&address), length);
            fillers_.push_back(filler);
        }
    }
    ~blackhole_listener()
    {
        for (const int fd : fillers_)
            ::close(fd);
        if (listener_ >= 0)
            ::close(listener_);
    }
    blackhole_listener(const blackhole_listener&) = delete;
    blackhole_listener& operator=(const blackhole_listener&) = delete;
    int port() const { return port_; }

private:
    int listener_ = -1;
    int port_ = 0;
    std::vector<int> fillers_;
};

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
        = QRegularExpression(QStringLiteral("event loop lag: worst (\\d+) ms since start")).match(QString::fromUtf8(trace));
    ASSERT_TRUE(worst.hasMatch()) << state();
    EXPECT_LT(worst.captured(1).toInt(), 100) << trace.toStdString();
    RecordProperty("loop_lag_worst_ms", worst.captured(1).toInt());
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
