/*
 * Tests the users file and the commands that edit it. format_users and parse_users must round trip
 * a users_table and reject bad lines with problems that never quote a hash or password.
 * save_users_file must write mode 0600, and load_users_file must refuse a file others may read or
 * write, one owned by another user, or one reached through a link. user_admin enforces the
 * password length and name rules and keeps an administrator, and change_users_file must leave
 * untouched a file it cannot fully parse.
 */
#include "access/user_admin.h"
#include "access/users_file.h"
#include "config/password.h"
#include "support/temp_workdir.h"
#include <QDateTime>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestra::test {
namespace {

// Fixed clock handed to every user_admin here; the created and changed stamps checked below are
// this instant written as ISO UTC with a trailing Z.
const QDateTime when(QDate(2026, 12, 14), QTime(8, 30), Qt::UTC);

// A user as an earlier station hashed it: cheap to make, and the count a login re-hashes.
user_account old_user(const QString& name, role r, const QString& password)
{
    return {name, r, hash_password(password, password_hash_iterations), false, false, QStringLiteral("2026-01-01T00:00:00Z"),
            QStringLiteral("2026-01-01T00:00:00Z")};
}

TEST(users_file, what_is_written_reads_back_the_same)
{
    users_table t;
    // A non-zero counter checks that web_sessions_ended is written too, not only the users.
    t.web_sessions_ended = 3;
    t.users.push_back(old_user(QStringLiteral("ada"), role::administrator, QStringLiteral("long enough secret")));
    user_account w = old_user(QStringLiteral("w.keeper_2"), role::watchkeeper, QStringLiteral("another secret!"));
    // Both flags are set on the second user so that true values, not just defaults, must survive
    // the round trip.
    w.disabled = true;
    w.must_change = true;
    t.users.push_back(w);
    QStringList problems;
    const users_table back = parse_users(format_users(t), problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(back.users.size(), 2u);
    EXPECT_EQ(back.web_sessions_ended, 3u);
    EXPECT_EQ(back.users[1].name, QStringLiteral("w.keeper_2"));
    EXPECT_EQ(back.users[1].role, role::watchkeeper);
    EXPECT_TRUE(back.users[1].disabled);
    EXPECT_TRUE(back.users[1].must_change);
    // The hash comes back as identical text, so the stored password still matches after a rewrite.
    EXPECT_EQ(back.users[1].hash, w.hash);
    EXPECT_EQ(back.users[0].created, QStringLiteral("2026-01-01T00:00:00Z"));
    // Times never written keep the line whole.
    t.users[0].created.clear();
    t.users[0].changed.clear();
    const users_table again = parse_users(format_users(t), problems);
    ASSERT_EQ(again.users.size(), 2u) << problems.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(again.users[0].created.isEmpty());
}

TEST(users_file, lines_it_cannot_use_are_named_without_their_hash_and_left_out)
{
    // A cost of 10 keeps the hash quick to make; each line only needs a well-formed hash.
    const QString hash = hash_password(QStringLiteral("x"), 10);
    // Seven lines: the comment is skipped, the first ada is kept, and each of the six others is
    // rejected, the duplicate ada losing to the earlier line.
    const QByteArray text = "# comment\n"
                            "ada administrator " + hash.toLatin1() + " 0 0 a b\n"
                            "eve root " + hash.toLatin1() + " 0 0 a b\n"          // no such role
                            "bob viewer plainpassword 0 0 a b\n"                   // no hash
                            "ada viewer " + hash.toLatin1() + " 0 0 a b\n"         // twice
                            "-x viewer " + hash.toLatin1() + " 0 0 a b\n"          // no user name
                            "cid viewer " + hash.toLatin1() + " 2 0 a b\n"         // flag
                            "dan viewer " + hash.toLatin1() + " 0 0\n";             // fields missing
    QStringList problems;
    const users_table t = parse_users(text, problems);
    ASSERT_EQ(t.users.size(), 1u);
    EXPECT_EQ(t.users[0].name, QStringLiteral("ada"));
    EXPECT_EQ(problems.size(), 6);
    // Neither the hash nor the plain text of a rejected line may appear in any problem.
    EXPECT_FALSE(problems.join(QLatin1Char(' ')).contains(hash));
    EXPECT_FALSE(problems.join(QLatin1Char(' ')).contains(QStringLiteral("plainpassword")));
}

struct file_case {
    const char* what;
    mode_t mode;
    bool other_owner;
    const char* said;
};

class users_file_trust : public ::testing::TestWithParam<file_case> {};

TEST_P(users_file_trust, a_file_others_may_touch_is_refused_with_the_reason)
{
    const file_case c = GetParam();
    temp_workdir dir;
    users_table t;
    t.users.push_back(old_user(QStringLiteral("ada"), role::administrator, QStringLiteral("long enough secret")));
    const QString path = dir.file(QStringLiteral("kestra-users.conf"));
    ASSERT_TRUE(save_users_file(path, t).isEmpty());
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    // Only the permission bits are compared; save must give 0600 before each case changes the
    // mode.
    EXPECT_EQ(st.st_mode & 07777, mode_t(0600)) << "written 0600";
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
    if (c.other_owner) {
        // Handing the file to another user id needs root, so that case is skipped when the test
        // runs as anyone else.
        if (::geteuid() != 0)
            GTEST_SKIP() << "giving a file away needs root";
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
    }
    const users_load loaded = load_users_file(path);
    EXPECT_TRUE(loaded.present);
    // An empty said marks a file that must be accepted; otherwise it is text the error must
    // contain.
    if (QByteArray(c.said).isEmpty()) {
        EXPECT_TRUE(loaded.ok) << loaded.error.toStdString();
        EXPECT_EQ(loaded.table.users.size(), 1u);
        return;
    }
    EXPECT_FALSE(loaded.ok);
    // A refused file yields no users at all, not the accounts it holds.
    EXPECT_TRUE(loaded.table.users.empty());
    EXPECT_TRUE(loaded.error.contains(QLatin1String(c.said))) << loaded.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(modes, users_file_trust,
                         ::testing::Values(file_case{"owner only", 0600, false, ""},
                                           file_case{"owner read only", 0400, false, ""},
                                           file_case{"group may read", 0640, false, "mode 0640"},
                                           file_case{"everybody may read", 0644, false, "mode 0644"},
                                           file_case{"others may write", 0602, false, "mode 0602"},
                                           file_case{"another user's", 0600, true, "belongs to user id 65534"}),
                         [](const auto& info) {
                             std::string n = info.param.what;
                             for (char& ch : n)
                                 if (ch == ' ' || ch == '\'')
                                     ch = '_';
                             return n;
                         });

TEST(users_file, a_missing_file_is_no_accounts_and_a_link_is_refused)
{
    temp_workdir dir;
    const users_load none = load_users_file(dir.file(QStringLiteral("none.conf")));
    // A missing path gives present false, while a link to a valid 0600 file is present but
    // refused.
    EXPECT_FALSE(none.present);
    users_table t;
    ASSERT_TRUE(save_users_file(dir.file(QStringLiteral("real.conf")), t).isEmpty());
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("real.conf")), dir.file(QStringLiteral("link.conf"))));
    const users_load link = load_users_file(dir.file(QStringLiteral("link.conf")));
    EXPECT_TRUE(link.present);
    EXPECT_FALSE(link.ok);
}

struct policy_case {
    const char* password;
    const char* refusal; // empty: taken
};

class password_policy_cases : public ::testing::TestWithParam<policy_case> {};

TEST_P(password_policy_cases, a_refused_password_says_why)
{
    const policy_case c = GetParam();
    users_table t;
    // Minimum length 12: "elevenchars" has 11 characters and is refused, "twelve chars" has 12 and
    // is accepted.
    user_admin admin(t, 12, when);
    const admin_result r = admin.add(QStringLiteral("Chief"), role::engineer, QString::fromUtf8(c.password));
    if (QByteArray(c.refusal).isEmpty()) {
        EXPECT_TRUE(r.ok) << r.message.toStdString();
        ASSERT_EQ(t.users.size(), 1u);
        // A new password is hashed at user_hash_iterations, not at the count old_user uses.
        EXPECT_EQ(password_hash_cost(t.users[0].hash), user_hash_iterations);
        EXPECT_TRUE(password_matches(t.users[0].hash, QString::fromUtf8(c.password)));
        EXPECT_EQ(t.users[0].created, QStringLiteral("2026-12-14T08:30:00Z"));
        return;
    }
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(t.users.empty());
    EXPECT_TRUE(r.message.contains(QLatin1String(c.refusal))) << r.message.toStdString();
}

INSTANTIATE_TEST_SUITE_P(policy, password_policy_cases,
                         ::testing::Values(policy_case{"short", "at least 12 characters"},
                                           policy_case{"elevenchars", "at least 12 characters"},
                                           policy_case{"my chief password", "user name"},
                                           policy_case{"CHIEFCHIEFCHIEF", "user name"},
                                           policy_case{"twelve chars", ""},
                                           policy_case{"s\xc3\xa9\x63ret \xc3\xa9ngine", ""}));

TEST(user_admin, commands_change_the_table_and_keep_one_administrator)
{
    users_table t;
    // user_admin works on t itself, so users pushed after construction are seen and its changes
    // show in t.
    user_admin admin(t, 12, when);
    t.users.push_back(old_user(QStringLiteral("ada"), role::administrator, QStringLiteral("long enough secret")));
    t.users.push_back(old_user(QStringLiteral("bob"), role::engineer, QStringLiteral("long enough secret")));
    EXPECT_FALSE(admin.add(QStringLiteral("bob"), role::viewer, QStringLiteral("a long password")).ok) << "twice";
    EXPECT_FALSE(admin.add(QStringLiteral("bad name"), role::viewer, QStringLiteral("a long password")).ok);
    // ada is the only administrator, so disabling or removing her is refused.
    EXPECT_FALSE(admin.set_disabled(QStringLiteral("ada"), true).ok) << "the last administrator";
    EXPECT_FALSE(admin.remove(QStringLiteral("ada")).ok) << "the last administrator";
    EXPECT_FALSE(admin.remove(QStringLiteral("zed")).ok);
    EXPECT_TRUE(admin.set_disabled(QStringLiteral("bob"), true).ok);
    EXPECT_TRUE(t.find(QStringLiteral("bob"))->disabled);
    EXPECT_EQ(t.find(QStringLiteral("bob"))->changed, QStringLiteral("2026-12-14T08:30:00Z"));
    EXPECT_TRUE(admin.set_disabled(QStringLiteral("bob"), false).ok);
    // The name rule applies to password changes too: this password contains bob.
    EXPECT_FALSE(admin.set_password(QStringLiteral("bob"), QStringLiteral("bob's password")).ok) << "holds the name";
    EXPECT_TRUE(admin.set_password(QStringLiteral("bob"), QStringLiteral("quite another one")).ok);
    EXPECT_TRUE(password_matches(t.find(QStringLiteral("bob"))->hash, QStringLiteral("quite another one")));
    EXPECT_TRUE(admin.remove(QStringLiteral("bob")).ok);
    EXPECT_EQ(t.find(QStringLiteral("bob")), nullptr);
    EXPECT_TRUE(admin.end_web_sessions().ok);
    // end_web_sessions raises the counter by one, from zero here.
    EXPECT_EQ(t.web_sessions_ended, 1u);
    const QStringList listed = list_users(t);
    ASSERT_EQ(listed.size(), 1);
    // The listing carries no hash text.
    EXPECT_FALSE(listed[0].contains(QStringLiteral("pbkdf2")));
}

TEST(user_admin, a_file_with_lines_it_cannot_read_is_not_rewritten)
{
    temp_workdir dir;
    const QString path = dir.file(QStringLiteral("u.conf"));
    // A valid counter line followed by a line the parser cannot use.
    const QByteArray text = "web_sessions_ended=0\nmystery line\n";
    dir.put(QStringLiteral("u.conf"), text);
    // Mode 0600 lets the load pass the trust check, so the refusal can only come from the
    // unreadable line.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    // The edit alone would succeed, so a failure here comes from the file not parsing cleanly.
    const admin_result r = change_users_file(path, [](users_table& t) { return user_admin(t, 12, when).end_web_sessions(); });
    EXPECT_FALSE(r.ok);
    // The file stays byte for byte as it was, so the line that could not be read is not lost.
    EXPECT_EQ(dir.get(QStringLiteral("u.conf")), text);
}

} // namespace
} // namespace kestra::test
