/*
 * Checks the view's logins when it is reached from another address: cookies, lockouts and session
 * lifetimes. remote_fixture stops the server from trusting loopback, so the local test client is
 * handled like a remote peer. Its settings hold one hashed user and one entry with a plain value.
 * The tests move the fixture's clock forward by set amounts. Then they call the server's session
 * tick themselves, or they make a request, so that each time limit is checked exactly at its edge.
 */
#include "web_fixture.h"
#include <QWebSocket>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// The right password in form encoding. It matches the password set in settings() only after the
// server decodes the form.
const QByteArray right_form = "user=chief&password=s%C3%A9cret+1";
const QByteArray wrong_form = "user=chief&password=guess";

// A peer elsewhere: the loopback test client is treated as any other address.
struct remote_fixture : web_fixture {
    // The trust is switched off after the base has built and started the server. Every request in
    // this fixture therefore needs a session.
    remote_fixture() : web_fixture(settings()) { server->set_loopback_trusted(false); }
    static web_settings settings()
    {
        web_settings s;
        // Adds a second entry whose value is not produced by user_entry. A test below expects a
        // login with it to fail.
        s.users = user_entry(QStringLiteral("chief"), QStringLiteral("s\u00e9cret 1")) + QStringLiteral(", plain:notahash");
        return s;
    }
    // Returns only the name=value part of Set-Cookie, which is what a later Cookie header carries.
    // Returns empty on any answer other than 303, so the tests can compare it with QByteArray().
    QByteArray login(const QByteArray& form = right_form)
    {
        const http_response r = http_request(port(), "POST", "/login", {}, form);
        if (r.status != 303)
            return {};
        return r.headers.value("set-cookie").split(';').value(0);
    }
    int get(const QByteArray& target, const QByteArray& cookie)
    {
        // Without a cookie no Cookie header is sent at all, rather than an empty one.
        return http_request(port(), "GET", target, cookie.isEmpty() ? QByteArray() : "Cookie: " + cookie + "\r\n").status;
    }
};

TEST(web_login, every_route_but_the_login_form_wants_a_session_from_elsewhere)
{
    remote_fixture f;
    // Data routes and static assets alike answer 401 without a session. Only the page at /
    // redirects to the form.
    EXPECT_EQ(f.get("/api/state", {}), 401);
    EXPECT_EQ(f.get("/api/logs", {}), 401);
    EXPECT_EQ(f.get("/assets/app.js", {}), 401);
    EXPECT_EQ(f.get("/login", {}), 200);
    const http_response page = http_request(f.port(), "GET", "/");
    EXPECT_EQ(page.status, 303);
    EXPECT_EQ(page.headers.value("location"), "/login");
    // A well-formed session id that the server never issued is refused like a missing one.
    EXPECT_EQ(f.get("/api/state", "kestra_session=00112233445566778899aabbccddeeff"), 401);
}

TEST(web_login, a_right_login_answers_a_strict_http_only_session_cookie)
{
    remote_fixture f;
    const http_response r = http_request(f.port(), "POST", "/login", {}, right_form);
    ASSERT_EQ(r.status, 303);
    EXPECT_EQ(r.headers.value("location"), "/");
    const QByteArray cookie = r.headers.value("set-cookie");
    EXPECT_TRUE(cookie.startsWith("kestra_session="));
    // 128 random bits as hex.
    EXPECT_EQ(cookie.split(';').value(0).size(), qsizetype(strlen("kestra_session=") + 32));
    EXPECT_TRUE(cookie.contains("HttpOnly"));
    EXPECT_TRUE(cookie.contains("SameSite=Strict"));
    // The listener here is plain HTTP, so the cookie must not be marked Secure, or the browser
    // would never send it back.
    EXPECT_FALSE(cookie.contains("Secure"));
    EXPECT_EQ(f.get("/api/state", cookie.split(';').value(0)), 200);
    EXPECT_EQ(f.login(wrong_form), QByteArray());
    EXPECT_EQ(f.login("user=plain&password=notahash"), QByteArray()) << "a plain password in the settings is no user";
    // Empty credentials are refused the same way as wrong ones.
    EXPECT_EQ(f.login("user=&password="), QByteArray());
}

TEST(web_login, five_wrong_logins_within_a_minute_lock_the_address_out_for_a_minute)
{
    remote_fixture f;
    // Four failures, at 0, 10, 20 and 30 s. None of them locks the address or logs an event yet.
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(http_request(f.port(), "POST", "/login", {}, wrong_form).status, 401);
        f.now += 10000;
    }
    EXPECT_TRUE(f.events.empty());
    // The fifth failure, at 40 s, falls within a minute of the first. It locks the address and
    // logs exactly one event.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", {}, wrong_form).status, 401);
    ASSERT_EQ(f.events.size(), 1u);
    EXPECT_NE(f.events[0].indexOf(QStringLiteral("locked out")), -1);
    // Locked: even the right password is not tried.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", {}, right_form).status, 429);
    // The lock runs from the fifth failure. At 59 999 ms it still holds, and at 60 000 ms the
    // right password is accepted again.
    f.now += 59999;
    EXPECT_EQ(http_request(f.port(), "POST", "/login", {}, right_form).status, 429);
    f.now += 1;
    EXPECT_FALSE(f.login().isEmpty());
}

TEST(web_login, wrong_logins_spread_over_more_than_a_minute_do_not_lock)
{
    remote_fixture f;
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(http_request(f.port(), "POST", "/login", {}, wrong_form).status, 401);
        // With 15 001 ms between failures, any five of them span 4 × 15 001 = 60 004 ms. That is
        // more than a minute, so the lock is never reached.
        f.now += 15001;
    }
    EXPECT_TRUE(f.events.empty());
    EXPECT_FALSE(f.login().isEmpty());
}

TEST(web_login, a_session_ends_when_idle_and_at_its_absolute_end)
{
    remote_fixture f;
    const QByteArray idle = f.login();
    // Idle time counts from the last use. Use at 30 min − 1 ms keeps the session, and a further 30
    // min without use ends it.
    f.now += 30 * 60 * 1000 - 1;
    EXPECT_EQ(f.get("/api/state", idle), 200);
    f.now += 30 * 60 * 1000;
    EXPECT_EQ(f.get("/api/state", idle), 401);

    const QByteArray busy = f.login();
    // Seventy-one requests, 10 min apart, keep the busy session alive up to 710 min. The next one,
    // at 720 min (12 h after login), meets the absolute end.
    for (int i = 0; i < 12 * 6 - 1; ++i) {
        f.now += 10 * 60 * 1000;
        ASSERT_EQ(f.get("/api/state", busy), 200) << "after " << (i + 1) * 10 << " min";
    }
    f.now += 10 * 60 * 1000;
    EXPECT_EQ(f.get("/api/state", busy), 401);
}

TEST(web_login, the_socket_wants_a_session_and_closes_at_the_sessions_absolute_end)
{
    remote_fixture f;
    QWebSocket refused;
    refused.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.port())));
    QStringList got;
    QObject::connect(&refused, &QWebSocket::textMessageReceived, [&](const QString& m) { got << m; });
    // Refused before the handshake: the client never gets a WebSocket.
    EXPECT_TRUE(await_io([&] { return refused.state() == QAbstractSocket::UnconnectedState && refused.error() != QAbstractSocket::UnknownSocketError; }));
    EXPECT_TRUE(got.isEmpty());

    const QByteArray cookie = f.login();
    QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.port())));
    request.setRawHeader("Cookie", cookie);
    QWebSocket client;
    QStringList messages;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& m) { messages << m; });
    client.open(request);
    ASSERT_TRUE(await_io([&] { return !messages.isEmpty(); }));
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"hello\"")));
    EXPECT_EQ(f.feed->client_count(), 1);

    // An open page is in use: idle time does not end it, and its session stays good for requests.
    for (int i = 0; i < 4; ++i) {
        f.now += 20 * 60 * 1000;
        f.server->session_tick();
    }
    EXPECT_EQ(f.feed->client_count(), 1);
    EXPECT_EQ(f.get("/api/state", cookie), 200);

    // Brings the total to exactly 12 h after login. The tick then closes the socket, and the same
    // cookie is refused.
    f.now += 12 * 3600 * 1000 - 80 * 60 * 1000;
    f.server->session_tick();
    EXPECT_TRUE(await_io([&] { return client.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(f.feed->client_count(), 0);
    EXPECT_EQ(f.get("/api/state", cookie), 401);
}

} // namespace
} // namespace kestra::test
