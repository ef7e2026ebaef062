#include "platform/service_notify.h"
#include "support/await_io.h"
#include "support/notify_socket.h"
#include "support/temp_workdir.h"
#include <QByteArrayList>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kestra;
using kestra::test::await_io;
using kestra::test::notify_socket;
using kestra::test::temp_workdir;

namespace {

// The variables a service manager sets, for one test; the station reads them when it starts.
class manager_environment {
public:
    manager_environment(const QByteArray& socket, const QByteArray& watchdog_usec, const QByteArray& watchdog_pid = {})
    {
        set("NOTIFY_SOCKET", socket);
        set("WATCHDOG_USEC", watchdog_usec);
        set("WATCHDOG_PID", watchdog_pid);
    }
    ~manager_environment()
    {
        for (const char* name : {"NOTIFY_SOCKET", "WATCHDOG_USEC", "WATCHDOG_PID"})
            qunsetenv(name);
    }
    manager_environment(const manager_environment&) = delete;
    manager_environment& operator=(const manager_environment&) = delete;

private:
    static void set(const char* name, const QByteArray& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
};

struct managed : ::testing::Test {
    temp_workdir dir;
    notify_socket manager{dir.file(QStringLiteral("notify"))};
    void SetUp() override { ASSERT_TRUE(manager.ok()); }
    QByteArray socket() const { return QFile::encodeName(manager.path()); }
};

} // namespace

// Started from a terminal or the desktop nobody listens: nothing is sent, nothing pings.
TEST(service_notify, without_a_manager_it_stays_silent)
{
    const manager_environment none({}, {});
    service_notify service;
    EXPECT_FALSE(service.listening());
    EXPECT_EQ(service.watchdog_ping_ms(), 0);
    service.ready(QStringLiteral("1 of 1 system logging"));
    service.watchdog_tick();
    EXPECT_FALSE(service.pinging());
}

TEST_F(managed, tells_ready_with_the_status_then_status_changes_pings_and_the_stop)
{
    const manager_environment env(socket(), "20000000");
    service_notify service;
    EXPECT_TRUE(service.listening());
    EXPECT_EQ(service.watchdog_ping_ms(), 10000);

    service.ready(QStringLiteral("2 of 3 systems logging"));
    EXPECT_EQ(manager.receive(1000), QByteArray("READY=1\nSTATUS=2 of 3 systems logging"));
    EXPECT_TRUE(service.pinging());
    service.set_status(QStringLiteral("2 of 3 systems logging"));
    service.set_status(QStringLiteral("3 of 3 systems logging"));
    EXPECT_EQ(manager.receive(1000), QByteArray("STATUS=3 of 3 systems logging"));
    service.watchdog_tick();
    EXPECT_EQ(manager.receive(1000), QByteArray("WATCHDOG=1"));
    service.stopping();
    EXPECT_EQ(manager.receive(1000), QByteArray("STOPPING=1"));
    EXPECT_FALSE(service.pinging());
    EXPECT_TRUE(manager.receive(0).isEmpty());
}

// Variables inherited from a watched parent name that parent: the station itself is not watched.
TEST_F(managed, a_watchdog_meant_for_another_process_is_not_pinged)
{
    const manager_environment env(socket(), "20000000", QByteArray::number(::getppid()));
    service_notify service;
    EXPECT_EQ(service.watchdog_ping_ms(), 0);
    service.ready(QStringLiteral("0 of 0 systems logging"));
    EXPECT_FALSE(service.pinging());
}

// The pings are the event loop's own: while the loop turns they come at half the interval; while
// it stands still (here: the test holds it) none come, which is what makes the manager restart a
// hung station.
TEST_F(managed, pings_come_only_while_the_event_loop_turns)
{
    const manager_environment env(socket(), "100000");
    service_notify service;
    ASSERT_EQ(service.watchdog_ping_ms(), 50);
    service.ready(QStringLiteral("1 of 1 system logging"));
    ASSERT_TRUE(manager.receive(1000).startsWith("READY=1\n"));

    QByteArrayList pings;
    const auto collect = [&] {
        for (QByteArray m = manager.receive(0); !m.isEmpty(); m = manager.receive(0))
            pings.append(m);
        return pings.size() >= 3;
    };
    ASSERT_TRUE(await_io(collect));
    EXPECT_EQ(pings.count("WATCHDOG=1"), pings.size());

    manager.drain();
    EXPECT_TRUE(manager.receive(400).isEmpty()) << "a ping while the event loop stood still";

    pings.clear();
    EXPECT_TRUE(await_io([&] { return collect() || !pings.isEmpty(); }));
}
