/*
 * Tests access_control over a users file in a fresh temporary folder. The fixture supplies a clock
 * that only the test moves and hooks that collect event and status texts. Each test writes users
 * and builds the access control with make. It then calls check or log_in, which queue work on the
 * access control's worker and then wait for it, so the callback has run before the result is read.
 * The tests cover open mode without a file, role rules, the idle lapse, lockout, rehashing,
 * refusals, the older [Web] users, changes made from a shell, loose file permissions and
 * worker-run user commands.
 */
#include "access/access_control.h"
#include "config/password.h"
#include "support/temp_workdir.h"
#include <QFile>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// Every user written by write_users gets this one password.
const QString secret = QStringLiteral("long enough secret");

// An access control over a users file in a fresh folder, with a monotonic clock the test steps.
struct access_fixture : ::testing::Test {
    temp_workdir dir;
    // The clock starts well above zero and moves only when a test adds to it.
    qint64 now = 5000000;
    QStringList events;
    QStringList status;
    std::unique_ptr<access_control> access;

    QString users_path() const { return dir.file(QStringLiteral("kestra-users.conf")); }

    // Users of an earlier station's count unless fresh: cheap, and re-hashed at a login.
    void write_users(const std::vector<std::pair<QString, role>>& users, quint64 sessions_ended = 0)
    {
        users_table t;
        t.web_sessions_ended = sessions_ended;
        for (const auto& [name, r] : users)
            t.users.push_back({name, r, hash_password(secret, password_hash_iterations), false, false, QStringLiteral("c"),
                               QStringLiteral("c")});
        ASSERT_TRUE(save_users_file(users_path(), t).isEmpty());
    }
    void make(const QStringList& legacy = {})
    {
        security_settings s;
        s.users_file = users_path();
        // The idle test steps its clock against this 60 s limit.
        s.idle_logout_s = 60;
        access = std::make_unique<access_control>(
            s, access_control::hooks{[this] { return now; }, [] { return QDateTime(QDate(2026, 12, 14), QTime(9, 0), Qt::UTC); },
                                     [this](const QString& t) { events << t; }, [this](const QString& t) { status << t; }});
        // legacy holds the older [Web] user entries in name:hash form.
        access->load(legacy);
    }
    login_result check(const QString& name, const QString& password, std::optional<action> needed = std::nullopt)
    {
        login_result out;
        bool answered = false;
        // The callback comes only after the worker has run; answered lets the EXPECT below catch a
        // check that never answers.
        access->check(name, password, needed, QStringLiteral("from 192.0.2.7"), [&](const login_result& r) {
            out = r;
            answered = true;
        });
        access->wait_for_worker();
        EXPECT_TRUE(answered);
        return out;
    }
    login_result log_in(const QString& name, const QString& password)
    {
        login_result out;
        // If the callback never runs, out stays a default login_result, which the tests then see
        // as not accepted.
        access->log_in(name, password, [&](const login_result& r) { out = r; });
        access->wait_for_worker();
        return out;
    }
    bool any_event(const QString& part) const
    {
        for (const QString& e : events)
            if (e.contains(part))
                return true;
        return false;
    }
};

TEST_F(access_fixture, without_a_users_file_everything_is_open_and_said_once)
{
    // Without a users file every action is allowed, and the status says so exactly once.
    make();
    EXPECT_FALSE(access->accounts());
    for (int a = 0; a < action_count; ++a)
        EXPECT_TRUE(access->may(static_cast<action>(a)));
    EXPECT_EQ(status.filter(QStringLiteral("without user accounts")).size(), 1);
    EXPECT_EQ(access->acknowledger(), QStringLiteral("station screen"));
    EXPECT_EQ(access->login_text(), QStringLiteral("No user accounts"));
}

TEST_F(access_fixture, with_accounts_only_the_alarms_and_views_are_free_until_a_login)
{
    write_users({{QStringLiteral("ada"), role::administrator}, {QStringLiteral("wanda"), role::watchkeeper}});
    make();
    ASSERT_TRUE(access->accounts());
    for (int a = 0; a < action_count; ++a)
        EXPECT_EQ(access->may(static_cast<action>(a)), rule_of(static_cast<action>(a)).free_at_station) << a;
    // The spy is made before the first login, so a count of 1 means one login_changed for it.
    QSignalSpy changed(access.get(), &access_control::login_changed);
    EXPECT_TRUE(log_in(QStringLiteral("wanda"), secret).accepted());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(access->may(action::setup));
    EXPECT_EQ(access->acknowledger(), QStringLiteral("wanda"));
    EXPECT_EQ(access->login_text(), QStringLiteral("Logged in: wanda (watchkeeper)"));
    // A second login replaces the watchkeeper's without a lock in between and gains the
    // administrator's rights.
    EXPECT_TRUE(log_in(QStringLiteral("ada"), secret).accepted());
    EXPECT_TRUE(access->may(action::manage_users));
    EXPECT_TRUE(any_event(QStringLiteral("User ada logged in at the station screen (administrator)")));
    access->lock_screen();
    EXPECT_FALSE(access->logged_in());
    EXPECT_FALSE(access->may(action::setup));
    EXPECT_TRUE(any_event(QStringLiteral("User ada logged out at the station screen (screen locked)")));
}

TEST_F(access_fixture, a_login_lapses_after_the_idle_time_without_activity)
{
    write_users({{QStringLiteral("ada"), role::administrator}});
    make();
    ASSERT_TRUE(log_in(QStringLiteral("ada"), secret).accepted());
    // Trace: activity at +59000 ms restarts the idle time; 59999 ms later the login holds, and 1
    // ms more reaches 60000 ms, the whole idle_logout_s, at which idle_tick ends it.
    now += 59000;
    access->activity();
    now += 59999;
    access->idle_tick();
    EXPECT_TRUE(access->logged_in()) << "a key a minute ago keeps it";
    now += 1;
    access->idle_tick();
    EXPECT_FALSE(access->logged_in());
    EXPECT_TRUE(any_event(QStringLiteral("(idle for 60 s)")));
}

TEST_F(access_fixture, five_wrong_passwords_lock_a_user_and_an_unknown_name_alike)
{
    write_users({{QStringLiteral("ada"), role::administrator}});
    make();
    // A known and an unknown name get the same treatment: five wrong passwords, then the right one
    // is answered as locked.
    for (const QString& name : {QStringLiteral("ada"), QStringLiteral("nobody")}) {
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(check(name, QStringLiteral("guess")).result, login_result::outcome::refused);
        const login_result locked = check(name, secret);
        EXPECT_EQ(locked.result, login_result::outcome::locked) << name.toStdString();
        EXPECT_TRUE(locked.message.contains(QStringLiteral("try again in a minute")));
    }
    EXPECT_TRUE(any_event(QStringLiteral("User ada locked for a minute after 5 wrong passwords within a minute")));
    EXPECT_TRUE(any_event(QStringLiteral("Wrong password for user ada from 192.0.2.7")));
    EXPECT_TRUE(any_event(QStringLiteral("Wrong login for an unknown user name from 192.0.2.7")));
    // The unknown name itself is never written, only that one was tried.
    EXPECT_FALSE(any_event(QStringLiteral("nobody"))) << "a typed name that is no user may be a password";
    // One status line per locked name, so two in all.
    EXPECT_EQ(status.filter(QStringLiteral("locked for a minute")).size(), 2);
    // After lockout_ms the right password is accepted again.
    now += user_lockout::lockout_ms;
    EXPECT_TRUE(check(QStringLiteral("ada"), secret).accepted());
}

TEST_F(access_fixture, an_old_hash_is_accepted_and_rehashed_at_the_current_count)
{
    write_users({{QStringLiteral("ada"), role::administrator}});
    make();
    ASSERT_TRUE(check(QStringLiteral("ada"), secret).accepted());
    // The accepted check has rewritten the file: the stored hash now has the current cost and
    // still matches the password.
    const users_load after = load_users_file(users_path());
    ASSERT_TRUE(after.ok);
    EXPECT_EQ(password_hash_cost(after.table.users[0].hash), user_hash_iterations);
    EXPECT_TRUE(password_matches(after.table.users[0].hash, secret));
    // After the rehash a wrong password is still refused.
    EXPECT_FALSE(check(QStringLiteral("ada"), QStringLiteral("guess")).accepted());
}

TEST_F(access_fixture, a_disabled_user_and_a_role_without_the_right_are_refused)
{
    write_users({{QStringLiteral("ada"), role::administrator}, {QStringLiteral("vic"), role::viewer}, {QStringLiteral("ed"), role::engineer}});
    // The user is disabled through a load and save before make, so the first load already sees the
    // flag.
    users_load l = load_users_file(users_path());
    l.table.find(QStringLiteral("vic"))->disabled = true;
    ASSERT_TRUE(save_users_file(users_path(), l.table).isEmpty());
    make();
    // A disabled user is refused even for the web view, while the engineer is refused for managing
    // users with a message naming that action.
    EXPECT_EQ(check(QStringLiteral("vic"), secret, action::web_view).result, login_result::outcome::refused);
    EXPECT_TRUE(check(QStringLiteral("ada"), secret, action::web_view).accepted());
    const login_result r = check(QStringLiteral("ed"), secret, action::manage_users);
    EXPECT_EQ(r.result, login_result::outcome::refused);
    EXPECT_TRUE(r.message.contains(QStringLiteral("has no access to managing the users"))) << r.message.toStdString();
}

TEST_F(access_fixture, the_older_web_users_log_in_as_viewers_and_are_named_at_start)
{
    // One entry carries a proper hash and one a plain value; only the first is named in the status
    // and can log in.
    make({QStringLiteral("chief:") + hash_password(secret, password_hash_iterations), QStringLiteral("plain:notahash")});
    EXPECT_EQ(status.filter(QStringLiteral("the [Web] users chief are taken as viewers")).size(), 1);
    const login_result r = check(QStringLiteral("chief"), secret, action::web_view);
    EXPECT_TRUE(r.accepted());
    EXPECT_EQ(r.role, role::viewer);
    EXPECT_FALSE(check(QStringLiteral("plain"), QStringLiteral("notahash"), action::web_view).accepted());
}

TEST_F(access_fixture, a_change_from_a_shell_is_seen_without_a_restart)
{
    write_users({{QStringLiteral("ada"), role::administrator}, {QStringLiteral("ed"), role::engineer}});
    make();
    ASSERT_TRUE(log_in(QStringLiteral("ed"), secret).accepted());
    QSignalSpy withdrawn(access.get(), &access_control::users_withdrawn);
    QSignalSpy sessions(access.get(), &access_control::web_sessions_end_requested);
    // What --user disable ed and --web-sessions end do.
    ASSERT_TRUE(change_users_file(users_path(), [](users_table& t) {
                    user_admin a(t, 12, QDateTime::currentDateTimeUtc());
                    a.set_disabled(QStringLiteral("ed"), true);
                    return a.end_web_sessions();
                }).ok);
    // The tick notices the changed file: the disabled user's login ends, users_withdrawn carries
    // just that name, and one end of the web sessions is requested.
    access->users_file_tick();
    access->wait_for_worker();
    EXPECT_FALSE(access->logged_in()) << "a disabled user's login ends";
    ASSERT_EQ(withdrawn.count(), 1);
    EXPECT_EQ(withdrawn[0][0].toStringList(), QStringList{QStringLiteral("ed")});
    EXPECT_EQ(sessions.count(), 1);
    // A second tick over the unchanged file requests nothing new.
    access->users_file_tick();
    access->wait_for_worker();
    EXPECT_EQ(sessions.count(), 1) << "unchanged file, nothing new";
}

TEST_F(access_fixture, a_users_file_others_may_read_lets_nobody_in)
{
    write_users({{QStringLiteral("ada"), role::administrator}});
    // Adding read by others keeps accounts on but lets no one in, not even with the right
    // password, and the event says why.
    ASSERT_TRUE(QFile::setPermissions(users_path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther));
    make();
    EXPECT_TRUE(access->accounts());
    EXPECT_FALSE(access->may(action::setup));
    EXPECT_FALSE(check(QStringLiteral("ada"), secret).accepted());
    EXPECT_TRUE(any_event(QStringLiteral("may be read or written by others")));
}

TEST_F(access_fixture, the_users_window_commands_run_on_the_worker_and_are_recorded)
{
    write_users({{QStringLiteral("ada"), role::administrator}});
    make();
    admin_result result;
    // change_users takes the acting user, the edit and a callback; the edit runs on the worker,
    // and the event line names the actor in "(by ...)".
    access->change_users(
        QStringLiteral("ada"),
        [](users_table& t) { return user_admin(t, 12, QDateTime::currentDateTimeUtc()).add(QStringLiteral("wanda"), role::watchkeeper,
                                                                                           QStringLiteral("a watch password")); },
        [&](const admin_result& r) { result = r; });
    access->wait_for_worker();
    EXPECT_TRUE(result.ok) << result.message.toStdString();
    EXPECT_NE(access->table().find(QStringLiteral("wanda")), nullptr);
    EXPECT_TRUE(any_event(QStringLiteral("User wanda added as watchkeeper. (by ada)")));
}

} // namespace
} // namespace kestra::test
