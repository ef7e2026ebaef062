#pragma once
#include "channel/sensor_channel.h"
#include "link/frame_assembler.h"
#include <QByteArrayView>
#include <array>
#include <functional>

namespace kestra {

class frame_decoder;
class link_context;
class status_evaluation;

// What comes in on each channel's line: the bytes of a read are framed and decoded, and any
// read at all tells that the Evaluator is there. The receive watchdog's tick tells that it went
// silent. Connection and loss are reported once per change.
class frame_reception {
public:
    frame_reception(link_context& context, frame_decoder& decoder, status_evaluation& status);

    // Called for every complete frame of a channel before it is decoded.
    void set_frame_hook(std::function<void(int channel)> hook) { frame_hook_ = std::move(hook); }

    // One read of everything buffered: frames out of the chunk, then the connect report when the
    // channel was lost.
    void receive_chunk(int channel, QByteArrayView chunk);
    // The Evaluator came (back): status line, log comment, event line, status evaluation.
    void mark_connected(int channel);
    // One tick of the channel's receive watchdog: no complete frame for its whole interval.
    void watchdog_tick(int channel);

    frame_assembler& assembler(int channel);

private:
    link_context& context_;
    frame_decoder& decoder_;
    status_evaluation& status_;
    std::array<frame_assembler, channel_count> assemblers_;
    std::function<void(int)> frame_hook_;
};

} // namespace kestra
