/*
 * Tests how peers are keyed and limited. IPv6 counts by its first 64 bits, and IPv4, mapped or
 * not, by its address. Failed logins lock out a whole key, and password checks are capped at ten
 * per 1000 ms window.
 */
#include "web/login_guard.h"
#include "web/peer_key.h"
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

TEST(peer_key, ipv6_counts_by_its_64_and_ipv4_by_its_address)
{
    const auto key = [](const char* a) { return peer_key(QHostAddress(QString::fromLatin1(a))); };
    EXPECT_EQ(key("2001:db8:1:2:aaaa::1"), key("2001:db8:1:2:ffff:1:2:3"));
    EXPECT_NE(key("2001:db8:1:2::1"), key("2001:db8:1:3::1"));
    EXPECT_EQ(key("192.0.2.7"), QStringLiteral("192.0.2.7"));
    EXPECT_EQ(key("::ffff:192.0.2.7"), QStringLiteral("192.0.2.7")) << "IPv4 mapped into IPv6 is the same peer";
    EXPECT_NE(key("192.0.2.7"), key("192.0.2.8"));
    // url_host brackets IPv6 addresses for use in a URL.
    EXPECT_EQ(url_host(QHostAddress(QStringLiteral("::1"))), QStringLiteral("[::1]"));
    EXPECT_EQ(url_host(QHostAddress(QStringLiteral("127.0.0.1"))), QStringLiteral("127.0.0.1"));
}

TEST(login_guard, sources_rotating_within_one_64_are_locked_out_together)
{
    login_guard guard;
    qint64 now = 0;
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(guard.failed(peer_key(QHostAddress(QStringLiteral("2001:db8::%1").arg(i, 0, 16))), now += 100));
    // Four failures from different addresses in one /64 do not lock; the fifth, at 500 ms, does,
    // and then any address in that /64 is locked.
    EXPECT_TRUE(guard.failed(peer_key(QHostAddress(QStringLiteral("2001:db8::beef:5"))), now += 100));
    EXPECT_TRUE(guard.locked(peer_key(QHostAddress(QStringLiteral("2001:db8::ffff:ffff:ffff:ffff"))), now));
    EXPECT_FALSE(guard.locked(peer_key(QHostAddress(QStringLiteral("2001:db8:0:1::1"))), now)) << "the next /64 is another peer";
}

TEST(password_check_rate, ten_checks_a_second_for_the_whole_station)
{
    password_check_rate rate;
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(rate.take(5000 + i));
    EXPECT_FALSE(rate.take(5500));
    EXPECT_FALSE(rate.take(5999));
    // Ten checks at 5000 to 5009 ms fill the 1000 ms window; at 6000 the 5000 check drops out,
    // making room for exactly one.
    EXPECT_TRUE(rate.take(6000)) << "the first check of the last second has left the window";
    EXPECT_FALSE(rate.take(6000));
}

} // namespace
} // namespace kestra::test
