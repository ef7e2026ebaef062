// The station's wiring of the Evaluator link: ports made by a factory, frames routed from the
// port events to the records, watchdogs, poll timers and the reopen after a device loss.
#include "link/commands.h"
#include "platform/clock.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "support/trace_capture.h"
#include <functional>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

// Appends the body's LRC and CRLF to the body, giving the frame a port would deliver.
QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

struct station_fixture : ::testing::Test {
    temp_workdir dir;
    manual_clock clk;
    recording_prompts prompts;
    // The factory gives each port's ownership to the station and keeps only a raw pointer here,
    // indexed by slot.
    std::array<fake_serial_port*, channel_count> ports{};
    std::unique_ptr<station> st;

    void make(const char* ini_text)
    {
        dir.put(QStringLiteral("Kestra-Logger.ini"), crlf_lines(ini_text));
        st = std::make_unique<station>(dir.path(), clk, prompts, nullptr, [this](int slot) {
            auto p = std::make_unique<fake_serial_port>();
            ports[static_cast<size_t>(slot)] = p.get();
            return p;
        });
        st->start_up();
    }
    // Two systems on ports 3 and 4 with a 250 ms update period; every other slot is unconfigured.
    void make_two() { make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nupd_periode= 250\n"); }
};

} // namespace

TEST_F(station_fixture, every_slot_gets_a_port_from_the_factory)
{
    make_two();
    // Every one of the channel_count slots gets a port, configured or not. Without autostart,
    // start-up opens none of them.
    for (int i = 0; i < channel_count; ++i) {
        ASSERT_NE(ports[static_cast<size_t>(i)], nullptr);
        EXPECT_EQ(&st->port(i), ports[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(ports[0]->is_open());
}

TEST_F(station_fixture, open_port_uses_the_configured_number_and_settings)
{
    make_two();
    // open_port returns 0 on success and 1 on failure. Slot 1 opens port 4 with fixed line
    // settings.
    EXPECT_EQ(st->open_port(1), 0);
    EXPECT_TRUE(ports[1]->is_open());
    EXPECT_EQ(ports[1]->port_number(), 4);
    EXPECT_EQ(ports[1]->settings, QStringLiteral("38400,n,8,1"));
    ports[1]->fail_open = true;
    EXPECT_EQ(st->open_port(1), 1);
    // An unconfigured slot has port number 0, which cannot open.
    EXPECT_EQ(st->open_port(4), 1);
    st->close_port(1);
    EXPECT_FALSE(ports[1]->is_open());
}

TEST_F(station_fixture, frames_from_a_port_reach_the_channel_record_and_rearm_the_watchdog)
{
    make_two();
    ASSERT_EQ(st->open_port(1), 0);
    EXPECT_FALSE(st->watchdog_armed(1));
    // The first seven bytes are not yet a frame, so nothing is decoded. The rest completes it: the
    // frame carrying 7200 sets slot 1's speed to 720 and rearms its watchdog, while slot 0 stays
    // untouched.
    ports[1]->receive(frame(":01" + hex4(33268) + hex4(7200)).left(7));
    EXPECT_FALSE(st->watchdog_armed(1));
    ports[1]->receive(frame(":01" + hex4(33268) + hex4(7200)).mid(7));
    EXPECT_TRUE(st->watchdog_armed(1));
    EXPECT_EQ(st->channels().at(1).speed, 720);
    EXPECT_EQ(st->channels().at(0).speed, 0);
}

TEST_F(station_fixture, the_watchdog_is_armed_and_disarmed_and_its_tick_reports_the_loss)
{
    make_two();
    st->arm_watchdog(0);
    EXPECT_TRUE(st->watchdog_armed(0));
    st->disarm_watchdog(0);
    EXPECT_FALSE(st->watchdog_armed(0));
    // A tick reports the loss even though the watchdog was just disarmed. The panel and the status
    // line both number the channel from 1.
    st->watchdog_tick(0);
    EXPECT_FALSE(st->channels().at(0).connected);
    EXPECT_EQ(st->panels().status_bar_text, QStringLiteral("Sensor 1 not connected"));
    EXPECT_TRUE(st->status().text().endsWith(QStringLiteral(" Evaluator 1 not connected\r\n")));
}

TEST_F(station_fixture, the_poll_timer_gets_the_update_period_but_is_never_enabled)
{
    make_two();
    // The interval is taken from upd_periode, 250 ms, but the timer is left off.
    st->prepare_poll_timer(0);
    EXPECT_EQ(st->poll_timer_interval(0), 250);
    EXPECT_FALSE(st->poll_timer_active(0));
    st->stop_poll_timer(0);
    EXPECT_FALSE(st->poll_timer_active(0));
    // Its tick, were it enabled, walks the poll cycle with one step shared by all channels.
    ASSERT_EQ(st->open_port(0), 0);
    ASSERT_EQ(st->open_port(1), 0);
    // The poll step is shared by all slots, so the three ticks send three consecutive poll frames:
    // the first and third on slot 0, the second on slot 1.
    st->poll_tick(0);
    st->poll_tick(1);
    st->poll_tick(0);
    EXPECT_EQ(ports[0]->writes, (QByteArrayList{":00a0\r\n", ":049c\r\n"}));
    EXPECT_EQ(ports[1]->writes, QByteArrayList{":039d\r\n"});
}

TEST_F(station_fixture, the_restart_command_goes_to_the_channel_port)
{
    make_two();
    // Captures the trace. The sent frame is logged with a TX prefix and without its CRLF.
    trace_capture trace;
    ASSERT_EQ(st->open_port(1), 0);
    st->send_command(command_restart_inhibit, 1);
    EXPECT_EQ(ports[1]->written, QByteArray(":80092f\r\n"));
    EXPECT_TRUE(ports[0]->written.isEmpty());
    EXPECT_EQ(trace.lines, QStringList{"TX: :80092f"});
}

TEST_F(station_fixture, a_lost_device_is_reopened_while_the_channel_is_started)
{
    make_two();
    st->globals().channel_started[0] = true;
    ASSERT_EQ(st->open_port(0), 0);
    trace_capture trace;
    // The channel is started and reopening fails, so the unplug logs the port error and a reopen
    // notice and leaves a reopen pending.
    ports[0]->fail_open = true;
    ports[0]->unplug();
    EXPECT_TRUE(st->reopen_pending(0));
    ASSERT_EQ(trace.lines.size(), 2);
    EXPECT_EQ(trace.lines[0], QStringLiteral("Fehler oder Ereignis unbekannt: Input/output error"));
    EXPECT_EQ(trace.lines[1], QStringLiteral("Sensor 1: serial line lost, reopening every 3000 ms while the channel is started"));
    // Failing reopen ticks keep the wait going and add no trace lines.
    st->reopen_tick(0);
    st->reopen_tick(0);
    EXPECT_TRUE(st->reopen_pending(0));
    EXPECT_EQ(trace.lines.size(), 2);
    ports[0]->fail_open = false;
    // Once opening succeeds, a single tick opens the line, ends the wait and logs it under the
    // configured COM3.
    st->reopen_tick(0);
    EXPECT_TRUE(ports[0]->is_open());
    EXPECT_FALSE(st->reopen_pending(0));
    EXPECT_EQ(trace.lines.last(), QStringLiteral("Sensor 1: serial line COM3 open again"));
}

TEST_F(station_fixture, a_lost_device_of_a_stopped_channel_stays_closed)
{
    make_two();
    ASSERT_EQ(st->open_port(0), 0);
    // The channel was never started, so its lost line is not reopened.
    ports[0]->unplug();
    EXPECT_FALSE(st->reopen_pending(0));
    // A channel stopped while the reopen waits ends the waiting.
    st->globals().channel_started[1] = true;
    ASSERT_EQ(st->open_port(1), 0);
    ports[1]->unplug();
    EXPECT_TRUE(st->reopen_pending(1));
    st->globals().channel_started[1] = false;
    // A channel stopped during the wait ends the wait at its next tick and leaves the port closed.
    st->reopen_tick(1);
    EXPECT_FALSE(st->reopen_pending(1));
    EXPECT_FALSE(ports[1]->is_open());
}

TEST_F(station_fixture, without_sensors_start_up_opens_nothing)
{
    make("[Kestra-Logger]\nmax_sensors= 0\nautostart=1\n");
    // Dereferences every entry, relying on the factory having made a port for each slot even with
    // zero sensors.
    for (fake_serial_port* p : ports)
        EXPECT_EQ(p->open_calls, 0);
    EXPECT_EQ(st->globals().sensor_count, 0);
}

TEST_F(station_fixture, autostart_opens_the_configured_ports_and_arms_their_watchdogs)
{
    // Only the two configured slots are opened and armed, and autostart also marks them started.
    make("[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nautostart=1\n");
    EXPECT_TRUE(ports[0]->is_open());
    EXPECT_TRUE(ports[1]->is_open());
    EXPECT_FALSE(ports[2]->is_open());
    EXPECT_TRUE(st->watchdog_armed(0));
    EXPECT_TRUE(st->watchdog_armed(1));
    EXPECT_FALSE(st->watchdog_armed(2));
    EXPECT_TRUE(st->globals().channel_started[1]);
}

TEST_F(station_fixture, the_alarm_window_request_comes_from_the_link)
{
    make_two();
    int requests = 0;
    QObject::connect(&st->link(), &evaluator_link::alarm_window_requested, [&] { ++requests; });
    ASSERT_EQ(st->open_port(0), 0);
    // This frame on slot 0 raises alarm_window_requested exactly once and lights the panel's alarm
    // LED.
    ports[0]->receive(frame(":08V2.31" + hex4(0x00A2) + hex4(0) + "0000" + "01" + hex4(0) + hex4(0) + "00"));
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(st->panels().at(0).LED_Alarm);
}

// A frame begun before the line was (re)opened or lost must not be completed by the tail of a
// later one: the join passes the check now and then and would be decoded as a real frame.
TEST_F(station_fixture, every_new_session_of_a_line_starts_with_an_empty_frame)
{
    // Each case restarts the line in a different way between the two halves of one frame.
    struct restart_case {
        const char* name;
        std::function<void(station&, fake_serial_port&)> restart;
    };
    const restart_case cases[] = {
        {"opened again while open", [](station& s, fake_serial_port&) { ASSERT_EQ(s.open_port(0), 0); }},
        {"stopped and started",
         [](station& s, fake_serial_port&) {
             s.close_port(0);
             ASSERT_EQ(s.open_port(0), 0);
         }},
        {"lost and reopened",
         [](station& s, fake_serial_port& p) {
             p.unplug();
             s.reopen_tick(0);
             ASSERT_TRUE(p.is_open());
         }},
    };
    const QByteArray f = frame(":01" + hex4(33268) + hex4(7200));
    for (const restart_case& c : cases) {
        SCOPED_TRACE(c.name);
        // The station is rebuilt for every case, so no speed from an earlier case carries over.
        make_two();
        // The channel must be started so the unplug case gets a reopen on its tick.
        st->globals().channel_started[0] = true;
        ASSERT_EQ(st->open_port(0), 0);
        ports[0]->receive(f.left(7));
        c.restart(*st, *ports[0]);
        // On its own, the tail after a restart must decode to nothing: speed stays 0 and the
        // watchdog stays down.
        ports[0]->receive(f.mid(7));
        EXPECT_EQ(st->channels().at(0).speed, 0);
        EXPECT_FALSE(st->watchdog_armed(0));
        // The next whole frame is read as ever.
        ports[0]->receive(f);
        EXPECT_EQ(st->channels().at(0).speed, 720);
    }
}

TEST_F(station_fixture, a_command_during_an_outage_leaves_the_line_to_the_started_channel)
{
    make_two();
    st->globals().channel_started[0] = true;
    ASSERT_EQ(st->open_port(0), 0);
    ports[0]->fail_open = true;
    ports[0]->unplug();
    ASSERT_TRUE(st->reopen_pending(0));
    // The device is back; the operator's restart command opens the line for its write first.
    ports[0]->fail_open = false;
    // While a reopen waits and the device is back, the command opens the line itself to write and
    // schedules a close.
    st->restart_alarm_inhibit(0);
    ASSERT_TRUE(ports[0]->is_open());
    ASSERT_TRUE(st->link().close_pending(0));
    // This reopen tick takes the line for the started channel. After it, neither the finished
    // transmit nor the close tick closes the line, and both pending flags end cleared.
    st->reopen_tick(0);
    // The bytes going out and the close time passing change nothing: the channel keeps its line.
    ports[0]->transmit_done();
    st->link().close_tick(0);
    EXPECT_TRUE(ports[0]->is_open());
    EXPECT_FALSE(st->reopen_pending(0));
    EXPECT_FALSE(st->link().close_pending(0));
    ports[0]->receive(frame(":01" + hex4(33268) + hex4(7200)));
    EXPECT_EQ(st->channels().at(0).speed, 720);
    EXPECT_EQ(ports[0]->written, QByteArray(":80092f\r\n"));
}

TEST_F(station_fixture, a_command_during_an_outage_that_cannot_open_keeps_the_reopen_going)
{
    make_two();
    st->globals().channel_started[0] = true;
    ASSERT_EQ(st->open_port(0), 0);
    ports[0]->fail_open = true;
    ports[0]->unplug();
    // The command cannot open the line, so the reopen stays pending and a later successful tick
    // opens it.
    st->restart_alarm_inhibit(0);
    EXPECT_FALSE(ports[0]->is_open());
    EXPECT_TRUE(st->reopen_pending(0));
    ports[0]->fail_open = false;
    st->reopen_tick(0);
    EXPECT_TRUE(ports[0]->is_open());
    EXPECT_FALSE(st->reopen_pending(0));
}
