/*
 * Tests the measurement log writer through log_fixture, looking at bytes on disk and at the lines
 * collected in traces. The tests cover the line formats of each record kind and of comments and
 * markers, and writing only while the log is open. They also cover stopping, and restarting within
 * one period. Failures are exercised too: directories that can't be made, files that can't be
 * opened, locations and Windows paths that are refused, and writes that fail. Other tests check
 * default file names without a location and two systems whose settings name one file.
 * record_fixture fills channel 0 with fixed values so every expected line can be spelled out.
 */
#include "log_fixture.h"
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::body_of;
using kestra::test::crlf_lines;
using kestra::test::log_fixture;

namespace {

// Channel 0 under location Engine1, with known REC1 values, a thermo curve rising 0, 1, 2, … and
// an angular curve falling from 65535.
struct record_fixture : log_fixture {
    const QString engine = QStringLiteral("Engine1");
    void SetUp() override
    {
        configure(0, engine);
        sensor_channel& ch = channels[0];
        ch.tsignal = 12;
        ch.speed = 750;
        ch.tvoltage = 300;
        ch.teff_dc = 5;
        ch.teff_ac = -6;
        // curve_line writes 256 values, so the REC2 and REC3 expectations match these curves only
        // while curve_points is 256.
        for (int i = 0; i < curve_points; ++i) {
            ch.thermo_curve[static_cast<size_t>(i)] = i;
            ch.angular_curve[static_cast<size_t>(i)] = 65535 - i;
        }
    }
    // Body of channel 0's file for the fixture's day, the 25th.
    QByteArray body() const { return body_of(file(engine, "20190625")); }
    // Systems 1 and 2 start and write a REC1 line each, system 2's with tsignal 99.
    void both_log_a_line()
    {
        globals.sensor_count = 2;
        // 99 marks system 2's line, so a test can check that it never reaches system 1's file.
        channels[1].tsignal = 99;
        start_logging(0);
        start_logging(1);
        log.write_log_record(0, 1);
        log.write_log_record(1, 1);
    }
};

// Builds an expected REC2 or REC3 line at the fixture time: each value is followed by a space and
// one more space comes before the closing tag. first 65535 with step -1 gives 65535 down to 65280.
QByteArray curve_line(const char* tag, int first, int step)
{
    QByteArray line = QByteArray("<") + tag + "> 14:03:27 ";
    for (int i = 0; i < 256; ++i)
        line += QByteArray::number(first + step * i) + ' ';
    return line + " </" + tag + ">\r\n";
}

// How many descriptors of this process refer to the file.
int descriptors_of(const QString& path)
{
    // Counts this process's open descriptors whose link under /proc/self/fd resolves to the same
    // canonical path, so it works only on Linux.
    const QString target = QFileInfo(path).canonicalFilePath();
    int count = 0;
    // QDir::System keeps the symbolic-link entries that a plain file filter would pass over.
    for (QDirIterator it(QStringLiteral("/proc/self/fd"), QDir::Files | QDir::System); it.hasNext();)
        if (QFileInfo(it.next()).canonicalFilePath() == target)
            ++count;
    return count;
}

} // namespace

TEST_F(record_fixture, record_lines_carry_the_time_and_the_values_of_their_kind)
{
    start_logging(0);
    // Kinds 1, 3 and 4 give REC1, REC2 and REC3. The REC1 values are tsignal, speed, tvoltage,
    // teff_dc and teff_ac in that order.
    log.write_log_record(0, 1);
    log.write_log_record(0, 3);
    log.write_log_record(0, 4);
    EXPECT_EQ(body(), QByteArray("<REC1> 14:03:27 12 750 300 5 -6 </REC1>\r\n") + curve_line("REC2", 0, 1)
                          + curve_line("REC3", 65535, -1));
}

TEST_F(record_fixture, other_record_kinds_write_nothing)
{
    start_logging(0);
    // Every other kind is ignored, whether 2, negative or large.
    for (const int kind : {0, 2, 5, 6, 7, 8, -1, 1000})
        log.write_log_record(0, kind);
    EXPECT_EQ(body(), QByteArray());
}

TEST_F(record_fixture, comments_and_markers_are_framed_and_written_in_windows_1252)
{
    start_logging(0);
    log.write_log_comment(0, QStringLiteral("Evaluator CRC Error"));
    // One second on, so the marker and the comment after it are stamped 14:03:28.
    clk.advance_ms(1000);
    log.write_log_marker(0, QStringLiteral("Testsignal1 ON"));
    log.write_log_comment(0, QStringLiteral("Temperatur 5 \u00B0C gr\u00FC\u00DFer"));
    // "<!--" frames a comment and "<#--" a marker. °, ü and ß become the single bytes B0, FC and
    // DF. The literal is split because "\xB0C" and "\xDFer" would otherwise be read as longer hex
    // escapes.
    EXPECT_EQ(body(), QByteArray("<!-- 14:03:27 Evaluator CRC Error -->\r\n"
                                 "<#-- 14:03:28 Testsignal1 ON -->\r\n"
                                 "<!-- 14:03:28 Temperatur 5 \xB0"
                                 "C gr\xFC\xDF"
                                 "er -->\r\n"));
}

TEST_F(record_fixture, nothing_is_written_before_the_parameter_frame_opened_the_log)
{
    globals.channel_started[0] = true;
    // In neither state is anything written, not even by close_log, and no file is created.
    for (const int32_t state : {log_none, log_requested}) {
        channels[0].log_state = state;
        log.write_log_comment(0, QStringLiteral("Evaluator connected"));
        log.write_log_marker(0, QStringLiteral("Testsignal OFF"));
        log.write_log_record(0, 1);
        log.close_log(0);
    }
    EXPECT_FALSE(dir.exists(engine + QStringLiteral("/20190625Or_Engine1.xlg")));
}

TEST_F(record_fixture, close_log_writes_measure_stopped_and_later_lines_go_nowhere)
{
    start_logging(0);
    log.close_log(0);
    EXPECT_EQ(log.open_file(0), nullptr);
    // The channel stays in state 2 after a stop; nothing may be written through the closed file.
    log.write_log_record(0, 1);
    log.write_log_comment(0, QStringLiteral("late"));
    log.close_log(0);
    EXPECT_EQ(body(), QByteArray("<!-- 14:03:27 Measure Stopped -->\r\n"));
}

TEST_F(record_fixture, a_restart_in_the_same_period_appends_without_header_or_log_started)
{
    start_logging(0);
    log.write_log_record(0, 1);
    log.close_log(0);
    globals.channel_started[0] = false;

    // The station restarts later the same day.
    at(16, 0, 0);
    // A new writer over the same settings and channels stands in for a restarted station, and
    // finds the day's file already there.
    measurement_log restarted{ini, settings, globals, channels, clk, charts};
    globals.channel_started[0] = true;
    channels[0].log_state = log_requested;
    // createlog appends to the existing file: still one header, and no "Log Started".
    restarted.createlog(0);
    channels[0].log_state = log_open;
    restarted.write_log_record(0, 1);

    const QByteArray bytes = file(engine, "20190625");
    EXPECT_EQ(bytes.count("<HEADER>"), 1);
    EXPECT_EQ(body_of(bytes), QByteArray("<REC1> 14:03:27 12 750 300 5 -6 </REC1>\r\n"
                                         "<!-- 14:03:27 Measure Stopped -->\r\n"
                                         "<REC1> 16:00:00 12 750 300 5 -6 </REC1>\r\n"));
}

TEST_F(record_fixture, an_existing_empty_file_gets_its_header)
{
    QDir(dir.path()).mkdir(engine);
    // A file that exists but is empty is treated as new and gets the XML header.
    dir.put(engine + QStringLiteral("/20190625Or_Engine1.xlg"), QByteArray());
    start_logging(0);
    EXPECT_TRUE(file(engine, "20190625").startsWith("<?xml version=\"1.0\"?>\r\n"));
}

TEST_F(record_fixture, an_existing_directory_is_traced_as_the_system_always_did)
{
    QDir(dir.path()).mkdir(engine);
    start_logging(0);
    // A directory that already exists yields exactly this one trace line.
    EXPECT_EQ(traces.lines, QStringList{QStringLiteral("createlog : Path exists")});
}

TEST_F(record_fixture, a_missing_log_path_is_created_with_its_parents)
{
    // "logpath 1" belongs to channel 0. The missing parents, one with a space, are made as needed.
    ini.write_setting(QStringLiteral("logpath 1"), dir.path() + QStringLiteral("/new disk/logs/"));
    start_logging(0);
    log.write_log_record(0, 1);
    EXPECT_TRUE(body_of(dir.get(QStringLiteral("new disk/logs/Engine1/20190625Or_Engine1.xlg"))).startsWith("<REC1> 14:03:27 "));
    EXPECT_FALSE(traces.lines.contains(QStringLiteral("createlog : Path exists")));
}

TEST_F(record_fixture, a_directory_that_cannot_be_created_is_traced_once_and_skipped)
{
    // A file stands where a folder of the log path should be.
    dir.put(QStringLiteral("blocked"), "x");
    // Creating the directory must fail because "blocked" is a file.
    ini.write_setting(QStringLiteral("logpath 1"), dir.path() + QStringLiteral("/blocked/missing/"));
    start_logging(0);
    log.write_log_record(0, 1);
    channels[0].log_state = log_requested;
    // A second createlog for the same path traces "Path exists" again but not the failure a second
    // time.
    log.createlog(0);
    const QString path = dir.path() + QStringLiteral("/blocked/missing/Engine1/20190625Or_Engine1.xlg");
    EXPECT_EQ(traces.lines.count(QStringLiteral("createlog : Path exists")), 2);
    ASSERT_EQ(traces.lines.filter(path).size(), 1) << traces.lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(traces.lines.filter(path).first().startsWith(QStringLiteral("createlog : ") + path + QLatin1Char(' ')));
    EXPECT_EQ(log.open_file(0), nullptr);
    // The failed attempt leaves the blocking file untouched.
    EXPECT_EQ(dir.get(QStringLiteral("blocked")), QByteArray("x"));
}

TEST_F(record_fixture, a_file_that_cannot_be_opened_is_traced_and_the_station_goes_on)
{
    // A directory where the log file should be: no user, not even root, can open it for writing.
    QDir(dir.path()).mkpath(engine + QStringLiteral("/20190625Or_Engine1.xlg"));
    start_logging(0);
    log.write_log_record(0, 1);
    log.close_log(0);
    // One trace for the failed open, although a write and a close follow it.
    EXPECT_EQ(traces.lines.filter(QStringLiteral("20190625Or_Engine1.xlg")).size(), 1);
    EXPECT_EQ(log.open_file(0), nullptr);
}

TEST_F(record_fixture, a_location_that_would_leave_the_log_directory_names_no_file)
{
    QDir(dir.path()).mkdir(QStringLiteral("logs"));
    ini.write_setting(QStringLiteral("logpath 1"), dir.path() + QStringLiteral("/logs/"));
    // Parent or self references, separators and an absolute path are each refused with one trace
    // and no handle.
    for (const char* location : {"..", ".", "../../etc", "a/b", "a\\b", "/tmp"}) {
        traces.lines.clear();
        ini.write_setting(QStringLiteral("location 1"), QString::fromLatin1(location));
        start_logging(0);
        log.write_log_record(0, 1);
        EXPECT_EQ(log.open_file(0), nullptr) << location;
        EXPECT_EQ(traces.lines.size(), 1) << location;
    }
    // Afterwards no file exists anywhere under the test directory except Kestra-Logger.ini, so no
    // refused location wrote anything.
    QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    QStringList files;
    while (it.hasNext())
        files << it.next();
    EXPECT_EQ(files, QStringList{dir.file(QStringLiteral("Kestra-Logger.ini"))});
}

TEST_F(record_fixture, a_windows_log_path_is_traced_and_gives_no_file)
{
    for (const char* logpath : {"C:\\Kestra\\logs\\", "D:/logs/", "logs\\"}) {
        traces.lines.clear();
        ini.write_setting(QStringLiteral("logpath 1"), QString::fromLatin1(logpath));
        start_logging(0);
        EXPECT_EQ(log.open_file(0), nullptr) << logpath;
        ASSERT_EQ(traces.lines.size(), 1) << logpath;
        EXPECT_TRUE(traces.lines[0].contains(QStringLiteral("not a path of this machine")));
    }
    // A refused path makes no directory either, not even one named after the Windows path.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Kestra-Logger.ini")});
}

TEST_F(record_fixture, the_next_createlog_closes_the_previous_handle)
{
    start_logging(0);
    // Calling createlog again while the file is open must leave exactly one descriptor on it.
    log.createlog(0);
    EXPECT_EQ(descriptors_of(dir.file(engine + QStringLiteral("/20190625Or_Engine1.xlg"))), 1);
}

TEST_F(record_fixture, a_write_that_fails_is_traced_once_with_the_systems_reason)
{
    // A log file that is a full disk: it opens, but no write reaches it.
    if (!QFile::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "no /dev/full";
    QDir(dir.path()).mkdir(engine);
    // A link to /dev/full opens normally, but every write fails with ENOSPC.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/full"), dir.file(engine + QStringLiteral("/20190625Or_Engine1.xlg"))));
    start_logging(0);
    log.write_log_record(0, 1);
    log.write_log_comment(0, QStringLiteral("Evaluator connected"));
    // The handle stays open after the failing writes, and the two writes give one trace.
    ASSERT_NE(log.open_file(0), nullptr);
    const QStringList told = traces.lines.filter(QStringLiteral("Sensor 1 log: cannot write"));
    ASSERT_EQ(told.size(), 1) << traces.lines.join(QLatin1Char('\n')).toStdString();
    // The system's own reason, not Qt's "Unknown error" of a short write.
    EXPECT_TRUE(told.front().endsWith(QStringLiteral(": No space left on device"))) << told.front().toStdString();
}

TEST_F(record_fixture, without_logpath_and_location_the_log_goes_into_the_working_directory)
{
    ini.write_setting(QStringLiteral("logpath 1"), QString());
    ini.write_setting(QStringLiteral("location 1"), QString());
    const QString previous = QDir::currentPath();
    // The empty path resolves against the working directory, so that directory is changed for this
    // test only.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    start_logging(0);
    log.write_log_record(0, 1);
    log.close_log(0);
    // It is restored before the checks, so a failing check leaves later tests in the original
    // directory.
    QDir::setCurrent(previous);
    // Without a location the name uses "Sensor" and the 1-based system number.
    EXPECT_TRUE(body_of(dir.get(QStringLiteral("20190625Or_Sensor1.xlg"))).startsWith("<REC1> 14:03:27 "));
}

// Without locations two systems in one log path used to write one file under one header.
TEST_F(record_fixture, systems_without_a_location_get_files_of_their_own)
{
    for (int c : {0, 1}) {
        // sensor_key builds the 1-based keys written directly elsewhere, such as "logpath 1".
        ini.write_setting(sensor_key("logpath", c + 1), QStringLiteral("logs/"));
        ini.write_setting(sensor_key("location", c + 1), QString());
    }
    both_log_a_line();
    const QByteArray first = dir.get(QStringLiteral("logs/20190625Or_Sensor1.xlg"));
    const QByteArray second = dir.get(QStringLiteral("logs/20190625Or_Sensor2.xlg"));
    EXPECT_TRUE(first.contains("<LOGNAME> 20190625Or_Sensor1.xlg </LOGNAME>"));
    EXPECT_EQ(body_of(first), QByteArray("<REC1> 14:03:27 12 750 300 5 -6 </REC1>\r\n"));
    EXPECT_EQ(body_of(second), QByteArray("<REC1> 14:03:27 99 0 0 0 0 </REC1>\r\n"));
}

// Two systems whose settings name one file, however the path is spelled: the lower system keeps
// it, the other writes nothing and the trace names both.
TEST_F(record_fixture, a_system_whose_file_is_a_lower_systems_writes_nothing)
{
    QDir(dir.path()).mkdir(QStringLiteral("logs"));
    // "linked" is a link to "logs", one more way of naming system 1's folder.
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("logs")), dir.file(QStringLiteral("linked"))));
    ini.write_setting(QStringLiteral("logpath 1"), QStringLiteral("logs/"));
    // Each spelling of system 2's path resolves to logs/Engine1, the same as system 1's.
    for (const char* other : {"logs/", "./logs/", "linked/", "logs/Engine1/../"}) {
        traces.lines.clear();
        ini.write_setting(QStringLiteral("logpath 2"), QString::fromLatin1(other));
        ini.write_setting(QStringLiteral("location 2"), engine);
        both_log_a_line();
        EXPECT_EQ(log.open_file(1), nullptr) << other;
        const QStringList told = traces.lines.filter(QStringLiteral("Sensor 1 and Sensor 2 would write their measurement logs"));
        ASSERT_EQ(told.size(), 1) << other << traces.lines.join(QLatin1Char('\n')).toStdString();
        EXPECT_TRUE(told.front().contains(QStringLiteral("Or_Engine1.xlg"))) << told.front().toStdString();
        // Both channels are closed so the next round's both_log_a_line opens them again, appending
        // to the same day's file.
        log.close_log(0);
        log.close_log(1);
    }
    const QByteArray kept = dir.get(QStringLiteral("logs/Engine1/20190625Or_Engine1.xlg"));
    // One REC1 from system 1 per round, four rounds, and none of system 2's.
    EXPECT_EQ(body_of(kept).count("<REC1>"), 4);
    EXPECT_FALSE(kept.contains(" 99 "));
}
