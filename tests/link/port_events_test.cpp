/*
 * Drives evaluator_link through a fake serial port on channel 0. Received chunks pass through
 * frame assembly into decoding, communication events become trace lines, and the watchdog and
 * command paths update the channel, the panel and the journal. Received bytes of any kind count as
 * a sign of life. A watchdog tick without one reports the loss once and clears the panel readings.
 * A closed port is opened for a command and closed only after the transmit buffer empties and the
 * wire time passes, or after 100 ms if it never empties.
 */
#include "link_fixture.h"
#include "support/fake_serial_port.h"

using namespace kestra;
using namespace kestra::test;

namespace {

// Comm events go to port_event for channel 0, and each frame hook call is recorded in rearmed. The
// port is opened at number 3, the value the command tests expect on reopening.
struct port_fixture : link_fixture {
    fake_serial_port port;
    QList<int> rearmed;

    void SetUp() override
    {
        link_fixture::SetUp();
        link.set_port(0, &port);
        link.set_frame_hook([this](int c) { rearmed << c; });
        QObject::connect(&port, &serial_port::comm_event, [this](int code) { link.port_event(0, code); });
        globals.com_ports[0] = 3;
        ASSERT_EQ(port.open(3, globals.serial_settings), 0);
    }
};

} // namespace

TEST_F(port_fixture, a_frame_split_over_three_events_is_decoded_once_and_rearms_the_watchdog)
{
    const QByteArray f = frame(":01" + hex4(33268) + hex4(7200));
    port.receive(f.left(3));
    port.receive(f.mid(3, 2));
    EXPECT_EQ(ch().speed, 0);
    // Nothing is decoded until the last chunk brings the CR LF. That frame then sets speed and
    // tsignal, makes one log record and calls the frame hook once for channel 0.
    port.receive(f.mid(5));
    EXPECT_EQ(ch().tsignal, 50);
    EXPECT_EQ(ch().speed, 720);
    EXPECT_EQ(log.calls, QStringList{"record 0 1"});
    EXPECT_EQ(rearmed, QList<int>{0});
}

TEST_F(port_fixture, communication_events_trace_their_texts)
{
    // Six events give four trace lines, so some codes trace nothing. The last line adds the
    // system's error text after the generic one.
    port.report(1001);
    port.report(1006);
    port.report(1005);
    port.report(serial_event::unknown_error);
    port.report(3);
    port.report(7);
    EXPECT_EQ(trace.lines, (QStringList{"Break empfangen", QString::fromUtf8("Überlauffehler"),
                                        "Fehler oder Ereignis unbekannt",
                                        "Fehler oder Ereignis unbekannt: Input/output error"}));
}

TEST_F(port_fixture, the_empty_transmit_buffer_switches_rts_off)
{
    port.rts = true;
    port.transmit_done();
    EXPECT_FALSE(port.rts);
}

TEST_F(port_fixture, a_communication_error_keeps_the_frame_being_collected)
{
    const QByteArray f = frame(":01" + hex4(33268) + hex4(7200));
    port.receive(f.left(6));
    // The error event between chunks leaves the partial frame in place, so the remaining
    // characters still complete it.
    port.report(1004);
    port.receive(f.mid(6));
    EXPECT_EQ(ch().speed, 720);
}

TEST_F(port_fixture, a_field_error_is_traced_as_mscomm_at_the_end_of_the_event)
{
    // Both frames arrive in one event. The bad hex field of the first is traced only after the
    // second frame's trace, at the end of the event.
    port.receive(frame(":01" + hex4(33268) + "zz00") + frame(":0701"));
    EXPECT_EQ(trace.lines, (QStringList{"write parameter OK", "mscomm: Type mismatch"}));
}

TEST_F(port_fixture, garbage_marks_a_lost_evaluator_connected)
{
    ch().connected = false;
    // Bytes without any ':' still count as a sign of life. The report writes its status line, log
    // comment and event line in that order, stamped with the manual clock's time.
    port.receive("\x01\x02garbage without a colon");
    EXPECT_TRUE(ch().connected);
    EXPECT_EQ(take_journal(), (QStringList{"status:Evaluator 1 connected", "comment 0 Evaluator connected",
                                           "event:Evaluator 1 connected"}));
    EXPECT_EQ(status.text(), QStringLiteral("06-25-2019 14:03:27 Evaluator 1 connected\r\n"));
    EXPECT_EQ(event_lines(), QStringList{"##;06-25-2019;14:03:27;Evaluator 1 connected"});
    // Connected already: the next chunk reports nothing.
    port.receive("more");
    EXPECT_TRUE(take_journal().isEmpty());
}

TEST_F(port_fixture, an_empty_read_is_no_sign_of_the_evaluator)
{
    ch().connected = false;
    // An empty view brings no bytes, so the channel stays not connected and nothing is reported.
    link.receive_chunk(0, QByteArrayView());
    EXPECT_FALSE(ch().connected);
    EXPECT_TRUE(take_journal().isEmpty());
}

TEST_F(port_fixture, a_status_frame_in_the_first_chunk_after_a_loss_reports_not_connected_first)
{
    ch().connected = false;
    // The status frame is evaluated while the channel still counts as lost, so the loss is
    // reported before the connected report.
    port.receive(status_frame(0x0020, 0));
    EXPECT_EQ(reported_after_time(take_journal()),
              (QStringList{"Evaluator 1 not connected", "Evaluator 1 connected"}));
    EXPECT_TRUE(panels.at(0).LED_Rdy);
}

TEST_F(port_fixture, the_watchdog_reports_a_loss_once_and_resets_the_panel)
{
    // 0x00E2 in word 1 lights the lamps and raises a main DC alarm whose latches must survive the
    // loss. The panel values set next make the tick's reset visible.
    decode(status_frame(0x00E0 | 0x0002, 0));
    panels.at(0).drehzahl = 700;
    panels.at(0).dig_drehzahl = 700;
    panels.at(0).digi_Thermo = 40;
    panels.at(0).t_mv = 3.5;
    panels.at(0).xy_trace1_visible = true;
    panels.at(0).xy_trace2_visible = true;
    panels.at(0).changed = false;
    ch().speed = 720;
    ch().tsignal = 45;
    take_journal();

    // The first silent tick clears speed, tsignal, lamps, traces and readings, marks the panel
    // changed and reports the loss once.
    link.watchdog_tick(0);
    EXPECT_EQ(panels.status_bar_text, QStringLiteral("Sensor 1 not connected"));
    EXPECT_EQ(ch().speed, 0);
    EXPECT_EQ(ch().tsignal, 0);
    EXPECT_FALSE(ch().connected);
    const panel_model& p = panels.at(0);
    EXPECT_FALSE(p.LED_Alarm || p.LED_prealarm || p.LED_Rdy);
    EXPECT_FALSE(p.xy_trace1_visible || p.xy_trace2_visible);
    EXPECT_EQ(p.drehzahl, 0);
    EXPECT_EQ(p.dig_drehzahl, 0);
    EXPECT_EQ(p.digi_Thermo, 0);
    EXPECT_EQ(p.t_mv, 0);
    EXPECT_TRUE(p.changed);
    // Latches stay: the alarm that stood before is not a new one.
    EXPECT_TRUE(ch().latches.latch_main_alarm_dc);
    EXPECT_TRUE(globals.alarm_latched[0]);
    EXPECT_EQ(take_journal(), (QStringList{"status:Evaluator 1 not connected", "comment 0 Evaluator not connected",
                                           "event:Evaluator 1 not connected"}));

    // Further ticks only set the status bar text again.
    panels.status_bar_text.clear();
    link.watchdog_tick(0);
    link.watchdog_tick(0);
    EXPECT_EQ(panels.status_bar_text, QStringLiteral("Sensor 1 not connected"));
    EXPECT_TRUE(take_journal().isEmpty());

    // The Evaluator comes back with the same status: only "connected", no repeated alarm.
    port.receive(status_frame(0x00E0 | 0x0002, 0));
    EXPECT_EQ(reported_after_time(take_journal()),
              (QStringList{"Evaluator 1 not connected", "Evaluator 1 connected"}));
    EXPECT_TRUE(panels.at(0).LED_Alarm);
    EXPECT_TRUE(panels.status_bar_text.isEmpty());
}

TEST_F(port_fixture, the_status_bar_text_names_the_last_silent_channel)
{
    globals.sensor_count = 2;
    link.watchdog_tick(1);
    EXPECT_EQ(panels.status_bar_text, QStringLiteral("Sensor 2 not connected"));
    EXPECT_TRUE(panels.status_bar_changed);
}

// ---- commands -----------------------------------------------------------------------------------

TEST_F(port_fixture, a_command_goes_out_with_lrc_and_cr_lf_and_is_traced)
{
    // The fixture already opened the port, so the command is only written with LRC 2f and CR LF
    // appended. The trace line leaves the line end out.
    link.send_command(":8009", 0);
    EXPECT_EQ(port.written, QByteArray(":80092f\r\n"));
    EXPECT_EQ(trace.lines, QStringList{"TX: :80092f"});
    EXPECT_TRUE(port.is_open());
}

TEST_F(port_fixture, a_closed_port_is_opened_for_the_write_and_closed_when_the_bytes_are_on_the_wire)
{
    port.close();
    // Opening uses COM number 3 from globals and the 38400,n,8,1 settings, and leaves a close
    // pending.
    link.send_command(":8009", 0);
    EXPECT_EQ(port.open_at_write, QList<bool>{true});
    EXPECT_EQ(port.written, QByteArray(":80092f\r\n"));
    EXPECT_EQ(port.port_number(), 3);
    EXPECT_EQ(port.settings, QStringLiteral("38400,n,8,1"));
    EXPECT_TRUE(port.is_open());
    EXPECT_TRUE(link.close_pending(0));
    // What arrives meanwhile is not listened to.
    port.receive(frame(":01" + hex4(33268) + hex4(7200)));
    EXPECT_EQ(ch().speed, 0);
    // The transmit buffer ran empty: the bytes reached the driver, not yet the line.
    port.transmit_done();
    EXPECT_TRUE(port.is_open());
    EXPECT_TRUE(link.close_pending(0));
    // Nine characters of ten bits at 38400 baud: 90000 / 38400 is 2 in integer division, plus 1
    // gives at least 3 ms.
    EXPECT_GE(link.pending_close_timeout_ms(0), 9 * 10 * 1000 / 38400 + 1);
    link.close_tick(0);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(link.close_pending(0));
    EXPECT_EQ(trace.lines.size(), 1);
}

TEST_F(port_fixture, the_close_after_commands_waits_for_the_wire_time_of_all_of_them)
{
    port.close();
    parameter_fields f;
    link.send_parameters(0, f);
    port.transmit_done();
    const int one = link.pending_close_timeout_ms(0);
    // A long command takes its own time on the wire: 75 characters of ten bits at 38400 baud.
    EXPECT_GE(one, 75 * 10 * 1000 / 38400 + 1);
    // A second command before the close goes out on the same opening and lengthens the wait.
    link.send_command(":8009", 0);
    EXPECT_EQ(port.open_calls, 2); // the fixture's and the one for the commands
    EXPECT_EQ(port.open_at_write, (QList<bool>{true, true}));
    // A new write puts the deadline back to the 100 ms give-up time until the buffer empties
    // again.
    EXPECT_EQ(link.pending_close_timeout_ms(0), 100);
    port.transmit_done();
    // The first command needs at least 20 ms (750000 / 38400 is 19, plus 1). The second command's
    // 9 characters add at least 2 ms more (90000 / 38400 rounds down to 2).
    EXPECT_GE(link.pending_close_timeout_ms(0), one + 2);
    link.close_tick(0);
    EXPECT_FALSE(port.is_open());
    // The trace shows each command with its check characters, without the line end.
    EXPECT_EQ(trace.lines, (QStringList{QStringLiteral("TX: :07") + QString(68, QLatin1Char('0')) + QStringLiteral("d9"),
                                        "TX: :80092f"}));
}

TEST_F(port_fixture, a_write_that_does_not_finish_is_given_up_after_100_ms)
{
    port.close();
    link.send_command(":8009", 0);
    ASSERT_TRUE(port.is_open());
    // The give-up tick is due 100 ms after the write.
    EXPECT_EQ(link.pending_close_timeout_ms(0), 100);
    // With no transmit-done event, the tick at the 100 ms deadline closes the port and traces the
    // give-up. Afterwards -1 means no close is pending.
    link.close_tick(0);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(link.close_pending(0));
    EXPECT_EQ(link.pending_close_timeout_ms(0), -1);
    EXPECT_EQ(trace.lines.last(), QStringLiteral("TX: sensor 1: not sent within 100 ms, port closed"));
    // The bytes going out after all change nothing more.
    const int closes = port.close_calls;
    port.transmit_done();
    EXPECT_EQ(port.close_calls, closes);
}

TEST_F(port_fixture, a_port_that_cannot_be_opened_gives_a_trace_line_and_nothing_else)
{
    port.close();
    port.fail_open = true;
    // The command is traced before the open is tried, so it shows even though nothing is written.
    // No close is left pending and nothing reaches the journal.
    link.send_command(":8009", 0);
    EXPECT_TRUE(port.written.isEmpty());
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(link.close_pending(0));
    EXPECT_EQ(trace.lines, (QStringList{"TX: :80092f", "TX: sensor 1: COM3 cannot be opened, nothing sent"}));
    EXPECT_TRUE(take_journal().isEmpty());
}

TEST_F(port_fixture, the_write_parameter_command_goes_through_send_command)
{
    parameter_fields f;
    f.txt_num_cyl = QStringLiteral("6");
    f.Text_zundfolge[0] = QStringLiteral("201");
    // send_parameters builds a 75-character command through send_command, and the entered values
    // show in its leading fields, 201 as hex C9.
    link.send_parameters(0, f);
    ASSERT_EQ(port.writes.size(), 1);
    EXPECT_EQ(port.writes[0].size(), 75);
    EXPECT_TRUE(port.writes[0].startsWith(":07000000000000" "0006C9"));
}
