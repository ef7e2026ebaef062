// What the publisher tells the trace and the status text, driven through its handlers without a
// broker.
#include "mqtt/mqtt_publisher.h"
#include "support/file_size_limit.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::temp_workdir;
using kestra::test::run_with_file_size_limit;
using kestra::test::set_file_size_limit;
using kestra::test::trace_capture;

namespace {

// Drives a publisher that has no broker by calling its connection handlers directly. Each status
// text it reports is appended to status, and trace captures the trace lines.
struct publisher_fixture : ::testing::Test {
    temp_workdir dir;
    QStringList status;
    trace_capture trace;
    std::unique_ptr<mqtt_publisher> publisher;
    void SetUp() override
    {
        mqtt_settings s;
        s.enabled = true;
        s.host = QStringLiteral("site-broker");
        s.port = 1883;
        s.station = QStringLiteral("st");
        // 256 KiB, so 5000 messages of 200 bytes (about 1 MB) are sure to overflow the queue.
        s.queue_bytes = 256 * 1024;
        publisher = std::make_unique<mqtt_publisher>(s, dir.file(QStringLiteral("mqtt-queue")), [this](const QString& t) { status << t; });
        ASSERT_TRUE(publisher->start(false));
    }
    void publish(int count)
    {
        for (int i = 0; i < count; ++i)
            publisher->publish(QStringLiteral("sys1/measurement"), QByteArray(200, 'v'));
    }
};

} // namespace

TEST_F(publisher_fixture, a_full_queue_is_reported_once_per_outage_and_its_drops_when_found)
{
    publisher->handle_disconnected(QStringLiteral("Connection refused"));
    // The first disconnect produces two status lines, and the second one names the broker, the
    // reason and the queue length.
    ASSERT_EQ(status.size(), 2);
    EXPECT_EQ(status[1], QStringLiteral("MQTT broker site-broker:1883 not reachable (Connection refused), 0 messages queued"));
    publisher->handle_disconnected(QStringLiteral("Connection refused"));
    EXPECT_EQ(status.size(), 2) << "a broker still away is no news";

    // The queue fills during the outage, so drops begin and "queue full" must be reported once,
    // not once for each drop.
    publish(5000);
    EXPECT_GT(publisher->dropped(), 0);
    EXPECT_EQ(status.filter(QStringLiteral("queue full")).size(), 1);

    publisher->handle_connected();
    // On reconnection the report gives the current queue length and the number dropped.
    EXPECT_EQ(status.last(), QStringLiteral("MQTT broker site-broker:1883 found, %1 messages queued, %2 dropped while it was away")
                                 .arg(publisher->queued())
                                 .arg(publisher->dropped()));

    // dropped() keeps counting across outages, so the second report must give only the difference
    // from this value.
    const qint64 dropped_before = publisher->dropped();
    publisher->handle_disconnected(QStringLiteral("The connection was lost."));
    // A broker that was connected before is reported as "lost" instead of "not reachable".
    EXPECT_TRUE(status.last().startsWith(QStringLiteral("MQTT broker site-broker:1883 lost (The connection was lost.), ")));
    publish(5000);
    // A new outage reports a full queue again, once.
    EXPECT_EQ(status.filter(QStringLiteral("queue full")).size(), 2);
    publisher->handle_connected();
    EXPECT_TRUE(status.last().startsWith(QStringLiteral("MQTT broker site-broker:1883 found again, ")));
    EXPECT_TRUE(status.last().endsWith(QStringLiteral(", %1 dropped while it was away").arg(publisher->dropped() - dropped_before)));
    // The trace says everything the status text says.
    for (const QString& line : status)
        EXPECT_TRUE(trace.lines.contains(line)) << line.toStdString();
}

TEST_F(publisher_fixture, messages_the_queue_cannot_take_are_counted_and_told_once_with_the_reason)
{
    publish(3);
    const QString queue = dir.file(QStringLiteral("mqtt-queue"));
    const QString told_path = dir.file(QStringLiteral("told"));
    // Marks where this test's status lines begin, so only the lines made inside the child are
    // written out.
    const qsizetype status_before = status.size();
    // The child's results go through a file.
    ASSERT_TRUE(run_with_file_size_limit([&] {
        QStringList events;
        publisher->set_event_sink([&](const QString& t) { events << t; });
        const QStringList segments = QDir(queue).entryList({QStringLiteral("*.seg")}, QDir::Files, QDir::Name);
        // The limit is the size of the newest .seg file plus 10 bytes, so not one 200-byte message
        // fits and all 20 appends fail with EFBIG.
        set_file_size_limit(QFileInfo(queue + QLatin1Char('/') + segments.last()).size() + 10);
        publish(20);
        const qint64 dropped = publisher->dropped();
        // -1 lifts the limit, so the next publish is stored again and the recovery is reported
        // with the 20 drops.
        set_file_size_limit(-1);
        publish(1);
        QFile out(told_path);
        // Writes the drop count under the limit, the count after recovery, then the event-sink
        // texts and the status texts, one per line.
        return out.open(QIODevice::WriteOnly)
            && out.write((QStringList{QString::number(dropped), QString::number(publisher->dropped())} + events
                          + status.mid(status_before))
                             .join(QLatin1Char('\n'))
                             .toUtf8())
                   > 0;
    }));
    QFile in(told_path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    const QStringList told = QString::fromUtf8(in.readAll()).split(QLatin1Char('\n'));
    const QString cannot = QStringLiteral("MQTT: messages cannot be queued in ") + queue + QStringLiteral(" (")
                           + QString::fromLocal8Bit(std::strerror(EFBIG)) + QStringLiteral("), they are dropped");
    const QString again = QStringLiteral("MQTT: messages are queued again, 20 dropped");
    // Both counts are 20, so the message after the limit is lifted is not dropped. Each of the two
    // texts reaches the event sink and the status once, even though 20 appends failed.
    EXPECT_EQ(told, (QStringList{QStringLiteral("20"), QStringLiteral("20"), cannot, again, cannot, again}));
}
