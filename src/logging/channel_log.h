#pragma once
#include <QDateTime>
#include <QString>

namespace kestra {

// What the Evaluator link and the channel commands need of the measurement logs. The
// measurement log writer implements it; tests record the calls.
class channel_log {
public:
    virtual ~channel_log() = default;
    // Creates or reopens the channel's log for the current period.
    virtual void createlog(int channel) = 0;
    // record_kind is the function code of the decoded frame: 1 REC1, 3 REC2, 4 REC3; others
    // write nothing.
    virtual void write_log_record(int channel, int record_kind) = 0;
    virtual void write_log_comment(int channel, const QString& text) = 0;
    virtual void write_log_marker(int channel, const QString& text) = 0;
    // "Measure Stopped" (while logging) and close the file.
    virtual void close_log(int channel) = 0;
    // The instant the channel's last line was stamped with (invalid when none was written), so a
    // copy of that line elsewhere carries the same time as the log.
    virtual QDateTime last_line_time(int /*channel*/) const { return {}; }
};

} // namespace kestra
