/*
 * Tests event_file, which appends one "##;"-prefixed, CRLF-ended line per event to
 * KS_all_events.txt in the folder named by the "evtpath" setting. The fixture joins a fresh temp
 * folder, an ini_store in it, a manual clock set to 25 June 2019 14:03:27 and a prompt recorder.
 * init stores evtpath and then calls init_eventfile, which has to run before write_event. The
 * tests cover the enable value, a missing folder and a refused open, and how the path is joined. A
 * missing folder and a refused open each get one prompt, plus notices that report the return with
 * the count of lines lost.
 */
#include "config/ini_store.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include "platform/file_append.h"
#include <QDir>
#include <gtest/gtest.h>
#include <cerrno>
#include <sys/resource.h>
#include <unistd.h>

using namespace kestra;
using kestra::test::recording_prompts;
using kestra::test::temp_workdir;
using kestra::test::trace_capture;

namespace {
// Members are built in declaration order, so dir, clk and prompts exist before ini and events take
// them.
struct event_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    recording_prompts prompts;
    event_file events{clk, prompts};

    // The setting goes in first because init_eventfile reads evtpath from ini.
    void init(int16_t enable, const QString& evtpath)
    {
        ini.write_setting(QStringLiteral("evtpath"), evtpath);
        events.init_eventfile(ini, enable);
    }
    // Only tests that write under the "events" subfolder read their lines through this.
    QByteArray event_bytes() const { return dir.get(QStringLiteral("events/KS_all_events.txt")); }
};
} // namespace

TEST_F(event_fixture, writes_one_crlf_line_per_event_with_date_and_time)
{
    QDir(dir.path()).mkdir(QStringLiteral("events"));
    init(1, dir.path() + QStringLiteral("/events/"));
    // stamp puts date and time before the text: 25 June 2019 14:03:27 becomes
    // "06-25-2019;14:03:27;", and one more second gives 14:03:28 on the next line.
    events.write_event(events.stamp(QStringLiteral("SRE 2 Measure started ")));
    clk.advance_ms(1000);
    events.write_event(events.stamp(QStringLiteral("Evaluator 1 connected")));
    EXPECT_EQ(event_bytes(), QByteArray("##;06-25-2019;14:03:27;SRE 2 Measure started \r\n"
                                        "##;06-25-2019;14:03:28;Evaluator 1 connected\r\n"));
    // A successful write shows no prompt.
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(event_fixture, only_an_enable_value_of_1_writes)
{
    // A new event_file per value keeps one value's state out of the next; with evtpath at the
    // folder's root any write would land there as KS_all_events.txt.
    for (int16_t enable : {0, 2, -1}) {
        event_file other(clk, prompts);
        ini.write_setting(QStringLiteral("evtpath"), dir.path() + QStringLiteral("/"));
        other.init_eventfile(ini, enable);
        other.write_event(QStringLiteral("x"));
        EXPECT_FALSE(dir.exists(QStringLiteral("KS_all_events.txt"))) << enable;
        // A disabled file has no path at all.
        EXPECT_EQ(other.path(), QString());
    }
    EXPECT_TRUE(prompts.messages.empty());
}

TEST_F(event_fixture, a_missing_directory_shows_one_message_and_event_lines_resume_once_it_is_made)
{
    init(1, dir.path() + QStringLiteral("/nowhere/"));
    QStringList told;
    // The sink is set after init, so it gets only the notices of the writes below.
    events.set_notice_sink([&](const QString& text) { told << text; });
    events.write_event(QStringLiteral("first"));
    events.write_event(QStringLiteral("second"));
    // Two failed writes, one prompt: the prompt marks the start of a failure spell, not each lost
    // line.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].title, QStringLiteral("Kestra-Logger"));
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Directory for Eventfile doesn't exist, start setup Installation !"));
    EXPECT_TRUE(events.eventfile_failed());
    // The folder made later takes the next line, which tells what was lost meanwhile.
    QDir(dir.path()).mkdir(QStringLiteral("nowhere"));
    events.write_event(QStringLiteral("third"));
    EXPECT_EQ(dir.get(QStringLiteral("nowhere/KS_all_events.txt")), QByteArray("##;third\r\n"));
    EXPECT_FALSE(events.eventfile_failed());
    ASSERT_EQ(told.size(), 2);
    // The first notice ends with the system's text for the failed open; the second counts the two
    // lines written while the folder was missing.
    EXPECT_TRUE(told[0].endsWith(QStringLiteral(": No such file or directory"))) << told[0].toStdString();
    EXPECT_TRUE(told[1].endsWith(QStringLiteral(" again, 2 lines lost"))) << told[1].toStdString();
    EXPECT_EQ(prompts.messages.size(), 1u);
}

// With no descriptor left (a flood of connections, say) the file is no missing folder: the
// message names the cause, and the lines come back once descriptors are free again.
TEST_F(event_fixture, an_open_refused_for_lack_of_descriptors_names_the_cause_and_lines_resume)
{
    QDir(dir.path()).mkdir(QStringLiteral("events"));
    init(1, dir.path() + QStringLiteral("/events/"));
    events.write_event(QStringLiteral("before"));
    QStringList told;
    events.set_notice_sink([&](const QString& text) { told << text; });
    trace_capture traces;

    // The saved limit is put back before the last write so the rest of the test, and of the
    // process, can open files again.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    // The lowest free descriptor becomes the limit: the next open of any file fails with EMFILE.
    const int lowest_free = ::dup(0);
    ASSERT_GE(lowest_free, 0);
    ::close(lowest_free);
    rlimit tight = saved;
    tight.rlim_cur = static_cast<rlim_t>(lowest_free);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    events.write_event(QStringLiteral("lost 1"));
    events.write_event(QStringLiteral("lost 2"));
    events.write_event(QStringLiteral("lost 3"));
    // Read before restoring the limit, since the write of "after" clears the failure.
    const bool failed_meanwhile = events.eventfile_failed();
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
    events.write_event(QStringLiteral("after"));

    EXPECT_TRUE(failed_meanwhile);
    EXPECT_FALSE(events.eventfile_failed());
    // None of the three lines written under the tight limit reaches the file.
    EXPECT_EQ(event_bytes(), QByteArray("##;before\r\n##;after\r\n"));
    const QString reason = system_error_text(EMFILE);
    ASSERT_EQ(prompts.messages.size(), 1u);
    // Unlike the missing-folder prompt, this one names the path and the reason, here the system
    // text for EMFILE.
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("Eventfile ") + events.path() + QStringLiteral(" cannot be written: ") + reason);
    EXPECT_EQ(told, (QStringList{QStringLiteral("Event file: cannot write ") + events.path() + QStringLiteral(": ") + reason,
                                 QStringLiteral("Event file: writing ") + events.path() + QStringLiteral(" again, 3 lines lost")}));
    // Every notice also goes to the trace output, word for word.
    EXPECT_EQ(traces.lines, told);
}

TEST_F(event_fixture, a_windows_path_counts_as_a_missing_directory)
{
    // Each path uses a drive letter or backslash separators; a new event_file per path gives one
    // prompt each, three in all, and no file is made in the temp folder, where only the ini stays.
    for (const char* path : {"C:\\Kestra\\events\\", "D:/events/", "events\\"}) {
        event_file other(clk, prompts);
        ini.write_setting(QStringLiteral("evtpath"), QString::fromLatin1(path));
        other.init_eventfile(ini, 1);
        other.write_event(QStringLiteral("x"));
        EXPECT_TRUE(other.eventfile_failed()) << path;
    }
    EXPECT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("Kestra-Logger.ini")});
}

TEST_F(event_fixture, a_directory_without_separator_glues_the_name_on)
{
    QDir(dir.path()).mkdir(QStringLiteral("events"));
    // Without a trailing slash the file name is joined straight onto the folder name, so the file
    // lands beside the folder, not in it.
    init(1, dir.path() + QStringLiteral("/events"));
    events.write_event(QStringLiteral("x"));
    EXPECT_TRUE(dir.exists(QStringLiteral("eventsKS_all_events.txt")));
}

TEST(clock_texts, are_fixed_width_and_locale_free)
{
    // Day, month, hour, minute and second are zero-padded to two digits and the date is
    // month-day-year, so 2 January 2026 03:04:05 reads "01-02-2026" and "03:04:05".
    const QDateTime t(QDate(2026, 1, 2), QTime(3, 4, 5));
    EXPECT_EQ(date_text(t), QStringLiteral("01-02-2026"));
    EXPECT_EQ(time_text(t), QStringLiteral("03:04:05"));
    EXPECT_EQ(time_text(QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))), QStringLiteral("23:59:59"));
}
