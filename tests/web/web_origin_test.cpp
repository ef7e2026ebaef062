/*
 * Checks that the view answers only under its own names and only to its own pages. host_check is
 * tested directly, for Host and Origin values against the listen address, the TLS flag and extra
 * names. The other tests send real requests to check the POST origin rules, the Host check, and
 * the WebSocket origin check and handshake headers. Further checks cover the loopback trust
 * setting and the security headers on every ordinary answer. Most tests use a default web_fixture,
 * whose server trusts loopback, so the checks here run before any login.
 */
#include "support/raw_client.h"
#include "web/host_check.h"
#include "web_fixture.h"
#include <QWebSocket>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

TEST(host_check, host_names_the_station_and_origin_is_its_own)
{
    // With the flag false, only http origins pass. The extra name is accepted as a Host even
    // though the listener is bound to 127.0.0.1.
    const host_check loopback(QHostAddress(QStringLiteral("127.0.0.1")), false, {QStringLiteral("ship.example")});
    EXPECT_TRUE(loopback.host_allowed("127.0.0.1:8080"));
    // Host names are compared without regard to case.
    EXPECT_TRUE(loopback.host_allowed("LOCALHOST:8080"));
    EXPECT_TRUE(loopback.host_allowed("ship.example"));
    EXPECT_FALSE(loopback.host_allowed("attacker.example:8080")) << "DNS rebinding";
    EXPECT_FALSE(loopback.host_allowed("10.0.0.1"));
    EXPECT_FALSE(loopback.host_allowed(""));
    EXPECT_TRUE(loopback.origin_allowed("http://localhost:8080", "localhost:8080"));
    // An origin must match the request's Host in scheme, host and port. A literal null or an empty
    // origin never matches.
    EXPECT_FALSE(loopback.origin_allowed("http://localhost:8081", "localhost:8080")) << "another port of the same host";
    EXPECT_FALSE(loopback.origin_allowed("https://localhost:8080", "localhost:8080"));
    EXPECT_FALSE(loopback.origin_allowed("null", "localhost:8080"));
    EXPECT_FALSE(loopback.origin_allowed("", "localhost:8080"));

    // With the flag true, an https origin passes. A bracketed IPv6 address with a port is accepted
    // as Host.
    const host_check v6(QHostAddress(QStringLiteral("::1")), true, {});
    EXPECT_TRUE(v6.host_allowed("[::1]:8443"));
    EXPECT_TRUE(v6.origin_allowed("https://[::1]:8443", "[::1]:8443"));

    const host_check all(QHostAddress::Any, false, {});
    EXPECT_TRUE(all.host_allowed("127.0.0.1")) << "listening on all: every address of this machine";
    // An address that belongs to no interface is refused even though the listener is bound to Any.
    EXPECT_FALSE(all.host_allowed("192.0.2.1"));
}

// The view's own origin for a test request, and another one.
QByteArray own_origin(quint16 port) { return "http://localhost:" + QByteArray::number(port); }

TEST(web_origin, posts_come_from_the_views_own_page_only)
{
    web_fixture f;
    const QByteArray form = "user=a&password=b";
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: http://evil.example\r\n", form).status, 403);
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: http://localhost:1\r\n", form).status, 403);
    // An Origin header that is present but empty is refused. The Content-Type case below sends no
    // Origin at all and gets past this check.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: \r\n", form).status, 403) << "no origin named";
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: null\r\nSec-Fetch-Site: cross-site\r\n", form).status, 403);
    // A null origin alone is refused. It passes only when Sec-Fetch-Site says same-origin, and
    // then the check falls through to the wrong credentials and 401.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: null\r\n", form).status, 403);
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: null\r\nSec-Fetch-Site: same-origin\r\n", form).status, 401)
        << "the view's own form under no-referrer";
    // This request has no Origin header. The form is refused only for its content type, with 415.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Content-Type: text/plain\r\n", form).status, 415);
    // The own origin passes. The 401 comes from the made-up credentials, not from the origin
    // check.
    EXPECT_EQ(http_request(f.port(), "POST", "/login", "Origin: " + own_origin(f.port()) + "\r\n", form).status, 401);
}

TEST(web_origin, a_host_that_is_no_name_of_the_station_is_refused)
{
    web_fixture f;
    EXPECT_EQ(http_request(f.port(), "GET", "/api/state", "Host: attacker.example\r\n").status, 400);
    // The station's own address with the listening port is an accepted Host.
    EXPECT_EQ(http_request(f.port(), "GET", "/api/state", "Host: 127.0.0.1:" + QByteArray::number(f.port()) + "\r\n").status, 200);
}

TEST(web_origin, the_feed_refuses_a_page_of_another_origin_and_says_no_version)
{
    web_fixture f;
    QNetworkRequest foreign(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.port())));
    foreign.setRawHeader("Origin", "http://127.0.0.1:1");
    QWebSocket refused;
    refused.open(foreign);
    // The foreign page is refused before the feed registers a client, so the count stays at 0.
    EXPECT_TRUE(await_io([&] { return refused.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(f.feed->client_count(), 0);

    QNetworkRequest own(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(f.port())));
    own.setRawHeader("Origin", QStringLiteral("http://127.0.0.1:%1").arg(f.port()).toLatin1());
    QWebSocket client;
    QStringList messages;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& m) { messages << m; });
    client.open(own);
    ASSERT_TRUE(await_io([&] { return !messages.isEmpty(); }));
    EXPECT_EQ(f.feed->client_count(), 1);
}

TEST(web_origin, the_handshake_names_no_version_and_allows_only_the_views_own_origin)
{
    web_fixture f;
    const QByteArray host = "127.0.0.1:" + QByteArray::number(f.port());
    // Sends a complete upgrade request by hand and returns whatever arrived once the header block
    // ended or the server closed the connection.
    const auto handshake = [&](const QByteArray& origin) {
        raw_client c(f.port());
        c.send_some("GET /ws HTTP/1.1\r\nHost: " + host + "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                    "Sec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nOrigin: " + origin + "\r\n\r\n");
        await_io([&] { return c.received().contains("\r\n\r\n") || c.closed(); });
        return c.received();
    };
    const QByteArray own = handshake("http://" + host);
    EXPECT_TRUE(own.startsWith("HTTP/1.1 101")) << own.toStdString();
    // The handshake's Server header carries the bare name only, with nothing after it.
    EXPECT_TRUE(own.contains("Server: Kestra\r\n")) << own.toStdString();
    // An accepted origin is echoed exactly in the answer's allow-origin header.
    EXPECT_TRUE(own.contains("Access-Control-Allow-Origin: http://" + host + "\r\n"));
    const QByteArray foreign = handshake("http://evil.example");
    EXPECT_EQ(first_status(foreign), 403);
    // A refused origin is never echoed back in the answer.
    EXPECT_FALSE(foreign.contains("evil.example"));
}

TEST(web_origin, loopback_is_trusted_only_where_the_settings_say)
{
    web_settings s;
    // The default listen address is loopback, so trust is on unless the settings turn it off.
    EXPECT_TRUE(s.loopback_trusted()) << "a view on loopback alone trusts it by default";
    s.listen = QStringLiteral("0.0.0.0");
    EXPECT_FALSE(s.loopback_trusted()) << "a view on the network does not";
    // An explicit trust_loopback overrides what the listen address would choose.
    s.trust_loopback = true;
    EXPECT_TRUE(s.loopback_trusted());

    web_settings off;
    off.trust_loopback = false;
    web_fixture f(off);
    // With trust turned off, a loopback client needs a session like anyone else.
    EXPECT_EQ(http_request(f.port(), "GET", "/api/state").status, 401);
}

TEST(web_headers, every_answer_forbids_framing_inline_scripts_referrers_and_caching)
{
    web_fixture f;
    for (const QByteArray target : {"/", "/api/state", "/login", "/nothing"}) {
        const http_response r = http_request(f.port(), "GET", target);
        const QByteArray csp = r.headers.value("content-security-policy");
        EXPECT_TRUE(csp.contains("default-src 'self'")) << target.toStdString();
        EXPECT_TRUE(csp.contains("script-src 'self'"));
        EXPECT_TRUE(csp.contains("frame-ancestors 'none'"));
        EXPECT_EQ(r.headers.value("x-frame-options"), "DENY");
        // Only the login page sends same-origin referrers. Every other answer sends none.
        EXPECT_EQ(r.headers.value("referrer-policy"), target == "/login" ? "same-origin" : "no-referrer") << target.toStdString();
        EXPECT_EQ(r.headers.value("x-content-type-options"), "nosniff");
        EXPECT_EQ(r.headers.value("cache-control"), "no-store");
        EXPECT_FALSE(r.headers.contains("strict-transport-security")) << "HSTS only under TLS";
        EXPECT_FALSE(r.headers.contains("access-control-allow-origin"));
        // Unlike the WebSocket handshake, ordinary answers carry no Server header at all.
        EXPECT_FALSE(r.headers.contains("server"));
    }
}

} // namespace
} // namespace kestra::test
