#pragma once
#include "channel/sensor_channel.h"
#include "link/commands.h"
#include "link/frame_assembler.h"
#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QTimer>
#include <array>
#include <cstdint>
#include <functional>

namespace kestra {

class channel_log;
class clock;
class curve_evaluation;
class event_file;
class serial_port;
class status_text;
struct station_globals;
struct station_panels;

// The Evaluator link of all six channels: the port event handler, the frame decoder, the status
// evaluation, the connect and loss logic and the commands. Everything here is plain code on the
// records, the panel models and the status text; the station owns the ports and the timers and
// only wires them to it, so tests drive every path with bytes and direct calls.
class evaluator_link : public QObject {
    Q_OBJECT
public:
    // How the decoding of one frame ended.
    enum class decode_result {
        decoded,      // all steps of its function ran
        not_a_frame,  // no leading ":"
        lrc_error,    // dropped with "LRC Error"
        field_error,  // a field was cut off or not hexadecimal: decoding ended there
    };

    // A closed port opened by send_command is closed when its bytes are out, or after this.
    static constexpr int transmit_timeout_ms = 100;

    evaluator_link(sensor_channel_table& channels, station_globals& globals, station_panels& panels,
                   status_text& status, event_file& events, const clock& clk, QObject* parent = nullptr);
    ~evaluator_link() override;

    // The measurement log and the curve evaluation; null means "do nothing".
    void set_channel_log(channel_log* log);
    void set_curve_evaluation(curve_evaluation* curves);
    // The channel's serial port (owned by the station); null for none.
    void set_port(int channel, serial_port* port);
    // Called for every complete frame of a channel before it is decoded: re-arms the watchdog.
    void set_frame_hook(std::function<void(int channel)> hook) { frame_hook_ = std::move(hook); }

    // Port event handler: 2 data received, 1 transmit buffer empty, 3..7 line changes, any other
    // code a communication error traced with its text.
    void port_event(int channel, int code);
    // The data part of the handler: frames out of the chunk, then the connect report when the
    // channel was lost. One chunk is one read of everything buffered.
    void receive_chunk(int channel, QByteArrayView chunk);

    // Checks and decodes one frame (":" ... LRC CR LF) of a channel into its record.
    decode_result decode_frame(QByteArrayView frame, int channel);

    // Turns the stored status words and the link state into reports, lamps, labels and the
    // alarm window request.
    void handle_status(int channel);

    // The Evaluator came (back): status line, log comment, event line, status evaluation.
    void mark_connected(int channel);

    // One tick of the channel's receive watchdog (3000 ms without a complete frame).
    void watchdog_tick(int channel);

    // Sends command + LRC + CR LF to the channel's port, with the trace "TX: " + line. A closed
    // port is opened for this write and closed once the bytes are out (at most
    // transmit_timeout_ms later); a port that cannot be opened gives a trace line and no more.
    void send_command(QByteArrayView command, int channel);
    // The write-parameter command of a channel from the setup dialog's texts.
    void send_parameters(int channel, const parameter_fields& fields);

    // The port was opened or closed by its owner: a pending close-after-write is forgotten.
    void cancel_pending_close(int channel);
    bool close_pending(int channel) const;
    // The give-up tick of a close-after-write (normally from its timer).
    void transmit_timeout_tick(int channel);

    int16_t thermo_block_count(int channel) const;
    int16_t angular_block_count(int channel) const;
    frame_assembler& assembler(int channel);

signals:
    // The alarm window must be shown (it was not open).
    void alarm_window_requested();
    // The alarm window's entries lbl_inst and lbl_inst1 of the channel are made visible.
    void alarm_line_shown(int channel);
    // New caption of the channel's alarm line lbl_inst1.
    void alarm_line_caption_changed(int channel, const QString& caption);
    // Text_status: move the caret to the end so the newest line is in view.
    void status_caret_to_end();

private:
    struct channel_state {
        int16_t thermo_block_count = 0;
        int16_t angular_block_count = 0;
        bool close_after_write = false;
    };

    decode_result decode_measurement(QByteArrayView frame, int channel);
    decode_result decode_block(QByteArrayView frame, int channel, bool angular);
    decode_result decode_parameters(QByteArrayView frame, int channel);
    decode_result decode_write_ack(QByteArrayView frame);
    decode_result decode_status(QByteArrayView frame, int channel);

    void report(int channel, QLatin1StringView source, QLatin1StringView text, QLatin1StringView log_text);
    void finish_transmission(int channel);
    channel_state& state(int channel);
    serial_port* port(int channel) const;

    sensor_channel_table& channels_;
    station_globals& globals_;
    station_panels& panels_;
    status_text& status_;
    event_file& events_;
    const clock& clock_;
    channel_log* log_;
    curve_evaluation* curves_;
    std::array<serial_port*, channel_count> ports_{};
    std::array<frame_assembler, channel_count> assemblers_;
    std::array<channel_state, channel_count> states_{};
    std::array<QTimer, channel_count> transmit_timers_;
    std::function<void(int)> frame_hook_;
};

} // namespace kestra
