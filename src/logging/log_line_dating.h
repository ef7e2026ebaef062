#pragma once
#include "logging/log_record.h"
#include "logging/wall_clock_zone.h"
#include <optional>

namespace kestra {

// Gives each line of one log file its date. Lines carry only their time of day; the file's
// period (LOGDATE, LOGHOUR) gives the day. Lines of a period run forward in time, but the
// rotation writes the old file's "Measure Stopped" with the moment that started the new period,
// so after 23:59:59 a daily file (or the 23 o'clock file) may end with a line stamped just after
// midnight: a time far before the one of the previous line belongs to the next day. A clock put
// back by an hour (the end of summer time) stays on the same day, and the zone says which pass
// of the repeated hour a line belongs to: the first instant not before the line above it.
class log_line_dating {
public:
    explicit log_line_dating(log_time period_start, const QTimeZone& zone = QTimeZone::systemTimeZone());
    log_time at(int seconds_of_day);
    // The UTC offset in force at the line dated last.
    std::chrono::seconds utc_offset() const { return offset_; }

    // How far back a time may go before it counts as the next day.
    static constexpr int tolerance_seconds = 2 * 3600;

private:
    std::chrono::local_days day_;
    int last_ = 0;
    bool next_day_ = false;
    wall_clock_zone zone_;
    std::optional<utc_time> last_instant_;
    std::chrono::seconds offset_{0};
};

} // namespace kestra
