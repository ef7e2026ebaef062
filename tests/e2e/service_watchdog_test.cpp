// The station run as a Type=notify service, with the test in the service manager's place: it
// binds the notification socket, names it and a watchdog interval in the station's environment,
// and listens. (No systemd runs on the build machines, so systemd-run cannot watch it here.)
#include "simulated_station.h"
#include "support/notify_socket.h"
#include <QByteArrayList>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcessEnvironment>
#include <csignal>
#include <gtest/gtest.h>

using kestra::test::notify_socket;

namespace {

struct watched_station : kestra::test::simulated_station {
    // Half a second, so the test sees many pings quickly; the unit asks for 20 s.
    static constexpr int watchdog_ms = 500;
    notify_socket manager{dir.file(QStringLiteral("notify"))};

    void watch()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("NOTIFY_SOCKET"), manager.path());
        env.insert(QStringLiteral("WATCHDOG_USEC"), QString::number(watchdog_ms * 1000));
        logger.setProcessEnvironment(env);
    }
    // The next message other than a ping, within the deadline.
    QByteArray next_state(int wait_ms)
    {
        for (QByteArray m = manager.receive(wait_ms); !m.isEmpty(); m = manager.receive(wait_ms))
            if (m != "WATCHDOG=1")
                return m;
        return {};
    }
    int pings_within(int wait_ms)
    {
        int pings = 0;
        QDeadlineTimer deadline(wait_ms);
        while (!deadline.hasExpired())
            pings += manager.receive(static_cast<int>(deadline.remainingTime())) == "WATCHDOG=1" ? 1 : 0;
        return pings;
    }
};

} // namespace

TEST_F(watched_station, tells_ready_after_start_up_pings_from_its_loop_and_falls_silent_when_it_stands_still)
{
    ASSERT_TRUE(manager.ok());
    watch();
    start();

    // Ready once the start-up is through: the start event is written and the systems started.
    const QByteArray ready = next_state(20000);
    EXPECT_EQ(ready, QByteArray("READY=1\nSTATUS=3 of 3 systems logging")) << state();
    EXPECT_TRUE(events().contains("Kestra Logger software started !"));

    // Pinged at half the interval: about four in two seconds.
    EXPECT_GE(pings_within(2000), 3) << state();

    // A station that stands still pings no more: the manager's watchdog runs out and restarts it.
    const pid_t pid = static_cast<pid_t>(logger.processId());
    ASSERT_EQ(::kill(pid, SIGSTOP), 0);
    manager.drain();
    EXPECT_EQ(pings_within(3 * watchdog_ms), 0);
    ASSERT_EQ(::kill(pid, SIGCONT), 0);
    EXPECT_GE(pings_within(2000), 2) << state();

    // The stop is told before the stop work.
    ::kill(pid, SIGTERM);
    EXPECT_EQ(next_state(10000), QByteArray("STOPPING=1"));
    ASSERT_TRUE(logger.waitForFinished(15000)) << state();
    EXPECT_EQ(logger.exitCode(), 0);
}
