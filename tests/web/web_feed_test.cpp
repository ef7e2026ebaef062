/*
 * Tests web_feed through real WebSocket clients on the fixture's server. A new client gets a fixed
 * greeting, panel changes are diffed and held to a 500 ms spacing, and trend samples between
 * messages carry their min and max. Broadcasts reach every client in order, polar updates wait for
 * the evaluation interval, and a client whose backlog passes a limit is dropped. Tests move the
 * fixture's clock and call flush_tick to release held messages.
 */
#include "web_fixture.h"
#include <QJsonDocument>
#include <QWebSocket>
#include <gtest/gtest.h>

namespace kestra::test {
namespace {

// One browser on the feed, its messages as JSON objects.
struct feed_client {
    QWebSocket socket;
    std::vector<QJsonObject> messages;

    explicit feed_client(quint16 port)
    {
        // Each text message is parsed as JSON and stored as an object, in arrival order.
        QObject::connect(&socket, &QWebSocket::textMessageReceived,
                         [this](const QString& m) { messages.push_back(QJsonDocument::fromJson(m.toUtf8()).object()); });
        socket.open(QUrl(QStringLiteral("ws://127.0.0.1:%1/ws").arg(port)));
    }
    // False when await_io gives up before n messages have arrived.
    bool await_count(size_t n) { return await_io([&] { return messages.size() >= n; }); }
    QString type(size_t i) const { return messages.at(i).value(QStringLiteral("type")).toString(); }
};

constexpr size_t greeting = 8; // hello, six panels, the alarm list

TEST(web_feed, a_client_is_greeted_with_the_station_every_panel_and_the_alarm_list)
{
    web_fixture f;
    // Panels are indexed from zero, so this is system 2, carried by the second panel message.
    f.source.panels[1].insert(QStringLiteral("speed"), 733);
    f.source.alarms.append(QJsonObject{{QStringLiteral("alarm_id"), QStringLiteral("main_dc")}});
    feed_client c(f.port());
    ASSERT_TRUE(c.await_count(greeting));
    EXPECT_EQ(c.type(0), QStringLiteral("hello"));
    EXPECT_EQ(c.messages[0].value(QStringLiteral("station")).toString(), QStringLiteral("test-station"));
    const QJsonArray systems = c.messages[0].value(QStringLiteral("systems")).toArray();
    ASSERT_EQ(systems.size(), 6);
    // installed_count defaults to 2: systems 1 and 2 are installed, 3 is not.
    EXPECT_TRUE(systems[1].toObject().value(QStringLiteral("installed")).toBool());
    EXPECT_FALSE(systems[2].toObject().value(QStringLiteral("installed")).toBool());
    for (int s = 1; s <= 6; ++s) {
        EXPECT_EQ(c.type(size_t(s)), QStringLiteral("panel"));
        EXPECT_EQ(c.messages[size_t(s)].value(QStringLiteral("system")).toInt(), s);
        EXPECT_TRUE(c.messages[size_t(s)].contains(QStringLiteral("location")));
    }
    EXPECT_EQ(c.messages[2].value(QStringLiteral("speed")).toInt(), 733);
    EXPECT_EQ(c.type(7), QStringLiteral("alarms"));
    EXPECT_EQ(c.messages[7].value(QStringLiteral("rows")).toArray().size(), 1);
}

TEST(web_feed, panel_changes_come_coalesced_at_most_twice_a_second_with_only_what_changed)
{
    web_fixture f;
    feed_client c(f.port());
    ASSERT_TRUE(c.await_count(greeting));

    f.source.panels[0].insert(QStringLiteral("speed"), 100);
    // Index 0 is system 1; the first change goes out at the first tick.
    f.feed->panel_changed(0);
    f.feed->flush_tick();
    ASSERT_TRUE(c.await_count(greeting + 1));
    const QJsonObject first = c.messages.back();
    EXPECT_EQ(first.value(QStringLiteral("system")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("speed")).toInt(), 100);
    EXPECT_EQ(first.size(), 3) << "type, system and the one field that changed";

    // Three changes within the half second: one message, the last value.
    for (int v : {200, 300, 400}) {
        f.now += 100;
        f.source.panels[0].insert(QStringLiteral("speed"), v);
        f.feed->panel_changed(0);
        f.feed->flush_tick();
    }
    // At 100, 200 and 300 ms after the last send, each tick holds the change; at 500 ms the tick
    // sends one message with the latest value.
    EXPECT_TRUE(f.feed->flush_pending());
    f.now += 200;
    f.feed->flush_tick();
    ASSERT_TRUE(c.await_count(greeting + 2));
    EXPECT_EQ(c.messages.back().value(QStringLiteral("speed")).toInt(), 400);
    EXPECT_FALSE(c.await_count(greeting + 3)) << "nothing more was due";

    // A change back to what was sent is no change.
    f.now += 1000;
    // The speed is still 400, as sent, so the diff is empty and nothing goes out.
    f.feed->panel_changed(0);
    f.feed->flush_tick();
    EXPECT_FALSE(c.await_count(greeting + 3));
}

TEST(web_feed, trend_samples_between_two_messages_keep_their_extremes)
{
    web_fixture f;
    feed_client c(f.port());
    ASSERT_TRUE(c.await_count(greeting));
    // Index 2 is system 3; the first sample is sent at once, without min or max.
    f.feed->trend_sample(2, 1000, {10.0, 50.0, 100.0, 20.0, 5.0, 1.0});
    f.feed->flush_tick();
    ASSERT_TRUE(c.await_count(greeting + 1));
    const QJsonObject one = c.messages.back();
    EXPECT_EQ(one.value(QStringLiteral("type")).toString(), QStringLiteral("trend"));
    EXPECT_EQ(one.value(QStringLiteral("system")).toInt(), 3);
    EXPECT_EQ(one.value(QStringLiteral("t")).toInteger(), 1000);
    EXPECT_EQ(one.value(QStringLiteral("v")).toObject().value(QStringLiteral("tsig")).toDouble(), 10.0);
    EXPECT_FALSE(one.contains(QStringLiteral("min")));

    // With two held samples, the message carries the latest values plus max and min over the
    // samples since the last message: 90 and 30 for tsig.
    f.feed->trend_sample(2, 1100, {90.0, std::nullopt, 100.0, 20.0, 5.0, 1.0});
    f.feed->trend_sample(2, 1200, {30.0, std::nullopt, 100.0, 20.0, 5.0, 1.0});
    f.now += 500;
    f.feed->flush_tick();
    ASSERT_TRUE(c.await_count(greeting + 2));
    const QJsonObject two = c.messages.back();
    EXPECT_EQ(two.value(QStringLiteral("t")).toInteger(), 1200);
    EXPECT_EQ(two.value(QStringLiteral("v")).toObject().value(QStringLiteral("tsig")).toDouble(), 30.0);
    EXPECT_FALSE(two.value(QStringLiteral("v")).toObject().contains(QStringLiteral("speed"))) << "no speed yet: no value, not 0";
    EXPECT_EQ(two.value(QStringLiteral("max")).toObject().value(QStringLiteral("tsig")).toDouble(), 90.0);
    EXPECT_EQ(two.value(QStringLiteral("min")).toObject().value(QStringLiteral("tsig")).toDouble(), 30.0);
}

TEST(web_feed, status_lines_alarms_bars_and_polar_go_to_every_client)
{
    web_fixture f;
    feed_client a(f.port());
    feed_client b(f.port());
    ASSERT_TRUE(a.await_count(greeting) && b.await_count(greeting));
    f.feed->status_line(QStringLiteral("12-13-2026 19:00:00 Main alarm DC sensor 1"));
    f.feed->alarms_changed();
    // Bars index 0 is system 1 and polar index 1 is system 2; two polar changes in one tick give
    // one message.
    f.feed->bars_changed(0);
    f.feed->polar_changed(1);
    f.feed->polar_changed(1);
    f.feed->flush_tick();
    // What a browser sends is ignored.
    a.socket.sendTextMessage(QStringLiteral("{\"type\":\"acknowledge\"}"));
    // Both clients get status, alarms, bars and polar, in the order they were raised.
    for (feed_client* c : {&a, &b}) {
        ASSERT_TRUE(c->await_count(greeting + 4));
        EXPECT_EQ(c->type(greeting), QStringLiteral("status"));
        EXPECT_EQ(c->messages[greeting].value(QStringLiteral("text")).toString(), QStringLiteral("12-13-2026 19:00:00 Main alarm DC sensor 1"));
        EXPECT_EQ(c->type(greeting + 1), QStringLiteral("alarms"));
        EXPECT_EQ(c->type(greeting + 2), QStringLiteral("bars"));
        EXPECT_EQ(c->messages[greeting + 2].value(QStringLiteral("system")).toInt(), 1);
        EXPECT_EQ(c->type(greeting + 3), QStringLiteral("polar"));
        EXPECT_EQ(c->messages[greeting + 3].value(QStringLiteral("system")).toInt(), 2);
    }
    EXPECT_EQ(f.feed->client_count(), 2);

    // Curves come several a second from a busy Evaluator: one polar message per interval.
    f.now += 1000;
    f.feed->polar_changed(1);
    f.feed->flush_tick();
    EXPECT_FALSE(a.await_count(greeting + 5));
    f.now += web_feed::evaluation_interval_ms - 1000;
    f.feed->flush_tick();
    ASSERT_TRUE(a.await_count(greeting + 5));
    EXPECT_EQ(a.type(greeting + 4), QStringLiteral("polar"));
}

TEST(web_feed, a_client_that_does_not_keep_up_is_dropped_not_buffered_without_end)
{
    web_fixture f;
    feed_client slow(f.port());
    ASSERT_TRUE(slow.await_count(greeting));
    // Without a turn of the loop nothing leaves the station: the backlog grows past the limit.
    const QString line(1000, QLatin1Char('x'));
    for (int i = 0; i < 2000 && f.feed->client_count() > 0; ++i)
        f.feed->status_line(line);
    EXPECT_EQ(f.feed->client_count(), 0);
    EXPECT_EQ(f.feed->dropped_clients(), 1);
}

} // namespace
} // namespace kestra::test
