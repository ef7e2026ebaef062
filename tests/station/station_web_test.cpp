// The station's browser view: what the panels, the trend and the feed show comes from the records
// the Evaluator link fills; a lockout reaches the event file.
#include "link/commands.h"
#include "support/await_io.h"
#include "support/http_client.h"
#include "whole_station.h"
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QWebSocket>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestra::test {
namespace {

// Builds a received frame: the body, its LRC, then CRLF.
QByteArray frame(const QByteArray& body) { return body + compute_lrc(body) + "\r\n"; }

// Two systems with an event file and locations, plus a Web section. The tests always read the port
// the view actually listens on back from web()->port().
constexpr char two_systems_with_web[] = "[Kestra-Logger]\nmax_sensors= 2\ncomport 1= 3\ncomport 2= 4\nupd_periode= 250\n"
                                        "eventfile_ena= 1\nevtpath=ev/\nlocation 1=Engine1\nlocation 2=Engine2\n"
                                        "[Web]\nenabled=1\nport=0\n";

struct station_web : whole_station {
    QJsonObject get_json(const QByteArray& target)
    {
        // Expects status 200, then parses the body as a JSON object.
        const http_response r = http_request(st->web()->port(), "GET", target);
        EXPECT_EQ(r.status, 200) << target.toStdString();
        return QJsonDocument::fromJson(r.body).object();
    }
    // Channel 2 started and one measurement frame of 720 rpm read, then a refresh.
    void measure()
    {
        st->control().start_channel(1);
        ports[1]->receive(frame(":01" + hex4(33268) + hex4(7200)));
        st->chart_refresh_tick();
    }
};

TEST_F(station_web, without_the_section_there_is_no_view)
{
    make(two_systems);
    ASSERT_TRUE(started);
    // Without a Web section the view is null, yet start-up still succeeds.
    EXPECT_EQ(st->web(), nullptr);
}

TEST_F(station_web, state_and_trend_show_what_the_link_decoded)
{
    make(two_systems_with_web);
    ASSERT_NE(st->web(), nullptr);
    const QJsonObject before = get_json("/api/state");
    const QJsonArray panels0 = before.value(QStringLiteral("panels")).toArray();
    // There are six panels, including ones with no system. The fourth reports "not installed", and
    // the configured second one is stale until a frame has been read.
    ASSERT_EQ(panels0.size(), 6);
    EXPECT_EQ(panels0[1].toObject().value(QStringLiteral("location")).toString(), QStringLiteral("Engine2"));
    EXPECT_TRUE(panels0[1].toObject().value(QStringLiteral("stale")).toBool());
    EXPECT_EQ(panels0[3].toObject().value(QStringLiteral("status")).toString(), QStringLiteral("not installed"));

    measure();
    const QJsonObject panel = get_json("/api/state").value(QStringLiteral("panels")).toArray()[1].toObject();
    EXPECT_EQ(panel.value(QStringLiteral("speed")).toInt(), 720);
    EXPECT_FALSE(panel.value(QStringLiteral("stale")).toBool());
    EXPECT_TRUE(panel.value(QStringLiteral("inhibit_s")).isNull());
    EXPECT_TRUE(panel.value(QStringLiteral("lamps")).toObject().contains(QStringLiteral("alarm")));

    // The span of 3600 seconds is spread over 360 columns. Only the newest column holds the sample
    // just taken, and a system beyond the configured two gets 404.
    const QJsonObject trend = get_json("/api/trend?system=2&span=3600&width=360");
    const QJsonArray tsig_max = trend.value(QStringLiteral("traces")).toObject().value(QStringLiteral("tsig")).toObject().value(QStringLiteral("max")).toArray();
    ASSERT_EQ(tsig_max.size(), 360);
    EXPECT_FALSE(tsig_max.last().isNull()) << "the newest column holds the sample just taken";
    EXPECT_TRUE(tsig_max.first().isNull());
    EXPECT_EQ(trend.value(QStringLiteral("t")).toArray().size(), 360);
    EXPECT_EQ(http_request(st->web()->port(), "GET", "/api/trend?system=3&span=3600&width=360").status, 404);
}

TEST_F(station_web, the_feed_carries_panel_changes_status_lines_and_trend_points)
{
    make(two_systems_with_web);
    QWebSocket client;
    std::vector<QJsonObject> got;
    QObject::connect(&client, &QWebSocket::textMessageReceived,
                     [&](const QString& m) { got.push_back(QJsonDocument::fromJson(m.toUtf8()).object()); });
    client.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(st->web()->port())));
    // The test waits for the first eight messages before measuring.
    ASSERT_TRUE(await_io([&] { return got.size() >= 8; }));
    measure();
    // The update flush is driven by hand here, so the queued changes go out without waiting.
    st->web_updates()->flush_tick();
    const auto has = [&](const QString& type, auto pred) {
        return std::any_of(got.begin(), got.end(), [&](const QJsonObject& o) { return o.value(QStringLiteral("type")).toString() == type && pred(o); });
    };
    EXPECT_TRUE(await_io([&] {
        return has(QStringLiteral("panel"), [](const QJsonObject& o) {
                   return o.value(QStringLiteral("system")).toInt() == 2 && o.value(QStringLiteral("speed")).toInt() == 720;
               }) &&
               has(QStringLiteral("trend"), [](const QJsonObject& o) { return o.value(QStringLiteral("system")).toInt() == 2; }) &&
               has(QStringLiteral("status"), [](const QJsonObject&) { return true; });
    }));
}

TEST_F(station_web, a_lockout_is_a_status_line_and_an_event)
{
    make(two_systems_with_web);
    st->web()->set_loopback_trusted(false);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(http_request(st->web()->port(), "POST", "/login", {}, "user=x&password=y").status, 401);
    const QStringList ev = events();
    ASSERT_FALSE(ev.isEmpty());
    EXPECT_TRUE(ev.last().endsWith(QStringLiteral("Web view: 5 wrong logins from 127.0.0.1 within a minute, locked out for a minute")))
        << ev.last().toStdString();
    EXPECT_TRUE(st->status().text().contains(QStringLiteral("locked out")));
}

} // namespace
} // namespace kestra::test

namespace kestra::test {
namespace {

TEST_F(station_web, the_alarm_list_shows_each_alarm_with_its_times_and_who_acknowledged_it)
{
    make(two_systems_with_web);
    st->control().start_channel(0);
    // This frame on slot 0 raises an alarm for system 1.
    ports[0]->receive(frame(":08V2.31" + hex4(0x00A2) + hex4(0) + "0000" + "01" + hex4(0) + hex4(0) + "00"));
    QJsonArray rows = get_json("/api/state").value(QStringLiteral("alarms")).toArray();
    ASSERT_FALSE(rows.isEmpty());
    QJsonObject row = rows[0].toObject();
    EXPECT_EQ(row.value(QStringLiteral("system")).toInt(), 1);
    EXPECT_EQ(row.value(QStringLiteral("location")).toString(), QStringLiteral("Engine1"));
    EXPECT_EQ(row.value(QStringLiteral("state")).toString(), QStringLiteral("active-unacknowledged"));
    const QString raised = row.value(QStringLiteral("raised")).toString();
    // The raised time is checked only down to the tens of seconds, and it must end with Z or a
    // numeric offset.
    EXPECT_TRUE(raised.startsWith(QStringLiteral("2019-06-25T14:03:2"))) << raised.toStdString();
    EXPECT_TRUE(raised.endsWith(QStringLiteral("Z")) || raised.contains(QRegularExpression(QStringLiteral("[+-]\\d\\d:\\d\\d$"))))
        << "the offset is part of the time: " << raised.toStdString();
    EXPECT_TRUE(row.value(QStringLiteral("cleared")).isNull());
    EXPECT_TRUE(row.value(QStringLiteral("by")).isNull());

    const QString id = row.value(QStringLiteral("alarm_id")).toString();
    // Acknowledging by id returns true, and the row is then found again by that id, since the list
    // may hold more than one row.
    ASSERT_TRUE(st->alarms().acknowledge(1, id, QStringLiteral("operator")));
    rows = get_json("/api/state").value(QStringLiteral("alarms")).toArray();
    for (const QJsonValue& v : rows)
        if (v.toObject().value(QStringLiteral("alarm_id")).toString() == id)
            row = v.toObject();
    EXPECT_EQ(row.value(QStringLiteral("state")).toString(), QStringLiteral("active-acknowledged"));
    EXPECT_EQ(row.value(QStringLiteral("by")).toString(), QStringLiteral("operator"));
    EXPECT_FALSE(row.value(QStringLiteral("acknowledged")).toString().isEmpty());
}

// Counts this process's open descriptors from /proc/self/fd.
int open_descriptors() { return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).size()); }

// A process of its own that opens count connections to port on 127.0.0.1 and holds them until
// it is killed; its descriptors are not the station's.
pid_t hold_connections(quint16 port, int count)
{
    const pid_t pid = ::fork();
    // The parent gets the child's pid back at once. The child raises its own soft descriptor limit
    // to the hard limit so it can hold count sockets.
    if (pid != 0)
        return pid;
    rlimit own{};
    ::getrlimit(RLIMIT_NOFILE, &own);
    own.rlim_cur = own.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &own);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < count; ++i) {
        // The sockets are nonblocking, so each connect is started without waiting for it. The
        // child then sleeps in pause until it is killed.
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    for (;;)
        ::pause();
}

TEST_F(station_web, eleven_hundred_idle_connections_leave_the_event_file_its_descriptors)
{
    // The connection caps are raised to 4096 so the server accepts the crowd, and the descriptor
    // limit is what runs short.
    make((std::string(two_systems_with_web) + "max_connections=4096\nmax_per_address=4096\n").c_str());
    ASSERT_NE(st->web(), nullptr);
    // The descriptors a service gets, scaled to what this test process holds already: room for
    // a few hundred connections, far fewer than the crowd.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
    rlimit tight = saved;
    // The soft limit becomes the current open count plus 300, far below the 1100 connections that
    // will arrive.
    tight.rlim_cur = static_cast<rlim_t>(open_descriptors() + 300);
    ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
    const pid_t crowd = hold_connections(st->web()->port(), 1100);
    ASSERT_GT(crowd, 0);
    // The crowd arrives as fast as the listen queue lets it; wait until its connections stop coming.
    int last = -1;
    // Polls every 100 ms and stops once the connection count has stayed the same for 30 polls in a
    // row, about three seconds.
    for (int still = 0; still < 30;) {
        await_io([] { return false; }, 100);
        const int now_open = st->web()->connections();
        still = now_open == last ? still + 1 : 0;
        last = now_open;
    }
    // At least 100 descriptors remain free for the station's own files while more than 100
    // connections are held.
    EXPECT_LT(open_descriptors(), int(tight.rlim_cur) - 100) << "the reserve for the station's own files holds";
    EXPECT_GT(st->web()->connections(), 100);
    // The event is written while the crowd holds its connections. It is checked only after the
    // crowd is killed and the limit restored.
    st->events().write_event(st->events().stamp(QStringLiteral("written while the crowd is connected")));
    ::kill(crowd, SIGKILL);
    ::waitpid(crowd, nullptr, 0);
    ::setrlimit(RLIMIT_NOFILE, &saved);
    EXPECT_TRUE(events().last().endsWith(QStringLiteral("written while the crowd is connected"))) << events().join(QLatin1Char('\n')).toStdString();
    // After the kill, the server sees every connection close, and the count must reach zero within
    // ten seconds.
    EXPECT_TRUE(await_io([&] { return st->web()->connections() == 0; }, 10000));
}

} // namespace
} // namespace kestra::test
