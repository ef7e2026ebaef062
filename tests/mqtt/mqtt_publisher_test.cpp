/*
 * Runs the publisher against a local mosquitto broker started by the test, with a subscriber
 * listening on the station's topics. Messages must arrive in publishing order across a broker
 * outage, a station restart and a SIGKILL. The retained online topic must follow the connection,
 * wrong passwords and unusable TLS files must fail without leaking secrets, and a stop must hand
 * over what is queued within its grace. Each payload is a decimal number, so arrivals can be
 * compared with 0..n-1; QoS 1 redeliveries are allowed and only counted. Each wait uses await_io
 * with a 20 s limit, and each fixture test gets its own broker and queue directory.
 */
#include "mqtt/mqtt_connection.h"
#include "mqtt/mqtt_publisher.h"
#include "support/await_io.h"
#include "support/mosquitto_broker.h"
#include "support/mqtt_subscriber.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <gtest/gtest.h>
#include <csignal>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// The limit for every await_io in this file, in milliseconds.
constexpr int long_wait_ms = 20000;

mqtt_settings settings_for(const mosquitto_broker& broker)
{
    mqtt_settings s;
    s.enabled = true;
    s.host = QStringLiteral("127.0.0.1");
    s.port = broker.port();
    s.username = QString::fromLatin1(mosquitto_broker::user);
    s.password = QString::fromLatin1(mosquitto_broker::password);
    s.topic_prefix = QStringLiteral("kestra");
    s.station = QStringLiteral("test");
    return s;
}

mqtt_subscriber::options subscriber_for(const mosquitto_broker& broker)
{
    return {broker.port(), QString::fromLatin1(mosquitto_broker::user), QString::fromLatin1(mosquitto_broker::password), {}, QStringLiteral("kestra-test-subscriber")};
}

// The numbers carried by the measurement messages received, in arrival order.
std::vector<int> numbers(const mqtt_subscriber& sub)
{
    // Only the sys1 measurement topic is read. The online and other topics the subscriber also
    // receives are ignored.
    std::vector<int> out;
    for (const received_message& m : sub.messages())
        if (m.topic == "kestra/test/sys1/measurement")
            out.push_back(m.payload.toInt());
    return out;
}

// Each number's first arrival must come in publishing order and every one must come; a number
// seen again is a QoS 1 duplicate and is only counted.
struct arrival {
    std::vector<int> first_arrivals;
    int duplicates = 0;
};

// For example, received numbers 0, 1, 1, 2 give first arrivals 0, 1, 2 and one duplicate.
arrival sort_arrivals(const std::vector<int>& got)
{
    arrival a;
    std::set<int> seen;
    for (int n : got) {
        if (seen.insert(n).second)
            a.first_arrivals.push_back(n);
        else
            ++a.duplicates;
    }
    return a;
}

// Builds the expected sequence, for example upto(3) = {0, 1, 2}.
std::vector<int> upto(int n)
{
    std::vector<int> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = i;
    return v;
}

struct broker_fixture : ::testing::Test {
    mosquitto_broker broker;
    temp_workdir dir;
    QStringList status_lines;
    QString queue_dir() const { return dir.file(QStringLiteral("mqtt-queue")); }
    std::unique_ptr<mqtt_publisher> make_publisher(const mqtt_settings& s)
    {
        // Every status text of the publisher goes to status_lines for the lost, found and
        // not-reachable checks.
        auto p = std::make_unique<mqtt_publisher>(s, queue_dir(), [this](const QString& t) { status_lines << t; });
        EXPECT_TRUE(p->start());
        return p;
    }
    void publish(mqtt_publisher& p, int from, int to)
    {
        for (int i = from; i < to; ++i)
            p.publish(QStringLiteral("sys1/measurement"), QByteArray::number(i));
    }
    // Waits for count distinct numbers, so redelivered duplicates alone cannot end the wait early.
    bool all_arrived(const mqtt_subscriber& sub, int count)
    {
        return await_io([&] { return sort_arrivals(numbers(sub)).first_arrivals.size() >= static_cast<size_t>(count); }, long_wait_ms);
    }
    // Each fixture test starts with a running broker, and its log is printed if the start fails.
    void SetUp() override { ASSERT_TRUE(broker.start()) << broker.log().toStdString(); }
};

} // namespace

TEST_F(broker_fixture, every_message_arrives_in_order_over_a_broker_outage)
{
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms));
    auto pub = make_publisher(settings_for(broker));
    ASSERT_TRUE(await_io([&] { return pub->broker_connected(); }, long_wait_ms)) << broker.log().toStdString();
    // 200 messages are published while connected, before the outage.
    publish(*pub, 0, 200);

    broker.stop();
    ASSERT_TRUE(await_io([&] { return !pub->broker_connected(); }, long_wait_ms));
    // The next 300 are published while the broker is down, so they have to wait in the queue.
    publish(*pub, 200, 500);
    EXPECT_GE(pub->queued(), 300);

    ASSERT_TRUE(broker.start());
    // Published straight after the broker restarts, probably before the reconnection. These must
    // not overtake the 300 queued ones.
    publish(*pub, 500, 600);
    ASSERT_TRUE(all_arrived(sub, 600)) << numbers(sub).size();
    const arrival a = sort_arrivals(numbers(sub));
    EXPECT_EQ(a.first_arrivals, upto(600));
    ::testing::Test::RecordProperty("duplicates", a.duplicates);
    // Redeliveries may not exceed the publisher's window of messages.
    EXPECT_LE(a.duplicates, mqtt_publisher::window);
    // Once everything has arrived, the queue must empty.
    EXPECT_TRUE(await_io([&] { return pub->queued() == 0; }, long_wait_ms));

    // Lost and found, each once, with what waited.
    ASSERT_EQ(status_lines.filter(QStringLiteral(" lost (")).size(), 1) << status_lines.join('\n').toStdString();
    EXPECT_TRUE(status_lines.filter(QStringLiteral(" lost (")).first().contains(QStringLiteral(" messages queued")));
    ASSERT_EQ(status_lines.filter(QStringLiteral("found again, ")).size(), 1) << status_lines.join('\n').toStdString();
}

TEST_F(broker_fixture, a_station_restart_during_the_outage_sends_what_the_first_run_queued)
{
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms));
    {
        auto first = make_publisher(settings_for(broker));
        ASSERT_TRUE(await_io([&] { return first->broker_connected(); }, long_wait_ms));
        publish(*first, 0, 100);
        broker.stop();
        ASSERT_TRUE(await_io([&] { return !first->broker_connected(); }, long_wait_ms));
        publish(*first, 100, 300);
    }
    auto second = make_publisher(settings_for(broker));
    // The second run must load at least the 200 messages the first run queued during the outage.
    EXPECT_GE(second->queued(), 200);
    publish(*second, 300, 350);
    ASSERT_TRUE(broker.start());
    // Queued messages from the first run and new ones from the second must all arrive, in order.
    ASSERT_TRUE(all_arrived(sub, 350)) << numbers(sub).size();
    const arrival a = sort_arrivals(numbers(sub));
    EXPECT_EQ(a.first_arrivals, upto(350));
    ::testing::Test::RecordProperty("duplicates", a.duplicates);
}

TEST_F(broker_fixture, online_is_retained_online_with_the_queue_state_and_offline_after_a_clean_end)
{
    {
        auto pub = make_publisher(settings_for(broker));
        ASSERT_TRUE(await_io([&] { return pub->broker_connected(); }, long_wait_ms));
    }
    // Subscribing after that end means the online message can only come from the broker's retained
    // copy.
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/online"));
    ASSERT_TRUE(await_io([&] { return !sub.messages().empty(); }, long_wait_ms));
    EXPECT_EQ(sub.messages().back().payload, QByteArray(offline_payload));
    EXPECT_TRUE(sub.messages().back().retained);
    auto pub = make_publisher(settings_for(broker));
    // The new publisher's online body must start with dropped 0, online true and queue "ok".
    // QJsonDocument writes keys in sorted order, which fixes this prefix.
    ASSERT_TRUE(await_io([&] { return !sub.messages().empty() && sub.messages().back().payload.startsWith("{\"dropped\":0,\"online\":true,\"queue\":\"ok\""); }, long_wait_ms))
        << (sub.messages().empty() ? std::string() : sub.messages().back().payload.toStdString());
}

TEST_F(broker_fixture, a_wrong_password_connects_nowhere_and_is_never_traced)
{
    trace_capture trace;
    mqtt_settings s = settings_for(broker);
    s.password = QStringLiteral("n0t-the-password");
    auto pub = make_publisher(s);
    // A rejected password is reported as "not reachable", like any other failed connection.
    ASSERT_TRUE(await_io([&] { return !status_lines.filter(QStringLiteral("not reachable")).isEmpty(); }, long_wait_ms))
        << status_lines.join('\n').toStdString();
    EXPECT_FALSE(pub->broker_connected());
    // The publisher is destroyed before the check, so the texts it reports while stopping are
    // checked too.
    pub.reset();
    for (const QString& line : trace.lines + status_lines)
        EXPECT_FALSE(line.contains(s.password)) << line.toStdString();
}

TEST(tls_broker, the_broker_is_verified_against_the_configured_ca)
{
    mosquitto_broker broker(true);
    ASSERT_TRUE(broker.start()) << broker.log().toStdString();
    mqtt_subscriber::options o = subscriber_for(broker);
    o.ca_file = broker.ca_file();
    mqtt_subscriber sub(o, QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms)) << broker.log().toStdString();

    struct case_ {
        const char* name;
        QString host;
        QString ca;
        bool connects;
    };
    const case_ cases[] = {
        {"the test CA vouches for 127.0.0.1", QStringLiteral("127.0.0.1"), broker.ca_file(), true},
        {"and for localhost", QStringLiteral("localhost"), broker.ca_file(), true},
        {"another CA does not", QStringLiteral("127.0.0.1"), broker.other_ca_file(), false},
        {"nor does the system's store", QStringLiteral("127.0.0.1"), QString(), false},
    };
    // The test broker listens on 127.0.0.1 only. A root without /etc/hosts (a bare chroot) names
    // localhost through nss-myhostname, ::1 first, or not at all; the name check is then tried
    // with the address alone.
    const QList<QHostAddress> localhost = QHostInfo::fromName(QStringLiteral("localhost")).addresses();
    const bool localhost_named = !localhost.isEmpty() && localhost.first() == QHostAddress(QHostAddress::LocalHost);
    // A running count of messages delivered over all connecting cases; each such case expects the
    // subscriber's total to reach it.
    int sent = 0;
    for (const case_& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.host == QLatin1String("localhost") && !localhost_named)
            continue;
        // A fresh queue directory for each case, so nothing queued in one case is sent in the
        // next.
        temp_workdir dir;
        mqtt_settings s = settings_for(broker);
        s.tls = true;
        s.host = c.host;
        s.cafile = c.ca;
        QStringList lines;
        mqtt_publisher pub(s, dir.file(QStringLiteral("mqtt-queue")), [&lines](const QString& t) { lines << t; });
        ASSERT_TRUE(pub.start());
        if (c.connects) {
            ASSERT_TRUE(await_io([&] { return pub.broker_connected(); }, long_wait_ms)) << lines.join('\n').toStdString();
            pub.publish(QStringLiteral("sys1/measurement"), QByteArray::number(sent++));
            EXPECT_TRUE(await_io([&] { return numbers(sub).size() == static_cast<size_t>(sent); }, long_wait_ms));
        } else {
            // A failed certificate check shows up as a not-reachable report and no connection.
            EXPECT_TRUE(await_io([&] { return !lines.filter(QStringLiteral("not reachable")).isEmpty(); }, long_wait_ms))
                << lines.join('\n').toStdString();
            EXPECT_FALSE(pub.broker_connected());
        }
    }
}

TEST(mqtt_publisher_settings, unusable_tls_files_are_reported_and_messages_stay_queued)
{
    temp_workdir dir;
    mqtt_settings s;
    s.enabled = true;
    s.tls = true;
    // The CA file does not exist, so TLS cannot be set up and start() must return false.
    s.cafile = dir.file(QStringLiteral("missing-ca.crt"));
    QStringList lines;
    {
        mqtt_publisher pub(s, dir.file(QStringLiteral("mqtt-queue")), [&lines](const QString& t) { lines << t; });
        EXPECT_FALSE(pub.start());
        // A publisher that failed to start still stores messages in its queue.
        pub.publish(QStringLiteral("sys1/measurement"), "1");
        EXPECT_EQ(pub.queued(), 1);
    }
    EXPECT_EQ(lines.filter(QStringLiteral("cannot be used")).size(), 1) << lines.join('\n').toStdString();
    // A later publisher on the same directory finds the message, whatever its own start returns.
    mqtt_publisher again(s, dir.file(QStringLiteral("mqtt-queue")));
    again.start();
    EXPECT_EQ(again.queued(), 1);
}

TEST_F(broker_fixture, a_station_killed_after_a_burst_has_every_message_delivered_after_its_restart)
{
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms));
    // The broker is down before the burst, so all 1000 messages stay in the queue and none are
    // sent.
    broker.stop();
    constexpr int burst = 1000;
    // The first run in a process of its own, killed without warning as soon as its burst is
    // queued: what write() handed to the operating system is the queue's promise.
    int ready[2];
    // A pipe tells the parent that the child has returned from its last publish.
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t first = ::fork();
    ASSERT_GE(first, 0);
    if (first == 0) {
        mqtt_publisher pub(settings_for(broker), queue_dir());
        pub.start(false);
        publish(pub, 0, burst);
        const char done = 1;
        [[maybe_unused]] const auto written = ::write(ready[1], &done, 1);
        // The child only waits until SIGKILL, so no destructor or stop code ever runs in it.
        for (;;)
            ::pause();
    }
    char done = 0;
    // Blocks until the child reports that the burst is queued, then kills it at once.
    ASSERT_EQ(::read(ready[0], &done, 1), 1);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);

    ASSERT_TRUE(broker.start());
    auto second = make_publisher(settings_for(broker));
    // The next run must find all 1000 messages written by the killed process.
    EXPECT_EQ(second->queued(), burst);
    ASSERT_TRUE(all_arrived(sub, burst));
    EXPECT_EQ(sort_arrivals(numbers(sub)).first_arrivals, upto(burst));
}

TEST_F(broker_fixture, a_stop_hands_the_broker_what_is_queued_within_its_grace)
{
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms));
    auto pub = make_publisher(settings_for(broker));
    ASSERT_TRUE(await_io([&] { return pub->broker_connected(); }, long_wait_ms));
    // Published and stopped in one go, as the stop event is: no turn of the event loop between.
    publish(*pub, 0, 50);
    QElapsedTimer stopping;
    stopping.start();
    // Destroying the publisher stops it, and this must finish within stop_grace_ms plus one second
    // of slack.
    pub.reset();
    EXPECT_LT(stopping.elapsed(), mqtt_connection::stop_grace_ms + 1000);
    ASSERT_TRUE(all_arrived(sub, 50));
    EXPECT_EQ(sort_arrivals(numbers(sub)).first_arrivals, upto(50));
    // After the 50 messages the broker must also have received the clean-end offline payload on
    // the online topic.
    ASSERT_TRUE(await_io([&] { return !sub.messages().empty() && sub.messages().back().payload == offline_payload; }, long_wait_ms));
    EXPECT_EQ(sub.messages().back().topic, QByteArray("kestra/test/online"));
}

TEST_F(broker_fixture, a_message_the_library_keeps_without_a_connection_is_handed_over_and_delivered_once)
{
    mqtt_subscriber sub(subscriber_for(broker), QStringLiteral("kestra/test/#"));
    ASSERT_TRUE(await_io([&] { return sub.subscribed(); }, long_wait_ms));
    // The connection is used directly, without a publisher or queue, to see how the library
    // handles messages before the first connection.
    mqtt_connection link(settings_for(broker), "kestra/test/online");
    std::vector<int> acknowledged;
    QObject::connect(&link, &mqtt_link::acknowledged, [&](int id) { acknowledged.push_back(id); });
    // Not connected yet: the library answers "no connection" but keeps a QoS 1 message.
    const int kept = link.publish("kestra/test/sys1/measurement", "7", 1, false);
    EXPECT_GT(kept, 0);
    // A QoS 0 publish without a connection returns -1, while the QoS 1 publish returned a positive
    // id.
    EXPECT_EQ(link.publish("kestra/test/sys1/measurement", "8", 0, false), -1) << "QoS 0 is not kept";
    ASSERT_TRUE(link.start());
    ASSERT_TRUE(await_io([&] { return !acknowledged.empty(); }, long_wait_ms));
    // Only the kept message's id is acknowledged, and only once, after start() connects.
    EXPECT_EQ(acknowledged, std::vector<int>{kept});
    ASSERT_TRUE(await_io([&] { return !numbers(sub).empty(); }, long_wait_ms));
    // Only 7 reaches the subscriber; the QoS 0 message 8 is not sent later.
    EXPECT_EQ(numbers(sub), std::vector<int>{7});
}
