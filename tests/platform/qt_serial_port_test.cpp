#include "platform/qt_serial_port.h"
#include "platform/wire_time.h"
#include "support/await_io.h"
#include "support/pty_pair.h"
#include "support/trace_capture.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <cerrno>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

using namespace kestra;
using kestra::test::await_io;
using kestra::test::pty_pair;

// The terminal call that discards a line's pending input, failing on demand as it does on a
// device that does not support it; the rest of the time it is the C library's. Defined in the
// test program, it takes the place of the library's for the serial port module too.
namespace {
bool input_discard_fails = false;
// Reads of the device with this name are counted.
QByteArray counted_device;
int device_reads = 0;
}

extern "C" int tcflush(int fd, int queue)
{
    if (input_discard_fails) {
        errno = ENOTTY;
        return -1;
    }
    using tcflush_fn = int (*)(int, int);
    static const auto real = reinterpret_cast<tcflush_fn>(::dlsym(RTLD_NEXT, "tcflush"));
    return real(fd, queue);
}

// Every read, counted when it is one of the device under test: how often the port reads its line.
extern "C" ssize_t read(int fd, void* buf, size_t count)
{
    using read_fn = ssize_t (*)(int, void*, size_t);
    static const auto real = reinterpret_cast<read_fn>(::dlsym(RTLD_NEXT, "read"));
    if (!counted_device.isEmpty()) {
        char name[128];
        if (::ttyname_r(fd, name, sizeof name) == 0 && counted_device == name)
            ++device_reads;
    }
    return real(fd, buf, count);
}

namespace {

struct failing_input_discard {
    failing_input_discard() { input_discard_fails = true; }
    ~failing_input_discard() { input_discard_fails = false; }
};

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
    EXPECT_TRUE(await_io([&] { return received.size() >= burst.size(); }));
    EXPECT_EQ(received, burst);
}

struct paced_fixture : serial_fixture {
    line_read_pacer pacer{line_read_pacer::ticks::manual};
    qt_serial_port paced{[this](int) { return pty.slave_path(); }, &pacer};
    int reports = 0;

    void SetUp() override
    {
        serial_fixture::SetUp();
        QObject::connect(&paced, &serial_port::comm_event, [this](int code) {
            if (code == serial_event::data_received) {
                ++reports;
                received += paced.read_all();
            }
        });
        ASSERT_EQ(paced.open(3, QStringLiteral("38400,n,8,1")), 0);
        counted_device = pty.slave_path().toLocal8Bit();
        device_reads = 0;
    }
    void TearDown() override { counted_device.clear(); }
};

// Bytes that arrive between two ticks wait for the next one and come in one report, whole and in
// order: a frame is delayed by at most the pacer's interval and never cut or reordered.
TEST_F(paced_fixture, a_frame_in_pieces_comes_at_the_next_tick_whole_in_one_report)
{
    pty.write(":01");
    ASSERT_TRUE(await_io([&] { return pacer.due(); }));
    pty.write("2345\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(reports, 0);
    pacer.tick();
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(received, QByteArray(":012345\r\n"));
}

// A busy line is read once per tick and not in between; a tick that finds it silent lets its
// next bytes wake the port again.
TEST_F(paced_fixture, a_busy_line_is_read_once_per_tick_and_a_silent_one_is_woken_again)
{
    pty.write("a");
    ASSERT_TRUE(await_io([&] { return pacer.due(); }));
    pty.write("b");
    pacer.tick();
    EXPECT_EQ(received, QByteArray("ab"));
    for (const QByteArray& bytes : {QByteArray("c"), QByteArray("de")}) {
        ASSERT_TRUE(pacer.due());
        pty.write(bytes);
        device_reads = 0;
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_EQ(device_reads, 0) << "read between ticks";
        pacer.tick();
        EXPECT_EQ(device_reads, 1);
    }
    EXPECT_EQ(received, QByteArray("abcde"));

    pacer.tick();
    EXPECT_FALSE(pacer.due());
    EXPECT_EQ(reports, 3);
    pty.write("f");
    ASSERT_TRUE(await_io([&] { return pacer.due(); }));
    pacer.tick();
    EXPECT_EQ(received, QByteArray("abcdef"));
}

TEST_F(serial_fixture, reopening_discards_pending_input)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    pty.write("stale bytes");
    // No event processing in between: the stale bytes wait in the line's input queue.
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    pty.write(":fresh\r\n");
    EXPECT_TRUE(await_io([&] { return received.endsWith("\r\n"); }));
    EXPECT_EQ(received, QByteArray(":fresh\r\n"));
}

TEST_F(serial_fixture, a_write_on_a_closed_port_closes_the_device_only_after_its_wire_time)
{
    // A fresh serial device runs at 9600 baud until somebody sets it.
    pty.set_speed(B9600);
    port.configure(3, QStringLiteral("38400,n,8,1"));
    ASSERT_FALSE(port.is_open());
    port.write_text(":07000000000000" + QByteArray(60, '0') + "aa\r\n");
    // The owner sees the port closed at once, but the device stays open for the bytes' wire
    // time: 79 characters of ten bits at 38400 baud.
    EXPECT_FALSE(port.is_open());
    EXPECT_TRUE(pty.slave_held());
    EXPECT_GE(port.close_after_write_ms(), 79 * 10 * 1000 / 38400 + 1);
    QByteArray out;
    EXPECT_TRUE(await_io([&] {
        out += pty.read_available();
        return out.size() >= 79;
    }));
    EXPECT_EQ(out.size(), 79);
    EXPECT_TRUE(received.isEmpty());
    port.close_after_write_tick();
    EXPECT_FALSE(pty.slave_held());
    EXPECT_EQ(port.close_after_write_ms(), -1);
    // The line stays at the speed the bytes went out with.
    EXPECT_EQ(pty.speed(), speed_t(B38400));
}

TEST_F(serial_fixture, closing_keeps_the_line_at_its_settings)
{
    pty.set_speed(B9600);
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    EXPECT_EQ(pty.speed(), speed_t(B38400));
    port.close();
    EXPECT_FALSE(pty.slave_held());
    EXPECT_EQ(pty.speed(), speed_t(B38400));
}

TEST_F(serial_fixture, a_write_on_an_open_port_reports_the_empty_transmit_buffer)
{
    ASSERT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
    QSignalSpy events(&port, &serial_port::comm_event);
    port.write_text("abc");
    EXPECT_TRUE(await_io([&] {
        for (const auto& e : events)
            if (e.at(0).toInt() == serial_event::transmit_empty)
                return true;
        return false;
    }));
    EXPECT_TRUE(port.is_open());
    // RTS goes off then, which a pseudo-terminal, without modem lines, refuses: no error.
    for (const auto& e : events)
        EXPECT_NE(e.at(0).toInt(), serial_event::unknown_error);
}

TEST_F(serial_fixture, an_open_whose_input_discard_fails_reports_the_failure)
{
    QSignalSpy events(&port, &serial_port::comm_event);
    kestra::test::trace_capture trace;
    {
        failing_input_discard refuse;
        EXPECT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 1);
    }
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(pty.slave_held());
    ASSERT_EQ(trace.lines.size(), 1);
    EXPECT_TRUE(trace.lines[0].startsWith(QStringLiteral("serial port COM3 (") + pty.slave_path()
                                          + QStringLiteral("): cannot discard pending input:")))
        << trace.lines[0].toStdString();
    // The open said it; no second report as a line event.
    EXPECT_EQ(events.size(), 0);
    EXPECT_EQ(port.open(3, QStringLiteral("38400,n,8,1")), 0);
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
    EXPECT_TRUE(await_io([&] { return !port.is_open(); }));
    await_io([] { return false; }, 200);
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

TEST(wire_time, rounds_up_to_whole_milliseconds_at_the_line_speed)
{
    struct wire_case {
        qint64 bytes;
        const char* settings;
        int ms;
    };
    const wire_case cases[] = {
        {9, "38400,n,8,1", 3},    // 2.34 ms: a close after 2 ms would cut the last character
        {75, "38400,n,8,1", 20},  // the write-parameter command
        {96, "9600,n,8,1", 100},
        {0, "38400,n,8,1", 0},
        {96, "fast,n,8,1", 100},  // an unreadable speed counts as 9600 baud
    };
    for (const wire_case& c : cases) {
        EXPECT_EQ(wire_time_ms(c.bytes, QString::fromLatin1(c.settings)), c.ms) << c.bytes << " " << c.settings;
        EXPECT_EQ(close_delay_ms(c.bytes, QString::fromLatin1(c.settings)), c.ms + wire_time_margin_ms);
    }
}

TEST(serial_event_texts, name_the_communication_errors)
{
    EXPECT_EQ(serial_event_text(1006), QStringLiteral("Überlauffehler"));
    EXPECT_EQ(serial_event_text(1001), QStringLiteral("Break empfangen"));
    EXPECT_EQ(serial_event_text(1005), QStringLiteral("Fehler oder Ereignis unbekannt"));
    EXPECT_EQ(serial_event_text(serial_event::unknown_error), QStringLiteral("Fehler oder Ereignis unbekannt"));
}
