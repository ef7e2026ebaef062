// The alarm journal's file: what is written comes back through the filters, the file is in WAL
// mode, and a file that cannot be used is told once and never overwritten.
#include "journal_fixture.h"
#include "alarms/alarm_journal_store.h"
#include "support/file_size_limit.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <QDir>
#include <QFile>

using namespace kestra;
using namespace kestra::test;

namespace {

struct journal_file : ::testing::Test {
    temp_workdir dir;
    QString path = dir.file(QString::fromLatin1(alarm_journal::default_file_name));
    QStringList notices;
    alarm_journal::notice_sink sink = [this](const QString& text) { notices << text; };
};

// Three systems, two alarms, over two days: the rows every filter case picks from.
void fill(alarm_journal& journal)
{
    journal.append(transition_at(journal_day_ms - hour_ms, 1, "main_alarm_dc"));
    journal.append(transition_at(journal_day_ms + 1 * hour_ms, 1, "main_alarm_dc", alarm_state::active_acknowledged, "operator"));
    journal.append(transition_at(journal_day_ms + 2 * hour_ms, 2, "pre_alarm"));
    journal.append(transition_at(journal_day_ms + 3 * hour_ms, 3, "main_alarm_dc"));
    journal.append(transition_at(journal_day_ms + 4 * hour_ms, 2, "main_alarm_dc"));
    journal.append(transition_at(journal_day_ms + 25 * hour_ms, 1, "pre_alarm"));
}

struct filter_case {
    const char* name;
    alarm_journal_filter filter;
    std::vector<qint64> hours; // of the rows expected, relative to journal_day_ms, in order
};

struct journal_filters : journal_file, ::testing::WithParamInterface<filter_case> {};

alarm_journal_filter day_of_system(int system, const char* alarm)
{
    alarm_journal_filter f;
    f.from_utc_ms = journal_day_ms;
    f.to_utc_ms = journal_day_ms + 24 * hour_ms - 1;
    f.system = system;
    f.alarm_id = QString::fromLatin1(alarm);
    return f;
}

} // namespace

TEST_P(journal_filters, return_the_matching_rows_oldest_first)
{
    alarm_journal journal(path, sink);
    fill(journal);
    std::vector<qint64> hours;
    for (const alarm_journal_row& r : query_rows(journal, GetParam().filter))
        hours.push_back((r.utc_ms - journal_day_ms) / hour_ms);
    EXPECT_EQ(hours, GetParam().hours);
    EXPECT_TRUE(notices.isEmpty()) << notices.join(QLatin1Char('\n')).toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    cases, journal_filters,
    ::testing::Values(filter_case{"everything", {}, {-1, 1, 2, 3, 4, 25}},
                      filter_case{"one_day", day_of_system(0, ""), {1, 2, 3, 4}},
                      filter_case{"day_and_system", day_of_system(2, ""), {2, 4}},
                      filter_case{"day_system_and_alarm", day_of_system(2, "main_alarm_dc"), {4}},
                      filter_case{"alarm_of_every_system", day_of_system(0, "main_alarm_dc"), {1, 3, 4}},
                      filter_case{"range_ends_are_included",
                                  alarm_journal_filter{journal_day_ms + 2 * hour_ms, journal_day_ms + 3 * hour_ms, 0, {}, 0},
                                  {2, 3}},
                      filter_case{"from_alone", alarm_journal_filter{journal_day_ms + 4 * hour_ms, {}, 0, {}, 0}, {4, 25}},
                      filter_case{"limit_keeps_the_first", alarm_journal_filter{{}, {}, 0, {}, 2}, {-1, 1}},
                      filter_case{"alarm_text_is_no_statement",
                                  alarm_journal_filter{{}, {}, 0, QStringLiteral("x' OR '1'='1"), 0}, {}},
                      filter_case{"nothing_in_range", day_of_system(6, ""), {}}),
    [](const ::testing::TestParamInfo<filter_case>& info) { return std::string(info.param.name); });

TEST_F(journal_file, keeps_every_field_in_wal_mode)
{
    {
        alarm_journal journal(path, sink);
        alarm_transition t = transition_at(journal_day_ms + 1234, 4, "main_alarm_ac", alarm_state::cleared_unacknowledged);
        t.location = QStringLiteral("Hilfsdiesel, \"Backbord\"");
        t.text = QStringLiteral("Main Alarm AC");
        t.by = QStringLiteral("operator");
        journal.append(t);
        t.utc_offset_s = 0;
        journal.append(t);
        const QList<alarm_journal_row> rows = query_rows(journal, {});
        ASSERT_EQ(rows.size(), 2);
        EXPECT_EQ(rows[0].utc_ms, journal_day_ms + 1234);
        EXPECT_EQ(rows[0].local_time, QStringLiteral("2026-12-13T01:00:01.234+01:00"));
        EXPECT_EQ(rows[1].local_time, QStringLiteral("2026-12-13T00:00:01.234+00:00"));
        EXPECT_EQ(rows[0].system, 4);
        EXPECT_EQ(rows[0].location, t.location);
        EXPECT_EQ(rows[0].alarm_id, QStringLiteral("main_alarm_ac"));
        EXPECT_EQ(rows[0].text, QStringLiteral("Main Alarm AC"));
        EXPECT_EQ(rows[0].state, QStringLiteral("cleared-unacknowledged"));
        EXPECT_EQ(rows[0].by, QStringLiteral("operator"));
        // Another program sees the committed rows while the station keeps the file open.
        journal.wait_idle();
        journal_reader reader(path);
        EXPECT_EQ(reader.value(QStringLiteral("PRAGMA journal_mode")).toString(), QStringLiteral("wal"));
        EXPECT_EQ(reader.value(QStringLiteral("SELECT count(*) FROM alarm_journal")).toInt(), 2);
    }
    // Opened again, the journal goes on after what it holds.
    alarm_journal again(path, sink);
    again.append(transition_at(journal_day_ms + 5000, 1, "link_lost"));
    EXPECT_EQ(query_rows(again, {}).size(), 3);
    EXPECT_TRUE(notices.isEmpty());
}

TEST_F(journal_file, groups_many_changes_and_keeps_their_order)
{
    alarm_journal journal(path, sink);
    constexpr int count = 2000;
    for (int i = 0; i < count; ++i)
        journal.append(transition_at(journal_day_ms + i, 1 + i % 6, i % 2 ? "pre_alarm" : "main_alarm_dc"));
    const QList<alarm_journal_row> rows = query_rows(journal, {});
    ASSERT_EQ(rows.size(), count);
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(rows[i].utc_ms, journal_day_ms + i);
}

// A path the journal cannot open (a directory stands there): told once, however many changes
// come; once the path is usable, what was kept is written and that is told too.
TEST_F(journal_file, that_cannot_be_opened_is_told_once_and_keeps_the_changes)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir(QString::fromLatin1(alarm_journal::default_file_name)));
    trace_capture trace;
    alarm_journal journal(path, sink);
    journal.append(transition_at(journal_day_ms, 1, "main_alarm_dc"));
    journal.append(transition_at(journal_day_ms + 1, 1, "pre_alarm"));
    journal.wait_idle();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !notices.isEmpty(); }, 5000));
    journal.append(transition_at(journal_day_ms + 2, 2, "pre_alarm"));
    journal.wait_idle();
    QCoreApplication::sendPostedEvents();
    ASSERT_EQ(notices.size(), 1) << notices.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Alarm journal cannot be used: ") + path)) << notices[0].toStdString();
    EXPECT_TRUE(trace.lines.contains(notices[0]));

    ASSERT_TRUE(QDir(dir.path()).rmdir(QString::fromLatin1(alarm_journal::default_file_name)));
    journal.append(transition_at(journal_day_ms + 3, 3, "link_lost"));
    const QList<alarm_journal_row> rows = query_rows(journal, {});
    ASSERT_EQ(rows.size(), 4);
    EXPECT_EQ(rows.back().alarm_id, QStringLiteral("link_lost"));
    ASSERT_EQ(notices.size(), 2);
    EXPECT_EQ(notices[1], QStringLiteral("Alarm journal %1 written again").arg(path));
}

// A damaged file may still hold what an investigation needs: it is told, never replaced.
TEST_F(journal_file, that_is_damaged_is_left_as_it_is)
{
    const QByteArray damaged = QByteArray("SQLite format 3") + QByteArray(4096, '\x5a');
    dir.put(QString::fromLatin1(alarm_journal::default_file_name), damaged);
    {
        alarm_journal journal(path, sink);
        journal.append(transition_at(journal_day_ms, 1, "main_alarm_dc"));
        QString error;
        EXPECT_TRUE(query_rows(journal, {}, &error).isEmpty());
        EXPECT_FALSE(error.isEmpty());
        ASSERT_EQ(notices.size(), 1);
        EXPECT_TRUE(notices[0].startsWith(QStringLiteral("Alarm journal cannot be used: "))) << notices[0].toStdString();
    }
    EXPECT_EQ(dir.get(QString::fromLatin1(alarm_journal::default_file_name)), damaged);
}

// The tools read without writing: a missing file and a database without a journal are errors,
// never an empty journal made on the spot.
TEST_F(journal_file, read_only_opening_makes_nothing)
{
    alarm_journal_store store;
    EXPECT_FALSE(store.open(path, alarm_journal_store::access::read_only));
    EXPECT_FALSE(dir.exists(QString::fromLatin1(alarm_journal::default_file_name)));
    {
        journal_reader other(path);
        other.value(QStringLiteral("CREATE TABLE something_else (x)"));
    }
    EXPECT_FALSE(store.open(path, alarm_journal_store::access::read_only));
    EXPECT_TRUE(store.error().contains(QStringLiteral("no alarm journal"))) << store.error().toStdString();
}

// A disk that fills while the journal is open: the write that fails is told once, nothing is
// lost, and the changes go in with the next write once there is room.
TEST_F(journal_file, that_cannot_be_written_keeps_the_changes_until_it_can)
{
    const QString result = dir.file(QStringLiteral("result.txt"));
    ASSERT_TRUE(run_with_file_size_limit([&] {
        QStringList told;
        alarm_journal journal(path, [&](const QString& text) { told << text; });
        journal.append(transition_at(journal_day_ms, 1, "main_alarm_dc"));
        journal.wait_idle();
        // Not a byte more for the file or its write-ahead log.
        set_file_size_limit(0);
        for (int i = 1; i <= 3; ++i)
            journal.append(transition_at(journal_day_ms + i, 2, "pre_alarm"));
        journal.wait_idle();
        set_file_size_limit(-1);
        journal.append(transition_at(journal_day_ms + 4, 3, "link_lost"));
        const QList<alarm_journal_row> rows = query_rows(journal, {});
        QStringList lines = told;
        lines << QString::number(rows.size());
        QFile out(result);
        return out.open(QIODevice::WriteOnly) && out.write(lines.join(QLatin1Char('\n')).toUtf8()) > 0;
    }));
    const QStringList lines = QString::fromUtf8(dir.get(QStringLiteral("result.txt"))).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 3) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Alarm journal cannot be written: ") + path)) << lines[0].toStdString();
    EXPECT_EQ(lines[1], QStringLiteral("Alarm journal %1 written again").arg(path));
    EXPECT_EQ(lines[2], QStringLiteral("5"));
}
