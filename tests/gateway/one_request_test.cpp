// At most one request is outstanding on the connection: a second one is refused while the first
// waits, and every way a request ends (answer, time-out, closing the socket) ends it completely.
#include "client_fixture.h"
#include "support/trace_capture.h"
#include <gtest/gtest.h>
#include <functional>

using namespace kestra;
using kestra::test::await_io;
using kestra::test::client_fixture;
using kestra::test::raw_peer;
using kestra::test::trace_capture;

namespace {

const QString refused = QStringLiteral("Request refused: another request is waiting /yellow");
// The acknowledgement of a two-register write at 0 and the answer to a two-register read.
const QByteArray write_ack = QByteArray::fromHex("000000000006011000000002");
const QByteArray read_answer = QByteArray::fromHex("000000000007010304000AFFF6");

struct one_request : client_fixture {
    raw_peer peer;

    void SetUp() override
    {
        client_fixture::SetUp();
        ASSERT_TRUE(connect_to(peer.port()));
        ASSERT_TRUE(peer.await_connection());
        take_texts();
    }
    // Nothing more reaches the peer within a short while.
    bool peer_gets_nothing()
    {
        await_io([] { return false; }, 50);
        return peer.take_request().isEmpty();
    }
};

} // namespace

TEST_F(one_request, a_read_while_a_write_waits_is_refused_and_the_write_ends_by_its_answer)
{
    write(0, {1, 2});
    ASSERT_TRUE(peer.await_request(17));
    peer.take_request();

    client.FC3MB_read(0, 2);
    EXPECT_EQ(texts, QStringList{refused});
    EXPECT_TRUE(peer_gets_nothing());
    EXPECT_TRUE(client.write_waiting());

    peer.send(write_ack);
    ASSERT_TRUE(await_io([&] { return !client.write_waiting(); })) << texts.join(", ").toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Registers written /green"));
    EXPECT_FALSE(client.timeout_timer_on());

    // The next write waits and times out as any other: the refused read left nothing behind.
    write(0, {3, 4});
    ASSERT_TRUE(peer.await_request(17));
    ticks(101);
    EXPECT_TRUE(client.MB_timeout());
    EXPECT_FALSE(client.write_waiting());
    EXPECT_EQ(texts, (QStringList{refused, "Registers written /green", "Modbus Time Out /red"}));
}

TEST_F(one_request, a_write_while_a_read_waits_is_refused_and_the_read_gets_its_answer)
{
    client.FC3MB_read(0, 2);
    ASSERT_TRUE(peer.await_request(12));
    peer.take_request();

    write(0, {7, 8});
    EXPECT_EQ(texts, QStringList{refused});
    EXPECT_TRUE(peer_gets_nothing());
    EXPECT_FALSE(client.write_waiting());

    peer.send(read_answer);
    ASSERT_TRUE(await_text(QStringLiteral("Registers read")));
    EXPECT_EQ(viewer.text(0), QStringLiteral("10"));
    EXPECT_EQ(viewer.text(1), QStringLiteral("65526"));
    EXPECT_FALSE(client.timeout_timer_on());
    EXPECT_EQ(texts, (QStringList{refused, "Registers read /green"}));
}

TEST_F(one_request, closing_the_socket_ends_a_waiting_write_without_a_time_out)
{
    struct closing {
        const char* name;
        std::function<void(modbus_client&)> close;
        QStringList texts;
    };
    const closing cases[] = {
        {"Disconnect", [](modbus_client& c) { c.disconnect_command(); }, {"Disconnected /red"}},
        {"TCP_disconnect", [](modbus_client& c) { c.TCP_disconnect(); }, {"Disconnected /red"}},
        {"Save parameters", [](modbus_client& c) { c.close_socket(); }, {}},
    };
    for (const closing& k : cases) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(connect_to(peer.port()));
        take_texts();
        write(0, {1, 2});
        ASSERT_TRUE(peer.await_request(17));
        peer.take_request();

        k.close(client);
        EXPECT_FALSE(client.write_waiting());
        EXPECT_FALSE(client.timeout_timer_on());
        ticks(200);
        EXPECT_FALSE(client.MB_timeout());
        EXPECT_FALSE(client.reconnect_timer_on()) << "no reconnection against the operator's choice";
        EXPECT_EQ(take_texts(), k.texts);
    }
}

TEST_F(one_request, answers_nobody_waits_for_are_dropped_with_a_trace)
{
    trace_capture trace;
    write(0, {1, 2});
    ASSERT_TRUE(peer.await_request(17));
    EXPECT_EQ(peer.take_request().first(2), QByteArray::fromHex("0000"));
    peer.send(write_ack);
    ASSERT_TRUE(await_text(QStringLiteral("Registers written")));

    // The same answer again: no request waits for it.
    peer.send(write_ack);
    ASSERT_TRUE(await_io([&] { return !trace.lines.isEmpty(); }));
    EXPECT_EQ(trace.lines, QStringList{"modbus: answer to transaction 0 dropped, no request waits"});

    // The second request of the connection carries the next transaction; an answer to another one
    // leaves it waiting.
    write(0, {3, 4});
    ASSERT_TRUE(peer.await_request(17));
    EXPECT_EQ(peer.take_request().first(2), QByteArray::fromHex("0001"));
    peer.send(write_ack);
    ASSERT_TRUE(await_io([&] { return trace.lines.size() == 2; }));
    EXPECT_EQ(trace.lines.last(), QStringLiteral("modbus: answer to transaction 0 dropped, transaction 1 waits"));
    EXPECT_TRUE(client.write_waiting());
    peer.send(QByteArray::fromHex("000100000006011000000002"));
    ASSERT_TRUE(await_io([&] { return !client.write_waiting(); }));
    EXPECT_EQ(texts, (QStringList{"Registers written /green", "Registers written /green"}));
}

TEST_F(one_request, one_arrival_of_junk_gives_one_trace_line)
{
    trace_capture trace;
    // All of it is in the client's receive buffer before its event loop runs again.
    peer.send(QByteArray(static_cast<qsizetype>(modbus_client::socket_read_buffer_bytes), '\xFF'));
    ASSERT_TRUE(await_io([&] { return !trace.lines.isEmpty(); }));
    await_io([] { return false; }, 50);
    EXPECT_EQ(trace.lines, QStringList{"modbus: answer dropped, protocol identifier 65535"});
}

TEST_F(one_request, requests_outside_the_register_space_are_traced_and_leave_nothing_waiting)
{
    trace_capture trace;
    write(65535, {1, 2});
    client.FC3MB_read(65535, 2);
    EXPECT_EQ(trace.lines, (QStringList{"modbus: write of 2 registers at 65535 refused, outside the register space",
                                        "modbus: read of 2 registers at 65535 refused, outside the register space"}));
    EXPECT_EQ(texts, QStringList{"Error writting registers /red"});
    EXPECT_FALSE(client.request_waiting());
    EXPECT_FALSE(client.timeout_timer_on());
    EXPECT_TRUE(peer_gets_nothing());
}
