/*
 * Tests hash_password, which builds a value of the form scheme$count$salt$key with a fresh salt
 * each call. password_matches checks an entry against such a value or, for a plain value, against
 * the text itself, and is_password_hash rejects damaged values. protected_stop holds the stored
 * value it was given and lets stop through only for the matching entry. password_change checks the
 * old password and the two new entries before writing the new hash through ini_store.
 */
#include "config/ini_store.h"
#include "config/password.h"
#include "support/temp_workdir.h"
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::temp_workdir;

namespace {

// Few iterations keep the tests fast; the stored count travels with the value.
constexpr int test_iterations = 2;

// The station-section key that holds the stored password.
const QString passwd = QStringLiteral("passwd");

struct password_fixture : ::testing::Test {
    temp_workdir dir;
    ini_store ini{dir.file(QStringLiteral("Kestra-Logger.ini")), QStringLiteral("Kestra-Logger")};
    // password_change reads and writes the password through ini and hashes with the small
    // iteration count.
    password_change change{ini, test_iterations};
};

} // namespace

TEST(password_hash, matches_exactly_the_password_it_was_made_from)
{
    const QString stored = hash_password(QStringLiteral("S\u00E9cret 1"), test_iterations);
    ASSERT_TRUE(is_password_hash(stored));
    EXPECT_TRUE(stored.startsWith(QStringLiteral("pbkdf2-sha256$2$")));
    // The stored value holds no readable part of the password.
    EXPECT_FALSE(stored.contains(QStringLiteral("cret")));
    EXPECT_TRUE(password_matches(stored, QStringLiteral("S\u00E9cret 1")));
    // A different case, a missing accent, a trailing blank, a prefix and the empty entry all fail.
    for (const char* other : {"", "S", "Secret 1", "s\xE9" "cret 1", "S\xE9" "cret 1 ", "S\xE9" "cret 2"})
        EXPECT_FALSE(password_matches(stored, QString::fromLatin1(other))) << other;
}

TEST(password_hash, uses_a_fresh_salt_every_time_and_the_default_count)
{
    const QString first = hash_password(QStringLiteral("abc"));
    // Two hashes of the same password differ through their salts, yet each still matches.
    EXPECT_NE(first, hash_password(QStringLiteral("abc")));
    EXPECT_TRUE(first.startsWith(QStringLiteral("pbkdf2-sha256$") + QString::number(password_hash_iterations)
                                 + QLatin1Char('$')));
    EXPECT_TRUE(password_matches(first, QStringLiteral("abc")));
}

TEST(password_hash, the_empty_password_is_stored_empty_and_means_no_password)
{
    // An empty password hashes to an empty value, which matches the empty entry and not "x".
    EXPECT_EQ(hash_password(QString(), test_iterations), QString());
    EXPECT_TRUE(password_matches(QString(), QString()));
    EXPECT_FALSE(password_matches(QString(), QStringLiteral("x")));
}

TEST(password_hash, a_plain_value_of_an_earlier_station_is_compared_as_it_stands)
{
    // A value without the hash form is a plain password from before and is compared exactly, case
    // and length included.
    EXPECT_FALSE(is_password_hash(QStringLiteral("geheim")));
    EXPECT_TRUE(password_matches(QStringLiteral("geheim"), QStringLiteral("geheim")));
    EXPECT_FALSE(password_matches(QStringLiteral("geheim"), QStringLiteral("Geheim")));
    EXPECT_FALSE(password_matches(QStringLiteral("geheim"), QStringLiteral("geheim1")));
    EXPECT_FALSE(password_matches(QStringLiteral("geheim"), QStringLiteral("gehei")));
}

TEST(password_hash, a_damaged_hash_value_is_no_hash)
{
    const QString good = hash_password(QStringLiteral("abc"), test_iterations);
    const QStringList parts = good.split(QLatin1Char('$'));
    // Split at '$', parts[2] is the hex salt and parts[3] the key; each entry below breaks one
    // rule.
    const QString damaged[] = {
        QStringLiteral("pbkdf2-sha256$2$") + parts[2],                                   // no key
        QStringLiteral("pbkdf2-sha1$2$") + parts[2] + QLatin1Char('$') + parts[3],       // other scheme
        QStringLiteral("pbkdf2-sha256$0$") + parts[2] + QLatin1Char('$') + parts[3],     // no iterations
        QStringLiteral("pbkdf2-sha256$99999999$") + parts[2] + QLatin1Char('$') + parts[3], // would freeze
        QStringLiteral("pbkdf2-sha256$2$zz$") + parts[3],                                // salt not hex
        QStringLiteral("pbkdf2-sha256$2$") + parts[2] + QLatin1Char('$') + parts[3].left(62), // short key
    };
    for (const QString& value : damaged) {
        EXPECT_FALSE(is_password_hash(value)) << value.toStdString();
        EXPECT_FALSE(password_matches(value, QStringLiteral("abc"))) << value.toStdString();
    }
}

TEST(protected_stop, enables_stop_only_for_the_password_given_at_start_up)
{
    protected_stop stop;
    stop.SetPassword(hash_password(QStringLiteral("abc"), test_iterations));
    // begin() clears the stopped status; a stop with the right password sets it, and begin() or
    // continue_logging() clears it again.
    stop.begin();
    EXPECT_FALSE(stop.GetStatus());
    EXPECT_FALSE(stop.stop_enabled(QString()));
    EXPECT_FALSE(stop.stop_enabled(QStringLiteral("ab")));
    EXPECT_TRUE(stop.stop_enabled(QStringLiteral("abc")));
    EXPECT_FALSE(stop.stop_enabled(QStringLiteral("abcd")));

    stop.stop(QStringLiteral("abd"));
    EXPECT_FALSE(stop.GetStatus());
    stop.stop(QStringLiteral("abc"));
    EXPECT_TRUE(stop.GetStatus());
    stop.begin();
    EXPECT_FALSE(stop.GetStatus());
    stop.stop(QStringLiteral("abc"));
    stop.continue_logging();
    EXPECT_FALSE(stop.GetStatus());
}

TEST(protected_stop, without_a_password_stop_is_enabled_at_once)
{
    protected_stop stop;
    stop.SetPassword(QString());
    // With an empty stored value the empty entry enables stop and "x" does not.
    EXPECT_TRUE(stop.stop_enabled(QString()));
    EXPECT_FALSE(stop.stop_enabled(QStringLiteral("x")));
}

TEST_F(password_fixture, without_a_passwd_key_the_empty_old_password_is_right)
{
    // No passwd key reads as empty, which counts as no password.
    EXPECT_TRUE(change.old_password_ok(QString()));
    EXPECT_FALSE(change.old_password_ok(QStringLiteral("x")));
}

TEST_F(password_fixture, a_change_stores_the_hash_which_is_read_back_whole)
{
    ASSERT_EQ(change.apply(QString(), QStringLiteral("neu"), QStringLiteral("neu")), password_change_result::written);
    const QString stored = ini.read_setting(passwd);
    EXPECT_TRUE(is_password_hash(stored));
    // The hash is longer than max_value_length yet reads back whole, as passwd is exempt from the
    // cut.
    EXPECT_GT(stored.size(), ini_store::max_value_length);
    EXPECT_TRUE(change.old_password_ok(QStringLiteral("neu")));
    EXPECT_FALSE(change.old_password_ok(QString()));
}

TEST_F(password_fixture, a_legacy_plain_password_is_replaced_by_a_hash_at_the_next_change)
{
    ini.write_setting(passwd, QStringLiteral("alt"));
    EXPECT_TRUE(change.old_password_ok(QStringLiteral("alt")));
    // Repeating the same plain password still rewrites it as a hash.
    ASSERT_EQ(change.apply(QStringLiteral("alt"), QStringLiteral("alt"), QStringLiteral("alt")),
              password_change_result::written);
    EXPECT_TRUE(is_password_hash(ini.read_setting(passwd)));
    EXPECT_TRUE(change.old_password_ok(QStringLiteral("alt")));
}

TEST_F(password_fixture, a_refused_change_writes_nothing)
{
    ini.write_setting(passwd, QStringLiteral("alt"));
    const QByteArray before = dir.get(QStringLiteral("Kestra-Logger.ini"));
    EXPECT_EQ(change.apply(QStringLiteral("alt"), QStringLiteral("neu1"), QStringLiteral("neu2")),
              password_change_result::new_passwords_differ);
    EXPECT_EQ(change.apply(QStringLiteral("falsch"), QStringLiteral("neu"), QStringLiteral("neu")),
              password_change_result::old_password_wrong);
    // Neither differing new entries nor a wrong old password change a byte of the file.
    EXPECT_EQ(dir.get(QStringLiteral("Kestra-Logger.ini")), before);
}

TEST_F(password_fixture, an_empty_new_password_removes_the_protection)
{
    ini.write_setting(passwd, hash_password(QStringLiteral("alt"), test_iterations));
    ASSERT_EQ(change.apply(QStringLiteral("alt"), QString(), QString()), password_change_result::written);
    // The stored value reads empty, so the empty entry is right again.
    EXPECT_EQ(ini.read_setting(passwd), QString());
    EXPECT_TRUE(change.old_password_ok(QString()));
}

TEST_F(password_fixture, the_stop_dialog_takes_a_new_password_only_after_a_restart)
{
    ini.write_setting(passwd, QStringLiteral("alt"));
    protected_stop running;
    running.SetPassword(ini.read_setting(passwd));
    ASSERT_EQ(change.apply(QStringLiteral("alt"), QStringLiteral("neu"), QStringLiteral("neu")),
              password_change_result::written);
    // running keeps the value it was given and does not see the change.
    EXPECT_TRUE(running.stop_enabled(QStringLiteral("alt")));
    EXPECT_FALSE(running.stop_enabled(QStringLiteral("neu")));

    protected_stop restarted;
    restarted.SetPassword(ini.read_setting(passwd));
    EXPECT_FALSE(restarted.stop_enabled(QStringLiteral("alt")));
    EXPECT_TRUE(restarted.stop_enabled(QStringLiteral("neu")));
}

TEST_F(password_fixture, a_settings_file_that_cannot_be_written_is_reported)
{
    // A directory in the place of the settings file cannot be replaced by a file.
    ini_store blocked{dir.path(), QStringLiteral("Kestra-Logger")};
    password_change blocked_change{blocked, test_iterations};
    // apply reports write_failed when the store cannot write.
    EXPECT_EQ(blocked_change.apply(QString(), QStringLiteral("neu"), QStringLiteral("neu")),
              password_change_result::write_failed);
}
