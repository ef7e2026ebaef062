#pragma once
#include "channel/sensor_channel.h"
#include <QString>
#include <array>

namespace kestra {

class channel_log;
class curve_evaluation;
class event_file;
class link_reports;
class serial_port;
struct station_globals;

// The number of a channel as the operator reads it in every text: 1..6.
inline QString sensor_number(int channel) { return QString::number(channel + 1); }

// What every part of the Evaluator link works on: the records, the station-wide values, the
// reports, the event file, the serial ports, and the measurement log and curve evaluation once
// they are attached (until then calls to them do nothing). Shared, so attaching one reaches
// every part at once.
class link_context {
public:
    link_context(sensor_channel_table& channels, station_globals& globals, link_reports& reports, event_file& events);

    sensor_channel_table& channels;
    station_globals& globals;
    link_reports& reports;
    event_file& events;

    channel_log& log() const { return *log_; }
    curve_evaluation& curves() const { return *curves_; }
    // Null detaches.
    void set_channel_log(channel_log* log);
    void set_curve_evaluation(curve_evaluation* curves);

    // The channel's serial port, owned by the station; null for none (also for a bad index).
    serial_port* port(int channel) const
    {
        return is_channel_index(channel) ? ports_[static_cast<size_t>(channel)] : nullptr;
    }
    void set_port(int channel, serial_port* port);

    // A happening on the channel: the status line, the event line and, unless log_text is
    // empty, the comment in the measurement log.
    void announce(int channel, const QString& what, const QString& log_text);

private:
    channel_log* log_;
    curve_evaluation* curves_;
    std::array<serial_port*, channel_count> ports_{};
};

} // namespace kestra
