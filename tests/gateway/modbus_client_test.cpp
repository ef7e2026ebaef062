/*
 * Drives modbus_client against a libmodbus server or a raw_peer on loopback, with the fixture
 * calling its tick handlers by hand, and checks three things: the register values on the server,
 * the viewer boxes, and the sequence of status texts with their colours. The tests cover write and
 * read round trips at the largest sizes, refused requests, the time-out latch that closes the
 * socket until a reconnection, the connect fail count and its lock, answers arriving in pieces or
 * short, a peer that hangs up, and a client destroyed mid-operation. Outcomes that depend on
 * socket events are awaited through await_io, so the event loop runs before the state is read.
 */
#include "client_fixture.h"
#include "support/libmodbus_server.h"
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace kestra;
using kestra::test::await_io;
using kestra::test::client_fixture;
using kestra::test::libmodbus_server;
using kestra::test::raw_peer;

namespace {

// Gets a free loopback port by listening on port 0. The probe is destroyed on return, so nothing
// listens on that port and a connect to it is refused.
quint16 closed_port()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort(); // closed again when probe goes
}

} // namespace

TEST_F(client_fixture, a_real_server_receives_our_values_and_they_read_back)
{
    libmodbus_server server;
    ASSERT_TRUE(server.ok());
    ASSERT_TRUE(connect_to(server.port()));
    EXPECT_TRUE(client.TCP_connected());

    // Six values spanning the word forms: -1 goes out as 0xFFFF, -32768 as 0x8000, and -40000 as
    // 0xE3C0 (its low fifteen bits 0x63C0 under a set top bit).
    write(62300, {1, -1, 65535, -32768, 256, -40000});
    // The waiting flag is set within the write call, before any answer can arrive, and only the
    // answer clears it here.
    EXPECT_TRUE(client.write_waiting());
    ASSERT_TRUE(await_io([&] { return !client.write_waiting(); }));
    EXPECT_EQ(server.registers(62300, 6), (std::vector<uint16_t>{1, 0xFFFF, 0xFFFF, 0x8000, 256, 0xE3C0}));
    EXPECT_FALSE(client.timeout_timer_on());

    client.FC3MB_read(62300, 6);
    ASSERT_TRUE(await_text(QStringLiteral("Registers read")));
    // Read back unsigned: 0xFFFF shows as 65535, 0x8000 as 32768 and 0xE3C0 as 58304.
    const QStringList expected{"1", "65535", "65535", "32768", "256", "58304"};
    // Boxes past the six registers read show the empty marker.
    for (int i = 0; i < register_viewer::box_count; ++i)
        EXPECT_EQ(viewer.text(i), i < 6 ? expected[i] : QStringLiteral("*****")) << i;
    EXPECT_FALSE(client.timeout_timer_on());
    EXPECT_EQ(take_texts(), (QStringList{"Connected /green", "Registers written /green", "Registers read /green"}));

    // The largest parts both ways.
    std::vector<int32_t> values(123);
    // 123 is the most one request carries both ways, and 65410 + 122 = 65532 stays inside the
    // register space.
    for (int i = 0; i < 123; ++i)
        values[static_cast<size_t>(i)] = 1000 + 7 * i;
    write(65410, values);
    ASSERT_TRUE(await_io([&] { return !client.write_waiting(); }));
    client.FC3MB_read(65410, 123);
    ASSERT_TRUE(await_text(QStringLiteral("Registers read")));
    EXPECT_EQ(viewer.text(0), QStringLiteral("1000"));
    // Box 122 holds 1000 + 7 * 122 = 1854.
    EXPECT_EQ(viewer.text(122), QStringLiteral("1854"));
}

TEST_F(client_fixture, a_refused_write_shows_feedback_then_times_out_and_latches)
{
    libmodbus_server server;
    ASSERT_TRUE(connect_to(server.port()));
    server.set_reply_mode(libmodbus_server::reply_mode::exception);
    write(10, {5});
    ASSERT_TRUE(await_text(QStringLiteral("Error writting registers feedback")));
    EXPECT_TRUE(client.write_waiting()) << "only the time-out ends a refused write";
    // Exactly 100 ticks leave the latch open and are all counted in MB_ticks; the 101st sets it.
    ticks(100);
    EXPECT_FALSE(client.MB_timeout());
    EXPECT_EQ(client.MB_ticks(), 100);
    ticks(1);
    EXPECT_TRUE(client.MB_timeout());
    EXPECT_FALSE(client.write_waiting());
    EXPECT_FALSE(client.timeout_timer_on());
    // The latch stops the response timer and starts the reconnection timer.
    EXPECT_TRUE(client.reconnect_timer_on());
    EXPECT_EQ(client.socket_state(), 0) << "the socket is closed with the latch";
    // A write while latched is refused at once with the plain write error.
    write(10, {6});
    EXPECT_EQ(take_texts(), (QStringList{"Connected /green", "Error writting registers feedback /red",
                                         "Modbus Time Out /red", "Error writting registers /red"}));
}

TEST_F(client_fixture, a_refused_read_empties_the_viewer)
{
    libmodbus_server server;
    ASSERT_TRUE(connect_to(server.port()));
    viewer.set_text(0, QStringLiteral("17"));
    server.set_reply_mode(libmodbus_server::reply_mode::exception);
    // An exception answer to a read ends the wait at once and empties every viewer box, unlike the
    // refused write above, which waits for the time-out.
    client.FC3MB_read(0, 3);
    ASSERT_TRUE(await_text(QStringLiteral("Error reading registers")));
    EXPECT_EQ(texts.last(), QStringLiteral("Error reading registers /red"));
    EXPECT_EQ(viewer.text(0), QStringLiteral("*****"));
    EXPECT_EQ(viewer.text(122), QStringLiteral("*****"));
    EXPECT_FALSE(client.timeout_timer_on());
}

TEST_F(client_fixture, three_failed_connects_lock_even_with_a_success_between_them)
{
    const quint16 closed = closed_port();
    EXPECT_FALSE(connect_to(closed));
    EXPECT_FALSE(connect_to(closed));
    {
        libmodbus_server server;
        // A success between the failures does not reset the fail count, so the third failure below
        // still locks.
        ASSERT_TRUE(connect_to(server.port()));
        client.TCP_disconnect();
    }
    EXPECT_FALSE(client.TCP_locked());
    EXPECT_FALSE(connect_to(closed));
    EXPECT_TRUE(client.TCP_locked());
    // The failure that locks sets the fail count back to 0.
    EXPECT_EQ(client.TCP_failcount(), 0);
    EXPECT_FALSE(client.reconnect_timer_on()) << "an operator's connect does not start the reconnection";

    // Locked: the socket is not touched.
    client.TCP_connect(1);
    EXPECT_FALSE(client.connect_pending());
    const QString cant = QStringLiteral("Can't connect to 127.0.0.1  State: 0 /red");
    EXPECT_EQ(take_texts(), (QStringList{cant, cant, "Connected /green", "Disconnected /red", cant, "Connection locked /yellow"}));

    // reset_connection announces itself, clears the lock and makes one attempt, which fails
    // against the closed port without locking again.
    client.reset_connection();
    EXPECT_TRUE(await_io([&] { return !client.connect_pending(); }));
    EXPECT_EQ(take_texts(), (QStringList{"TCP IP connection reset! /green", cant}));
    EXPECT_FALSE(client.TCP_locked());

    client.disconnect_command();
    EXPECT_FALSE(client.TCP_locked());
    client.TCP_connect(2);
    EXPECT_FALSE(client.connect_pending()) << "only mode 1 connects";
}

TEST_F(client_fixture, an_automatic_connect_that_fails_starts_the_reconnection)
{
    EXPECT_FALSE(connect_to(closed_port(), true));
    EXPECT_TRUE(client.reconnect_timer_on());

    libmodbus_server server;
    target.port = server.port();
    // One reconnection tick, with the target now naming a live server, connects and stops the
    // reconnection timer.
    client.reconnect_tick();
    ASSERT_TRUE(await_io([&] { return !client.connect_pending(); }));
    EXPECT_TRUE(client.TCP_connected());
    EXPECT_FALSE(client.reconnect_timer_on());
    // mid(1) skips the failed attempt's own "Can't connect" report.
    EXPECT_EQ(texts.mid(1), (QStringList{"TCP IP connection auto reset! /green", "Connected /green"}));
}

TEST_F(client_fixture, a_connect_while_connected_changes_nothing)
{
    libmodbus_server server;
    ASSERT_TRUE(connect_to(server.port()));
    take_texts();
    client.TCP_connect(1);
    EXPECT_FALSE(client.connect_pending());
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(client.socket_state(), 7);
}

TEST_F(client_fixture, the_connect_limit_reads_the_state_then_aborts)
{
    raw_peer peer;
    target.port = peer.port();
    client.TCP_connect(1);
    // The attempt must still be pending, or the limit tick has nothing to abort.
    if (client.socket_state() == 7)
        GTEST_SKIP() << "the loopback connected within the call";
    const int state = client.socket_state();
    // The limit tick reports the socket state read before it aborts, then counts one failure.
    client.connect_limit_tick();
    EXPECT_EQ(texts.last(), QStringLiteral("Can't connect to 127.0.0.1  State: ") + QString::number(state) + " /red");
    EXPECT_EQ(client.socket_state(), 0);
    EXPECT_EQ(client.TCP_failcount(), 1);
    // The aborted attempt cannot complete behind the client's back.
    await_io([] { return false; }, 100);
    EXPECT_EQ(client.socket_state(), 0);
    EXPECT_FALSE(client.TCP_connected());
}

TEST_F(client_fixture, a_silent_server_times_out_and_the_reconnection_clears_the_latch)
{
    raw_peer peer;
    ASSERT_TRUE(connect_to(peer.port()));
    write(0, {1, 2});
    ASSERT_TRUE(peer.await_request(17));
    // 17 bytes: header with length 0x0b, unit 1, function 0x10, start 0, count 2, byte count 4,
    // then the words 1 and 2.
    EXPECT_EQ(peer.take_request().toHex(), QByteArray("00000000000b01100000000204000100 02").replace(" ", ""));
    EXPECT_TRUE(client.write_waiting());
    // 101 ticks pass the limit, and the latch closes the socket (state 0).
    ticks(101);
    EXPECT_TRUE(client.MB_timeout());
    EXPECT_EQ(client.socket_state(), 0);
    // The answer that comes late finds no connection.
    peer.send(QByteArray::fromHex("000000000006011000000002"));
    write(0, {3});
    EXPECT_TRUE(client.MB_timeout());

    // A reconnection tick that connects also clears the latch.
    client.reconnect_tick();
    ASSERT_TRUE(await_io([&] { return !client.connect_pending(); }));
    EXPECT_FALSE(client.MB_timeout());
    EXPECT_FALSE(client.reconnect_timer_on());
    write(0, {4});
    // One register makes a 15-byte request, its last two bytes the value 4.
    ASSERT_TRUE(peer.await_request(15));
    EXPECT_EQ(peer.take_request().right(2), QByteArray::fromHex("0004"));
    EXPECT_EQ(take_texts(), (QStringList{"Connected /green", "Modbus Time Out /red", "Error writting registers /red",
                                         "TCP IP connection auto reset! /green", "Connected /green"}));
}

TEST_F(client_fixture, an_answer_in_pieces_is_put_together)
{
    raw_peer peer;
    ASSERT_TRUE(connect_to(peer.port()));
    client.FC3MB_read(40, 2);
    // 12-byte FC3 request: start 0x0028 = 40, count 2.
    ASSERT_TRUE(peer.await_request(12));
    EXPECT_EQ(peer.take_request(), QByteArray::fromHex("000000000006010300280002"));
    const QByteArray answer = QByteArray::fromHex("00000000000701030400 0AFF F6").replace(" ", "");
    // Five bytes are not even a whole header, so nothing may reach the viewer yet.
    peer.send(answer.first(5));
    await_io([] { return false; }, 50);
    EXPECT_EQ(viewer.text(0), QString());
    peer.send(answer.sliced(5));
    ASSERT_TRUE(await_text(QStringLiteral("Registers read")));
    // The words 0x000A and 0xFFF6 read as 10 and 65526.
    EXPECT_EQ(viewer.text(0), QStringLiteral("10"));
    EXPECT_EQ(viewer.text(1), QStringLiteral("65526"));
    EXPECT_EQ(viewer.text(2), QStringLiteral("*****"));
}

TEST_F(client_fixture, a_short_read_answer_shows_only_what_it_carries)
{
    raw_peer peer;
    ASSERT_TRUE(connect_to(peer.port()));
    client.FC3MB_read(0, 3);
    ASSERT_TRUE(peer.await_request(12));
    // The byte count claims three registers, the frame carries one and a half.
    peer.send(QByteArray::fromHex("000000000006010306000100"));
    // The answer still counts as a read; the half word is not shown, so box 1 stays empty.
    ASSERT_TRUE(await_text(QStringLiteral("Registers read")));
    EXPECT_EQ(viewer.text(0), QStringLiteral("1"));
    EXPECT_EQ(viewer.text(1), QStringLiteral("*****"));
}

TEST_F(client_fixture, a_server_that_hangs_up_is_noticed_at_the_next_write)
{
    raw_peer peer;
    ASSERT_TRUE(connect_to(peer.port()));
    ASSERT_TRUE(peer.await_connection());
    peer.hang_up();
    // The peer's abort reaches the socket without any request from the client.
    ASSERT_TRUE(await_io([&] { return client.socket_state() == 0; }));
    EXPECT_TRUE(client.TCP_connected()) << "nothing is said until a write finds the socket closed";
    // The write finds the socket closed, reports the write error, starts the reconnection and
    // leaves nothing waiting.
    write(0, {1});
    EXPECT_EQ(texts.last(), QStringLiteral("Error writting registers /red"));
    EXPECT_TRUE(client.reconnect_timer_on());
    EXPECT_FALSE(client.write_waiting());

    client.reconnect_tick();
    ASSERT_TRUE(await_io([&] { return !client.connect_pending(); }));
    EXPECT_EQ(client.socket_state(), 7);
}

TEST_F(client_fixture, ticks_of_timers_that_are_off_do_nothing)
{
    // With no write waiting, time-out ticks are not counted; reconnect and connect-limit ticks
    // with their timers off report nothing.
    ticks(500);
    client.reconnect_tick();
    client.connect_limit_tick();
    EXPECT_TRUE(texts.isEmpty());
    EXPECT_EQ(client.MB_ticks(), 0);
}

TEST(modbus_client_lifetime, a_client_that_goes_away_in_the_middle_of_a_connect_or_a_write_reports_nothing_more)
{
    raw_peer peer;
    gateway_status status;
    register_viewer viewer;
    bool gone = false;
    QStringList after_gone;
    QObject::connect(&status, &gateway_status::changed, [&](const QString& text, uint32_t) {
        if (gone)
            after_gone << text;
    });
    // The first pass destroys the client with a connect pending, the second with an FC16 request
    // sent and unanswered; this client runs its own timers.
    for (const bool with_write : {false, true}) {
        gone = false;
        auto client = std::make_unique<modbus_client>(status, viewer, [&] { return modbus_target{"127.0.0.1", peer.port()}; });
        client->TCP_connect(1);
        if (with_write) {
            ASSERT_TRUE(await_io([&] { return client->socket_state() == 7; }));
            client->FC16MB_write(0, std::vector<int32_t>{0});
            ASSERT_TRUE(peer.await_request(1));
        }
        // gone is set before the reset, so any status emitted by the destructor or by its socket
        // is collected.
        gone = true;
        client.reset();
        // The closing socket's own reports arrive through the event loop, if at all.
        await_io([] { return false; }, 50);
        EXPECT_EQ(after_gone, QStringList()) << (with_write ? "during a write" : "during a connect");
    }
}
