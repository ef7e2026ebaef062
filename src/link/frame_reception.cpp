/*
 * Turns each channel's raw reads into decoded frames and connection changes. receive_chunk feeds
 * the bytes to that channel's assembler, which calls back once per complete frame for the hook and
 * the decoder, and any non-empty read marks a lost channel connected. watchdog_tick is the
 * opposite edge: it zeroes signal and speed and reports the loss. Both edges run the status
 * evaluation only when the connected flag actually flips.
 */
#include "link/frame_reception.h"
#include "link/frame_decoder.h"
#include "link/link_context.h"
#include "link/link_reports.h"
#include "link/status_evaluation.h"
#include "platform/trace.h"

namespace kestra {

frame_reception::frame_reception(link_context& context, frame_decoder& decoder, status_evaluation& status)
    : context_(context), decoder_(decoder), status_(status)
{
    // Each assembler is built with its own index, so slot c serves channel c.
    for (int c = 0; c < channel_count; ++c)
        assemblers_[static_cast<size_t>(c)] = frame_assembler(c);
}

frame_assembler& frame_reception::assembler(int channel)
{
    if (!is_channel_index(channel))
        throw_bad_channel_index(channel);
    return assemblers_[static_cast<size_t>(channel)];
}

void frame_reception::receive_chunk(int channel, QByteArrayView chunk)
{
    sensor_channel& ch = context_.channels.at(channel);
    // A read that found nothing (the line closed meanwhile) is no sign of the Evaluator.
    if (chunk.isEmpty())
        return;
    // The callback only records that a field error happened, so the trace line is written once per
    // read however many frames failed.
    bool field_error = false;
    assembler(channel).feed(chunk, [&](const QByteArray& frame) {
        if (frame_hook_)
            frame_hook_(channel);
        if (decoder_.decode_frame(frame, channel) == decode_result::field_error)
            field_error = true;
    });
    // Runs only after every frame of the chunk has gone to the decoder.
    if (!ch.connected)
        mark_connected(channel);
    if (field_error)
        trace_line(QStringLiteral("mscomm: Type mismatch"));
}

void frame_reception::mark_connected(int channel)
{
    context_.channels.at(channel).connected = true;
    context_.announce(channel, QStringLiteral("Evaluator ") + sensor_number(channel) + QStringLiteral(" connected"),
                      QStringLiteral("Evaluator connected"));
    status_.handle_status(channel);
}

void frame_reception::watchdog_tick(int channel)
{
    sensor_channel& ch = context_.channels.at(channel);
    context_.reports.status_bar(QStringLiteral("Sensor ") + sensor_number(channel) + QStringLiteral(" not connected"));
    ch.tsignal = 0;
    ch.speed = 0;
    // Only a connected channel runs the status evaluation, so repeated ticks of a silent line do
    // not repeat it; the status bar and connection_lost are still told on every tick.
    if (ch.connected) {
        ch.connected = false;
        status_.handle_status(channel);
    }
    context_.reports.connection_lost(channel);
}

} // namespace kestra
