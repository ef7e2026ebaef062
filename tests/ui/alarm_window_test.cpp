/*
 * Tests the alarm window against shared station globals, a status text log and a manual clock
 * frozen at 25 June 2019 14:03:27. Each test opens the window, then drives it through
 * show_alarm_line, timer_alert_tick, confirm or a close. It then checks the child widgets found by
 * object name, the alarm flags in the globals, the palette, the beep count and the lines written
 * to the status text. Every opening resets the phase to grey and clears the lines.
 */
#include "channel/station_globals.h"
#include "platform/clock.h"
#include "station/status_text.h"
#include "support/scoped_current_dir.h"
#include "support/temp_workdir.h"
#include "ui/alarm/alarm_window.h"
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// The window takes references to globals, status and clk, so these members must stay declared
// before it; members are built in declaration order.
struct alert_fixture : ::testing::Test {
    station_globals globals;
    status_text status;
    manual_clock clk{QDateTime(QDate(2019, 6, 25), QTime(14, 3, 27))};
    alarm_window window{globals, status, clk};

    // Looks a label up by its object name, so a renamed widget makes the helper return null and
    // the test crash instead of fail.
    QLabel* label(const QString& name) { return window.findChild<QLabel*>(name); }
};
} // namespace

TEST_F(alert_fixture, opens_blinking_and_shows_only_the_reported_lines)
{
    window.open_window();
    EXPECT_TRUE(globals.alarm_window_open);
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Mainalarm"));
    EXPECT_TRUE(window.findChild<QTimer*>(QStringLiteral("timer_alert"))->isActive());
    window.show_alarm_line(1, QStringLiteral("Engine 2  Mainalarm DC"));
    window.show_alarm_line(4, QString());
    EXPECT_FALSE(label(QStringLiteral("lbl_inst(0)"))->isVisibleTo(&window));
    EXPECT_TRUE(label(QStringLiteral("lbl_inst(1)"))->isVisibleTo(&window));
    EXPECT_EQ(label(QStringLiteral("lbl_inst1(1)"))->text(), QStringLiteral("Engine 2  Mainalarm DC"));
    EXPECT_EQ(label(QStringLiteral("lbl_inst(4)"))->text(), QStringLiteral("Kestra 5:"));
    EXPECT_EQ(label(QStringLiteral("lbl_inst1(4)"))->text(), QStringLiteral("KS 5"));
    // Index 6 lies outside the lines the window has; the call must simply do nothing.
    window.show_alarm_line(6, QStringLiteral("ignored"));
}

TEST_F(alert_fixture, alternates_red_and_grey_and_beeps_once_per_red_phase)
{
    // Runs in an empty temporary working directory, so the window's sound finds no files left by
    // other tests.
    kestra::test::temp_workdir dir;
    kestra::test::scoped_current_dir cwd(dir.path());
    // The output check returns false, yet beeps are still counted, so the test depends on no sound
    // device.
    window.sound().set_output_check([] { return false; });
    window.open_window();
    EXPECT_FALSE(window.red_phase());
    window.timer_alert_tick();
    EXPECT_TRUE(window.red_phase());
    EXPECT_EQ(window.relay_text_colour(), QColor(255, 0, 0));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(255, 0, 0));
    EXPECT_TRUE(label(QStringLiteral("Image1"))->isVisibleTo(&window));
    window.timer_alert_tick();
    EXPECT_FALSE(window.red_phase());
    EXPECT_EQ(window.relay_text_colour(), QColor(0, 0, 0));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    EXPECT_FALSE(label(QStringLiteral("Image2"))->isVisibleTo(&window));
    window.timer_alert_tick();
    // Three ticks give red, grey, red: two red phases, hence two beeps.
    EXPECT_EQ(window.beeps(), 2) << "one beep per red phase";
}

TEST_F(alert_fixture, reopened_after_a_close_in_the_red_phase_it_sounds_at_its_first_tick)
{
    window.sound().set_output_check([] { return false; });
    window.open_window();
    window.timer_alert_tick();
    ASSERT_TRUE(window.red_phase());
    window.confirm();
    window.open_window();
    EXPECT_FALSE(window.red_phase()) << "every opening starts grey";
    window.timer_alert_tick();
    EXPECT_TRUE(window.red_phase());
    // Tick one of the first opening beeps once (red). The reopening starts grey, and its first
    // tick turns red again, which gives the second beep.
    EXPECT_EQ(window.beeps(), 2) << "the first tick of the new opening sounds";
}

TEST_F(alert_fixture, confirm_and_close_box_both_acknowledge_once)
{
    window.open_window();
    window.findChild<QPushButton*>(QStringLiteral("CmdAck"))->click();
    EXPECT_FALSE(globals.alarm_window_open);
    EXPECT_FALSE(window.findChild<QTimer*>(QStringLiteral("timer_alert"))->isActive());
    // The status line uses the manual clock's time in month-day-year order and ends in CR LF.
    EXPECT_EQ(status.text(), QStringLiteral("06-25-2019 14:03:27 Mainalarm confirmed by operator!\r\n"));

    globals.alarm_latched[1] = true;
    window.open_window();
    window.close();
    EXPECT_FALSE(globals.alarm_window_open);
    EXPECT_TRUE(globals.alarm_latched[1]) << "a standing alarm stays latched";
    // The button and the close box each logged one confirmation, so the log holds the word twice.
    EXPECT_EQ(status.text().count(QStringLiteral("confirmed")), 2);
}

TEST_F(alert_fixture, every_opening_starts_with_clean_lines)
{
    window.open_window();
    window.show_alarm_line(2, QStringLiteral("Engine 3  Mainalarm AC"));
    window.confirm();
    window.open_window();
    EXPECT_FALSE(label(QStringLiteral("lbl_inst1(2)"))->isVisibleTo(&window));
    // The reported text is gone and the hidden line shows its default caption again.
    EXPECT_EQ(label(QStringLiteral("lbl_inst1(2)"))->text(), QStringLiteral("KS 3"));
}
