/*
 * Runs the view with logins checked by the station's access control against a users file, rather
 * than by users listed in the web settings. accounts_view writes a file with a viewer and an
 * administrator. It wires access_control and web_server to one fake clock and one event list, and
 * routes each login check through access_control::check. The tests then log in and out, lock a
 * user, end sessions, and check the events the station writes and the login page's banner.
 */
#include "access/access_control.h"
#include "config/password.h"
#include "support/temp_workdir.h"
#include "web/login_page.h"
#include "web_fixture.h"
#include <QWebSocket>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

const QString secret = QStringLiteral("long enough secret");

// The view from elsewhere, its logins checked against a users file by the station's accounts.
struct accounts_view {
    temp_workdir dir;
    // Fake milliseconds shared by access_control, the feed and the server. Tests move it by hand.
    qint64 now = 1000000;
    std::vector<QString> events;
    fake_web_source source;
    std::unique_ptr<access_control> access;
    std::unique_ptr<web_feed> feed;
    std::unique_ptr<web_server> server;

    explicit accounts_view(const QString& banner = {})
    {
        users_table t;
        t.users.push_back({QStringLiteral("vic"), role::viewer, hash_password(secret, 1000), false, false, {}, {}});
        t.users.push_back({QStringLiteral("ada"), role::administrator, hash_password(secret, 1000), false, false, {}, {}});
        // save_users_file returns an error text, so any non-empty result means the file was not
        // written.
        if (!save_users_file(dir.file(QStringLiteral("u.conf")), t).isEmpty())
            throw std::runtime_error("users file");
        security_settings s;
        s.users_file = dir.file(QStringLiteral("u.conf"));
        const auto clock = [this] { return now; };
        const auto event = [this](const QString& line) { events.push_back(line); };
        // The monotonic clock is the fake one, but the wall clock stays real UTC. Every event line
        // goes into events.
        access = std::make_unique<access_control>(s, access_control::hooks{clock, [] { return QDateTime::currentDateTimeUtc(); }, event, {}});
        access->load({});
        feed = std::make_unique<web_feed>(source, clock);
        web_settings w;
        w.enabled = true;
        w.port = 0;
        // Port 0 lets the system pick a free port, which port() reads back after start().
        server = std::make_unique<web_server>(
            w, source, *feed,
            web_server::hooks{clock, event, [this](const QString& u, const QString& p, const QString& a, std::function<void(const login_result&)> done) {
                                  access->check(u, p, action::web_view, QStringLiteral("from %1 (browser view)").arg(a), std::move(done));
                              }});
        server->set_banner(banner);
        // Without this, a loopback client would be let in with no session, and none of these
        // logins would matter.
        server->set_loopback_trusted(false);
        if (!server->start())
            throw std::runtime_error("web server did not start");
    }
    quint16 port() const { return server->port(); }
    QByteArray login(const QByteArray& user, const QByteArray& password = secret.toUtf8())
    {
        // The password is percent-encoded because the secret contains spaces. The user name is
        // sent as given.
        const http_response r = http_request(port(), "POST", "/login", {}, "user=" + user + "&password=" + password.toPercentEncoding());
        return r.status == 303 ? r.headers.value("set-cookie").split(';').value(0) : QByteArray();
    }
    int get(const QByteArray& cookie) { return http_request(port(), "GET", "/api/state", "Cookie: " + cookie + "\r\n").status; }
    bool any_event(const QString& part) const
    {
        // Matches on substrings, so a test can check part of a longer event line.
        return std::any_of(events.begin(), events.end(), [&](const QString& e) { return e.contains(part); });
    }
    std::unique_ptr<QWebSocket> open_feed(const QByteArray& cookie, QStringList& messages)
    {
        auto ws = std::make_unique<QWebSocket>();
        QNetworkRequest request(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port())));
        request.setRawHeader("Cookie", cookie);
        // messages is captured by reference, so the caller's list must outlive the returned
        // socket.
        QObject::connect(ws.get(), &QWebSocket::textMessageReceived, [&messages](const QString& m) { messages << m; });
        ws->open(request);
        return ws;
    }
};

TEST(web_accounts, a_user_of_the_file_logs_in_through_the_worker_and_out_again)
{
    accounts_view v;
    const QByteArray cookie = v.login("vic");
    ASSERT_FALSE(cookie.isEmpty());
    EXPECT_EQ(v.get(cookie), 200);
    EXPECT_TRUE(v.any_event(QStringLiteral("User vic logged in from 127.0.0.1 (browser view) (viewer)")));
    QStringList messages;
    const auto ws = v.open_feed(cookie, messages);
    ASSERT_TRUE(await_io([&] { return !messages.isEmpty(); }));

    // The logout carries the cookie it ends. The answer sends the browser back to the form and
    // clears the cookie with Max-Age=0.
    const http_response out = http_request(v.port(), "POST", "/logout", "Cookie: " + cookie + "\r\n");
    EXPECT_EQ(out.status, 303);
    EXPECT_EQ(out.headers.value("location"), "/login");
    EXPECT_TRUE(out.headers.value("set-cookie").contains("Max-Age=0"));
    // Logging out also closes the feed socket that was opened with that session.
    EXPECT_TRUE(await_io([&] { return ws->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(v.get(cookie), 401) << "the old cookie means nothing now";
    EXPECT_TRUE(v.any_event(QStringLiteral("Web view: vic from 127.0.0.1 logged out")));
    // A GET to /logout must not end a session. A link or an embedded image could otherwise log a
    // user out.
    EXPECT_EQ(http_request(v.port(), "GET", "/logout").status, 405) << "a logout is a POST";
}

TEST(web_accounts, wrong_passwords_lock_the_user_and_say_so)
{
    accounts_view v;
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(http_request(v.port(), "POST", "/login", {}, "user=ada&password=guess").status, 401);
    // Five from one address also lock the address; another address would still meet the user's.
    EXPECT_EQ(http_request(v.port(), "POST", "/login", {}, "user=ada&password=" + secret.toUtf8().toPercentEncoding()).status, 429);
    EXPECT_TRUE(v.any_event(QStringLiteral("User ada locked for a minute after 5 wrong passwords within a minute")));
    EXPECT_TRUE(v.any_event(QStringLiteral("Wrong password for user ada from 127.0.0.1 (browser view)")));
}

TEST(web_accounts, ending_every_session_closes_open_pages_and_names_each)
{
    accounts_view v;
    const QByteArray a = v.login("vic");
    const QByteArray b = v.login("ada");
    QStringList messages;
    const auto ws = v.open_feed(a, messages);
    ASSERT_TRUE(await_io([&] { return !messages.isEmpty(); }));
    // One call ends both sessions. Each session gets its own event line naming the user, and the
    // reason given here is included in the text.
    v.server->end_all_sessions(QStringLiteral("every session ended by an administrator"));
    EXPECT_TRUE(await_io([&] { return ws->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(v.get(a), 401);
    EXPECT_EQ(v.get(b), 401);
    EXPECT_TRUE(v.any_event(QStringLiteral("Web view: session of vic from 127.0.0.1 ended (every session ended by an administrator)")));
    EXPECT_TRUE(v.any_event(QStringLiteral("Web view: session of ada from 127.0.0.1 ended")));
}

TEST(web_accounts, withdrawn_users_lose_their_sessions_and_others_keep_theirs)
{
    accounts_view v;
    const QByteArray a = v.login("vic");
    const QByteArray b = v.login("ada");
    // Only the listed user loses sessions. The administrator's cookie still answers 200.
    v.server->end_user_sessions({QStringLiteral("vic")}, QStringLiteral("account removed or disabled"));
    EXPECT_EQ(v.get(a), 401);
    EXPECT_EQ(v.get(b), 200);
}

TEST(web_accounts, the_banner_stands_above_the_form_escaped)
{
    // The banner contains a line break and markup, to check that it is escaped as text.
    accounts_view v(QStringLiteral("Authorised crew only.\n<script>alert(1)</script>"));
    const http_response page = http_request(v.port(), "GET", "/login");
    ASSERT_EQ(page.status, 200);
    const qsizetype banner = page.body.indexOf("Authorised crew only.");
    ASSERT_GE(banner, 0);
    // The banner has to come before the form in the page.
    EXPECT_LT(banner, page.body.indexOf("<form"));
    EXPECT_FALSE(page.body.contains("<script>alert(1)")) << "the notice is text, never markup";
    EXPECT_TRUE(page.body.contains("&lt;script&gt;"));
    // An empty banner leaves the page bytes unchanged.
    EXPECT_EQ(with_banner("<p><form></form>", QString()), QByteArray("<p><form></form>")) << "no notice by default";
}

} // namespace
} // namespace kestra::test
