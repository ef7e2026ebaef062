// A command on a closed line through the real serial port and a pseudo-terminal: the line is
// opened for the write, closed only once the bytes are on the wire, and keeps its speed.
#include "link_fixture.h"
#include "platform/qt_serial_port.h"
#include "support/await_io.h"
#include "support/pty_pair.h"
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <termios.h>

using namespace kestra;
using namespace kestra::test;

namespace {

struct line_fixture : link_fixture {
    pty_pair pty;
    qt_serial_port port{[this](int) { return pty.slave_path(); }};

    void SetUp() override
    {
        link_fixture::SetUp();
        ASSERT_TRUE(pty.ok());
        link.set_port(0, &port);
        QObject::connect(&port, &serial_port::comm_event, [this](int code) { link.port_event(0, code); });
        globals.com_ports[0] = 3;
    }
};

} // namespace

TEST_F(line_fixture, a_command_on_a_closed_line_goes_out_whole_at_the_line_speed)
{
    // A fresh serial device runs at 9600 baud until somebody sets it.
    pty.set_speed(B9600);
    link.send_command(command_restart_inhibit, 0);
    QByteArray out;
    EXPECT_TRUE(await_io([&] {
        out += pty.read_available();
        return out.size() >= 9 && link.pending_close_timeout_ms(0) != command_transmission::transmit_timeout_ms;
    }));
    EXPECT_EQ(out, QByteArray(":80092f\r\n"));
    // The bytes reached the driver; the line stays open for their time on the wire.
    EXPECT_TRUE(port.is_open());
    EXPECT_TRUE(pty.slave_held());
    EXPECT_GE(link.pending_close_timeout_ms(0), 9 * 10 * 1000 / 38400 + 1);
    EXPECT_EQ(pty.speed(), speed_t(B38400));
    link.close_tick(0);
    EXPECT_FALSE(port.is_open());
    EXPECT_FALSE(pty.slave_held());
    EXPECT_EQ(pty.speed(), speed_t(B38400));
    EXPECT_EQ(trace.lines, QStringList{"TX: :80092f"});
}
