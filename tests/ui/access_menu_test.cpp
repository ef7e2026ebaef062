/*
 * Checks how the station window gates its menu entries by user role. SetUp writes a users file
 * with a watchkeeper, an engineer and an administrator before the fixture starts the station. It
 * then replaces the window's login prompt with a recorder that refuses every request. The
 * parameterised test triggers each protected entry and checks the single recorded action and the
 * login dialog's reason text. The other tests log in through the access control's worker, then
 * check the status bar, the dialog's messages and the users window writing through the file.
 */
#include "access/access_control.h"
#include "access/users_file.h"
#include "config/password.h"
#include "main_window_fixture.h"
#include "ui/config/users_window.h"
#include "ui/main/login_dialog.h"
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace kestra::test {
namespace {

// The one password of all three accounts, used both to hash them in SetUp and to log in; the
// dialog test relies on it differing from "wrong one".
const QString secret = QStringLiteral("long enough secret");

// The station window with user accounts: the users file is there before the station starts.
struct accounts_window : window_fixture {
    // Every login prompt the window raised, in order, with the action it was raised for; tests
    // count the entries to know how many prompts came.
    std::vector<std::optional<action>> asked;

    // The users file is saved before window_fixture::SetUp, so the station finds the accounts when
    // it starts; a failed save ends the test at once.
    void SetUp() override
    {
        users_table t;
        // One account per role, in the order wanda, ed, ada, so they are rows 0 to 2 of the users
        // window and a fourth user lands in row 3.
        for (const auto& [name, r] : {std::pair{QStringLiteral("wanda"), role::watchkeeper}, std::pair{QStringLiteral("ed"), role::engineer},
                                      std::pair{QStringLiteral("ada"), role::administrator}})
            t.users.push_back({name, r, hash_password(secret, 1000), false, false, {}, {}});
        // The save returns an error text that is empty on success.
        ASSERT_TRUE(save_users_file(dir.file(QStringLiteral("kestra-users.conf")), t).isEmpty());
        window_fixture::SetUp();
        // Returning false refuses every prompt, so an entry triggered without a login must go no
        // further; protected_entries checks that nothing started.
        window->set_login_prompt([this](std::optional<action> a) {
            asked.push_back(a);
            return false;
        });
    }
    void log_in(const QString& name)
    {
        bool done = false;
        // The password check runs on the access control's worker, so done is only set after
        // wait_for_worker; reading it earlier would fail the assertion.
        st->access().log_in(name, secret, [&](const login_result& r) { done = r.accepted(); });
        st->access().wait_for_worker();
        ASSERT_TRUE(done);
    }
};

// A protected menu entry: the object name of its QAction and the action it must ask a login for.
struct menu_case {
    const char* entry;
    action what;
};

class protected_entries : public accounts_window, public ::testing::WithParamInterface<menu_case> {};

TEST_P(protected_entries, each_asks_for_a_login_with_the_role_the_table_names)
{
    const menu_case c = GetParam();
    // Names such as start_channel(0) are object names of per-channel actions.
    QAction* entry = child<QAction>(QString::fromLatin1(c.entry));
    ASSERT_NE(entry, nullptr) << c.entry;
    entry->trigger();
    // Exactly one prompt: an entry that asked twice or not at all fails here.
    ASSERT_EQ(asked.size(), 1u) << c.entry;
    ASSERT_TRUE(asked[0].has_value());
    EXPECT_EQ(*asked[0], c.what);
    // What the login dialog says for it: the least role of the one table.
    login_dialog dialog(st->access(), c.what, window.get());
    // The dialog for the action shows login_needed_text, and that text must name the least role
    // for the action with its article, as in "an engineer's login".
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("login_reason"))->text(), login_needed_text(c.what));
    EXPECT_TRUE(login_needed_text(c.what).contains(role_with_article(least_role(c.what))));
    // Refused: nothing was opened or started.
    EXPECT_FALSE(st->globals().logging_active);
    EXPECT_TRUE(prompts.inhibit_restart_questions.empty());
}

INSTANTIATE_TEST_SUITE_P(menus, protected_entries,
                         ::testing::Values(menu_case{"setup", action::setup}, menu_case{"setup_scale", action::polar_scales},
                                           menu_case{"setup_passwd", action::security_settings},
                                           menu_case{"setup_tcp", action::tcp_setup}, menu_case{"startstop", action::start_logging},
                                           menu_case{"start_channel(0)", action::start_logging},
                                           menu_case{"restart_inhibit(0)", action::inhibit_restart},
                                           menu_case{"users", action::manage_users}),
                         [](const auto& info) {
                             // Test names take only letters, digits and underscores, so the
                             // parentheses are dropped: restart_inhibit(0) becomes
                             // restart_inhibit0.
                             std::string n = info.param.entry;
                             std::erase_if(n, [](char ch) { return ch == '(' || ch == ')'; });
                             return n;
                         });

TEST_F(accounts_window, the_alarm_list_and_the_inhibit_double_click_of_a_right_role_ask_nothing)
{
    child<QAction>(QStringLiteral("alarm_list"))->trigger();
    EXPECT_TRUE(asked.empty()) << "alarms never wait for a login at the station's screen";
    // The engineer's role covers inhibit restart, so the entry goes straight to its question
    // without a prompt.
    log_in(QStringLiteral("ed"));
    child<QAction>(QStringLiteral("restart_inhibit(0)"))->trigger();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(prompts.inhibit_restart_questions.size(), 1u);
    // permitted both answers false and raises the refused prompt, which is why asked now has one
    // entry.
    EXPECT_FALSE(window->permitted(action::manage_users)) << "an engineer is asked for an administrator's login";
    EXPECT_EQ(asked.size(), 1u);
}

TEST_F(accounts_window, the_status_bar_says_who_is_logged_in_and_the_lock_ends_it)
{
    QLabel* status = child<QLabel>(QStringLiteral("login_status"));
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->text(), QStringLiteral("Not logged in"));
    EXPECT_FALSE(child<QAction>(QStringLiteral("log_out"))->isEnabled());
    log_in(QStringLiteral("ed"));
    EXPECT_EQ(status->text(), QStringLiteral("Logged in: ed (engineer)"));
    EXPECT_TRUE(child<QAction>(QStringLiteral("log_out"))->isEnabled());
    child<QAction>(QStringLiteral("lock_screen"))->trigger();
    EXPECT_EQ(status->text(), QStringLiteral("Not logged in"));
    // With nobody logged in, acknowledgements are credited to "station screen".
    EXPECT_EQ(st->access().acknowledger(), QStringLiteral("station screen"));
}

TEST_F(accounts_window, the_login_dialog_checks_off_the_loop_and_names_a_role_too_low)
{
    login_dialog dialog(st->access(), action::setup, window.get());
    dialog.findChild<QLineEdit*>(QStringLiteral("login_user"))->setText(QStringLiteral("wanda"));
    dialog.findChild<QLineEdit*>(QStringLiteral("login_password"))->setText(secret);
    // submit hands the check to the worker, so the dialog reports checking and shows the checking
    // text until wait_for_worker runs.
    dialog.submit();
    EXPECT_TRUE(dialog.checking());
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("login_state"))->text(), QStringLiteral("Checking the password…"));
    st->access().wait_for_worker();
    EXPECT_FALSE(dialog.checking());
    // A refused login leaves the dialog open with its default result, so the same dialog takes the
    // next try.
    EXPECT_EQ(dialog.result(), QDialog::Rejected) << "still open";
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("login_state"))->text(),
              QStringLiteral("wanda is a watchkeeper. Setup needs an engineer's login."));
    dialog.findChild<QLineEdit*>(QStringLiteral("login_user"))->setText(QStringLiteral("ed"));
    dialog.findChild<QLineEdit*>(QStringLiteral("login_password"))->setText(QStringLiteral("wrong one"));
    dialog.submit();
    st->access().wait_for_worker();
    // A wrong password gives the same message as an unknown user.
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("login_state"))->text(), QStringLiteral("Wrong user or password."));
    dialog.findChild<QLineEdit*>(QStringLiteral("login_password"))->setText(secret);
    dialog.submit();
    st->access().wait_for_worker();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_TRUE(st->access().may(action::setup));
}

TEST_F(accounts_window, the_users_window_adds_and_disables_through_the_file)
{
    log_in(QStringLiteral("ada"));
    users_window w(st->access(), window.get());
    EXPECT_EQ(w.table().rowCount(), 3);
    w.add_user(QStringLiteral("otto"), role::watchkeeper, QStringLiteral("short"));
    st->access().wait_for_worker();
    // The twelve-character rule refuses "short" once the worker has run.
    EXPECT_TRUE(w.result_text().contains(QStringLiteral("at least 12 characters"))) << w.result_text().toStdString();
    w.add_user(QStringLiteral("otto"), role::watchkeeper, QStringLiteral("the watch on deck"));
    st->access().wait_for_worker();
    EXPECT_EQ(w.table().rowCount(), 4);
    // The fourth user is checked in the file on disk, not only in the table.
    EXPECT_EQ(load_users_file(dir.file(QStringLiteral("kestra-users.conf"))).table.users.size(), 4u);
    w.set_disabled(QStringLiteral("otto"), true);
    st->access().wait_for_worker();
    // otto is row 3 after the three fixture accounts; column 2 holds the account's state.
    EXPECT_EQ(w.table().item(3, 2)->text(), QStringLiteral("disabled"));
    w.end_web_sessions();
    st->access().wait_for_worker();
    EXPECT_EQ(st->access().table().web_sessions_ended, 1u);
}

} // namespace
} // namespace kestra::test
