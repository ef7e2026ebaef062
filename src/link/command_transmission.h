#pragma once
#include "channel/sensor_channel.h"
#include <QByteArrayView>
#include <QTimer>
#include <array>

namespace kestra {

class link_context;
struct parameter_fields;

// Commands to the Evaluators. A command goes out on the channel's port as it is; a closed port
// is opened for the write alone and closed again once its bytes are out, or given up after
// transmit_timeout_ms. While such a write is pending, the port is not listened to.
class command_transmission {
public:
    static constexpr int transmit_timeout_ms = 100;

    explicit command_transmission(link_context& context);

    // Sends command + LRC + CR LF, with the trace "TX: " + line; a port that cannot be opened
    // gives a trace line and no more.
    void send_command(QByteArrayView command, int channel);
    // The write-parameter command of a channel from the setup dialog's texts.
    void send_parameters(int channel, const parameter_fields& fields);

    // The port's transmit buffer ran empty: a pending close happens now.
    void transmit_empty(int channel);
    // The give-up tick of a close-after-write (normally from its timer).
    void transmit_timeout_tick(int channel);
    // The port was opened or closed by its owner: a pending close-after-write is forgotten.
    void cancel_pending_close(int channel);
    bool close_pending(int channel) const;
    // The time a pending close-after-write is given up after, while its timer runs; else -1.
    int pending_close_timeout_ms(int channel) const;

private:
    void finish_transmission(int channel);
    QTimer& timer(int channel);

    link_context& context_;
    std::array<bool, channel_count> close_after_write_{};
    std::array<QTimer, channel_count> transmit_timers_;
};

} // namespace kestra
