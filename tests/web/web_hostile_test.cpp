// Clients that try to cost the view memory, time or descriptors, against the real server. Each
// must leave the station as it was: bounded memory, a loop that keeps turning, and a normal
// client served afterwards.
#include "support/raw_client.h"
#include "support/temp_workdir.h"
#include "support/test_certificates.h"
#include "web/http_limits.h"
#include "web/web_listener.h"
#include "web_fixture.h"
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <time.h>

namespace kestra::test {
namespace {

constexpr qint64 mb = 1024 * 1024;

qint64 thread_cpu_ns()
{
    // tv_sec and tv_nsec are folded into one count of nanoseconds. For example, 2 s and 5 ns give
    // 2 000 000 005.
    timespec t{};
    // Counts only the processor time of the calling thread. Time spent waiting or being
    // descheduled is not counted.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Turns the loop once and keeps the longest turn in processor time, which load on the machine
// does not stretch: what one turn of the station's loop costs.
struct loop_watch {
    // The largest processor time of any single turn since the fixture was built. still_well
    // compares it with 100 ms.
    qint64 worst_ns = 0;
    void turn()
    {
        const qint64 start = thread_cpu_ns();
        // Runs events for at most 5 ms of wall time. The server lives on this same thread, so this
        // is where it reads and writes.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        // Outside exec() the loop never reaches the deleteLater of a closed socket by itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        worst_ns = std::max(worst_ns, thread_cpu_ns() - start);
    }
};

struct hostile_fixture : web_fixture {
    // Taken right after the base fixture has built and started the server. Growth is measured from
    // the station's running size.
    qint64 rss_start = resident_bytes();
    loop_watch loop;

    explicit hostile_fixture(web_settings s = {}) : web_fixture(std::move(s)) {}

    // Sends head, then filler again and again until the station closes or limit bytes went out.
    void flood(raw_client& c, const QByteArray& head, const QByteArray& filler, qint64 limit = 64 * mb)
    {
        // The head may go out in several pieces. The loop turns between pieces so the server reads
        // while the client writes.
        for (qint64 sent = 0; sent < head.size();) {
            const qint64 n = c.send_some(head.mid(sent));
            // A failed send ends flood at once, because ASSERT in a void function returns.
            ASSERT_GE(n, 0);
            sent += n;
            loop.turn();
        }
        QElapsedTimer spent;
        spent.start();
        // Stops on the first of these: no filler, the byte limit reached, the server closing (by
        // closed_unread()), or 20 s of wall time. A negative send result inside the loop also
        // stops it.
        for (qint64 sent = 0; !filler.isEmpty() && sent < limit && !c.closed_unread() && spent.elapsed() < 20000;) {
            const qint64 n = c.send_some(filler);
            if (n < 0)
                break;
            sent += n;
            loop.turn();
        }
    }
    // Turns the loop until done() holds or max_ms of wall time pass. With a lambda that always
    // returns false, it just lets the server run for max_ms.
    void settle(const std::function<bool()>& done, int max_ms = 5000)
    {
        QElapsedTimer spent;
        spent.start();
        while (!done() && spent.elapsed() < max_ms)
            loop.turn();
    }
    // What every row ends with.
    void still_well()
    {
        // Growth of the resident size since the fixture was built must stay under 100 MB.
        EXPECT_LT(resident_bytes() - rss_start, 100 * mb);
        EXPECT_LT(loop.worst_ns, 100 * 1000 * 1000) << "one turn of the loop took " << loop.worst_ns / 1000000 << " ms of processor time";
        // A fresh connection must still get a 200 after the hostile one.
        EXPECT_EQ(http_request(port(), "GET", "/api/state").status, 200) << "a normal client is served afterwards";
    }
};

struct flood_case {
    const char* name;
    QByteArray head;
    QByteArray filler; // empty: the client then falls silent
    // The status the first line of the answer must carry.
    int status;
};

// Lets gtest print a row by its name instead of by its bytes.
void PrintTo(const flood_case& c, std::ostream* os) { *os << c.name; }

class hostile_requests : public ::testing::TestWithParam<flood_case> {};

TEST_P(hostile_requests, are_answered_and_closed_within_bounds)
{
    const flood_case& c = GetParam();
    hostile_fixture f;
    raw_client client(f.port());
    ASSERT_TRUE(client.connected());
    f.flood(client, c.head, c.filler);
    // A silent client is closed by the request timer, not by the size of what it sent. The timer
    // is driven by the fixture's clock and explicit ticks.
    if (c.filler.isEmpty()) {
        // Waits until the server has accepted the connection, so the tick below sees it.
        f.settle([&] { return f.server->connections() == 1; });
        f.now += http_limits::request_ms - 1;
        f.server->connection_tick();
        // Gives the server 100 ms in which it must not close the connection one millisecond early.
        f.settle([&] { return false; }, 100);
        EXPECT_FALSE(client.closed()) << "closed before its time";
        // Exactly request_ms has now passed, and this tick must close the connection with its
        // status.
        f.now += 1;
        f.server->connection_tick();
    }
    f.settle([&] { return client.closed(); });
    EXPECT_TRUE(client.closed());
    EXPECT_EQ(first_status(client.received()), c.status) << client.received().left(200).toStdString();
    f.still_well();
}

// One header line of 1009 bytes. Sixty-four of them make 64 576 bytes per send in the
// endless_headers row.
const QByteArray pad_header = "X-Pad: " + QByteArray(1000, 'a') + "\r\n";

INSTANTIATE_TEST_SUITE_P(
    table, hostile_requests,
    ::testing::Values(flood_case{"endless_request_line", "GET /", QByteArray(64 * 1024, 'a'), 414},
                      flood_case{"endless_headers", "GET / HTTP/1.1\r\nHost: localhost\r\n", pad_header.repeated(64), 431},
                      flood_case{"huge_announced_body", "POST /login HTTP/1.1\r\nHost: localhost\r\nContent-Length: 100000000000\r\n\r\n",
                                 QByteArray(64 * 1024, 'a'), 413},
                      flood_case{"chunked_flood", "POST /login HTTP/1.1\r\nHost: localhost\r\nTransfer-Encoding: chunked\r\n\r\n",
                                 "ffff\r\n" + QByteArray(0xffff, 'a') + "\r\n", 400},
                      flood_case{"headers_never_ended", "GET /api/state HTTP/1.1\r\nHost: localhost\r\nX-Slow: a", {}, 408}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(hostile_clients, pipelined_requests_never_read_stop_being_read_and_end_when_stalled)
{
    hostile_fixture f;
    raw_client client(f.port(), QHostAddress::LocalHost, 4096);
    // Each answer is a few hundred bytes: 200 000 requests would be far more than the bounds.
    const QByteArray one = "GET /api/state HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // No head is sent. 1000 requests make 44 000 bytes per send, up to 200 000 × 44 = 8 800 000
    // bytes in all.
    f.flood(client, {}, one.repeated(1000), 200000 * one.size());
    EXPECT_FALSE(client.closed_unread()) << "a slow reader is not cut off while it might still read";
    f.still_well();
    // The client reads nothing, so after stalled_download_ms without progress the tick must close
    // the connection.
    f.now += http_limits::stalled_download_ms;
    f.server->connection_tick();
    f.settle([&] { return f.server->connections() == 0; });
    EXPECT_EQ(f.server->connections(), 0) << "nothing moved for 30 s: closed";
}

TEST(hostile_clients, idle_connections_are_bounded_in_all_and_per_peer_and_time_out)
{
    web_settings s;
    s.max_connections = 64;
    // The per-address cap is raised above 300, so only max_connections can refuse these clients.
    s.max_per_address = 1000;
    hostile_fixture f(s);
    std::vector<std::unique_ptr<raw_client>> idle;
    for (int i = 0; i < 300; ++i) {
        idle.push_back(std::make_unique<raw_client>(f.port()));
        f.loop.turn();
    }
    const auto refused = [&] { return int(std::count_if(idle.begin(), idle.end(), [](auto& c) { return c->closed(); })); };
    // Of 300 clients, 64 are held and 300 − 64 = 236 are refused.
    f.settle([&] { return f.server->connections() == 64 && refused() == 236; });
    EXPECT_EQ(f.server->connections(), 64);
    EXPECT_EQ(refused(), 236);
    // The last client is among the refused, and its answer is 503.
    EXPECT_EQ(first_status(idle.back()->received()), 503);
    // A connection that never sends a request is closed after the request time.
    f.now += http_limits::request_ms;
    f.server->connection_tick();
    f.settle([&] { return f.server->connections() == 0; });
    EXPECT_EQ(f.server->connections(), 0);
    f.still_well();

    web_settings per_peer;
    // The per-address cap is left at 3 while the total cap keeps its default.
    per_peer.max_per_address = 3;
    hostile_fixture g(per_peer);
    std::vector<std::unique_ptr<raw_client>> some;
    for (int i = 0; i < 5; ++i)
        some.push_back(std::make_unique<raw_client>(g.port()));
    // Waits for the fifth client to be closed. By then the fourth must be closed too.
    g.settle([&] { return g.server->connections() == 3 && some[4]->closed(); });
    EXPECT_EQ(g.server->connections(), 3);
    EXPECT_TRUE(some[3]->closed());
}

TEST(hostile_clients, a_kept_alive_connection_closes_after_a_minute_idle)
{
    hostile_fixture f;
    raw_client client(f.port());
    f.flood(client, "GET /api/state HTTP/1.1\r\nHost: localhost\r\n\r\n", {});
    f.settle([&] { return first_status(client.received()) == 200; });
    // The clock has not moved since the answer. One millisecond before keep_alive_idle_ms the
    // connection must stay open, and at the limit it must close.
    f.now += http_limits::keep_alive_idle_ms - 1;
    f.server->connection_tick();
    f.settle([&] { return false; }, 100);
    EXPECT_FALSE(client.closed());
    f.now += 1;
    f.server->connection_tick();
    f.settle([&] { return client.closed(); });
    EXPECT_TRUE(client.closed());
}

TEST(hostile_clients, slowloris_under_tls_ends_at_the_request_time)
{
    temp_workdir dir;
    ASSERT_TRUE(make_test_certificates(dir.path()));
    web_settings s;
    s.certfile = dir.file(QStringLiteral("server.crt"));
    s.keyfile = dir.file(QStringLiteral("server.key"));
    hostile_fixture f(s);
    std::vector<std::unique_ptr<raw_client>> slow;
    for (int i = 0; i < 20; ++i) {
        slow.push_back(std::make_unique<raw_client>(f.port()));
        // The first bytes of a TLS record, then nothing.
        slow.back()->send_some(QByteArray::fromHex("160301"));
    }
    // Of 20 connections from one address, 8 are held under the default per-address cap.
    f.settle([&] { return f.server->connections() == 8; });
    EXPECT_EQ(f.server->connections(), 8) << "one peer holds 8 connections at most";
    f.now += http_limits::request_ms;
    f.server->connection_tick();
    f.settle([&] { return f.server->connections() == 0; });
    EXPECT_EQ(f.server->connections(), 0);
    // Only memory growth is checked here, not the full still_well.
    EXPECT_LT(resident_bytes() - f.rss_start, 100 * mb);
}

TEST(hostile_clients, an_upgrade_without_connection_upgrade_is_answered_400)
{
    hostile_fixture f;
    raw_client client(f.port());
    // Upgrade: websocket is sent without Connection: Upgrade. This must be answered as a bad
    // request, not as a handshake.
    f.flood(client, "GET /ws HTTP/1.1\r\nHost: localhost\r\nUpgrade: websocket\r\nSec-WebSocket-Version: 13\r\nSec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n", {});
    f.settle([&] { return client.closed(); });
    EXPECT_EQ(first_status(client.received()), 400);
}

} // namespace
} // namespace kestra::test
