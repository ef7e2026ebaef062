/*
 * Wires the link's parts together and dispatches serial port events by their code. The constructor
 * builds the shared context first and then each part from the ones before it. It passes the status
 * evaluation's signals on unchanged through this object. Received data goes to the reception
 * unless a send-only close is pending. Transmit-empty finishes a send, line changes are ignored,
 * and the remaining codes are traced.
 */
#include "link/evaluator_link.h"
#include "platform/serial_port.h"
#include "platform/trace.h"

namespace kestra {

// Members are initialised in declaration order, so each part already exists when a later part
// takes a reference to it.
evaluator_link::evaluator_link(sensor_channel_table& channels, station_globals& globals, link_reports& reports,
                               event_file& events, QObject* parent)
    : QObject(parent),
      context_(channels, globals, reports, events),
      status_(context_),
      decoder_(context_, status_),
      reception_(context_, decoder_, status_),
      transmission_(context_)
{
    connect(&status_, &status_evaluation::alarm_window_requested, this, &evaluator_link::alarm_window_requested);
    connect(&status_, &status_evaluation::alarm_line_shown, this, &evaluator_link::alarm_line_shown);
    connect(&status_, &status_evaluation::alarm_line_caption_changed, this,
            &evaluator_link::alarm_line_caption_changed);
    connect(&status_, &status_evaluation::status_caret_to_end, this, &evaluator_link::status_caret_to_end);
    connect(&status_, &status_evaluation::evaluated, this, &evaluator_link::status_evaluated);
}

evaluator_link::~evaluator_link() = default;

void evaluator_link::port_event(int channel, int code)
{
    if (!is_channel_index(channel))
        return;
    serial_port* p = context_.port(channel);
    switch (code) {
    case serial_event::data_received: {
        if (!p)
            return;
        // The data is read before the close-pending check, so bytes that reach a port opened only
        // for sending are taken off it and discarded.
        const QByteArray chunk = p->read_all();
        // A port opened only to send a command is not listening.
        if (transmission_.close_pending(channel))
            return;
        reception_.receive_chunk(channel, chunk);
        return;
    }
    case serial_event::transmit_empty:
        // RTS is cleared only when a port is set, but the transmission always hears of the event.
        if (p)
            p->set_rts(false);
        transmission_.transmit_empty(channel);
        return;
    case 3: case 4: case 5: case 6: case 7:
        return;
    case serial_event::unknown_error:
        // Only this code adds the port's own error text, and only when the channel has a port.
        trace_line(serial_event_text(code) + QStringLiteral(": ") + (p ? p->error_text() : QString()));
        return;
    default:
        trace_line(serial_event_text(code));
        return;
    }
}

} // namespace kestra
