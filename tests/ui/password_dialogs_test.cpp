/*
 * Tests the password dialogs against their logic objects. stop_logging_dialog drives a
 * protected_stop, and password_dialog drives a password_change bound to an ini_store. Prompts go
 * to recording_prompts, so each test can count the messages and read their icon and text. Buttons
 * and fields are reached by object name. The tests check when buttons enable, what a click leaves
 * in the logic or the file, and that a refused change leaves the stored password as it was.
 */
#include "config/ini_store.h"
#include "config/password.h"
#include "support/recording_prompts.h"
#include "support/temp_workdir.h"
#include "ui/config/stop_logging_dialog.h"
#include "ui/config/password_dialog.h"
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

using namespace kestra;

namespace {
// findChild searches all descendants by object name, so these helpers find the buttons and fields
// whatever layout holds them.
QPushButton* button(QWidget& w, const char* name) { return w.findChild<QPushButton*>(QString::fromLatin1(name)); }
QLineEdit* field(QWidget& w, const char* name) { return w.findChild<QLineEdit*>(QString::fromLatin1(name)); }
} // namespace

// CmdStop follows the typed text exactly: "secret" enables it, "secretx" disables it again, and a
// click with the match sets GetStatus true.
TEST(stop_logging_dialog, stop_is_enabled_exactly_on_the_password)
{
    protected_stop logic;
    logic.SetPassword(hash_password(QStringLiteral("secret"), 10));
    stop_logging_dialog w(logic);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("stop data logging"));
    EXPECT_FALSE(button(w, "CmdStop")->isEnabled());
    field(w, "TextPassword")->setText(QStringLiteral("secret"));
    EXPECT_TRUE(button(w, "CmdStop")->isEnabled());
    field(w, "TextPassword")->setText(QStringLiteral("secretx"));
    EXPECT_FALSE(button(w, "CmdStop")->isEnabled());
    field(w, "TextPassword")->setText(QStringLiteral("secret"));
    button(w, "CmdStop")->click();
    EXPECT_TRUE(logic.GetStatus());

    // A second dialog on the same protected_stop resets the status, so CmdContinue leaves it false
    // even with the right password typed.
    stop_logging_dialog again(logic);
    EXPECT_FALSE(logic.GetStatus()) << "each question starts unconfirmed";
    field(again, "TextPassword")->setText(QStringLiteral("secret"));
    button(again, "CmdContinue")->click();
    EXPECT_FALSE(logic.GetStatus());
}

// With no password set on protected_stop, nothing needs matching and CmdStop starts enabled.
TEST(stop_logging_dialog, no_password_enables_stop_at_once)
{
    protected_stop logic;
    stop_logging_dialog w(logic);
    EXPECT_TRUE(button(w, "CmdStop")->isEnabled());
}

TEST(password_dialog, changes_only_with_the_old_password_and_equal_new_ones)
{
    kestra::test::temp_workdir dir;
    ini_store ini(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    // The stored value is plain text here, and typing it into oldpasswd is enough to enable CmdOK.
    ini.write_setting(QStringLiteral("passwd"), QStringLiteral("legacy"));
    password_change logic(ini, 10);
    kestra::test::recording_prompts prompts;
    password_dialog w(logic, prompts);
    EXPECT_FALSE(button(w, "CmdOK")->isEnabled());
    field(w, "oldpasswd")->setText(QStringLiteral("legacy"));
    EXPECT_TRUE(button(w, "CmdOK")->isEnabled());
    field(w, "newpasswd")->setText(QStringLiteral("new one"));
    // The two new fields differ in one character ("one" against "0ne"), so the click yields one
    // critical prompt and the file keeps "legacy".
    field(w, "newpasswd2")->setText(QStringLiteral("new 0ne"));
    button(w, "CmdOK")->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
    EXPECT_EQ(prompts.messages[0].text, QStringLiteral("New password inputs different !! \nPlease enter password again ! "));
    EXPECT_EQ(ini.read_setting(QStringLiteral("passwd")), QStringLiteral("legacy"));
    field(w, "newpasswd2")->setText(QStringLiteral("new one"));
    button(w, "CmdOK")->click();
    // After the matching retry, the value is a hash: it does not contain the new text, yet
    // password_matches accepts it.
    const QString stored = ini.read_setting(QStringLiteral("passwd"));
    EXPECT_TRUE(is_password_hash(stored));
    EXPECT_FALSE(stored.contains(QStringLiteral("new one")));
    EXPECT_TRUE(password_matches(stored, QStringLiteral("new one")));
}

// With no passwd key there is nothing to check, so OK is enabled while oldpasswd is empty. Cancel
// then writes nothing, not even the file.
TEST(password_dialog, without_a_password_ok_is_enabled_while_the_old_field_is_empty)
{
    kestra::test::temp_workdir dir;
    ini_store ini(dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    password_change logic(ini, 10);
    kestra::test::recording_prompts prompts;
    password_dialog w(logic, prompts);
    EXPECT_TRUE(button(w, "CmdOK")->isEnabled());
    button(w, "CmdCancel")->click();
    EXPECT_FALSE(dir.exists(QStringLiteral("Kestra-Logger.ini")));
}

TEST(password_dialog, a_settings_file_that_cannot_be_written_is_said_and_the_dialog_stays)
{
    kestra::test::temp_workdir dir;
    // A directory that does not exist: the file can be read as empty but never written.
    ini_store ini(dir.file(QStringLiteral("gone/Kestra-Logger.ini")), QStringLiteral("Kestra-Logger"));
    password_change logic(ini, 10);
    kestra::test::recording_prompts prompts;
    password_dialog w(logic, prompts);
    field(w, "newpasswd")->setText(QStringLiteral("new one"));
    field(w, "newpasswd2")->setText(QStringLiteral("new one"));
    button(w, "CmdOK")->click();
    ASSERT_EQ(prompts.messages.size(), 1u);
    EXPECT_EQ(prompts.messages[0].icon, prompt_icon::critical);
    // The critical prompt names the file path and says the old password stays, and the dialog is
    // not accepted, so the user can retry.
    EXPECT_TRUE(prompts.messages[0].text.contains(ini.file_path())) << prompts.messages[0].text.toStdString();
    EXPECT_TRUE(prompts.messages[0].text.contains(QStringLiteral("old password stays"))) << prompts.messages[0].text.toStdString();
    EXPECT_NE(w.result(), QDialog::Accepted);
}
