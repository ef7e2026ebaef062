/*
 * Checks how evaluator_link::handle_status turns a channel's status words, inhibit fields and
 * connection flag into reports. Each report appends a status line, then optionally a log comment
 * for the channel, then an event line, and one call reports its rows in a fixed table order. Fault
 * and on/off rows report only on change, clearing silently or with an OFF report, while a lost
 * evaluator is reported on every call. The same evaluation drives the panel lamps, the inhibit
 * labels, the alarm window signals and the cut of the status text.
 */
#include "link_fixture.h"
#include <QSignalSpy>

using namespace kestra;
using namespace kestra::test;

namespace {

// The three entries one report makes, in its order.
QStringList reported(const QString& what, const QString& log_text = QString(), int c = 0)
{
    QStringList out{QStringLiteral("status:") + what};
    // Without log text the report has only its status and event entries, as for SRE Not connected.
    if (!log_text.isEmpty())
        out << QStringLiteral("comment %1 ").arg(c) + log_text;
    out << QStringLiteral("event:") + what;
    return out;
}

struct fault_case {
    int word2;
    QStringList reports;
};
// Combines the full link fixture with a word2 value and the status texts it must report.
class fault_words : public link_fixture, public ::testing::WithParamInterface<fault_case> {};

} // namespace

TEST_F(link_fixture, a_report_writes_status_line_then_log_comment_then_event_line)
{
    ch(1).status_word2 = 0x8000;
    link.handle_status(1);
    // Channel index 1 is reported as Evaluator 2, while the log comment names the channel by its
    // index.
    EXPECT_EQ(take_journal(), reported("Evaluator 2 Memory Overflow", "Evaluator Memory Overflow", 1));
    EXPECT_EQ(status.text(), QStringLiteral("06-25-2019 14:03:27 Evaluator 2 Memory Overflow\r\n"));
    EXPECT_EQ(event_lines(), QStringList{"##;06-25-2019;14:03:27;Evaluator 2 Memory Overflow"});
}

TEST_P(fault_words, report_their_conditions)
{
    ch().status_word2 = GetParam().word2;
    link.handle_status(0);
    EXPECT_EQ(reported_after_time(take_journal()), GetParam().reports);
}

// 0x0043 alone reports nothing, yet adding 0x0020 reports Not connected ahead of Test signal.
// 0x0F80 reports nothing, and 0xF01C reports the evaluator faults before the SRE signal faults.
INSTANTIATE_TEST_SUITE_P(
    cases, fault_words,
    ::testing::Values(fault_case{0x0063, {"SRE 1 Not connected", "SRE 1 Test signal Error"}},
                      fault_case{0x0067, {"SRE 1 INCA signal Error", "SRE 1 Not connected", "SRE 1 Test signal Error"}},
                      fault_case{0x0020, {"SRE 1 Test signal Error"}}, fault_case{0x0043, {}},
                      fault_case{0xF01C,
                                 {"Evaluator 1 Memory Overflow", "Evaluator 1 CRC Error", "Evaluator 1 Memory Timeout",
                                  "Evaluator 1 Memory Error", "SRE 1 INCA signal Error", "SRE 1 INCB signal Error",
                                  "SRE 1 Sync signal Error"}},
                      fault_case{0x0F80, {}}));

TEST_F(link_fixture, the_not_connected_fault_has_no_log_comment)
{
    ch().status_word2 = 0x0043 | 0x0020;
    link.handle_status(0);
    const QStringList j = take_journal();
    // The Not connected report has only its status and event entries, while the Test signal report
    // that follows has all three.
    EXPECT_EQ(j.mid(0, 2), (QStringList{"status:SRE 1 Not connected", "event:SRE 1 Not connected"}));
    EXPECT_EQ(j.mid(2), reported("SRE 1 Test signal Error", "SRE TESTSIGNAL Error"));
}

TEST_F(link_fixture, faults_are_reported_once_and_cleared_silently)
{
    ch().status_word2 = 0x0010;
    link.handle_status(0);
    // The second call finds the fault still latched and reports nothing. The clear then resets
    // latch_sync without a report, so a new rise is reported again.
    link.handle_status(0);
    EXPECT_EQ(reported_after_time(take_journal()), QStringList{"SRE 1 Sync signal Error"});
    ch().status_word2 = 0;
    link.handle_status(0);
    EXPECT_TRUE(take_journal().isEmpty());
    EXPECT_FALSE(ch().latches.latch_sync);
    ch().status_word2 = 0x0010;
    link.handle_status(0);
    EXPECT_EQ(reported_after_time(take_journal()), QStringList{"SRE 1 Sync signal Error"});
}

TEST_F(link_fixture, the_same_status_frame_twice_reports_once)
{
    // decode evaluates the frame's status words, so the identical second frame finds every row
    // latched and reports nothing.
    decode(status_frame(0x8002 | 0x0080, 0x0004));
    const QStringList first = take_journal();
    EXPECT_EQ(reported_after_time(first), (QStringList{"SRE 1 INCA signal Error", "SRE 1 Main Alarm DC ON", "SRE 1 Main Alarm ON"}));
    decode(status_frame(0x8002 | 0x0080, 0x0004));
    EXPECT_TRUE(take_journal().isEmpty());
}

TEST_F(link_fixture, alarm_rows_report_on_and_off_in_table_order)
{
    ch().status_word1 = 0x0002;
    link.handle_status(0);
    EXPECT_EQ(take_journal(), reported("SRE 1 Main Alarm DC ON", "SRE Main ALARM DC ON"));
    // 0x000A keeps the DC bit 0x0002 and adds 0x0008, so only the AC row changes and reports ON.
    ch().status_word1 = 0x000A;
    link.handle_status(0);
    EXPECT_EQ(take_journal(), reported("SRE 1 Main Alarm AC ON", "SRE Main ALARM AC ON"));
    ch().status_word1 = 0;
    link.handle_status(0);
    // Clearing both reports DC OFF before AC OFF, following the table rather than the order in
    // which they came on.
    EXPECT_EQ(take_journal(), reported("SRE 1 Main Alarm DC OFF", "SRE Main ALARM DC OFF")
                                  + reported("SRE 1 Main Alarm AC OFF", "SRE Main ALARM AC OFF"));
}

TEST_F(link_fixture, every_row_of_both_words_and_the_inhibit_in_one_call_keeps_the_table_order)
{
    ch().status_word2 = 0xF07F;
    ch().status_word1 = 0xE10F;
    ch().inhibit_state = 1;
    ch().inhibit_remaining = 300;
    ch().connected = false;
    // With every row set and the channel lost, each row reports once in table order, and the lost
    // evaluator comes last.
    link.handle_status(0);
    QStringList expected;
    expected << reported("Evaluator 1 Memory Overflow", "Evaluator Memory Overflow")
             << reported("Evaluator 1 CRC Error", "Evaluator CRC Error")
             << reported("Evaluator 1 Memory Timeout", "Evaluator Memory Timeout")
             << reported("Evaluator 1 Memory Error", "Evaluator Memory Error")
             << reported("SRE 1 INCA signal Error", "SRE INCA Error")
             << reported("SRE 1 INCB signal Error", "SRE INCB Error")
             << reported("SRE 1 Sync signal Error", "SRE SYNC Error")
             << reported("SRE 1 Not connected")
             << reported("SRE 1 Test signal Error", "SRE TESTSIGNAL Error")
             << reported("SRE 1 Overspeed Alarm ON", "SRE Overspeed Alarm ON")
             << reported("SRE 1 Main Error", "SRE Main error")
             << reported("SRE 1 Main Alarm DC ON", "SRE Main ALARM DC ON")
             << reported("SRE 1 Prealarm DC ON", "SRE Prealarm DC ON")
             << reported("SRE 1 Main Alarm AC ON", "SRE Main ALARM AC ON")
             << reported("SRE 1 Prealarm AC ON", "SRE Prealarm AC ON")
             << reported("SRE 1 Main Alarm ON", "SRE Main ALARM ON")
             << reported("SRE 1 Prealarm ON", "SRE Prealarm ON")
             << reported("SRE 1 Alarm Inhibit ON", "SRE Alarm Inhibit ON")
             << reported("Evaluator 1 not connected", "Evaluator not connected");
    EXPECT_EQ(take_journal(), expected);

    // Everything goes off: the on/off rows report OFF in table order, the others stay silent.
    ch().status_word2 = 0;
    ch().status_word1 = 0;
    ch().inhibit_state = 0;
    ch().connected = true;
    // Setting connected back to true adds no report of its own in this call.
    link.handle_status(0);
    QStringList off;
    off << reported("SRE 1 Overspeed Alarm OFF", "SRE Overspeed Alarm OFF")
        << reported("SRE 1 Main Alarm DC OFF", "SRE Main ALARM DC OFF")
        << reported("SRE 1 Prealarm DC OFF", "SRE Prealarm DC OFF")
        << reported("SRE 1 Main Alarm AC OFF", "SRE Main ALARM AC OFF")
        << reported("SRE 1 Prealarm AC OFF", "SRE Prealarm AC OFF")
        << reported("SRE 1 Main Alarm OFF", "SRE Main ALARM OFF")
        << reported("SRE 1 Prealarm OFF", "SRE Prealarm OFF")
        << reported("SRE 1 Alarm Inhibit OFF", "SRE Alarm Inhibit OFF");
    EXPECT_EQ(take_journal(), off);
    EXPECT_FALSE(ch().latches.latch_main_error);
}

TEST_F(link_fixture, a_lost_evaluator_is_reported_on_every_call)
{
    ch().connected = false;
    // Unlike the fault rows, the loss is reported again on the second call.
    link.handle_status(0);
    link.handle_status(0);
    EXPECT_EQ(take_journal(), reported("Evaluator 1 not connected", "Evaluator not connected")
                                  + reported("Evaluator 1 not connected", "Evaluator not connected"));
}

TEST_F(link_fixture, lamps_follow_their_bits)
{
    // 0x0080, 0x0040 and 0x0020 drive the alarm, prealarm and ready lamps, and the panel of
    // channel 1 is not touched.
    ch().status_word1 = 0x0080 | 0x0040 | 0x0020;
    link.handle_status(0);
    EXPECT_TRUE(panels.at(0).LED_Alarm);
    EXPECT_TRUE(panels.at(0).LED_prealarm);
    EXPECT_TRUE(panels.at(0).LED_Rdy);
    EXPECT_TRUE(panels.at(0).changed);
    ch().status_word1 = 0x0040;
    link.handle_status(0);
    EXPECT_FALSE(panels.at(0).LED_Alarm);
    EXPECT_TRUE(panels.at(0).LED_prealarm);
    EXPECT_FALSE(panels.at(0).LED_Rdy);
    EXPECT_FALSE(panels.at(1).LED_prealarm);
}

TEST_F(link_fixture, a_new_main_alarm_requests_the_window_and_shows_the_line_once)
{
    QSignalSpy window(&link, &evaluator_link::alarm_window_requested);
    QSignalSpy line(&link, &evaluator_link::alarm_line_shown);
    QSignalSpy caption(&link, &evaluator_link::alarm_line_caption_changed);
    ch(1).location = QStringLiteral("Main engine starboard side aft");
    // A main alarm with both DC and AC bits gives a DC caption. The location is cut to its first
    // 25 characters, followed by two spaces.
    ch(1).status_word1 = 0x0080 | 0x0002 | 0x0008;
    link.handle_status(1);
    EXPECT_EQ(window.size(), 1);
    ASSERT_EQ(line.size(), 1);
    EXPECT_EQ(line[0][0].toInt(), 1);
    ASSERT_EQ(caption.size(), 2);
    EXPECT_EQ(caption.last()[1].toString(), QStringLiteral("Main engine starboard sid  Mainalarm DC"));
    EXPECT_TRUE(globals.alarm_latched[1]);

    // A standing alarm does not raise the window again, not even after it was closed.
    link.handle_status(1);
    EXPECT_EQ(window.size(), 1);
    EXPECT_EQ(line.size(), 1);

    // The bit clears and rises again; with the window open only the line is shown.
    ch(1).status_word1 = 0;
    link.handle_status(1);
    EXPECT_FALSE(globals.alarm_latched[1]);
    globals.alarm_window_open = true;
    ch(1).status_word1 = 0x0080 | 0x0008;
    link.handle_status(1);
    EXPECT_EQ(window.size(), 1);
    EXPECT_EQ(line.size(), 2);
    EXPECT_EQ(caption.last()[1].toString(), QStringLiteral("Main engine starboard sid  Mainalarm AC"));

    // Neither AC nor DC: the caption is not changed.
    ch(1).status_word1 = 0;
    link.handle_status(1);
    ch(1).status_word1 = 0x0080;
    link.handle_status(1);
    EXPECT_EQ(line.size(), 3);
    EXPECT_EQ(caption.size(), 3);
}

TEST_F(link_fixture, the_inhibit_switches_the_labels_and_shows_the_remaining_time)
{
    ch().inhibit_state = 1;
    // The remaining time is shown as its decimal text and refreshed on each call.
    ch().inhibit_remaining = 1234;
    link.handle_status(0);
    const panel_model& p = panels.at(0);
    EXPECT_FALSE(p.Lbl_alm1_visible);
    EXPECT_FALSE(p.lbl_alm2_visible);
    EXPECT_TRUE(p.Lbl_alminhibit_visible);
    EXPECT_TRUE(p.Lbl_inhtime_visible);
    EXPECT_EQ(p.Lbl_inhtime_caption, QStringLiteral("1234"));
    ch().inhibit_remaining = 1233;
    link.handle_status(0);
    EXPECT_EQ(p.Lbl_inhtime_caption, QStringLiteral("1233"));
    ch().inhibit_state = 2;   // only 1 means active
    link.handle_status(0);
    EXPECT_TRUE(p.Lbl_alm1_visible);
    EXPECT_TRUE(p.lbl_alm2_visible);
    EXPECT_FALSE(p.Lbl_alminhibit_visible);
    EXPECT_FALSE(p.Lbl_inhtime_visible);
    // Only the switch to active and the switch back report anything. A changed remaining time
    // reports nothing.
    EXPECT_EQ(reported_after_time(take_journal()), (QStringList{"SRE 1 Alarm Inhibit ON", "SRE 1 Alarm Inhibit OFF"}));
}

TEST_F(link_fixture, the_status_text_is_cut_to_60000_characters_before_new_lines)
{
    // 59999 characters plus the CR LF that append_line adds make 60001, one over the limit, so the
    // call cuts the text to 60000 before adding its line.
    status.append_line(QString(60001 - 2, QLatin1Char('x')));
    ASSERT_EQ(status.text().size(), 60001);
    ch().status_word2 = 0x0010;
    link.handle_status(0);
    const QString added = QStringLiteral("06-25-2019 14:03:27 SRE 1 Sync signal Error\r\n");
    EXPECT_EQ(status.text().size(), 60000 + added.size());
    EXPECT_TRUE(status.text().endsWith(added));
    // Under the limit nothing is cut.
    status.clear();
    status.append_line(QStringLiteral("a"));
    // The sync fault from above still stands, so this call adds no line and the short text stays
    // as it is.
    link.handle_status(0);
    EXPECT_EQ(status.text(), QStringLiteral("a\r\n"));
}

TEST_F(link_fixture, the_caret_moves_to_the_end_on_every_evaluation)
{
    QSignalSpy caret(&link, &evaluator_link::status_caret_to_end);
    // The caret signal comes once per call, even when the call reports nothing, as for channel 3.
    link.handle_status(0);
    link.handle_status(3);
    EXPECT_EQ(caret.size(), 2);
}
