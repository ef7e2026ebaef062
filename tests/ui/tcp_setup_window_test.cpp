/*
 * Runs the TCP setup window on a real modbus_gateway whose ini file lives in a temporary folder,
 * with every prompt recorded instead of shown. Each test types into a line edit, clicks a button,
 * check box or menu action, and then reads back what the window shows, what the ini file holds,
 * what station_settings holds and which messages were recorded. Typing is imitated by setting the
 * text and then emitting textEdited by hand, because QLineEdit::setText does not emit that signal.
 * The fixture sets the address and port before start_up, so the window opens showing them.
 */
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "gateway/modbus_gateway.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/gateway/tcp_setup_window.h"
#include <QAction>
#include <QCheckBox>
#include <QLabel>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// Members are built in declaration order and destroyed in reverse, so ini can use dir, and window
// is destroyed before the gateway it was built on.
struct tcp_window_fixture : ::testing::Test {
    kestra::test::temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;
    sensor_channel_table channels;
    kestra::test::recording_prompts prompts;
    std::unique_ptr<modbus_gateway> gateway;
    std::unique_ptr<tcp_setup_window> window;

    void SetUp() override
    {
        settings.IPAdr = QStringLiteral("127.0.0.1");
        settings.IPport = 502;
        gateway = std::make_unique<modbus_gateway>(ini, settings, globals, channels, tick_timer::mode::manual);
        gateway->start_up();
        window = std::make_unique<tcp_setup_window>(*gateway, prompts);
    }
    QLineEdit* edit(const char* name) { return window->findChild<QLineEdit*>(QString::fromLatin1(name)); }
    // Imitates a user's edit. setText alone sends no textEdited, and the window reacts only to
    // that signal; the text goes through fromLatin1, so each byte becomes one character.
    void type(const char* name, const char* text)
    {
        edit(name)->setText(QString::fromLatin1(text));
        emit edit(name)->textEdited(edit(name)->text());
    }
};
} // namespace

// Both values are out of range: the port 70000 is clamped to 65535 and the register base 63000 to
// 62300. After the save, the edits, the ini file and station_settings must all hold the clamped
// values.
TEST_F(tcp_window_fixture, save_clamps_the_fields_and_shows_the_clamped_values)
{
    EXPECT_EQ(edit("Txt_IPadr")->text(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(edit("Txt_regnumber")->text(), QStringLiteral("123"));
    type("Txt_IPport", "70000");
    type("Txt_regbase", "63000");
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    EXPECT_EQ(edit("Txt_IPport")->text(), QStringLiteral("65535"));
    EXPECT_EQ(edit("Txt_regbase")->text(), QStringLiteral("62300"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPPort")), QStringLiteral("65535"));
    EXPECT_EQ(settings.REGBase, 62300);
}

// Check4 switches to automatic transmission: the manual frame is disabled, its title changes and
// IPsysstat becomes 1. A second click enables the frame again.
TEST_F(tcp_window_fixture, automatic_transmission_takes_the_manual_area)
{
    auto* frame = window->findChild<QGroupBox*>(QStringLiteral("IP_Test_Frame"));
    EXPECT_TRUE(frame->isEnabled());
    EXPECT_EQ(frame->title(), QStringLiteral("TCP IP manual transmission to holding registers"));
    window->findChild<QCheckBox*>(QStringLiteral("Check4"))->click();
    EXPECT_FALSE(frame->isEnabled());
    EXPECT_EQ(frame->title(), QStringLiteral("TCP IP FC16 transmission to holding registers"));
    EXPECT_EQ(settings.IPsysstat, 1);
    window->findChild<QCheckBox*>(QStringLiteral("Check4"))->click();
    EXPECT_TRUE(frame->isEnabled());
}

// close() stands for the title bar's X. The window refuses it, stays visible and records exactly
// one message; only Cmd_close hides the window.
TEST_F(tcp_window_fixture, close_box_is_refused_and_close_hides)
{
    window->show();
    window->close();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("User tries to close the form via the \"X\" ! Please use 'close' button below !"));
    window->findChild<QPushButton*>(QStringLiteral("Cmd_close"))->click();
    EXPECT_FALSE(window->isVisible());
    gateway->status().show(QStringLiteral("Connected"), status_green);
    EXPECT_EQ(edit("Text5")->text(), QStringLiteral("Connected")) << "the status box follows while hidden";
}

// Ω is outside Windows-1252, so the save is refused and the message names the character and its
// code point. Neither the ini file nor settings.IPAdr changes.
TEST_F(tcp_window_fixture, save_refuses_a_text_windows_1252_cannot_hold)
{
    // type() cannot be used here, because its fromLatin1 conversion cannot produce Ω.
    edit("Txt_IPadr")->setText(QStringLiteral("plc-Ω.local"));
    emit edit("Txt_IPadr")->textEdited(edit("Txt_IPadr")->text());
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Target IP address: the character \"Ω\" (U+03A9)")));
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPAdr")), QString()) << "nothing is saved";
    EXPECT_EQ(settings.IPAdr, QStringLiteral("127.0.0.1"));

    type("Txt_IPadr", "plc-\xa7.local"); // § is in the code page
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    // The count is still 1, so the accepted save added no message.
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPAdr")), QStringLiteral("plc-§.local"));
}

// insert() is used because it respects the edit's maximum length: 80 typed characters are cut to
// 69 in each field, from the address to the first and last register boxes. The status box Text5
// has no such cap and shows all 101 characters.
TEST_F(tcp_window_fixture, typed_fields_hold_what_a_settings_value_can_and_the_status_stays_whole)
{
    const QString long_text(80, QLatin1Char('7'));
    for (const char* name : {"Txt_IPadr", "Txt_IPport", "Txt_regbase", "Txt_sendbase", "Txt_regnumber", "Text4(0)", "Text4(122)"}) {
        edit(name)->setText(QString());
        edit(name)->insert(long_text);
        EXPECT_EQ(edit(name)->text().size(), 69) << name;
    }
    const QString status = QStringLiteral("Connection refused by ") + QString(80, QLatin1Char('x'));
    gateway->status().show(status, status_green);
    EXPECT_EQ(edit("Text5")->text(), status);
}

// Each register row label is the start register plus 11 times the row index. With start 100, row 2
// shows 100 + 22 = 122, and box 13's tooltip shows 100 + 13. An empty start counts as 0; 70000 is
// clamped to 65410, so row 11 shows 65410 + 121 = 65531.
TEST_F(tcp_window_fixture, register_rows_are_numbered_from_the_start_register)
{
    auto row = [&](int r) { return window->findChild<QLabel*>(QStringLiteral("register_row(%1)").arg(r))->text(); };
    struct numbering {
        const char* start;
        QString first_row;
        QString third_row;
        QString tooltip_of_box_13;
    };
    // The boxes stand for the registers the next read or write uses: the start as the gateway
    // clamps it.
    for (const numbering& n : {numbering{"100", "100", "122", "Register 113"}, numbering{"", "0", "22", "Register 13"},
                               numbering{"70000", "65410", "65432", "Register 65423"}}) {
        type("Txt_sendbase", n.start);
        EXPECT_EQ(row(0), n.first_row) << n.start;
        EXPECT_EQ(row(2), n.third_row) << n.start;
        EXPECT_EQ(edit("Text4(13)")->toolTip(), n.tooltip_of_box_13) << n.start;
    }
    EXPECT_EQ(row(11), QStringLiteral("65531")) << "the last row holds boxes 121 and 122";
    // A start set through the gateway rather than typed is shown only after mirror() copies the
    // gateway's fields into the window.
    gateway->set_field(&tcp_setup_fields::Txt_sendbase, QStringLiteral("2000"));
    window->mirror();
    EXPECT_EQ(row(1), QStringLiteral("2011")) << "a start set by the station renumbers too";
}

// Triggering the action already in force a second time must leave it checked, with the other two
// unchecked. Choosing medium writes IPRefresh 1 to the ini file, and choosing fast makes
// checked_refresh() return 2.
TEST_F(tcp_window_fixture, the_data_refresh_entry_in_force_stays_checked_when_chosen_again)
{
    auto rate = [&](const char* name) { return window->findChild<QAction*>(QString::fromLatin1(name)); };
    rate("medium")->trigger();
    rate("medium")->trigger();
    EXPECT_TRUE(rate("medium")->isChecked());
    EXPECT_FALSE(rate("slow")->isChecked());
    EXPECT_FALSE(rate("fast")->isChecked());
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPRefresh")), QStringLiteral("1"));
    rate("fast")->trigger();
    EXPECT_TRUE(rate("fast")->isChecked());
    EXPECT_FALSE(rate("medium")->isChecked());
    EXPECT_EQ(gateway->checked_refresh(), 2);
}

// A settings file that cannot be written (its folder gone, a read-only or full disk) is said
// once, with the system's reason; the values hold for this run.
TEST_F(tcp_window_fixture, a_save_the_file_cannot_take_is_said_once_with_the_reason)
{
    // The ini path points into a subfolder that does not exist, so every write fails. This second
    // gateway shares the fixture's settings, globals and channels.
    const ini_store nowhere(dir.file(QStringLiteral("gone/Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    modbus_gateway lost(nowhere, settings, globals, channels, tick_timer::mode::manual);
    lost.start_up();
    tcp_setup_window w(lost, prompts);
    auto* port = w.findChild<QLineEdit*>(QStringLiteral("Txt_IPport"));
    port->setText(QStringLiteral("1502"));
    emit port->textEdited(port->text());
    w.findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
    // The critical message is built from the file path and the store's own failure reason, and
    // that reason must not be empty.
    EXPECT_EQ(prompts.messages[0].text, settings_not_saved_text(nowhere.file_path(), nowhere.write_failure()));
    EXPECT_FALSE(nowhere.write_failure().isEmpty());
    // The port still reaches station_settings in memory even though the file was not written.
    EXPECT_EQ(settings.IPport, 1502);

    prompts.messages.clear();
    // The fixture's window writes to the working ini file, so its save raises no message.
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    EXPECT_TRUE(prompts.messages.empty()) << "a save that went through says nothing";
}
