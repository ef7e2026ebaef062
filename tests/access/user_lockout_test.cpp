/*
 * Exercises the per-name login lockout. begin records a check in progress, and failed reports
 * whether that failure locks the name. succeeded clears the name's failures, and locked asks
 * whether a new check must wait at a given millisecond time.
 */
#include "access/user_lockout.h"
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

TEST(user_lockout, five_wrong_within_a_minute_lock_the_name_for_a_minute)
{
    user_lockout l;
    qint64 now = 1000;
    for (int i = 0; i < 4; ++i) {
        l.begin(QStringLiteral("ada"), now);
        EXPECT_FALSE(l.failed(QStringLiteral("ada"), now));
        // Failures at 1000, 11000, 21000 and 31000, then the fifth at 41000: five within 40 s,
        // which locks.
        now += 10000;
    }
    EXPECT_FALSE(l.locked(QStringLiteral("ada"), now));
    l.begin(QStringLiteral("ada"), now);
    EXPECT_TRUE(l.failed(QStringLiteral("ada"), now));
    EXPECT_TRUE(l.locked(QStringLiteral("ada"), now));
    EXPECT_FALSE(l.locked(QStringLiteral("bob"), now)) << "per name";
    EXPECT_TRUE(l.locked(QStringLiteral("ada"), now + user_lockout::lockout_ms - 1));
    // The lock ends exactly lockout_ms after the locking failure; the millisecond before still
    // counts as locked.
    EXPECT_FALSE(l.locked(QStringLiteral("ada"), now + user_lockout::lockout_ms));
}

TEST(user_lockout, failures_spread_over_more_than_a_minute_do_not_lock)
{
    user_lockout l;
    for (int i = 0; i < 10; ++i) {
        // Checks 15001 ms apart put any five of them across 60004 ms, just over the minute, so
        // none locks.
        l.begin(QStringLiteral("ada"), i * 15001);
        EXPECT_FALSE(l.failed(QStringLiteral("ada"), i * 15001));
    }
}

TEST(user_lockout, checks_still_running_count_so_a_burst_cannot_pass_the_limit)
{
    user_lockout l;
    for (int i = 0; i < user_lockout::max_failures; ++i) {
        EXPECT_FALSE(l.locked(QStringLiteral("ada"), 0));
        l.begin(QStringLiteral("ada"), 0);
    }
    // Checks begun but not finished count toward max_failures, so locked turns true before any has
    // failed.
    EXPECT_TRUE(l.locked(QStringLiteral("ada"), 0)) << "a sixth parallel guess waits";
    l.succeeded(QStringLiteral("ada"));
    EXPECT_FALSE(l.locked(QStringLiteral("ada"), 0));
}

TEST(user_lockout, a_right_password_forgets_the_failures)
{
    user_lockout l;
    for (int i = 0; i < 4; ++i) {
        l.begin(QStringLiteral("ada"), 0);
        l.failed(QStringLiteral("ada"), 0);
    }
    l.begin(QStringLiteral("ada"), 0);
    l.succeeded(QStringLiteral("ada"));
    l.begin(QStringLiteral("ada"), 0);
    // After the success a fresh failure starts from zero, so the four earlier ones no longer
    // count.
    EXPECT_FALSE(l.failed(QStringLiteral("ada"), 0));
}

} // namespace
} // namespace kestra::test
