// The alarm list over a whole station: it appears on a new alarm without the focus, shows every
// alarm not normal in its colours, acknowledges a row or a system, filters, silences, and the
// alarm window's "confirm" acknowledges the main alarms it listed.
#include "alarms/alarm_list.h"
#include "main_window_fixture.h"
#include "ui/alarm/alarm_list_window.h"
#include "ui/alarm/alarm_sound.h"
#include "ui/alarm/alarm_window.h"
#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace kestra;
using namespace kestra::test;

namespace {

struct alarm_list_window_fixture : window_fixture {
    alarm_list_window& list() { return window->alarm_list(); }
    QTableWidget* table() { return list().findChild<QTableWidget*>(QStringLiteral("alarm_table")); }
    QPushButton* button(const char* name) { return list().findChild<QPushButton*>(QString::fromLatin1(name)); }
    QString cell(int row, int column) { return table()->item(row, column)->text(); }
    // Column 1's background is the colour the flashing test reads for each row.
    QColor ground(int row) { return table()->item(row, 1)->background().color(); }
    void status(int slot, const char* word1)
    {
        // Only word1, the hex alarm word, varies in the frame; slot 1 shows as "2: Engine 2" and
        // slot 0 as "1: Engine 1".
        ports[slot]->receive(frame(QByteArray(":08" "V1.23") + word1 + "0000" "0000" "00" "0000" "0000"));
    }
};

TEST_F(alarm_list_window_fixture, a_new_alarm_shows_the_list_without_taking_the_focus)
{
    window->show();
    window->activateWindow();
    // Logging is started first, as in each test here that feeds frames through the ports.
    child<QAction>(QStringLiteral("startstop"))->trigger();
    EXPECT_FALSE(list().isVisible());
    status(1, "0041"); // a pre-alarm DC and its lamp
    EXPECT_TRUE(list().isVisible());
    // The list shows with WA_ShowWithoutActivating, so the main window keeps the focus.
    EXPECT_TRUE(list().testAttribute(Qt::WA_ShowWithoutActivating));
    EXPECT_NE(QApplication::activeWindow(), &list());
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(cell(0, 0), QStringLiteral("2: Engine 2"));
    EXPECT_EQ(cell(0, 1), QStringLiteral("SRE Prealarm DC"));
    EXPECT_EQ(cell(0, 2), QStringLiteral("06-25-2019 14:03:27"));
    EXPECT_EQ(cell(0, 3), QString());
    EXPECT_EQ(cell(0, 4), QStringLiteral("active, unacknowledged"));

    // Closed by the operator, it comes back with the next new alarm only.
    list().close();
    // The same status again raises nothing new, so the closed list stays closed; only system 1's
    // alarm reopens it.
    status(1, "0041");
    EXPECT_FALSE(list().isVisible());
    status(0, "2000");
    EXPECT_TRUE(list().isVisible());
    EXPECT_EQ(cell(0, 0), QStringLiteral("1: Engine 1")) << "the newest alarm on top";
    // From the menu as well.
    list().close();
    child<QAction>(QStringLiteral("alarm_list"))->trigger();
    EXPECT_TRUE(list().isVisible());
}

TEST_F(alarm_list_window_fixture, colours_follow_the_state_and_only_the_unacknowledged_flash)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    status(0, "0001");
    status(1, "0002");
    st->alarms().acknowledge(2, QStringLiteral("main_alarm_dc"), QStringLiteral("operator"));
    status(0, "0000");
    // Set on the alarm list directly rather than through a port frame.
    st->alarms().update(1, 0x0004, 0, true, QStringLiteral("Engine 1")); // a pre-alarm AC, still unacknowledged
    ASSERT_EQ(table()->rowCount(), 3);
    // Rows newest first: pre-alarm AC (active, unacknowledged), main alarm DC (acknowledged),
    // pre-alarm DC (cleared, unacknowledged).
    EXPECT_EQ(cell(2, 4), QStringLiteral("cleared, unacknowledged"));
    // Column 3 was empty while the alarm was active and now holds the time it cleared.
    EXPECT_EQ(cell(2, 3), QStringLiteral("06-25-2019 14:03:27"));
    std::vector<QColor> red_phase, white_phase;
    // Two ticks give one red and one white phase in either order; red_phase() says which one a
    // tick just drew, and the three row colours go into that phase's list.
    for (int phase = 0; phase < 2; ++phase) {
        list().flash_tick();
        auto& grounds = list().red_phase() ? red_phase : white_phase;
        for (int r = 0; r < 3; ++r)
            grounds.push_back(ground(r));
    }
    EXPECT_EQ(red_phase[0], QColor(220, 0, 0));
    EXPECT_EQ(white_phase[0], QColor(Qt::white)) << "active and unacknowledged flashes";
    EXPECT_EQ(red_phase[1], QColor(220, 0, 0));
    EXPECT_EQ(white_phase[1], QColor(220, 0, 0)) << "acknowledged stays red";
    // The oldest row cleared before anyone acknowledged it, so it is amber in both phases.
    EXPECT_EQ(red_phase[2], QColor(255, 191, 0));
    EXPECT_EQ(white_phase[2], QColor(255, 191, 0)) << "cleared and unacknowledged is amber";
}

TEST_F(alarm_list_window_fixture, the_operator_acknowledges_a_row_or_a_system_and_filters_by_system)
{
    st->alarms().update(1, 0x0003, 0, true, QStringLiteral("Engine 1"));
    st->alarms().update(2, 0x0001, 0, true, QStringLiteral("Engine 2"));
    ASSERT_EQ(table()->rowCount(), 3);
    table()->setCurrentCell(2, 0);
    // Row 2 is the oldest row; its id is read before the click so the check does not depend on
    // where the row sits afterwards.
    const QString id = list().row_alarm_id(2);
    button("ack_row")->click();
    // Finds a row's state by system and alarm id; a pair missing from the rows reads as normal.
    const auto state_of = [&](int system, const QString& alarm) {
        for (const alarm_entry& e : st->alarms().rows())
            if (e.system == system && e.alarm_id == alarm)
                return e.state;
        return alarm_state::normal;
    };
    EXPECT_EQ(state_of(1, id), alarm_state::active_acknowledged);
    EXPECT_EQ(list().row_alarm_id(table()->currentRow()), id) << "the selection stays on its alarm";

    // System 2 has the one row from its update, system 1 the two rows of its own.
    list().set_system_filter(2);
    ASSERT_EQ(table()->rowCount(), 1);
    EXPECT_EQ(list().row_system(0), 2);
    list().set_system_filter(1);
    ASSERT_EQ(table()->rowCount(), 2);
    table()->setCurrentCell(0, 0);
    // ack_system acknowledges each row of the selected row's system, here system 1, and leaves
    // system 2's pre-alarm unacknowledged.
    button("ack_system")->click();
    EXPECT_EQ(state_of(1, QStringLiteral("main_alarm_dc")), alarm_state::active_acknowledged);
    EXPECT_EQ(state_of(1, QStringLiteral("prealarm_dc")), alarm_state::active_acknowledged);
    EXPECT_EQ(state_of(2, QStringLiteral("prealarm_dc")), alarm_state::active_unacknowledged);
}

TEST_F(alarm_list_window_fixture, silence_and_the_sound_warning)
{
    st->alarms().update(1, 0x0002, 0, true, QStringLiteral("Engine 1"));
    EXPECT_TRUE(button("silence")->isEnabled());
    button("silence")->click();
    EXPECT_TRUE(st->alarms().silenced());
    // Once silenced, the button stays disabled.
    EXPECT_FALSE(button("silence")->isEnabled());
    QLabel* warning = list().findChild<QLabel*>(QStringLiteral("sound_warning"));
    // The main window passes on what the alarm sound says about itself.
    alarm_sound& sound = window->alarm().sound();
    bool output = true;
    // The output check is replaced so the test decides whether an audio output exists;
    // check_output asks it on each call.
    sound.set_output_check([&output] { return output; });
    sound.check_output();
    // isVisibleTo is used because the list window itself is not shown.
    EXPECT_FALSE(warning->isVisibleTo(&list()));
    output = false;
    sound.check_output();
    EXPECT_TRUE(warning->isVisibleTo(&list()));
    EXPECT_EQ(warning->text(), QStringLiteral("Alarm sound cannot be heard (no audio output)"));
    output = true;
    sound.check_output();
    EXPECT_FALSE(warning->isVisibleTo(&list()));
}

TEST_F(alarm_list_window_fixture, silence_quiets_the_alarm_window_too_until_the_alarm_sounds_again)
{
    alarm_window& alert = window->alarm();
    // With no output each sound is counted as a beep, so beeps() tells how often the window
    // sounded.
    alert.sound().set_output_check([] { return false; }); // every sound a counted beep
    // One red and one white phase per two timer ticks, so n red phases are 2n ticks.
    const auto red_phases = [&](int n) {
        for (int i = 0; i < 2 * n; ++i)
            alert.timer_alert_tick();
    };
    child<QAction>(QStringLiteral("startstop"))->trigger();
    status(1, "0082");
    ASSERT_TRUE(st->globals().alarm_window_open);
    red_phases(1);
    const int heard = alert.beeps();
    EXPECT_EQ(heard, 1);
    button("silence")->click();
    red_phases(3);
    EXPECT_EQ(alert.beeps(), heard) << "blinking, not sounding";
    // Moving the fixture clock by the re-sound time and ticking the alarms ends the silence for an
    // alarm still unacknowledged, so the next red phase beeps once more.
    clk.advance_ms(alarm_list::resound_after_ms);
    st->alarm_tick();
    red_phases(1);
    EXPECT_EQ(alert.beeps(), heard + 1) << "still unacknowledged after the re-sound time";
}

TEST_F(alarm_list_window_fixture, confirming_the_alarm_window_acknowledges_the_main_alarms_it_listed)
{
    child<QAction>(QStringLiteral("startstop"))->trigger();
    status(1, "008B"); // main alarm DC and AC with the lamp, and a pre-alarm DC
    ASSERT_TRUE(st->globals().alarm_window_open);
    window->alarm().confirm();
    // Keyed by alarm id alone, since only the system on slot 1 raised alarms here.
    std::map<QString, alarm_state> states;
    for (const alarm_entry& e : st->alarms().rows())
        states[e.alarm_id] = e.state;
    EXPECT_EQ(states[QStringLiteral("main_alarm_dc")], alarm_state::active_acknowledged);
    EXPECT_EQ(states[QStringLiteral("main_alarm_ac")], alarm_state::active_acknowledged);
    // Confirm acknowledges only the main alarms, so the pre-alarm stays unacknowledged.
    EXPECT_EQ(states[QStringLiteral("prealarm_dc")], alarm_state::active_unacknowledged);
    EXPECT_TRUE(st->status().text().contains(QStringLiteral("Mainalarm confirmed by operator!")));
}

TEST_F(alarm_list_window_fixture, twenty_rows_and_more_are_in_view_on_a_1272_by_937_screen)
{
    // Every bit set in both words on two systems gives the list at least the 30 rows asserted
    // below.
    for (int system = 1; system <= 2; ++system)
        st->alarms().update(system, 0xFFFF, 0xFFFF, false, QStringLiteral("Engine"));
    list().show_without_focus();
    ASSERT_GE(table()->rowCount(), 30);
    EXPECT_LE(list().frameGeometry().width(), 1272);
    // 40 of the 937 pixels are left for the title bar.
    EXPECT_LE(list().frameGeometry().height(), 937 - 40) << "room for a title bar";
    int in_view = 0;
    for (int r = 0; r < table()->rowCount(); ++r) {
        const int top = table()->rowViewportPosition(r);
        // A row counts only when it is whole inside the viewport: top at 0 or below it and bottom
        // within the viewport height.
        if (top >= 0 && top + table()->rowHeight(r) <= table()->viewport()->height())
            ++in_view;
    }
    EXPECT_GE(in_view, 20);
}

} // namespace
