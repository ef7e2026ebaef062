#pragma once
#include "channel/sensor_channel.h"
#include <QByteArrayView>
#include <QTimer>
#include <QtGlobal>
#include <array>

namespace kestra {

class link_context;
struct parameter_fields;

// Commands to the Evaluators. A command goes out on the channel's port as it is; a closed port
// is opened for the write alone and closed again once its bytes are on the wire, or given up
// after transmit_timeout_ms. "Transmit empty" only says the bytes reached the driver, so the
// close waits their wire time (close_delay_ms) after it. While such a write is pending, the
// port is not listened to.
class command_transmission {
public:
    static constexpr int transmit_timeout_ms = 100;

    explicit command_transmission(link_context& context);

    // Sends command + LRC + CR LF, with the trace "TX: " + command + LRC; a port that cannot be
    // opened gives a trace line and no more.
    void send_command(QByteArrayView command, int channel);
    // The write-parameter command of a channel from the setup dialog's texts.
    void send_parameters(int channel, const parameter_fields& fields);

    // The port's transmit buffer ran empty: a pending close waits for the wire time now.
    void transmit_empty(int channel);
    // The tick of the close timer: gives up a write that never reached the driver, or closes
    // the port once the written bytes are on the wire (normally from its timer).
    void close_tick(int channel);
    // The port was opened or closed by its owner: a pending close-after-write is forgotten.
    void cancel_pending_close(int channel);
    bool close_pending(int channel) const;
    // The interval of the running close timer (the give-up time before "transmit empty", the
    // wire time after it); else -1.
    int pending_close_timeout_ms(int channel) const;

private:
    enum class close_phase { none, awaiting_transmit, draining };

    void finish_transmission(int channel);
    QTimer& timer(int channel);
    close_phase& phase(int channel);

    link_context& context_;
    std::array<close_phase, channel_count> phases_{};
    // Bytes written since the port was opened for commands: what the close waits for.
    std::array<qint64, channel_count> pending_bytes_{};
    std::array<QTimer, channel_count> close_timers_;
};

} // namespace kestra
