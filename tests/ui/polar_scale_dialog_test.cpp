/*
 * Tests polar_scale_dialog, which edits station_settings and station_globals in place and writes
 * them to an ini_store. Radio buttons are reached by object name. load_window selects an option
 * only when a value equals it exactly. A click changes the settings at once, but the file is
 * written only on Cmd_ok. While logging is active the choice frames are disabled, and
 * default_settings leaves the values as they are.
 */
#include "channel/station_globals.h"
#include "config/ini_store.h"
#include "config/station_settings.h"
#include "support/temp_workdir.h"
#include "ui/diagrams/polar_scale_dialog.h"
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
struct scale_fixture : ::testing::Test {
    kestra::test::temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    station_settings settings;
    station_globals globals;

    QRadioButton* option(polar_scale_dialog& w, const QString& name) { return w.findChild<QRadioButton*>(name); }
    // Returns the object names of all checked radio buttons, sorted, so comparisons do not depend
    // on the order in which the widgets were created.
    QStringList checked(polar_scale_dialog& w)
    {
        QStringList out;
        for (auto* o : w.findChildren<QRadioButton*>())
            if (o->isChecked())
                out << o->objectName();
        out.sort();
        return out;
    }
};
} // namespace

TEST_F(scale_fixture, load_selects_exact_values_only)
{
    settings.scale_polar_a = 0.03;
    settings.scale_polar_t = 0.25;
    // Worked values: log_mode 1 checks Opt_logtime(0) and scale_polar_a 0.03 checks Opt_scale(7).
    // scale_polar_t 0.25 and an update_period of 300 match no option, so nothing in their groups
    // is checked.
    settings.log_mode = 1;
    globals.update_period = 300;
    polar_scale_dialog w(settings, globals, ini);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Setup scale polardisplay"));
    EXPECT_EQ(checked(w), (QStringList{"Opt_logtime(0)", "Opt_scale(7)"}));
    // After reloading, log_mode 0 checks Opt_logtime(1) and an update_period of 250 checks
    // Opt_refr(1).
    settings.log_mode = 0;
    globals.update_period = 250;
    w.load_window();
    EXPECT_EQ(checked(w), (QStringList{"Opt_logtime(1)", "Opt_refr(1)", "Opt_scale(7)"}));
}

TEST_F(scale_fixture, clicks_change_the_settings_at_once_and_ok_writes_str_form)
{
    settings.scale_polar_t = 0.25;
    polar_scale_dialog w(settings, globals, ini);
    option(w, QStringLiteral("Opt_scale(4)"))->click();
    option(w, QStringLiteral("Opt_refr(0)"))->click();
    option(w, QStringLiteral("Opt_logtime(0)"))->click();
    // Opt_scale(4) and Opt_scale(1) share a group, so the later click unchecks the first and sets
    // scale_polar_a to 3.0.
    option(w, QStringLiteral("Opt_scale(1)"))->click();
    EXPECT_DOUBLE_EQ(settings.scale_polar_a, 3.0);
    EXPECT_FALSE(option(w, QStringLiteral("Opt_scale(4)"))->isChecked());
    EXPECT_EQ(globals.update_period, 100);
    EXPECT_EQ(settings.log_mode, 1);
    EXPECT_FALSE(dir.exists(QStringLiteral("Kestra-Logger.ini"))) << "nothing is written before OK";
    w.findChild<QPushButton*>(QStringLiteral("Cmd_ok"))->click();
    // The expected file writes 3.0 as "3" and 0.25 as ".25", each after "= ", with upd_periode
    // taken from globals.update_period.
    EXPECT_EQ(dir.get(QStringLiteral("Kestra-Logger.ini")),
              kestra::test::crlf_lines("[Kestra-Logger]\nscale_polar_a= 3\nscale_polar_t= .25\nlog_mode= 1\nupd_periode= 100\n"));
}

TEST_F(scale_fixture, defaults_and_choices_are_locked_while_logging)
{
    settings.scale_polar_a = 1;
    settings.scale_polar_t = 1;
    globals.logging_active = true;
    polar_scale_dialog w(settings, globals, ini);
    EXPECT_FALSE(w.findChild<QGroupBox*>(QStringLiteral("Frame_scale_a"))->isEnabled());
    EXPECT_FALSE(w.findChild<QGroupBox*>(QStringLiteral("Frame_logtime"))->isEnabled());
    // While logging_active is set, default_settings leaves scale_polar_a at 1.
    w.default_settings();
    EXPECT_DOUBLE_EQ(settings.scale_polar_a, 1.0);
    globals.logging_active = false;
    // Once logging stops, cmd_default sets a to 0.5 and t to 3.0, checks the matching options and
    // enables Frame_scale_a again.
    w.findChild<QPushButton*>(QStringLiteral("cmd_default"))->click();
    EXPECT_DOUBLE_EQ(settings.scale_polar_a, 0.5);
    EXPECT_DOUBLE_EQ(settings.scale_polar_t, 3.0);
    EXPECT_EQ(checked(w), (QStringList{"Opt_logtime(1)", "Opt_scale(4)", "Opt_scale_t(1)"}));
    EXPECT_TRUE(w.findChild<QGroupBox*>(QStringLiteral("Frame_scale_a"))->isEnabled());
}
