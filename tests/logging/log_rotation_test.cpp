/*
 * Tests how measurement logs move to a new day or hour, driving the fixture's settable clock with
 * at() and reading each period's file back with file() and body_of. Channel 0 logs under location
 * A and channel 1 is configured under B but not started. The expectations show the order of steps
 * when the first line of a new period arrives. Each started channel's old file gets "Measure
 * Stopped" with that line's time. The new period's file is then made with its header, a channel
 * that is logging gets "Log Started", and only then is the line written.
 */
#include "log_fixture.h"
#include <gtest/gtest.h>
#include <functional>

using namespace kestra;
using kestra::test::body_of;
using kestra::test::log_fixture;

namespace {

// Engine A logs, engine B is configured but stopped.
struct rotation_fixture : log_fixture {
    const QString a = QStringLiteral("A");
    const QString b = QStringLiteral("B");
    void SetUp() override
    {
        configure(0, a);
        configure(1, b);
        // Only channel A's tsignal is set, so its REC1 lines start with 7 and B's would show 0.
        channels[0].tsignal = 7;
    }
};

} // namespace

TEST_F(rotation_fixture, the_first_line_after_midnight_moves_every_channel_to_the_new_day)
{
    // With no fourth argument the date stays the fixture's day, which the file names show is the
    // 25th.
    at(23, 59, 59);
    start_logging(0);
    log.write_log_record(0, 1);
    // The fourth argument is the day of the month: 00:00:03 on the 26th is the first time past
    // midnight.
    at(0, 0, 3, 26);
    log.write_log_record(0, 1);

    // The stop line carries the time of the line that caused the change, not midnight.
    EXPECT_EQ(body_of(file(a, "20190625")), QByteArray("<REC1> 23:59:59 7 0 0 0 0 </REC1>\r\n"
                                                       "<!-- 00:00:03 Measure Stopped -->\r\n"));
    EXPECT_EQ(body_of(file(a, "20190626")), QByteArray("<!-- 00:00:03 Log Started -->\r\n"
                                                       "<REC1> 00:00:03 7 0 0 0 0 </REC1>\r\n"));
    EXPECT_TRUE(file(a, "20190626").contains("<LOGNAME> 20190626Or_A.xlg </LOGNAME> \r\n"));
    // The stopped channel gets the new day's file with its header only, and no open handle.
    EXPECT_EQ(body_of(file(b, "20190626")), QByteArray());
    // B rotated without being started, so it gets a header-only file and no handle.
    EXPECT_EQ(log.open_file(1), nullptr);
    // Each channel keeps its own period key, and both move although only channel 0 wrote.
    EXPECT_EQ(log.period_key(0), QStringLiteral("20190626"));
    EXPECT_EQ(log.period_key(1), QStringLiteral("20190626"));
}

TEST_F(rotation_fixture, a_line_stamped_just_before_midnight_stays_in_its_day)
{
    at(23, 59, 59);
    start_logging(0);
    // Every read of the clock is a second later than the one before: a second read for one line
    // would be in the next day.
    clk.step_every_read(1000);
    // The three kinds of line must all stamp and check the period from one clock read each.
    const std::function<void()> writers[] = {
        [&] { log.write_log_comment(0, QStringLiteral("Evaluator connected")); },
        [&] { log.write_log_marker(0, QStringLiteral("Testsignal ON")); },
        [&] { log.write_log_record(0, 1); },
    };
    for (const auto& write : writers) {
        // Resetting before each writer makes its first read 23:59:59 and any second read 00:00:00,
        // which would open the 26th's file.
        at(23, 59, 59);
        write();
    }
    EXPECT_FALSE(dir.exists(QStringLiteral("A/20190626Or_A.xlg")));
    EXPECT_EQ(body_of(file(a, "20190625")), QByteArray("<!-- 23:59:59 Evaluator connected -->\r\n"
                                                       "<#-- 23:59:59 Testsignal ON -->\r\n"
                                                       "<REC1> 23:59:59 7 0 0 0 0 </REC1>\r\n"));
}

TEST_F(rotation_fixture, hourly_files_change_at_the_full_hour)
{
    // Mode 1 gives hourly files, whose period keys add a two-digit hour: 2019062514.
    settings.log_mode = 1;
    at(14, 59, 59);
    start_logging(0);
    log.write_log_record(0, 1);
    at(15, 0, 0);
    // A marker, not just a record, is enough to start the next hour's file.
    log.write_log_marker(0, QStringLiteral("Testsignal OFF"));

    EXPECT_EQ(body_of(file(a, "2019062514")), QByteArray("<REC1> 14:59:59 7 0 0 0 0 </REC1>\r\n"
                                                         "<!-- 15:00:00 Measure Stopped -->\r\n"));
    const QByteArray next = file(a, "2019062515");
    EXPECT_TRUE(next.contains("        <LOGHOUR> 15 </LOGHOUR>\r\n"));
    EXPECT_EQ(body_of(next), QByteArray("<!-- 15:00:00 Log Started -->\r\n"
                                        "<#-- 15:00:00 Testsignal OFF -->\r\n"));
    EXPECT_EQ(body_of(file(b, "2019062515")), QByteArray());
}

TEST_F(rotation_fixture, a_line_of_one_channel_rotates_all_logging_channels_once)
{
    // Starting happens at the fixture's default time on the 25th and writes no body line of its
    // own.
    start_logging(0);
    start_logging(1);
    at(0, 0, 1, 26);
    log.write_log_comment(1, QStringLiteral("Evaluator Memory Overflow"));
    at(0, 0, 2, 26);
    // The second line, already in the new day, must not rotate again: A's new file holds a single
    // "Log Started", stamped 00:00:01.
    log.write_log_record(0, 1);

    for (const QString& loc : {a, b})
        EXPECT_EQ(body_of(file(loc, "20190625")), QByteArray("<!-- 00:00:01 Measure Stopped -->\r\n")) << loc.toStdString();
    EXPECT_EQ(body_of(file(a, "20190626")), QByteArray("<!-- 00:00:01 Log Started -->\r\n"
                                                       "<REC1> 00:00:02 7 0 0 0 0 </REC1>\r\n"));
    EXPECT_EQ(body_of(file(b, "20190626")), QByteArray("<!-- 00:00:01 Log Started -->\r\n"
                                                       "<!-- 00:00:01 Evaluator Memory Overflow -->\r\n"));
}

TEST_F(rotation_fixture, a_stopped_channel_that_kept_its_log_state_gets_no_log_started)
{
    // After a stop the log state stays 2 until the next start; the file is closed.
    start_logging(0);
    start_logging(1);
    // Clearing channel_started after close_log leaves the log state unchanged, as a stop does.
    log.close_log(1);
    globals.channel_started[1] = false;
    at(0, 0, 1, 26);
    log.write_log_record(0, 1);
    EXPECT_EQ(body_of(file(b, "20190626")), QByteArray());
    EXPECT_EQ(log.open_file(1), nullptr);
}

TEST_F(rotation_fixture, a_channel_waiting_for_parameters_reopens_the_new_file_without_a_second_header)
{
    start_logging(0);
    globals.channel_started[1] = true;
    // Started but still waiting for parameters: the rotation makes B's file without opening it.
    channels[1].log_state = log_requested;
    at(0, 0, 1, 26);
    log.write_log_record(0, 1);
    EXPECT_EQ(log.open_file(1), nullptr);
    // The parameter frame arrives.
    at(0, 0, 5, 26);
    // createlog on the file that already exists appends, so the header is written once and no "Log
    // Started" appears.
    log.createlog(1);
    // The test sets the open state itself, as the arrival of the parameter frame does.
    channels[1].log_state = log_open;
    log.write_log_comment(1, QStringLiteral("Evaluator connected"));
    const QByteArray bytes = file(b, "20190626");
    EXPECT_EQ(bytes.count("<HEADER>"), 1);
    EXPECT_EQ(body_of(bytes), QByteArray("<!-- 00:00:05 Evaluator connected -->\r\n"));
}

TEST_F(rotation_fixture, channels_beyond_the_sensor_count_are_left_alone)
{
    configure(2, QStringLiteral("C"));
    // A sensor count of 2 limits rotation to indexes 0 and 1, so configured channel 2 gets no
    // directory.
    globals.sensor_count = 2;
    start_logging(0);
    at(0, 0, 1, 26);
    log.write_log_record(0, 1);
    EXPECT_FALSE(dir.exists(QStringLiteral("C")));
}

TEST_F(rotation_fixture, a_logging_channel_beyond_a_lowered_sensor_count_still_moves_to_the_new_day)
{
    const QString c = QStringLiteral("C");
    configure(2, c);
    start_logging(2);
    // The count is lowered after channel 2 started logging, yet it still rotates.
    globals.sensor_count = 2;
    at(0, 0, 1, 26);
    log.write_log_record(2, 1);
    EXPECT_EQ(body_of(file(c, "20190625")), QByteArray("<!-- 00:00:01 Measure Stopped -->\r\n"));
    // Channel 2's values were never set, hence the zeros.
    EXPECT_EQ(body_of(file(c, "20190626")), QByteArray("<!-- 00:00:01 Log Started -->\r\n"
                                                       "<REC1> 00:00:01 0 0 0 0 0 </REC1>\r\n"));
    // The configured ones moved with it.
    EXPECT_EQ(body_of(file(b, "20190626")), QByteArray());
}
