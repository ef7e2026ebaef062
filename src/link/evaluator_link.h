#pragma once
#include "channel/sensor_channel.h"
#include "link/command_transmission.h"
#include "link/commands.h"
#include "link/frame_assembler.h"
#include "link/frame_decoder.h"
#include "link/frame_reception.h"
#include "link/link_context.h"
#include "link/status_evaluation.h"
#include <QByteArrayView>
#include <QObject>
#include <cstdint>
#include <functional>

namespace kestra {

class channel_log;
class curve_evaluation;
class event_file;
class link_reports;
class serial_port;
struct station_globals;

// The Evaluator link of all six channels: it owns the reception with its framing and receive
// watchdog, the frame decoder, the status evaluation and the command transmission, and routes
// each port event to the part it concerns. What it learns it writes into the records and
// reports through link_reports; the station owns the ports and the timers and only wires them
// to it, so tests drive every path with bytes and direct calls.
class evaluator_link : public QObject {
    Q_OBJECT
public:
    using decode_result = kestra::decode_result;

    // A closed port opened by send_command is closed once its bytes are on the wire; a write
    // that does not reach the driver within this is given up.
    static constexpr int transmit_timeout_ms = command_transmission::transmit_timeout_ms;

    evaluator_link(sensor_channel_table& channels, station_globals& globals, link_reports& reports, event_file& events,
                   QObject* parent = nullptr);
    ~evaluator_link() override;

    // The measurement log and the curve evaluation; null means "do nothing".
    void set_channel_log(channel_log* log) { context_.set_channel_log(log); }
    void set_curve_evaluation(curve_evaluation* curves) { context_.set_curve_evaluation(curves); }
    // The channel's serial port (owned by the station); null for none.
    void set_port(int channel, serial_port* port) { context_.set_port(channel, port); }
    // Called for every complete frame of a channel before it is decoded: re-arms the watchdog.
    void set_frame_hook(std::function<void(int channel)> hook) { reception_.set_frame_hook(std::move(hook)); }

    // Port event handler: 2 data received, 1 transmit buffer empty, 3..7 line changes, any other
    // code a communication error traced with its text.
    void port_event(int channel, int code);
    // The data part of the handler: frames out of the chunk, then the connect report when the
    // channel was lost. One chunk is one read of everything buffered.
    void receive_chunk(int channel, QByteArrayView chunk) { reception_.receive_chunk(channel, chunk); }

    // Checks and decodes one frame (":" ... LRC CR LF) of a channel into its record.
    decode_result decode_frame(QByteArrayView frame, int channel) { return decoder_.decode_frame(frame, channel); }

    // Turns the stored status words and the link state into reports, lamps, labels and the
    // alarm window request.
    void handle_status(int channel) { status_.handle_status(channel); }

    // The Evaluator came (back): status line, log comment, event line, status evaluation.
    void mark_connected(int channel) { reception_.mark_connected(channel); }

    // One tick of the channel's receive watchdog (3000 ms without a complete frame).
    void watchdog_tick(int channel) { reception_.watchdog_tick(channel); }

    // Sends command + LRC + CR LF to the channel's port, with the trace "TX: " + command + LRC.
    // A closed port is opened for this write and closed once the bytes are on the wire (given
    // up when they do not reach the driver within transmit_timeout_ms); a port that cannot be
    // opened gives a trace line and no more.
    void send_command(QByteArrayView command, int channel) { transmission_.send_command(command, channel); }
    // The write-parameter command of a channel from the setup dialog's texts.
    void send_parameters(int channel, const parameter_fields& fields) { transmission_.send_parameters(channel, fields); }

    // The port was opened or closed by its owner: a pending close-after-write is forgotten.
    void cancel_pending_close(int channel) { transmission_.cancel_pending_close(channel); }
    bool close_pending(int channel) const { return transmission_.close_pending(channel); }
    // The tick of a close-after-write: gives the write up before "transmit empty", closes the
    // port once the bytes are on the wire after it (normally from its timer).
    void close_tick(int channel) { transmission_.close_tick(channel); }
    // The interval of the running close-after-write timer; else -1.
    int pending_close_timeout_ms(int channel) const { return transmission_.pending_close_timeout_ms(channel); }

    int16_t thermo_block_count(int channel) const { return decoder_.thermo_block_count(channel); }
    int16_t angular_block_count(int channel) const { return decoder_.angular_block_count(channel); }
    frame_assembler& assembler(int channel) { return reception_.assembler(channel); }
    // The channel's line was (re)opened or lost: a frame begun before belongs to another session
    // of the line, and joined to the tail of a later one it could pass the check.
    void restart_framing(int channel) { reception_.assembler(channel).reset(); }

signals:
    // The alarm window must be shown (it was not open).
    void alarm_window_requested();
    // The alarm window's entries lbl_inst and lbl_inst1 of the channel are made visible.
    void alarm_line_shown(int channel);
    // New caption of the channel's alarm line lbl_inst1.
    void alarm_line_caption_changed(int channel, const QString& caption);
    // Text_status: move the caret to the end so the newest line is in view.
    void status_caret_to_end();
    // A status evaluation of the channel ended (after a status frame, a reconnection or a loss).
    void status_evaluated(int channel);

private:
    link_context context_;
    status_evaluation status_;
    frame_decoder decoder_;
    frame_reception reception_;
    command_transmission transmission_;
};

} // namespace kestra
