/*
 * Builds three small dialogs on their own, each from plain station data: the print selection, the
 * status text window and the inhibit restart question. It checks which choices they offer, what
 * they pass back and how they show the operator's text.
 */
#include "channel/station_globals.h"
#include "station/status_text.h"
#include "ui/main/inhibit_restart_dialog.h"
#include "ui/main/print_selection_dialog.h"
#include "ui/main/status_text_window.h"
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace kestra;

TEST(print_selection_dialog, offers_configured_systems_and_remembers_the_choice)
{
    station_globals globals;
    // Two systems: options 0 and 1 are enabled and option 2 is not.
    globals.sensor_count = 2;
    sensor_channel_table channels;
    channels[1].location = QStringLiteral("Engine 2");
    // The dialog keeps its choice in this variable, which outlives it, so a second dialog opens on
    // the choice made in the first.
    int16_t selection = 0;
    QList<int> printed;
    {
        // The block destroys the first dialog before the second is built. OK hands the chosen slot
        // to the callback.
        print_selection_dialog w(globals, channels, selection, [&](int slot) { printed << slot; });
        auto* o1 = w.findChild<QRadioButton*>(QStringLiteral("optPrint(1)"));
        // The option text names the 1-based system and the location of channels[1].
        EXPECT_EQ(o1->text(), QStringLiteral("Sensor 2:   Engine 2"));
        EXPECT_TRUE(w.findChild<QRadioButton*>(QStringLiteral("optPrint(0)"))->isChecked());
        EXPECT_FALSE(w.findChild<QRadioButton*>(QStringLiteral("optPrint(2)"))->isEnabled());
        o1->click();
        w.findChild<QPushButton*>(QStringLiteral("Cmd_ok"))->click();
    }
    EXPECT_EQ(printed, QList<int>{1});
    print_selection_dialog again(globals, channels, selection, [&](int slot) { printed << slot; });
    EXPECT_TRUE(again.findChild<QRadioButton*>(QStringLiteral("optPrint(1)"))->isChecked());
    again.findChild<QPushButton*>(QStringLiteral("cmd_cancel"))->click();
    // Cancel does not call the callback, so the count stays at one.
    EXPECT_EQ(printed.size(), 1);
}

TEST(status_text_window, shows_the_text_as_of_opening_until_refresh)
{
    status_text status;
    status.append_line(QStringLiteral("first"));
    // The window takes the text as it is at construction, so "second", appended afterwards, only
    // shows after the refresh click.
    status_text_window w(status);
    status.append_line(QStringLiteral("second"));
    EXPECT_EQ(w.shown_text(), QStringLiteral("first\n"));
    w.findChild<QPushButton*>(QStringLiteral("Cmdrefresh"))->click();
    EXPECT_EQ(w.shown_text(), QStringLiteral("first\nsecond\n"));
}

TEST(inhibit_restart_dialog, names_the_system_it_asks_about_as_typed)
{
    // The & and <b> must come through verbatim; the label's plain text format keeps <b> from being
    // read as markup.
    inhibit_restart_dialog dialog(QStringLiteral("Sensor 2: Oil & <b>Gas</b>"));
    auto* system = dialog.findChild<QLabel*>(QStringLiteral("system"));
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->text(), QStringLiteral("Sensor 2: Oil & <b>Gas</b>"));
    EXPECT_EQ(system->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("Label1"))->text(), QStringLiteral("Restart Alarm Inhibit Time"));
}
