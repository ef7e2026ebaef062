#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "gateway/modbus_gateway.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/gateway/tcp_setup_window.h"
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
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
    void type(const char* name, const char* text)
    {
        edit(name)->setText(QString::fromLatin1(text));
        emit edit(name)->textEdited(edit(name)->text());
    }
};
} // namespace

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

TEST_F(tcp_window_fixture, save_refuses_a_text_windows_1252_cannot_hold)
{
    edit("Txt_IPadr")->setText(QStringLiteral("plc-Ω.local"));
    emit edit("Txt_IPadr")->textEdited(edit("Txt_IPadr")->text());
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Target IP address: the character \"Ω\" (U+03A9)")));
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPAdr")), QString()) << "nothing is saved";
    EXPECT_EQ(settings.IPAdr, QStringLiteral("127.0.0.1"));

    type("Txt_IPadr", "plc-\xa7.local"); // § is in the code page
    window->findChild<QPushButton*>(QStringLiteral("Cmd_save"))->click();
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(ini.read_setting(QStringLiteral("IPAdr")), QStringLiteral("plc-§.local"));
}
