// The station as a whole: start-up order with autostart, the chart refresh, the alarm inhibit
// restart and the thermosignal display switch.
#include "link/commands.h"
#include "platform/clock.h"
#include "support/scoped_current_dir.h"
#include "whole_station.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

// With autostart, start-up runs the whole start in one go: the two make hooks that push into order
// show the panels hook runs before the caption hook, and both configured channels end up opened,
// logging and with the chart timer running.
TEST_F(whole_station, autostart_starts_every_configured_channel_after_the_start_event)
{
    std::string ini = std::string(two_systems) + "autostart=1\n";
    QStringList order;
    // The first hook is left null here; the next test passes one that returns false. The other two
    // hooks only record when start-up calls them.
    make(ini.c_str(), {nullptr, [&] { order << QStringLiteral("panels"); }, [&] { order << QStringLiteral("caption"); }});
    EXPECT_TRUE(started);
    EXPECT_EQ(order, (QStringList{"panels", "caption"}));
    EXPECT_TRUE(st->globals().logging_active);
    EXPECT_TRUE(ports[0]->is_open() && ports[1]->is_open());
    EXPECT_TRUE(st->watchdog_armed(1));
    EXPECT_TRUE(st->chart_timer_active());
    EXPECT_EQ(st->menus().startstop_caption, QStringLiteral("Stop all channels"));
    EXPECT_TRUE(st->menus().setup_visible);
    EXPECT_FALSE(st->menus().start_channel_enabled[2]);
    // The event file holds exactly three lines, all stamped by the fixed clock: the software
    // start, then one start line per configured system. Systems are numbered from 1 although slots
    // index from 0.
    EXPECT_EQ(events(), (QStringList{"##;06-25-2019;14:03:27;Kestra Logger software started !",
                                     "##;06-25-2019;14:03:27;SRE 1 Measure started ",
                                     "##;06-25-2019;14:03:27;SRE 2 Measure started "}));
}

TEST_F(whole_station, a_cancelled_screen_check_writes_start_and_stop_and_ends)
{
    // The first hook returning false stops start-up before any channel starts, so started stays
    // false and only the software start and stop lines are written.
    make(two_systems, {[] { return false; }, nullptr, nullptr});
    EXPECT_FALSE(started);
    EXPECT_EQ(events(), (QStringList{"##;06-25-2019;14:03:27;Kestra Logger software started !",
                                     "##;06-25-2019;14:03:27;Kestra Data Logger software stopped !"}));
}

TEST_F(whole_station, closing_while_logging_asks_unless_the_system_stops_the_station)
{
    std::string ini = std::string(two_systems) + "autostart=1\n";
    make(ini.c_str());
    // With stop_answer false the operator declines, so the plain close is refused after one
    // question.
    prompts.stop_answer = false;
    EXPECT_FALSE(st->request_close());
    EXPECT_EQ(prompts.stop_questions, 1);
    // A close flagged as a system stop is accepted without asking, which is why the question count
    // stays at 1.
    EXPECT_TRUE(st->request_close(true));
    EXPECT_EQ(prompts.stop_questions, 1);
    EXPECT_EQ(events().count(QStringLiteral("##;06-25-2019;14:03:27;Kestra Data Logger software stopped !")), 2);
}

TEST_F(whole_station, a_system_stop_while_the_password_is_asked_ends_the_station_with_one_stop_event)
{
    // Runs once for each operator answer. The station is rebuilt on each pass, and the event file
    // is removed at the end of the pass so the next single-stop count starts from an empty file.
    for (const bool operator_answer : {false, true}) {
        std::string ini = std::string(two_systems) + "autostart=1\n";
        make(ini.c_str());
        prompts.stop_answer = operator_answer;
        bool second_close = true;
        bool system_stop = false;
        // This runs while the stop question is open, so both nested requests arrive during the
        // dialog. The plain one returns false and decides nothing, while the system stop returns
        // true and ends the station.
        prompts.while_asking_stop = [&] {
            second_close = st->request_close();
            system_stop = st->request_close(true);
        };
        // Whatever the operator then answers, the outer request returns true, and the stop event
        // is written only once.
        EXPECT_TRUE(st->request_close()) << "operator answer " << operator_answer;
        EXPECT_FALSE(second_close) << "the window's second close while the dialog is open decides nothing";
        EXPECT_TRUE(system_stop);
        EXPECT_TRUE(st->ending());
        EXPECT_EQ(events().count(QStringLiteral("##;06-25-2019;14:03:27;Kestra Data Logger software stopped !")), 1);
        prompts.while_asking_stop = nullptr;
        // The station is destroyed before its event file is removed and before the next pass
        // builds a new one.
        st.reset();
        QFile::remove(dir.file(QStringLiteral("ev/KS_all_events.txt")));
    }
}

// Once a system stop is accepted, later requests of either kind return true at once, ask nothing
// and add no second stop event.
TEST_F(whole_station, stop_requests_after_the_confirmed_one_write_no_second_stop_event)
{
    make(two_systems);
    EXPECT_TRUE(st->request_close(true));
    EXPECT_TRUE(st->request_close(true));
    EXPECT_TRUE(st->request_close(false));
    EXPECT_EQ(prompts.stop_questions, 0);
    EXPECT_EQ(events().count(QStringLiteral("##;06-25-2019;14:03:27;Kestra Data Logger software stopped !")), 1);
}

// Only slot 1 is started, so one refresh tick emits a single chart_sample_ready carrying slot 1 as
// its first argument. It also copies the record's tsignal of 42 into that panel's digi_Thermo and
// calls on_panel_changed for slot 1 alone.
TEST_F(whole_station, chart_refresh_gives_samples_of_started_slots_only)
{
    make(two_systems);
    QSignalSpy samples(st.get(), &station::chart_sample_ready);
    st->control().start_channel(1);
    st->channels()[1].tsignal = 42;
    std::vector<int> told;
    st->panels().on_panel_changed = [&told](int slot) { told.push_back(slot); };
    st->chart_refresh_tick();
    ASSERT_EQ(samples.size(), 1);
    EXPECT_EQ(samples[0][0].toInt(), 1);
    EXPECT_EQ(st->panels().at(1).digi_Thermo, 42);
    EXPECT_EQ(told, std::vector<int>{1});
}

TEST_F(whole_station, a_refresh_period_of_zero_never_runs_the_chart_timer)
{
    // No refresh period key is given, so starting the channel marks it started but the chart timer
    // is never switched on.
    make("[Kestra-Logger]\nmax_sensors= 1\ncomport 1= 3\n");
    st->control().start_channel(0);
    EXPECT_TRUE(st->globals().channel_started[0]);
    EXPECT_FALSE(st->chart_timer_active());
}

TEST_F(whole_station, alarm_inhibit_restart_sends_and_records_for_the_chosen_system)
{
    make(two_systems);
    // The command goes only to the port of slot 1, and the status line and event name it as system
    // 2.
    st->restart_alarm_inhibit(1);
    EXPECT_EQ(ports[1]->written, QByteArray(":80092f\r\n"));
    EXPECT_TRUE(ports[0]->written.isEmpty());
    EXPECT_TRUE(st->status().text().endsWith(QStringLiteral("06-25-2019 14:03:27 SRE 2 Restart Alarm Inhibit Time\r\n")));
    EXPECT_EQ(events().last(), QStringLiteral("##;06-25-2019;14:03:27;SRE 2 Restart Alarm Inhibit Time"));
}

TEST_F(whole_station, the_thermo_display_switch_is_stored_at_once)
{
    make(two_systems);
    // Each call flips th_dig_val and returns the new state. The first flip to 1 is written to the
    // ini at once under the key numbered from 1, and the second flip brings the record back to 0.
    EXPECT_TRUE(st->toggle_thermo_display(0));
    EXPECT_EQ(st->ini().read_setting(QStringLiteral("th_dig_val 1")), QStringLiteral("1"));
    EXPECT_FALSE(st->toggle_thermo_display(0));
    EXPECT_EQ(st->channels()[0].th_dig_val, 0);
}

TEST_F(whole_station, a_settings_file_that_cannot_be_read_is_reported_and_left_alone)
{
    // A directory carrying the ini's name makes the settings unreadable without the file being
    // missing.
    QDir(dir.path()).mkdir(QStringLiteral("Kestra-Logger.ini"));
    st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [](int) { return std::make_unique<fake_serial_port>(); });
    // Start-up still returns true, raises exactly one warning and leaves the directory in place
    // rather than replacing it.
    EXPECT_TRUE(st->start_up());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("cannot be read"))) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(QFileInfo(dir.file(QStringLiteral("Kestra-Logger.ini"))).isDir());
}

// Saved by an editor as "UTF-8 with BOM": read whole (autostart, the systems), and said.
TEST_F(whole_station, a_settings_file_with_a_byte_order_mark_runs_as_configured_and_is_named)
{
    // After the mark come CRLF lines with autostart and a non-ASCII relay text. The text must come
    // back intact in relay_text1 of slot 0, and the single warning names both the mark and that
    // key.
    make_from(QByteArray("\xEF\xBB\xBF") + crlf_lines((std::string(two_systems) + "autostart=1\ntext_almrel1 1=\xC3\x96l\n").c_str()));
    EXPECT_EQ(st->globals().sensor_count, 2);
    EXPECT_TRUE(st->globals().logging_active);
    EXPECT_EQ(st->channels()[0].relay_text1, QStringLiteral("Öl"));
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("byte-order mark")));
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("(text_almrel1 1)"))) << prompts.messages[0].text.toStdString();
}

TEST_F(whole_station, two_systems_on_one_log_file_are_told_at_start_and_the_second_writes_none)
{
    // The folder is made first so that logs/ and ./logs/ both resolve to one existing folder.
    QDir(dir.path()).mkdir(QStringLiteral("logs"));
    make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\neventfile_ena= 1\nevtpath=ev/\n"
         "location 1=Engine1\nlocation 2=Engine1\nlogpath 1=logs/\nlogpath 2=./logs/\nautostart=1\n");
    // Both systems have location Engine1 and the same log folder, so start-up gives one warning,
    // copies it to the status text, and the second system's createlog opens no file.
    ASSERT_EQ(prompts.messages.size(), 1u);
    const QString told = prompts.messages[0].text;
    EXPECT_TRUE(told.startsWith(QStringLiteral("Sensor 1 and Sensor 2 would write their measurement logs into the same files (")))
        << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral("Sensor 2 logs nothing until Setup gives it a location or a log path of its own.")));
    EXPECT_TRUE(st->status().text().contains(told));
    st->logs().createlog(0);
    st->logs().createlog(1);
    EXPECT_NE(st->logs().open_file(0), nullptr);
    EXPECT_EQ(st->logs().open_file(1), nullptr);
}

TEST_F(whole_station, relative_log_and_event_paths_lie_in_the_working_directory_not_the_current_one)
{
    temp_workdir elsewhere;
    // The current directory is moved to an empty folder, so any path resolved against it instead
    // of the working directory would show up there.
    scoped_current_dir cwd(elsewhere.path());
    QDir(dir.path()).mkdir(QStringLiteral("logs"));
    // System 1 has no logpath: its folder, named after the location, is in the working directory.
    make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\neventfile_ena= 1\nevtpath=ev/\n"
         "location 1=Engine 1\nlocation 2=Engine 2\nlogpath 2=logs/\nautostart=1\n");
    st->logs().createlog(0);
    st->logs().createlog(1);
    // Each log lies in a folder named after the location, placed below the logpath when one is set
    // and in the working directory otherwise.
    EXPECT_TRUE(dir.exists(QStringLiteral("Engine 1/20190625Or_Engine 1.xlg")));
    EXPECT_TRUE(dir.exists(QStringLiteral("logs/Engine 2/20190625Or_Engine 2.xlg")));
    // Three events: the software start and one start per system, all in the working directory's ev
    // folder.
    EXPECT_EQ(events().size(), 3);
    // The stray folder must remain empty.
    EXPECT_EQ(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}
