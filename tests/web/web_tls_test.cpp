/*
 * Runs the web view over TLS with a throwaway certificate authority and checks four things: that
 * it answers only HTTPS and WSS, that it marks its session cookie Secure, that it sends HSTS and
 * that it offers only forward-secret cipher suites. It also checks that the view refuses to start
 * when the certificate or key cannot be used. test_ca makes the certificates in a temporary
 * directory and builds settings that point at them. web_fixture runs the server, while
 * http_request and a QWebSocket act as clients that trust the test CA's file.
 */
#include "support/temp_workdir.h"
#include "support/test_certificates.h"
#include "support/trace_capture.h"
#include "web/server_tls.h"
#include "web_fixture.h"
#include <QWebSocket>
#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// A test CA and a server certificate it signed for localhost and 127.0.0.1. The tests use the
// address: a bare root without /etc/hosts cannot name localhost.
struct test_ca {
    temp_workdir dir;
    // Initialized after dir because members are initialized in declaration order; placing made
    // above dir would call dir.path() on a directory not yet built.
    bool made = make_test_certificates(dir.path());
    web_settings settings() const
    {
        web_settings s;
        s.certfile = dir.file(QStringLiteral("server.crt"));
        s.keyfile = dir.file(QStringLiteral("server.key"));
        // A single account, chief with password pw, is the one the login below uses.
        s.users = user_entry(QStringLiteral("chief"), QStringLiteral("pw"));
        return s;
    }
};

TEST(web_tls, with_a_certificate_the_view_speaks_https_and_wss_only)
{
    test_ca ca;
    ASSERT_TRUE(ca.made);
    web_fixture f(ca.settings());
    const QString ca_file = ca.dir.file(QStringLiteral("ca.crt"));

    EXPECT_EQ(http_request(f.port(), "GET", "/api/state", {}, {}, ca_file).status, 200);
    // With no CA file and a two-second limit, a plain request gets no answer, which shows up as
    // status 0.
    EXPECT_EQ(http_request(f.port(), "GET", "/api/state", {}, {}, {}, 2000).status, 0) << "no plain HTTP on the TLS port";
    EXPECT_EQ(http_request(f.port(), "GET", "/api/state", {}, {}, ca.dir.file(QStringLiteral("other-ca.crt")), 2000).status, 0)
        << "a client that trusts another authority does not take the station's certificate";

    // Loopback trust is turned off so the login below is really needed, since these clients
    // connect from 127.0.0.1.
    f.server->set_loopback_trusted(false);
    const http_response login = http_request(f.port(), "POST", "/login", {}, "user=chief&password=pw", ca_file);
    // A good login answers 303 together with the session cookie.
    ASSERT_EQ(login.status, 303);
    EXPECT_TRUE(login.headers.value("set-cookie").contains("; Secure"));

    QWebSocket client;
    QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
    conf.setCaCertificates(QSslCertificate::fromPath(ca_file));
    client.setSslConfiguration(conf);
    QStringList messages;
    QObject::connect(&client, &QWebSocket::textMessageReceived, [&](const QString& m) { messages << m; });
    QNetworkRequest request(QUrl(QStringLiteral("wss://127.0.0.1:%1/ws").arg(f.port())));
    // Only the name=value part before the first ';' is sent back, as a browser would send it.
    request.setRawHeader("Cookie", login.headers.value("set-cookie").split(';').value(0));
    client.open(request);
    // await_io keeps the event loop running until the first text message has arrived.
    ASSERT_TRUE(await_io([&] { return !messages.isEmpty(); }));
    // The first message must contain a "hello" key, which shows that the WebSocket over TLS was
    // accepted with the cookie.
    EXPECT_TRUE(messages[0].contains(QLatin1String("\"hello\"")));
}

TEST(web_tls, a_certificate_that_cannot_be_read_leaves_the_view_off)
{
    // Both paths lie under a directory that does not exist, so start() must report failure and the
    // view stays off.
    web_settings s;
    s.enabled = true;
    s.port = 0;
    s.certfile = QStringLiteral("/nonexistent/server.crt");
    s.keyfile = QStringLiteral("/nonexistent/server.key");
    fake_web_source source;
    web_feed feed(source, [] { return qint64(0); });
    web_server server(s, source, feed, {[] { return qint64(0); }, {}, {}});
    EXPECT_FALSE(server.start());
}

TEST(web_tls, answers_carry_hsts_and_only_forward_secret_suites_are_offered)
{
    test_ca ca;
    ASSERT_TRUE(ca.made);
    web_fixture f(ca.settings());
    const http_response r = http_request(f.port(), "GET", "/login", {}, {}, ca.dir.file(QStringLiteral("ca.crt")));
    ASSERT_EQ(r.status, 200);
    // 31536000 seconds is 365 days of 86400 seconds each.
    EXPECT_EQ(r.headers.value("strict-transport-security"), "max-age=31536000");

    const QList<QSslCipher> offered = forward_secret_ciphers();
    EXPECT_FALSE(offered.isEmpty());
    for (const QSslCipher& c : offered) {
        // Each suite must be TLS 1.3 or use an ECDH or DH key exchange; the prefix check also
        // admits the ECDHE and DHE names.
        EXPECT_TRUE(c.protocol() == QSsl::TlsV1_3 || c.keyExchangeMethod().startsWith(QLatin1String("ECDH"))
                    || c.keyExchangeMethod().startsWith(QLatin1String("DH")))
            << c.name().toStdString();
    }
    // AES128-GCM-SHA256 is the OpenSSL name of a suite with plain RSA key exchange, which gives no
    // forward secrecy, so it must not be offered.
    const bool static_rsa = std::any_of(offered.begin(), offered.end(), [](const QSslCipher& c) { return c.name() == QLatin1String("AES128-GCM-SHA256"); });
    EXPECT_FALSE(static_rsa);
    // At least one TLS 1.3 suite must be among those offered.
    const bool tls13 = std::any_of(offered.begin(), offered.end(), [](const QSslCipher& c) { return c.protocol() == QSsl::TlsV1_3; });
    EXPECT_TRUE(tls13);
}

// One refused pair: the certificate and key file names inside the test CA directory, and a
// fragment of the trace text that gives the reason.
struct bad_tls_case {
    const char* name;
    const char* cert;
    const char* key;
    const char* said;
};

void PrintTo(const bad_tls_case& c, std::ostream* os) { *os << c.name; }

class web_tls_refused : public ::testing::TestWithParam<bad_tls_case> {};

TEST_P(web_tls_refused, leaves_the_view_off_and_says_why)
{
    test_ca ca;
    ASSERT_TRUE(ca.made);
    web_settings s = ca.settings();
    s.enabled = true;
    s.port = 0;
    // key_of_another_certificate pairs server.crt with the CA's own key, and key_is_no_pem passes
    // a certificate file where the key belongs.
    s.certfile = ca.dir.file(QString::fromLatin1(GetParam().cert));
    s.keyfile = ca.dir.file(QString::fromLatin1(GetParam().key));
    fake_web_source source;
    web_feed feed(source, [] { return qint64(0); });
    web_server server(s, source, feed, {[] { return qint64(0); }, {}, {}});
    // Created before start() so that the reasons start() logs are captured.
    trace_capture trace;
    EXPECT_FALSE(server.start());
    // Trace lines are joined with newlines (code 10) before the fragment is searched for.
    EXPECT_TRUE(trace.lines.join(QLatin1Char(10)).contains(QString::fromLatin1(GetParam().said))) << trace.lines.join(QLatin1Char(10)).toStdString();
}

INSTANTIATE_TEST_SUITE_P(table, web_tls_refused,
                         ::testing::Values(bad_tls_case{"key_of_another_certificate", "server.crt", "ca.key", "does not belong to the certificate"},
                                           bad_tls_case{"missing_key", "server.crt", "nothing.key", "cannot be read"},
                                           bad_tls_case{"key_is_no_pem", "server.crt", "ca.crt", "no PEM certificate or RSA/EC key"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace kestra::test
