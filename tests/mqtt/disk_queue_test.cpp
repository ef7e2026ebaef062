#include "mqtt/disk_queue.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <vector>
#include <condition_variable>
#include <mutex>

using namespace kestra;
using kestra::test::temp_workdir;
using kestra::test::trace_capture;

namespace {

queued_message message(int n, qsizetype payload_bytes = 40)
{
    QByteArray payload = QByteArray::number(n) + ':';
    payload += QByteArray(std::max<qsizetype>(0, payload_bytes - payload.size()), 'x');
    return {"kestra/st/sys1/measurement", payload, 1, n % 3 == 0};
}

int number_of(const queued_message& m) { return m.payload.left(m.payload.indexOf(':')).toInt(); }

// Small segments, so a few dozen messages already span several files and the bound is reached.
struct queue_fixture : ::testing::Test {
    temp_workdir dir;
    QString path() const { return dir.file(QStringLiteral("mqtt-queue")); }
    std::unique_ptr<disk_queue> open_queue(qint64 capacity = 64 * 1024, qint64 segment = 1024)
    {
        auto q = std::make_unique<disk_queue>(path(), capacity, segment);
        EXPECT_TRUE(q->open());
        return q;
    }
    // Takes every message handed out, acknowledging them when asked; returns their numbers.
    static std::vector<int> drain(disk_queue& q, bool acknowledge)
    {
        std::vector<int> got;
        while (auto m = q.next()) {
            got.push_back(number_of(m->first));
            if (acknowledge)
                q.acknowledge(m->second);
        }
        return got;
    }
    QStringList segment_files() const { return QDir(path()).entryList({QStringLiteral("*.seg")}, QDir::Files, QDir::Name); }
};

std::vector<int> range(int from, int to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

} // namespace

TEST_F(queue_fixture, messages_come_back_whole_and_in_order_across_segments)
{
    auto q = open_queue();
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(q->append(message(i, 10 + i)));
    EXPECT_GT(segment_files().size(), 3);
    EXPECT_EQ(q->pending(), 100);
    std::vector<queued_message> got;
    while (auto m = q->next()) {
        got.push_back(m->first);
        q->acknowledge(m->second);
    }
    ASSERT_EQ(got.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(got[static_cast<size_t>(i)], message(i, 10 + i));
    EXPECT_EQ(q->pending(), 0);
    // Acknowledged segments go; the one being written stays.
    EXPECT_EQ(segment_files().size(), 1);
}

TEST_F(queue_fixture, rewind_hands_out_again_what_was_not_acknowledged)
{
    auto q = open_queue();
    for (int i = 0; i < 30; ++i)
        q->append(message(i));
    for (int i = 0; i < 10; ++i)
        q->acknowledge(q->next()->second);
    for (int i = 0; i < 5; ++i)
        q->next(); // handed out, the connection is lost before their acknowledgement
    q->rewind();
    EXPECT_EQ(drain(*q, false), range(10, 30));
    EXPECT_EQ(q->pending(), 20);
}

TEST_F(queue_fixture, a_restart_resumes_after_the_saved_acknowledgement)
{
    {
        auto q = open_queue();
        for (int i = 0; i < 50; ++i)
            q->append(message(i));
        for (int i = 0; i < 20; ++i)
            q->acknowledge(q->next()->second);
        q->next(); // in flight at the end of the run: sent again after it
    }
    auto q = open_queue();
    EXPECT_EQ(q->pending(), 30);
    for (int i = 50; i < 55; ++i)
        q->append(message(i));
    EXPECT_EQ(drain(*q, true), range(20, 55));
}

TEST_F(queue_fixture, a_full_queue_drops_the_oldest_and_counts_them)
{
    constexpr qint64 capacity = 8 * 1024;
    auto q = open_queue(capacity, 1024);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(q->append(message(i)));
    EXPECT_LE(q->disk_bytes(), capacity);
    EXPECT_GT(q->dropped(), 0);
    EXPECT_EQ(q->dropped() + q->pending(), 1000);
    // What is left is the newest run without a gap.
    const std::vector<int> left = drain(*q, true);
    ASSERT_FALSE(left.empty());
    EXPECT_EQ(left, range(1000 - static_cast<int>(left.size()), 1000));
    EXPECT_EQ(left.front(), q->dropped());
}

TEST_F(queue_fixture, dropping_passes_over_messages_already_handed_out)
{
    auto q = open_queue(4 * 1024, 1024);
    for (int i = 0; i < 10; ++i)
        q->append(message(i));
    auto first = q->next();
    for (int i = 10; i < 400; ++i)
        q->append(message(i));
    // The acknowledgement of a dropped message changes nothing any more.
    q->acknowledge(first->second);
    EXPECT_EQ(q->dropped() + q->pending(), 400);
    const std::vector<int> left = drain(*q, true);
    EXPECT_EQ(left, range(400 - static_cast<int>(left.size()), 400));
}

TEST_F(queue_fixture, a_torn_tail_after_a_crash_is_cut_off_and_writing_goes_on)
{
    {
        auto q = open_queue();
        for (int i = 0; i < 5; ++i)
            q->append(message(i));
    }
    const QString newest = path() + QLatin1Char('/') + segment_files().last();
    // The cases a crash leaves: half a header, a header without all its body, zeros the file
    // system kept for a write it never finished, a body whose bytes differ from its check.
    const std::vector<QByteArray> tails = {QByteArray("\x30\x00", 2), QByteArray("\x30\x00\x00\x00\x01\x02\x03\x04\x01", 9),
                                           QByteArray(64, '\0'), QByteArray("\x05\x00\x00\x00\x00\x00\x00\x00\x01\x00\x00\x61\x62", 13)};
    for (const QByteArray& tail : tails) {
        SCOPED_TRACE(tail.toHex().toStdString());
        const qint64 whole = QFileInfo(newest).size();
        {
            QFile f(newest);
            ASSERT_TRUE(f.open(QIODevice::Append));
            f.write(tail);
        }
        trace_capture trace;
        auto q = open_queue();
        EXPECT_EQ(QFileInfo(newest).size(), whole);
        ASSERT_EQ(trace.lines.size(), 1);
        EXPECT_TRUE(trace.lines[0].contains(QStringLiteral("torn record"))) << trace.lines[0].toStdString();
        EXPECT_EQ(q->pending(), 5);
        EXPECT_EQ(drain(*q, false), range(0, 5));
    }
    auto q = open_queue();
    q->append(message(5));
    EXPECT_EQ(drain(*q, false), range(0, 6));
}

TEST_F(queue_fixture, a_damaged_record_loses_itself_only_and_reading_goes_on_at_the_next)
{
    struct damage {
        const char* what;
        qint64 offset_in_second; // where in the second of five records a byte is overwritten
    };
    const qint64 record = 8 + 3 + message(0).topic.size() + message(0).payload.size();
    const damage cases[] = {
        {"its payload", record - 5},
        {"its length", 0},
        {"its checksum", 5},
    };
    for (const damage& c : cases) {
        QDir(path()).removeRecursively();
        {
            auto q = open_queue(64 * 1024, 64 * 1024);
            for (int i = 0; i < 5; ++i)
                q->append(message(i));
        }
        {
            QFile f(path() + QLatin1Char('/') + segment_files().first());
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            f.seek(record + c.offset_in_second);
            f.write("\xA5");
        }
        trace_capture trace;
        auto q = open_queue(64 * 1024, 64 * 1024);
        // A lost connection hands the same records out again: the damage is one loss still.
        EXPECT_EQ(drain(*q, false), (std::vector<int>{0, 2, 3, 4})) << c.what;
        q->rewind();
        EXPECT_EQ(drain(*q, true), (std::vector<int>{0, 2, 3, 4})) << c.what;
        EXPECT_EQ(q->pending(), 0) << c.what;
        EXPECT_EQ(q->dropped(), 1) << c.what;
        EXPECT_EQ(trace.lines.filter(QStringLiteral("damaged record")).size(), 1) << c.what;
        q->append(message(7));
        EXPECT_EQ(drain(*q, true), std::vector<int>{7}) << c.what;
    }
}

TEST_F(queue_fixture, the_flush_writes_the_acknowledged_position_without_the_caller_waiting_for_it)
{
    auto q = open_queue();
    for (int i = 0; i < 10; ++i)
        q->append(message(i));
    for (int i = 0; i < 4; ++i)
        q->acknowledge(q->next()->second);
    q->sync_tick();
    q->wait_for_flushes();
    QFile index(path() + QStringLiteral("/acked"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), QByteArray::number(q->acknowledged().segment) + ' ' + QByteArray::number(q->acknowledged().offset) + '\n');
    // Reopened, the queue starts after what the flush recorded, even without a clean end.
    const std::vector<int> rest = range(4, 10);
    disk_queue again(path(), 64 * 1024, 1024);
    ASSERT_TRUE(again.open());
    EXPECT_EQ(drain(again, false), rest);
}

TEST_F(queue_fixture, an_index_naming_no_segment_removes_nothing)
{
    {
        auto q = open_queue();
        for (int i = 0; i < 40; ++i)
            q->append(message(i));
    }
    dir.put(QStringLiteral("mqtt-queue/acked"), "999999 12\n");
    trace_capture trace;
    auto q = open_queue();
    EXPECT_EQ(trace.lines.size(), 1);
    EXPECT_EQ(drain(*q, true), range(0, 40));
}

TEST_F(queue_fixture, the_queue_gives_way_to_the_logs_oldest_first_and_counts_what_it_drops)
{
    const qint64 reserve = 2 * 1024 * 1024;
    qint64 free_space = reserve + 3000;
    auto q = open_queue();
    q->set_reserve(reserve, [&](const QString&) { return std::optional<qint64>(free_space); });
    for (int i = 0; i < 100; ++i)
        ASSERT_TRUE(q->append(message(i))) << i;
    EXPECT_TRUE(q->take_gave_way());
    EXPECT_FALSE(q->take_gave_way()) << "told once";
    EXPECT_LE(q->disk_bytes(), 3000);
    EXPECT_EQ(q->dropped() + q->pending(), 100);
    const std::vector<int> kept = drain(*q, true);
    EXPECT_EQ(kept, range(100 - static_cast<int>(kept.size()), 100)) << "the newest stay";

    // With the reserve already gone, nothing is queued and the reason says why.
    free_space = reserve - 10000; // more than the acknowledged segment left to free
    q->sync_tick();
    const qint64 dropped = q->dropped();
    EXPECT_FALSE(q->append(message(100)));
    EXPECT_EQ(q->dropped(), dropped + 1);
    EXPECT_TRUE(q->writing_fails());
    EXPECT_EQ(q->write_error(), QStringLiteral("less than 2 MB would stay free for the logs"));
}

// A disk whose sync takes seconds: one flush runs at a time, whatever the ticks ask, so the
// descriptors it holds stay bounded and the end of a run waits for one flush, not for a pile.
TEST_F(queue_fixture, a_slow_disk_keeps_one_flush_in_flight_and_its_descriptors_bounded)
{
    std::mutex mutex;
    std::condition_variable released;
    bool free_disk = false;
    int syncs = 0;
    auto open_descriptors = [] { return QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::System).size(); };
    auto q = open_queue(1024 * 1024, 512 * 1024);
    q->set_sync_call([&](int fd) {
        std::unique_lock lock(mutex);
        ++syncs;
        released.wait(lock, [&] { return free_disk; });
        return ::fdatasync(fd);
    });
    const qsizetype before = open_descriptors();
    int n = 0;
    // Sixty ticks with messages and acknowledgements between them, the first sync still hanging.
    for (int tick = 0; tick < 60; ++tick) {
        for (int i = 0; i < 10; ++i)
            q->append(message(n++, 400));
        q->acknowledge(q->next()->second);
        q->sync_tick();
    }
    EXPECT_LE(open_descriptors(), before + 3);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(syncs, 1);
        free_disk = true;
    }
    released.notify_all();
    q->wait_for_flushes();
    // What the hanging flush did not take goes with the next one, and the end writes the index.
    q->sync_tick();
    q->wait_for_flushes();
    const queue_position acked = q->acknowledged();
    q.reset();
    EXPECT_EQ(open_descriptors(), before);
    QFile index(path() + QStringLiteral("/acked"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    EXPECT_EQ(index.readAll(), QByteArray::number(acked.segment) + ' ' + QByteArray::number(acked.offset) + '\n');
}
