/*
 * Sends command lines to the Evaluators and, when a command had to open the channel's port, closes
 * it again through a per-channel phase and a single-shot timer. send_command arms the give-up
 * timer and counts the bytes written. transmit_empty switches to waiting out their wire time, and
 * close_tick then closes the port. cancel_pending_close clears this bookkeeping when the port's
 * owner opens or closes it.
 */
#include "link/command_transmission.h"
#include "channel/station_globals.h"
#include "link/commands.h"
#include "link/link_context.h"
#include "platform/serial_port.h"
#include "platform/trace.h"
#include "platform/wire_time.h"

namespace kestra {

command_transmission::command_transmission(link_context& context) : context_(context)
{
    for (int c = 0; c < channel_count; ++c) {
        QTimer& t = close_timers_[static_cast<size_t>(c)];
        t.setSingleShot(true);
        // Each timer's tick carries its own channel index.
        QObject::connect(&t, &QTimer::timeout, &t, [this, c] { close_tick(c); });
    }
}

QTimer& command_transmission::timer(int channel)
{
    // Bad indices throw here, while close_pending and pending_close_timeout_ms answer false or -1
    // instead.
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return close_timers_[static_cast<size_t>(channel)];
}

command_transmission::close_phase& command_transmission::phase(int channel)
{
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return phases_[static_cast<size_t>(channel)];
}

void command_transmission::send_command(QByteArrayView command, int channel)
{
    const QByteArray line = command_line(command);
    // chopped(2) drops the CR LF from the traced text.
    trace_line(QStringLiteral("TX: ") + QString::fromLatin1(line.chopped(2)));
    serial_port* p = context_.port(channel);
    if (!p) {
        trace_line(QStringLiteral("TX: sensor ") + QString::number(channel + 1) + QStringLiteral(" has no serial port"));
        return;
    }
    // A port that is open with no pending close belongs to its owner, so the line is written
    // without any close bookkeeping.
    if (p->is_open() && !close_pending(channel)) {
        p->write_text(line);
        return;
    }
    if (!p->is_open()) {
        const int port_number = context_.globals.com_ports[channel];
        if (p->open(port_number, context_.globals.serial_settings) != 0) {
            trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": COM")
                       + QString::number(port_number) + QStringLiteral(" cannot be opened, nothing sent"));
            return;
        }
        // A fresh opening starts the byte count at 0. A port still open from an earlier command
        // keeps counting: two 20-byte lines leave 40 bytes to drain.
        pending_bytes_[static_cast<size_t>(channel)] = 0;
    }
    // The port is open for commands only: it closes once everything written is out.
    pending_bytes_[static_cast<size_t>(channel)] += line.size();
    phase(channel) = close_phase::awaiting_transmit;
    // Each further command restarts the give-up time and returns a draining port to awaiting
    // transmit.
    timer(channel).start(transmit_timeout_ms);
    p->write_text(line);
}

void command_transmission::send_parameters(int channel, const parameter_fields& fields)
{
    send_command(parameter_command(fields), channel);
}

void command_transmission::transmit_empty(int channel)
{
    // Ignored unless a write is awaiting transmit, so a second report while draining does not
    // restart the wait.
    if (!is_channel_index(channel) || phase(channel) != close_phase::awaiting_transmit)
        return;
    phase(channel) = close_phase::draining;
    timer(channel).start(close_delay_ms(pending_bytes_[static_cast<size_t>(channel)], context_.globals.serial_settings));
}

void command_transmission::finish_transmission(int channel)
{
    cancel_pending_close(channel);
    if (serial_port* p = context_.port(channel))
        p->close();
}

void command_transmission::close_tick(int channel)
{
    if (!is_channel_index(channel))
        return;
    switch (phase(channel)) {
    case close_phase::none:
        return;
    case close_phase::awaiting_transmit:
        trace_line(QStringLiteral("TX: sensor ") + sensor_number(channel) + QStringLiteral(": not sent within ")
                   + QString::number(transmit_timeout_ms) + QStringLiteral(" ms, port closed"));
        break;
    case close_phase::draining:
        // The wire time has passed, so the port closes without a trace line.
        break;
    }
    finish_transmission(channel);
}

void command_transmission::cancel_pending_close(int channel)
{
    timer(channel).stop();
    phase(channel) = close_phase::none;
    pending_bytes_[static_cast<size_t>(channel)] = 0;
}

bool command_transmission::close_pending(int channel) const
{
    return is_channel_index(channel) && phases_[static_cast<size_t>(channel)] != close_phase::none;
}

int command_transmission::pending_close_timeout_ms(int channel) const
{
    if (!is_channel_index(channel))
        return -1;
    const QTimer& t = close_timers_[static_cast<size_t>(channel)];
    return t.isActive() ? t.interval() : -1;
}

} // namespace kestra
