/*
 * Tests setup_dialog over a fixture station with two sensors, three discovered serial ports and
 * port choices for two rows. Prompts are recorded, and the trace and browse callbacks are lambdas
 * the tests control. Each test opens the dialog, drives widgets by object name and then checks
 * channels, globals, settings, menus and the ini file. Radio and check switches, browse results
 * and XY chart items act at once and survive cancel. Typed fields reach the structures only on OK.
 * A text refused on OK leaves everything unsaved and the dialog open.
 */
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "station/menu_model.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/config/location_field.h"
#include "ui/config/setup_dialog.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// By-id link of port 4 only. The pinning tests expect it stored under the key "COM4".
const char prolific_link[] = "/dev/serial/by-id/usb-Prolific_PL2303-if00-port0";

struct setup_fixture : ::testing::Test {
    kestra::test::temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_globals globals;
    station_settings settings;
    sensor_channel_table channels;
    menu_model menus;
    kestra::test::recording_prompts prompts;
    // Each trace callback call is recorded as "<trace> <on>", with on formatted as 0 or 1, for
    // example "3 0".
    QStringList trace_calls;
    // What the browse callback returns. Empty stands for a cancelled browse.
    QString browse_answer;

    void SetUp() override
    {
        globals.sensor_count = 2;
        // Each entry gives a port number, a device, an optional description and an optional by-id
        // link. Port 3 has a description and port 4 has a link.
        globals.serial_port_list = {{1, QStringLiteral("/dev/ttyS0"), {}, {}},
                                     {3, QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), {}},
                                     {4, QStringLiteral("/dev/ttyUSB1"), {}, QString::fromLatin1(prolific_link)}};
        // Row 0 uses port 3, which is in the list.
        globals.com_ports[0] = 3;
        // Port 2 is not listed, so row 1's drop-down opens with no selection.
        globals.com_ports[1] = 2; // no longer present
        channels[0].location = QStringLiteral("Engine 1");
        channels[1].location = QStringLiteral("Engine 2");
        // Only sensor 1 has reported status, so only its parameter tab is enabled.
        channels[0].status_received = true;
    }
    std::unique_ptr<setup_dialog> open()
    {
        // The callbacks are passed in this order: trace switch, then browse. The browse lambda
        // ignores its arguments and returns browse_answer.
        return std::make_unique<setup_dialog>(setup_dialog::parts{
            globals, settings, channels, ini, menus, prompts,
            [this](int trace, bool on) { trace_calls << QStringLiteral("%1 %2").arg(trace).arg(on); },
            [this](QWidget*, const QString&) { return browse_answer; }, nullptr});
    }
    template <typename T>
    static T* child(setup_dialog& w, const char* name)
    {
        return w.findChild<T*>(QString::fromLatin1(name));
    }
};
} // namespace

// Tab 1 is captioned from the 1-based sensor number and the location. Tab 3 lies beyond the sensor
// count of 2 and reads "No sensor".
TEST_F(setup_fixture, ports_tabs_and_rows_follow_the_station)
{
    auto w = open();
    auto* tabs = child<QTabWidget>(*w, "SSTab");
    EXPECT_EQ(tabs->currentIndex(), 0);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("1 : Engine 1"));
    EXPECT_TRUE(tabs->isTabEnabled(1));
    EXPECT_FALSE(tabs->isTabEnabled(2)) << "no status frame yet";
    EXPECT_EQ(tabs->tabText(3), QStringLiteral("No sensor"));
    auto* com0 = child<QComboBox>(*w, "Select_com(0)");
    // The drop-downs list the ports in list order. Port 3 shows its description before the device,
    // and the others show only the device.
    ASSERT_EQ(com0->count(), 3);
    EXPECT_EQ(com0->itemText(0), QStringLiteral("COM1 — /dev/ttyS0"));
    EXPECT_EQ(com0->itemText(2), QStringLiteral("COM4 — /dev/ttyUSB1"));
    EXPECT_EQ(com0->currentText(), QStringLiteral("COM3 — FT232R USB UART, /dev/ttyUSB0"));
    EXPECT_EQ(child<QComboBox>(*w, "Select_com(1)")->currentIndex(), -1);
    // Row index 1 lies within the count of 2, so its location is editable. Row index 2 does not,
    // so its location is disabled.
    EXPECT_TRUE(child<QLineEdit>(*w, "Text_sensor_loc(1)")->isEnabled());
    EXPECT_FALSE(child<QLineEdit>(*w, "Text_sensor_loc(2)")->isEnabled());
}

// While logging, the dialog opens on tab 1 and locks the port frame, the XY_Chart menu, the sensor
// count and the event-path browse.
TEST_F(setup_fixture, while_logging_the_settings_are_locked)
{
    globals.logging_active = true;
    auto w = open();
    EXPECT_EQ(child<QTabWidget>(*w, "SSTab")->currentIndex(), 1);
    EXPECT_FALSE(child<QGroupBox>(*w, "frame_comport")->isEnabled());
    EXPECT_FALSE(child<QMenu>(*w, "XY_Chart")->isEnabled());
    EXPECT_FALSE(child<QSpinBox>(*w, "Text_num_sensors")->isEnabled());
    EXPECT_FALSE(child<QPushButton>(*w, "cmd_browse_evtpath")->isEnabled());
}

TEST_F(setup_fixture, sensor_count_then_cancel_keeps_the_count_and_ok_saves)
{
    auto w = open();
    auto* count = child<QSpinBox>(*w, "Text_num_sensors");
    EXPECT_EQ(count->value(), 2);
    EXPECT_EQ(count->minimum(), 0);
    EXPECT_EQ(count->maximum(), 6);
    child<QLineEdit>(*w, "Text_sensor_loc(0)")->setText(QStringLiteral("Engine A"));
    // Raising the count to 3 enables row 2 without resetting text already typed in row 0.
    count->setValue(3);
    EXPECT_TRUE(child<QLineEdit>(*w, "Text_sensor_loc(2)")->isEnabled());
    EXPECT_EQ(child<QLineEdit>(*w, "Text_sensor_loc(0)")->text(), QStringLiteral("Engine A")) << "typed text survives";
    // Cancel leaves both the count and the location typed in row 0 as they were.
    child<QPushButton>(*w, "cmd_cancel")->click();
    EXPECT_EQ(globals.sensor_count, 2);
    EXPECT_EQ(channels[0].location, QStringLiteral("Engine 1"));

    auto w2 = open();
    child<QSpinBox>(*w2, "Text_num_sensors")->setValue(3);
    // Index 2 is the third listed port, so row 2 is saved as port 4.
    child<QComboBox>(*w2, "Select_com(2)")->setCurrentIndex(2);
    child<QLineEdit>(*w2, "Text_sensor_loc(2)")->setText(QStringLiteral("Engine 3"));
    child<QPushButton>(*w2, "cmd_OK")->click();
    EXPECT_EQ(globals.sensor_count, 3);
    EXPECT_EQ(globals.com_ports[2], 4);
    EXPECT_EQ(globals.com_ports[1], 2) << "a drop-down without selection keeps the configured number";
    // start_channel_enabled follows the new count: index 2 is on and index 3 is off.
    EXPECT_TRUE(menus.start_channel_enabled[2]);
    EXPECT_FALSE(menus.start_channel_enabled[3]);
    // ini keys are 1-based: row 2 is saved under "location 3" and row 1 under "comport 2".
    EXPECT_EQ(ini.read_setting(QStringLiteral("location 3")), QStringLiteral("Engine 3"));
    EXPECT_EQ(ini.read_setting(QStringLiteral("comport 2")), QStringLiteral("2"));
}

// However the paths are spelled: the two systems' lines would interleave under one header.
TEST_F(setup_fixture, two_rows_naming_one_log_file_are_refused_with_both_systems_named)
{
    auto w = open();
    // Both rows now carry the location "Engine 1". The relative path "logs/" and the absolute path
    // under dir.path() are expected to name the same log file.
    child<QLineEdit>(*w, "Text_sensor_loc(1)")->setText(QStringLiteral("Engine 1"));
    child<QLineEdit>(*w, "Text_logfile_path(0)")->setText(QStringLiteral("logs/"));
    child<QLineEdit>(*w, "Text_logfile_path(1)")->setText(dir.path() + QStringLiteral("/logs/"));
    child<QPushButton>(*w, "cmd_OK")->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::warning);
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Sensor 1 and Sensor 2 would write their measurement logs")))
        << prompts.messages[0].text.toStdString();
    EXPECT_NE(w->result(), QDialog::Accepted);
    // The refusal applies nothing, so neither the file nor channel 1's location changes.
    EXPECT_FALSE(QFile::exists(ini.file_path())) << "nothing is saved";
    EXPECT_EQ(channels[1].location, QStringLiteral("Engine 2"));

    // Two systems without a location share a log path without sharing a file.
    child<QLineEdit>(*w, "Text_sensor_loc(0)")->setText(QString());
    child<QLineEdit>(*w, "Text_sensor_loc(1)")->setText(QString());
    // With both locations blank, the same paths pass: no second message appears and the dialog is
    // accepted.
    child<QPushButton>(*w, "cmd_OK")->click();
    EXPECT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(w->result(), QDialog::Accepted);
}

TEST_F(setup_fixture, a_save_the_file_cannot_take_is_said_once_and_the_values_hold)
{
    // The directory is missing, so writing fails. The trace callback is null, since no chart item
    // is used.
    const ini_store nowhere(dir.file(QStringLiteral("gone/Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    setup_dialog w(setup_dialog::parts{globals, settings, channels, nowhere, menus, prompts, nullptr,
                                       [](QWidget*, const QString&) { return QString(); }, nullptr});
    w.findChild<QLineEdit*>(QStringLiteral("Text_sensor_loc(0)"))->setText(QStringLiteral("Engine A"));
    w.findChild<QPushButton*>(QStringLiteral("cmd_OK"))->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
    // The single critical prompt is built by settings_not_saved_text from the path and
    // write_failure(), and it contains the full path.
    EXPECT_EQ(prompts.messages[0].text, settings_not_saved_text(nowhere.file_path(), nowhere.write_failure()));
    EXPECT_TRUE(prompts.messages[0].text.contains(dir.file(QStringLiteral("gone/Kestra-Logger.ini"))));
    // The location reaches the channel even though the file refused the save.
    EXPECT_EQ(channels[0].location, QStringLiteral("Engine A"));
}

TEST_F(setup_fixture, locations_never_become_paths)
{
    auto w = open();
    auto* loc = child<QLineEdit>(*w, "Text_sensor_loc(0)");
    loc->setText(QString());
    // Inserting character by character passes each keystroke through the field's input filter, and
    // no slash or backslash gets in.
    for (const char* t : {"a/b", "..\\x"})
        for (const char* c = t; *c; ++c)
            loc->insert(QString(QLatin1Char(*c)));
    EXPECT_FALSE(loc->text().contains(QLatin1Char('/')));
    EXPECT_FALSE(loc->text().contains(QLatin1Char('\\')));
    // setText bypasses no check on save: ".." as a whole location is not taken, and the old
    // location stays.
    loc->setText(QStringLiteral(".."));
    w->save_parameter();
    EXPECT_EQ(channels[0].location, QStringLiteral("Engine 1"));
    // 69 matches the longest location used in the ellipsis test below.
    EXPECT_EQ(loc->maxLength(), 69);
}

TEST_F(setup_fixture, immediate_switches_and_browse)
{
    // An eventfile_ena_saved of 2 matches neither Opt_event button, so both start unchecked. A
    // speedbar_mode of 5 shows Opt_diffmode(1) checked.
    settings.eventfile_ena_saved = 2;
    settings.speedbar_mode = 5;
    auto w = open();
    EXPECT_FALSE(child<QRadioButton>(*w, "Opt_event(0)")->isChecked());
    EXPECT_FALSE(child<QRadioButton>(*w, "Opt_event(1)")->isChecked());
    EXPECT_TRUE(child<QRadioButton>(*w, "Opt_diffmode(1)")->isChecked());
    child<QRadioButton>(*w, "Opt_event(1)")->click();
    child<QRadioButton>(*w, "Opt_diffmode(0)")->click();
    child<QCheckBox>(*w, "Check_tst(1)")->click();
    // The clicks set eventfile_ena_saved to 1, set speedbar_mode to 0 and make channel 1's test
    // signal visible, all without OK.
    EXPECT_EQ(settings.eventfile_ena_saved, 1);
    EXPECT_EQ(settings.speedbar_mode, 0);
    EXPECT_TRUE(channels[1].tstsig_visible);

    browse_answer = QStringLiteral("/data/logs");
    child<QPushButton>(*w, "cmd_browse_path(0)")->click();
    // The browsed directory gets a trailing slash appended before it is stored.
    EXPECT_EQ(channels[0].log_path, QStringLiteral("/data/logs/"));
    browse_answer.clear();
    child<QPushButton>(*w, "cmd_browse_path(1)")->click();
    // An empty browse answer counts as cancelled, and the path stays empty.
    EXPECT_EQ(channels[1].log_path, QString()) << "cancelled browse changes nothing";
    child<QPushButton>(*w, "cmd_cancel")->click();
    EXPECT_EQ(channels[0].log_path, QStringLiteral("/data/logs/")) << "browse acts at once";
    EXPECT_EQ(settings.eventfile_ena_saved, 1) << "cancel does not undo the switches";
}

TEST_F(setup_fixture, xy_chart_items_write_their_key_and_switch_the_trace)
{
    // xy_tmv 1 makes the TvmV item start checked.
    settings.xy_tmv = 1;
    auto w = open();
    QAction* tmv = w->xy_chart_item(QStringLiteral("TvmV"));
    QAction* tha = w->xy_chart_item(QStringLiteral("th_a"));
    EXPECT_TRUE(tmv->isChecked());
    EXPECT_FALSE(tha->isChecked());
    tmv->trigger();
    tha->trigger();
    EXPECT_FALSE(tmv->isChecked());
    EXPECT_TRUE(tha->isChecked());
    // Each trigger toggles its item and calls the trace callback once: TvmV off gives "3 0" and
    // th_a on gives "0 1".
    EXPECT_EQ(trace_calls, (QStringList{"3 0", "0 1"}));
    EXPECT_EQ(ini.read_setting(QStringLiteral("xy_tmv")), QStringLiteral("0"));
    // Each trigger writes its key at once, in trigger order, and the file holds only those two
    // keys.
    EXPECT_EQ(dir.get(QStringLiteral("Kestra-Logger.ini")), kestra::test::crlf_lines("[Kestra-Logger]\nxy_tmv= 0\nxy_tha= 1\n"));
}

TEST_F(setup_fixture, parameter_tab_shows_na_and_firing_captions)
{
    sensor_channel& ch = channels[0];
    // Worked captions: ENGINETYPE 4 shows "4 stroke", CYLCONF 2 shows "V-cylinder", and the firing
    // orders 203, 105 and 7 show "B3", "A5" and "7".
    ch.ENGINETYPE = 4;
    ch.CYLCONF = 2;
    ch.NUMZYL = 3;
    ch.FIRINGORDER[0] = 203;
    ch.FIRINGORDER[1] = 105;
    ch.FIRINGORDER[2] = 7;
    // params_loaded marks the record as filled, so these values are shown rather than a blank
    // record.
    ch.params_loaded = true;
    ch.THEFF_ALM = 9999;
    ch.ALMINHIBIT_TIME = 120;
    ch.EVASNR = QStringLiteral("inactive");
    auto w = open();
    // Parameter fields are named "param(<row>,<caption>)" after their caption text.
    auto field = [&](const char* label) {
        return w->findChild<QLineEdit*>(QStringLiteral("param(0,%1)").arg(QString::fromLatin1(label)))->text();
    };
    EXPECT_EQ(field("Engine type"), QStringLiteral("4 stroke"));
    EXPECT_EQ(field("Engine arrangement"), QStringLiteral("V-cylinder"));
    EXPECT_EQ(field("Alarmlevel1 AC"), QStringLiteral("NA"));
    EXPECT_EQ(field("Theff for DC measuring"), QStringLiteral("NA"));
    EXPECT_EQ(field("Start alarminhibit time"), QStringLiteral("120"));
    EXPECT_EQ(field("Evaluator serial number"), QStringLiteral("inactive"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text_zundfolge(0,0)"))->text(), QStringLiteral("B3"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text_zundfolge(0,1)"))->text(), QStringLiteral("A5"));
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("Text_zundfolge(0,2)"))->text(), QStringLiteral("7"));
}

TEST_F(setup_fixture, a_port_numbered_by_discovery_is_pinned_to_its_device_when_chosen)
{
    auto w = open();
    // Index 2 is port 4, the one entry with a by-id link.
    child<QComboBox>(*w, "Select_com(1)")->setCurrentIndex(2);
    child<QPushButton>(*w, "cmd_OK")->click();
    // The comport key keeps the number, and the link is stored separately under "COM4".
    EXPECT_EQ(ini.read_setting(QStringLiteral("comport 2")), QStringLiteral("4")) << "the stored value stays the number";
    EXPECT_EQ(ini.read_setting(QStringLiteral("COM4")), QString::fromLatin1(prolific_link));
    // Ports 3 and 1 have no link, so they get no COM key.
    EXPECT_EQ(ini.read_setting(QStringLiteral("COM3")), QString()) << "a port with a fixed number needs no key";
    EXPECT_EQ(ini.read_setting(QStringLiteral("COM1")), QString());
}

TEST_F(setup_fixture, a_port_of_a_row_beyond_the_sensor_count_is_not_pinned)
{
    // Row 3 lies beyond the sensor count of 2, so its port 4 does not produce a COM4 key.
    globals.com_ports[3] = 4;
    auto w = open();
    child<QPushButton>(*w, "cmd_OK")->click();
    EXPECT_EQ(ini.read_setting(QStringLiteral("COM4")), QString());
}

namespace {
struct typed_text_case {
    const char* name;
    const char* field;
    QString text;
    // When set, this is a piece of text the warning must contain: the refused character with its
    // code point, or the field's name.
    QString refused_char; // empty: the text is taken
};

// Makes gtest print only the case name for a parameter, instead of the whole struct.
void PrintTo(const typed_text_case& c, std::ostream* os) { *os << c.name; }

class setup_typed_text : public setup_fixture, public ::testing::WithParamInterface<typed_text_case> {};

// Every case sets one field and clicks OK. An empty refused_char means acceptance, with no prompt
// and the file written.
TEST_P(setup_typed_text, text_windows_1252_cannot_hold_is_refused_on_ok)
{
    const typed_text_case& c = GetParam();
    auto w = open();
    auto* field = child<QLineEdit>(*w, c.field);
    field->setText(c.text);
    child<QPushButton>(*w, "cmd_OK")->click();
    if (c.refused_char.isEmpty()) {
        EXPECT_TRUE(prompts.messages.empty());
        EXPECT_EQ(w->result(), QDialog::Accepted);
        EXPECT_TRUE(QFile::exists(ini.file_path()));
        return;
    }
    // A refusal gives one warning, keeps the dialog open and leaves all structures and the file
    // untouched.
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::warning);
    EXPECT_TRUE(prompts.messages[0].text.contains(c.refused_char)) << prompts.messages[0].text.toStdString();
    EXPECT_NE(w->result(), QDialog::Accepted) << "the dialog stays open to change the text";
    EXPECT_FALSE(QFile::exists(ini.file_path())) << "nothing is saved while one text is refused";
    EXPECT_EQ(channels[0].location, QStringLiteral("Engine 1"));
    EXPECT_EQ(channels[1].log_path, QString());
    EXPECT_EQ(settings.evtpath, QString());
}

// Windows-1252 holds "€", so those cases pass, while Ω, CJK and emoji are refused. Tab and U+001F
// are refused as control characters. "." and ".." are refused only as a whole location, and
// "..Aux.." passes.
INSTANTIATE_TEST_SUITE_P(
    fields, setup_typed_text,
    ::testing::Values(typed_text_case{"euro_sign_in_a_location", "Text_sensor_loc(0)", QStringLiteral("Motor € 1"), {}},
                      typed_text_case{"omega_in_a_location", "Text_sensor_loc(0)", QStringLiteral("Motor Ω"), QStringLiteral("\"Ω\" (U+03A9)")},
                      typed_text_case{"tab_in_a_location", "Text_sensor_loc(1)", QStringLiteral("Line\t2"), QStringLiteral("U+0009")},
                      typed_text_case{"unit_separator_in_a_location", "Text_sensor_loc(1)", QStringLiteral("Pump\x1f"), QStringLiteral("Sensor 2 location")},
                      typed_text_case{"cjk_in_a_log_path", "Text_logfile_path(1)", QStringLiteral("/data/中/"), QStringLiteral("\"中\" (U+4E2D)")},
                      typed_text_case{"euro_sign_in_a_log_path", "Text_logfile_path(1)", QStringLiteral("/data/€uro/"), {}},
                      typed_text_case{"emoji_in_a_relay_text", "Text_alm1(0)", QStringLiteral("Öl 🚢"), QStringLiteral("\"🚢\" (U+1F6A2)")},
                      typed_text_case{"omega_in_a_relay_text", "Text_alm2(1)", QStringLiteral("Ω"), QStringLiteral("Sensor 2 Alarmrel 2 text")},
                      typed_text_case{"omega_in_the_event_path", "Text_evtlogfile_path", QStringLiteral("/var/Ωlog/"), QStringLiteral("All events logfile path")},
                      typed_text_case{"dot_as_a_location", "Text_sensor_loc(0)", QStringLiteral("."), QStringLiteral("Sensor 1 location: \".\" names a directory")},
                      typed_text_case{"dot_dot_as_a_location", "Text_sensor_loc(1)", QStringLiteral(".."), QStringLiteral("Sensor 2 location: \"..\" names a directory")},
                      typed_text_case{"dots_within_a_location", "Text_sensor_loc(0)", QStringLiteral("..Aux.."), {}}),
    [](const auto& info) { return std::string(info.param.name); });
} // namespace

// A browsed directory is checked when chosen: the Ω path is stored nowhere, and each browse gives
// its own message.
TEST_F(setup_fixture, a_directory_windows_1252_cannot_hold_is_refused_when_chosen)
{
    auto w = open();
    browse_answer = QStringLiteral("/data/Ωlogs");
    child<QPushButton>(*w, "cmd_browse_path(0)")->click();
    child<QPushButton>(*w, "cmd_browse_evtpath")->click();
    EXPECT_EQ(channels[0].log_path, QString()) << "the next log would go elsewhere";
    EXPECT_EQ(child<QLineEdit>(*w, "Text_logfile_path(0)")->text(), QString());
    EXPECT_EQ(child<QLineEdit>(*w, "Text_evtlogfile_path")->text(), QString());
    ASSERT_EQ(prompts.messages.size(), 2u);
    // Messages come in click order, each naming the field before the character.
    EXPECT_TRUE(prompts.messages[0].text.startsWith(QStringLiteral("Sensor 1 logfile path: the character \"Ω\"")));
    EXPECT_TRUE(prompts.messages[1].text.startsWith(QStringLiteral("All events logfile path: the character \"Ω\"")));
}

TEST_F(setup_fixture, control_characters_cannot_be_typed_into_a_location)
{
    auto w = open();
    auto* loc = child<QLineEdit>(*w, "Text_sensor_loc(0)");
    loc->setText(QStringLiteral("Engine"));
    // Tab and DEL (0x7f) are dropped on insert, so only "Engine" and " 1" remain.
    loc->insert(QStringLiteral("\t"));
    loc->insert(QString(QChar(0x7f)));
    loc->insert(QStringLiteral(" 1"));
    EXPECT_EQ(loc->text(), QStringLiteral("Engine 1"));
}

// Row 0 has no parameter set, so numeric fields show "0" and the serial number is empty.
TEST_F(setup_fixture, parameter_tab_before_any_parameter_set_shows_a_blank_record)
{
    auto w = open();
    auto field = [&](const char* label) {
        return w->findChild<QLineEdit*>(QStringLiteral("param(0,%1)").arg(QString::fromLatin1(label)))->text();
    };
    for (const char* label : {"Theff for DC measuring", "Values for Theff calc.", "Start alarminhibit time"})
        EXPECT_EQ(field(label), QStringLiteral("0")) << label;
    EXPECT_EQ(field("Evaluator serial number"), QString());
}

TEST_F(setup_fixture, refresh_shows_new_parameter_sets_and_keeps_what_is_typed)
{
    auto w = open();
    child<QLineEdit>(*w, "Text_sensor_loc(0)")->setText(QStringLiteral("Engine A"));
    child<QLineEdit>(*w, "Text_alm1(1)")->setText(QStringLiteral("Oil mist"));
    child<QSpinBox>(*w, "Text_num_sensors")->setValue(4);
    child<QComboBox>(*w, "Select_com(0)")->setCurrentIndex(0);

    // These changes arrive after the dialog opened and become visible only through cmd_Refresh.
    channels[1].status_received = true;
    channels[0].NUMZYL = 8;
    child<QPushButton>(*w, "cmd_Refresh")->click();

    auto* tabs = child<QTabWidget>(*w, "SSTab");
    EXPECT_TRUE(tabs->isTabEnabled(2)) << "the second system has reported since";
    // Tabs follow globals.sensor_count (2), so tab 4 (row index 3) still reads "No sensor" despite
    // the typed count of 4.
    EXPECT_EQ(tabs->tabText(4), QStringLiteral("No sensor")) << "tabs follow the systems running, not the typed count";
    EXPECT_EQ(w->findChild<QLineEdit*>(QStringLiteral("param(0,Number of cylinders)"))->text(), QStringLiteral("8"));
    EXPECT_EQ(child<QLineEdit>(*w, "Text_sensor_loc(0)")->text(), QStringLiteral("Engine A"));
    EXPECT_EQ(child<QLineEdit>(*w, "Text_alm1(1)")->text(), QStringLiteral("Oil mist"));
    EXPECT_EQ(child<QSpinBox>(*w, "Text_num_sensors")->value(), 4);
    // Refresh keeps the typed count, and setup_sensor_count reports it, so row index 3 stays
    // editable.
    EXPECT_EQ(w->setup_sensor_count(), 4);
    EXPECT_TRUE(child<QLineEdit>(*w, "Text_sensor_loc(3)")->isEnabled());
    EXPECT_EQ(child<QComboBox>(*w, "Select_com(0)")->currentIndex(), 0);
    child<QPushButton>(*w, "cmd_OK")->click();
    // Index 0 of the drop-down is port 1.
    EXPECT_EQ(globals.com_ports[0], 1) << "the port chosen before Refresh is the one saved";
}

TEST_F(setup_fixture, every_parameter_field_looks_read_only_and_editable_fields_do_not)
{
    auto w = open();
    w->show();
    auto* page = child<QTabWidget>(*w, "SSTab")->widget(1);
    const QList<QLineEdit*> fields = page->findChildren<QLineEdit*>();
    // Tab 1 holds 20 parameter fields plus two per cylinder up to max_cylinders.
    ASSERT_EQ(fields.size(), 20 + 2 * max_cylinders);
    const QColor ground = page->palette().color(QPalette::Window);
    // Painted, not only set: the right end of a field holds no text.
    auto background = [](QLineEdit* e) {
        // The field is sampled 5 px from its right edge at mid height, where the painted
        // background shows rather than text.
        const QImage image = e->grab().toImage();
        return image.pixelColor(image.width() - 5, image.height() / 2);
    };
    for (QLineEdit* e : fields) {
        EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_EQ(background(e), ground) << e->objectName().toStdString();
    }
    auto* typed = child<QLineEdit>(*w, "Text_alm1(0)");
    // Text_alm1(0) is editable, so it must not take the window colour.
    EXPECT_NE(background(typed), ground) << "a field to type into keeps the field colour";
}

TEST_F(setup_fixture, a_location_wider_than_its_column_ends_in_an_ellipsis_with_the_whole_as_tooltip)
{
    const QString longest = QStringLiteral("Main engine port side, cylinder bank A - Evaluator in engine room 12.");
    // 69 characters equals the field's maxLength.
    ASSERT_EQ(longest.size(), 69);
    channels[1].location = longest;
    auto w = open();
    w->show();
    auto* short_one = w->findChild<ui::location_field*>(QStringLiteral("Text_sensor_loc(0)"));
    auto* long_one = w->findChild<ui::location_field*>(QStringLiteral("Text_sensor_loc(1)"));
    ASSERT_TRUE(short_one && long_one);
    // The field must fit at least 28 average-width characters of its font.
    EXPECT_GE(long_one->width(), long_one->fontMetrics().averageCharWidth() * 28) << "room for a usual location";
    EXPECT_EQ(short_one->shown_text(), QStringLiteral("Engine 1"));
    EXPECT_EQ(short_one->toolTip(), QString());
    ASSERT_FALSE(long_one->text_fits());
    // The shortened text ends in U+2026, while toolTip and text() keep all 69 characters.
    EXPECT_TRUE(long_one->shown_text().endsWith(QChar(0x2026))) << long_one->shown_text().toStdString();
    EXPECT_EQ(long_one->toolTip(), longest);
    EXPECT_EQ(long_one->text(), longest) << "what is saved is the whole location";

    // Painted as a plain field holding the shortened text would be, so nothing moves when the
    // field gets the focus and scrolls instead.
    QLineEdit plain(long_one->parentWidget());
    // Same parent and geometry, so the two grabs compare pixel for pixel.
    plain.setGeometry(long_one->geometry());
    plain.setText(long_one->shown_text());
    EXPECT_EQ(long_one->grab().toImage(), plain.grab().toImage());

    // The tooltip follows setText in both directions: set when the text overflows and cleared when
    // it fits.
    short_one->setText(longest);
    EXPECT_EQ(short_one->toolTip(), longest) << "typed text gets its tooltip at once";
    short_one->setText(QStringLiteral("Aux"));
    EXPECT_EQ(short_one->toolTip(), QString());
}

TEST_F(setup_fixture, enter_means_ok_wherever_the_focus_is_and_never_browses)
{
    int browsed = 0;
    const char* focused[] = {"Text_alm1(0)", "Text_logfile_path(0)", "cmd_browse_path(0)", "cmd_browse_evtpath", "cmd_Refresh"};
    for (const char* name : focused) {
        SCOPED_TRACE(name);
        // A fresh dialog per focused widget. The browse lambda counts calls, so any browse
        // triggered by Return would be seen.
        setup_dialog w(setup_dialog::parts{globals, settings, channels, ini, menus, prompts, nullptr,
                                                  [&browsed](QWidget*, const QString&) {
                                                      ++browsed;
                                                      return QStringLiteral("/elsewhere");
                                                  },
                                                  nullptr});
        w.show();
        auto* target = w.findChild<QWidget*>(QString::fromLatin1(name));
        ASSERT_NE(target, nullptr);
        target->setFocus();
        // Return on a field or on a browse or refresh button accepts and hides the dialog.
        QTest::keyClick(target, Qt::Key_Return);
        EXPECT_EQ(w.result(), QDialog::Accepted);
        EXPECT_FALSE(w.isVisible());
    }
    // No browse ran, so no log path was set.
    EXPECT_EQ(browsed, 0);
    EXPECT_TRUE(channels[0].log_path.isEmpty());
}
