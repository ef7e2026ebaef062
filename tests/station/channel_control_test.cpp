#include "config/ini_store.h"
#include "logging/event_file.h"
#include "platform/clock.h"
#include "station/channel_control.h"
#include "station/channel_hardware.h"
#include "station/menu_model.h"
#include "station/status_text.h"
#include "support/recording_link_sinks.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include <QSet>
#include <gtest/gtest.h>

using namespace kestra;

namespace {

// Records every hardware call as a short string in call order. open_port returns 1 for an index in
// failing_ports and 0 otherwise, and channel_control treats the 1 as a failed port.
class recording_hardware final : public channel_hardware {
public:
    int open_port(int i) override
    {
        calls << QStringLiteral("open %1").arg(i);
        return failing_ports.contains(i) ? 1 : 0;
    }
    void close_port(int i) override { calls << QStringLiteral("close %1").arg(i); }
    void arm_watchdog(int i) override { calls << QStringLiteral("arm %1").arg(i); }
    void disarm_watchdog(int i) override { calls << QStringLiteral("disarm %1").arg(i); }
    void prepare_poll_timer(int i) override { calls << QStringLiteral("poll %1").arg(i); }
    void stop_poll_timer(int i) override { calls << QStringLiteral("nopoll %1").arg(i); }
    void start_chart_timer() override { calls << QStringLiteral("chart on"); }
    void stop_chart_timer() override { calls << QStringLiteral("chart off"); }

    QStringList calls;
    QSet<int> failing_ports;
};

// Members are built in declaration order, so dir exists before ini, clk before events, and
// everything control refers to exists before control.
struct control_fixture : ::testing::Test {
    kestra::test::temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    kestra::test::recording_prompts prompts;
    event_file events{clk, prompts};
    station_globals globals;
    sensor_channel_table channels;
    menu_model menus;
    status_text status;
    kestra::test::recording_channel_log logs;
    recording_hardware hardware;
    channel_control control{{globals, channels, menus, status, events, logs, hardware, prompts, clk}};

    void SetUp() override
    {
        // The trailing slash matters because the event file name is appended to evtpath;
        // init_eventfile then writes KS_all_events.txt into the temp directory.
        ini.write_setting(QStringLiteral("evtpath"), dir.path() + QStringLiteral("/"));
        events.init_eventfile(ini, 1);
    }
    // Lines end in CRLF, and empty pieces are dropped so a final terminator adds no blank entry.
    QStringList event_lines() const
    {
        return QString::fromLatin1(dir.get(QStringLiteral("KS_all_events.txt"))).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    QStringList status_lines() const { return status.text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }
};

} // namespace

// Start-all turns the chart timer on once, then does poll, arm, open for each channel. Stop-all
// mirrors this with chart off, then nopoll, disarm, close and one log close per channel, after a
// single stop question.
TEST_F(control_fixture, start_all_then_stop_all)
{
    globals.sensor_count = 2;
    control.startstop();
    EXPECT_TRUE(globals.logging_active);
    EXPECT_TRUE(globals.channel_started[0] && globals.channel_started[1]);
    EXPECT_EQ(channels[0].log_state, log_requested);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Stop all channels"));
    EXPECT_EQ(menus.start_channel_caption[1], QStringLiteral("Stop channel 2"));
    EXPECT_EQ(hardware.calls, (QStringList{"chart on", "poll 0", "arm 0", "open 0", "poll 1", "arm 1", "open 1"}));
    EXPECT_EQ(status_lines(), (QStringList{"06-25-2019 14:03:27 SRE 1 Measure started ", "06-25-2019 14:03:27 SRE 2 Measure started "}));

    prompts.stop_answer = true;
    hardware.calls.clear();
    control.startstop();
    EXPECT_EQ(prompts.stop_questions, 1);
    EXPECT_FALSE(globals.logging_active);
    EXPECT_FALSE(globals.channel_started[0]);
    EXPECT_EQ(channels[0].log_state, log_requested) << "stopping leaves the log state alone";
    EXPECT_EQ(logs.calls, (QStringList{"close_log 0", "close_log 1"}));
    EXPECT_EQ(hardware.calls, (QStringList{"chart off", "nopoll 0", "disarm 0", "close 0", "nopoll 1", "disarm 1", "close 1"}));
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Start all channels"));
    EXPECT_EQ(menus.start_channel_caption[0], QStringLiteral("Start channel 1"));
    EXPECT_EQ(event_lines(), (QStringList{"##;06-25-2019;14:03:27;SRE 1 Measure started ", "##;06-25-2019;14:03:27;SRE 2 Measure started ",
                                          "##;06-25-2019;14:03:27;SRE 1 Measure stopped ", "##;06-25-2019;14:03:27;SRE 2 Measure stopped "}));
}

// A refused stop keeps every channel running and disables quit. start_channel on a running channel
// is a stop request too: refused, it keeps running, and accepted, it stops the channel and enables
// quit again.
TEST_F(control_fixture, a_refused_protected_stop_keeps_logging_and_disables_quit)
{
    globals.sensor_count = 1;
    control.startstop();
    prompts.stop_answer = false;
    control.startstop();
    EXPECT_TRUE(globals.logging_active);
    EXPECT_TRUE(globals.channel_started[0]);
    EXPECT_FALSE(menus.quit_enabled);
    EXPECT_TRUE(logs.calls.isEmpty());
    control.start_channel(0);
    EXPECT_TRUE(globals.channel_started[0]);
    prompts.stop_answer = true;
    control.start_channel(0);
    EXPECT_TRUE(menus.quit_enabled);
    EXPECT_FALSE(globals.channel_started[0]);
}

// With sensor_count 0, startstop shows the critical message. Channels 2 and 7 are not below
// sensor_count 2, so each adds a message, making three, and no hardware is touched.
TEST_F(control_fixture, no_configured_sensor_shows_the_message_and_changes_nothing)
{
    control.startstop();
    globals.sensor_count = 2;
    control.start_channel(2);
    control.start_channel(7);
    ASSERT_EQ(prompts.messages.size(), 3u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("No sensor configurated\r\nPlease setup first"));
    EXPECT_FALSE(globals.logging_active);
    EXPECT_TRUE(hardware.calls.isEmpty());
}

// Channel 0 starts, channel 1's open fails and it is logged as stopped, and channel 2 is never
// opened. Logging stays active because channel 0 runs.
TEST_F(control_fixture, start_all_stops_at_the_first_port_that_fails)
{
    globals.sensor_count = 3;
    hardware.failing_ports = {1};
    control.startstop();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("no Comport configurated for sensor nr. 2"));
    EXPECT_TRUE(globals.channel_started[0]);
    EXPECT_FALSE(globals.channel_started[1]);
    EXPECT_FALSE(globals.channel_started[2]);
    EXPECT_EQ(channels[1].log_state, log_none);
    EXPECT_EQ(channels[2].log_state, log_none);
    EXPECT_TRUE(globals.logging_active);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Stop all channels"));
    EXPECT_EQ(status_lines(), (QStringList{"06-25-2019 14:03:27 SRE 1 Measure started ", "06-25-2019 14:03:27 SRE 2 Measure stopped "}));
    EXPECT_FALSE(hardware.calls.contains(QStringLiteral("open 2")));
}

// logging_active and the start-all caption follow whether any channel runs. The event file gets
// four lines: start 2, start 0, stop 2, stop 0.
TEST_F(control_fixture, single_channels_start_and_the_last_stop_resets_the_caption)
{
    globals.sensor_count = 3;
    control.start_channel(2);
    EXPECT_TRUE(globals.logging_active);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Stop all channels"));
    EXPECT_EQ(menus.start_channel_caption[2], QStringLiteral("Stop channel 3"));
    control.start_channel(0);
    EXPECT_EQ(hardware.calls.count(QStringLiteral("chart on")), 1) << "a running chart timer is left alone";
    prompts.stop_answer = true;
    control.start_channel(2);
    EXPECT_TRUE(globals.logging_active);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Stop all channels"));
    control.start_channel(0);
    EXPECT_FALSE(globals.logging_active);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Start all channels"));
    EXPECT_EQ(hardware.calls.count(QStringLiteral("chart off")), 1);
    EXPECT_EQ(event_lines().size(), 4);
}

// With port 0 failing, start-all leaves nothing running, so logging ends and the chart timer is
// switched off last. A later startstop starts channel 0 without a stop question, since nothing was
// running.
TEST_F(control_fixture, a_failed_start_that_leaves_nothing_running_ends_logging)
{
    globals.sensor_count = 2;
    hardware.failing_ports = {0};
    control.startstop();
    EXPECT_FALSE(globals.logging_active);
    EXPECT_EQ(menus.startstop_caption, QStringLiteral("Start all channels"));
    EXPECT_FALSE(control.chart_timer_running());
    EXPECT_EQ(hardware.calls.last(), QStringLiteral("chart off"));

    hardware.failing_ports = {1};
    control.start_channel(1);
    EXPECT_FALSE(globals.logging_active);
    EXPECT_FALSE(globals.channel_started[1]);
    EXPECT_EQ(prompts.messages.size(), 2u);
    control.startstop();
    EXPECT_EQ(prompts.stop_questions, 0) << "starting again needs no password";
    EXPECT_TRUE(globals.channel_started[0]);
}

// on_changed counts menu notifications. Each command must fire exactly one, whether it ends in a
// message, a failed port, a refused stop or a full stop.
TEST_F(control_fixture, every_menu_command_tells_the_menus_once_whichever_way_it_ends)
{
    int told = 0;
    menus.on_changed = [&] { ++told; };
    const auto told_by = [&](const std::function<void()>& command) {
        told = 0;
        command();
        return told;
    };
    globals.sensor_count = 0;
    EXPECT_EQ(told_by([&] { control.startstop(); }), 1) << "no sensor: only a message";
    EXPECT_EQ(told_by([&] { control.start_channel(0); }), 1) << "no sensor for the channel";
    globals.sensor_count = 2;
    hardware.failing_ports = {1};
    EXPECT_EQ(told_by([&] { control.start_channel(1); }), 1) << "the port failed";
    EXPECT_EQ(told_by([&] { control.startstop(); }), 1) << "start all, the second port failing";
    prompts.stop_answer = false;
    EXPECT_EQ(told_by([&] { control.startstop(); }), 1) << "the protected stop refused";
    EXPECT_FALSE(menus.quit_enabled);
    prompts.stop_answer = true;
    EXPECT_EQ(told_by([&] { control.startstop(); }), 1) << "stop all";
}
