#include "link/command_transmission.h"
#include "channel/station_globals.h"
#include "link/commands.h"
#include "link/link_context.h"
#include "platform/serial_port.h"
#include "platform/trace.h"

namespace kestra {

command_transmission::command_transmission(link_context& context) : context_(context)
{
    for (int c = 0; c < channel_count; ++c) {
        QTimer& t = transmit_timers_[static_cast<size_t>(c)];
        t.setSingleShot(true);
        t.setInterval(transmit_timeout_ms);
        QObject::connect(&t, &QTimer::timeout, &t, [this, c] { transmit_timeout_tick(c); });
    }
}

QTimer& command_transmission::timer(int channel)
{
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return transmit_timers_[static_cast<size_t>(channel)];
}

void command_transmission::send_command(QByteArrayView command, int channel)
{
    const QByteArray line = command_line(command);
    trace_line(QStringLiteral("TX: ") + QString::fromLatin1(line));
    serial_port* p = context_.port(channel);
    if (!p) {
        trace_line(QStringLiteral("TX: sensor ") + QString::number(channel + 1) + QStringLiteral(" has no serial port"));
        return;
    }
    if (p->is_open()) {
        p->write_text(line);
        return;
    }
    const int port_number = context_.globals.com_ports[channel];
    if (p->open(port_number, context_.globals.serial_settings) != 0) {
        trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": COM")
                   + QString::number(port_number) + QStringLiteral(" cannot be opened, nothing sent"));
        return;
    }
    // Closing right after the write would drop the bytes still queued: close once they are out.
    close_after_write_[static_cast<size_t>(channel)] = true;
    timer(channel).start();
    p->write_text(line);
}

void command_transmission::send_parameters(int channel, const parameter_fields& fields)
{
    send_command(parameter_command(fields), channel);
}

void command_transmission::transmit_empty(int channel)
{
    if (close_pending(channel))
        finish_transmission(channel);
}

void command_transmission::finish_transmission(int channel)
{
    cancel_pending_close(channel);
    if (serial_port* p = context_.port(channel))
        p->close();
}

void command_transmission::transmit_timeout_tick(int channel)
{
    if (!close_pending(channel))
        return;
    trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": not sent within ")
               + QString::number(transmit_timeout_ms) + QStringLiteral(" ms, port closed"));
    finish_transmission(channel);
}

void command_transmission::cancel_pending_close(int channel)
{
    timer(channel).stop();
    close_after_write_[static_cast<size_t>(channel)] = false;
}

bool command_transmission::close_pending(int channel) const
{
    return is_channel_index(channel) && close_after_write_[static_cast<size_t>(channel)];
}

int command_transmission::pending_close_timeout_ms(int channel) const
{
    if (!is_channel_index(channel))
        return -1;
    const QTimer& t = transmit_timers_[static_cast<size_t>(channel)];
    return t.isActive() ? t.interval() : -1;
}

} // namespace kestra
