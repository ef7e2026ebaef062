#include "platform/qt_serial_port.h"
#include "support/pty_pair.h"
#include "support/trace_capture.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace kestra;
using kestra::test::pty_pair;

namespace {

// Real bytes cross a real pseudo-terminal here, so the loop must run until they arrive; the
// deadline only bounds a failing test.
template <typename Pred>
bool spin_until(Pred done, int max_ms = 5000)
{
    QDeadlineTimer deadline(max_ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

struct serial_fixture : ::testing::Test {
    pty_pair pty;
    qt_serial_port port{[this](int n) { return n == 3 ? pty.slave_path() : QStringLiteral("/dev/nonexistent-kestra"); }};
    QByteArray received;

    void SetUp() override
    {
        ASSERT_TRUE(pty.ok());
        QObject::connect(&port, &serial_port::comm_event, [this](int code) {
            if (code == serial_event::data_received)
                received += port.read_all();
        });
    }
};

} // namespace

TEST_F(serial_fixture, a_burst_comes_back_whole_and_in_order)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    EXPECT_TRUE(port.is_open());
    QByteArray burst;
    for (int i = 0; i < 3000; ++i)
        burst.append(static_cast<char>(0x20 + i % 90));
    pty.write(burst);
    EXPECT_TRUE(spin_until([&] { return received.size() >= burst.size(); }));
    EXPECT_EQ(received, burst);
}

TEST_F(serial_fixture, reopening_discards_pending_input)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    pty.write("stale bytes");
    // No event processing in between: the stale bytes wait in the line's input queue.
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    pty.write(":fresh\r\n");
    EXPECT_TRUE(spin_until([&] { return received.endsWith("\r\n"); }));
    EXPECT_EQ(received, QByteArray(":fresh\r\n"));
}

TEST_F(serial_fixture, a_write_on_a_closed_port_opens_it_for_the_write_only)
{
    port.configure(3, QStringLiteral("38400,n,8,1"));
    ASSERT_FALSE(port.is_open());
    port.write_text(":8009\r\n");
    EXPECT_FALSE(port.is_open());
    QByteArray out;
    EXPECT_TRUE(spin_until([&] {
        out += pty.read_available();
        return out.size() >= 7;
    }));
    EXPECT_EQ(out, QByteArray(":8009\r\n"));
}

TEST_F(serial_fixture, a_write_on_an_open_port_reports_the_empty_transmit_buffer)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    QSignalSpy events(&port, &serial_port::comm_event);
    port.write_text("abc");
    EXPECT_TRUE(spin_until([&] {
        for (const auto& e : events)
            if (e.at(0).toInt() == serial_event::transmit_empty)
                return true;
        return false;
    }));
    EXPECT_TRUE(port.is_open());
}

TEST_F(serial_fixture, a_port_that_cannot_open_returns_1_with_its_cause_traced)
{
    kestra::test::trace_capture trace;
    EXPECT_EQ(port.open(4, QStringLiteral("38400,n,8,1")), 1);
    EXPECT_FALSE(port.is_open());
    ASSERT_EQ(trace.lines.size(), 1);
    EXPECT_TRUE(trace.lines[0].startsWith(QStringLiteral("serial port COM4 (/dev/nonexistent-kestra): cannot open:")));
    EXPECT_EQ(port.open(0, QStringLiteral("38400,n,8,1")), 1);
    EXPECT_EQ(port.open(3, QStringLiteral("38400,x,8,1")), 1);
    EXPECT_FALSE(port.is_open());
}

TEST_F(serial_fixture, a_device_that_goes_away_closes_the_port_once)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    QSignalSpy lost(&port, &serial_port::device_lost);
    kestra::test::trace_capture trace;
    pty.close_master();
    EXPECT_TRUE(spin_until([&] { return !port.is_open(); }));
    spin_until([] { return false; }, 200);
    EXPECT_EQ(lost.size(), 1);
    EXPECT_EQ(trace.lines.size(), 1);
}

TEST(serial_settings, parses_the_settings_text)
{
    QSerialPort p;
    EXPECT_TRUE(apply_serial_settings(p, QStringLiteral("38400,n,8,1")));
    EXPECT_EQ(p.baudRate(), 38400);
    EXPECT_EQ(p.parity(), QSerialPort::NoParity);
    EXPECT_TRUE(apply_serial_settings(p, QStringLiteral("9600,E,7,2")));
    EXPECT_EQ(p.stopBits(), QSerialPort::TwoStop);
    for (const char* bad : {"", "38400", "38400,n,8", "x,n,8,1", "38400,q,8,1", "38400,n,9,1", "38400,n,8,3"})
        EXPECT_FALSE(apply_serial_settings(p, QString::fromLatin1(bad))) << bad;
}

TEST(serial_event_texts, name_the_communication_errors)
{
    EXPECT_EQ(serial_event_text(1006), QStringLiteral("Überlauffehler"));
    EXPECT_EQ(serial_event_text(1001), QStringLiteral("Break empfangen"));
    EXPECT_EQ(serial_event_text(1005), QStringLiteral("Fehler oder Ereignis unbekannt"));
    EXPECT_EQ(serial_event_text(serial_event::unknown_error), QStringLiteral("Fehler oder Ereignis unbekannt"));
}
