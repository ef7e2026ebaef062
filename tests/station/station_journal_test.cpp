// The station's alarm journal: where it lies, and a journal it cannot use told as a status line
// and an event while the station goes on.
#include "whole_station.h"
#include "alarms/alarm_journal.h"
#include "alarms/journal_fixture.h"
#include <QTest>

using namespace kestra;
using namespace kestra::test;

namespace {
// Splits the status text at CRLF and drops the empty piece after the final terminator, leaving one
// entry per status line.
QStringList status_lines(station& st) { return st.status().text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
} // namespace

TEST_F(whole_station, keeps_its_alarm_journal_in_the_working_directory)
{
    make(two_systems);
    ASSERT_NE(st->journal(), nullptr);
    // With no journal_file setting, the journal is alarm_journal.db in the working directory.
    EXPECT_EQ(st->journal()->path(), dir.file(QStringLiteral("alarm_journal.db")));
    st->journal()->append(transition_at(journal_day_ms, 1, "main_alarm_dc"));
    // The reader opens the file on its own, so the test first waits for the journal to finish its
    // pending work.
    st->journal()->wait_idle();
    journal_reader reader(st->journal()->path());
    EXPECT_EQ(reader.value(QStringLiteral("SELECT count(*) FROM alarm_journal")).toInt(), 1);
}

TEST_F(whole_station, takes_the_journal_file_its_settings_name)
{
    // A relative journal_file is resolved against the working directory, not the current one.
    make((std::string(two_systems) + "[Alarms]\njournal_file=alarms/journal.db\n").c_str());
    EXPECT_EQ(st->journal()->path(), dir.file(QStringLiteral("alarms/journal.db")));
}

TEST_F(whole_station, a_journal_it_cannot_use_is_a_status_line_and_an_event)
{
    make((std::string(two_systems) + "[Alarms]\njournal_file=no/such/dir/journal.db\n").c_str());
    // The failure is reported asynchronously, so the test polls the status lines for up to ten
    // seconds.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !status_lines(*st).filter(QStringLiteral("Alarm journal")).isEmpty(); }, 10000));
    const QString line = status_lines(*st).filter(QStringLiteral("Alarm journal")).front();
    EXPECT_TRUE(line.contains(QStringLiteral("Alarm journal cannot be used: ") + dir.file(QStringLiteral("no/such/dir/journal.db"))))
        << line.toStdString();
    // It is written as exactly one event, and start-up still completes.
    EXPECT_EQ(events().filter(QStringLiteral("Alarm journal cannot be used")).size(), 1);
    EXPECT_TRUE(started);
}

// Every change of the alarm list reaches the journal, in order, with who acknowledged.
TEST_F(whole_station, journals_every_change_of_its_alarm_list)
{
    make(two_systems);
    // Three changes on system 2 give three rows in order: raised, acknowledged by operator,
    // cleared. All rows carry the fixed clock time, and the clearing row has no acknowledger.
    st->alarms().update(2, 0x0082, 0, true, QStringLiteral("Engine2"));
    st->alarms().acknowledge_system(2, QStringLiteral("operator"));
    st->alarms().update(2, 0, 0, true, QStringLiteral("Engine2"));
    const QList<alarm_journal_row> rows = query_rows(*st->journal(), {});
    ASSERT_EQ(rows.size(), 3);
    for (const alarm_journal_row& r : rows) {
        EXPECT_EQ(r.system, 2);
        EXPECT_EQ(r.alarm_id, QStringLiteral("main_alarm_dc"));
        EXPECT_EQ(r.location, QStringLiteral("Engine2"));
        EXPECT_EQ(r.utc_ms, clk.now().toMSecsSinceEpoch());
    }
    EXPECT_EQ(rows[0].state, QStringLiteral("active-unacknowledged"));
    EXPECT_EQ(rows[1].state, QStringLiteral("active-acknowledged"));
    EXPECT_EQ(rows[1].by, QStringLiteral("operator"));
    EXPECT_EQ(rows[2].state, QStringLiteral("normal"));
    EXPECT_EQ(rows[2].by, QString());
}
