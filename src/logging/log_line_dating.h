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
//
// Only that closing line can come after midnight, and it follows the last line of the period at
// once (or after a link silent since): a time that goes back is the next day only when it lies
// in the first hour of a day, and never after the station's comment that the clock was set back
// (an operator's set-back of hours within the day stays on its day).
class log_line_dating {
public:
    explicit log_line_dating(log_time period_start, const QTimeZone& zone = QTimeZone::systemTimeZone());
    log_time at(int seconds_of_day);
    // The station said the clock was set back: the next time that goes back stays on its day.
    void clock_set_back() { set_back_ = true; }
    // The UTC offset in force at the line dated last.
    std::chrono::seconds utc_offset() const { return offset_; }

    // How far back a time may go before it counts as the next day.
    static constexpr int tolerance_seconds = 2 * 3600;
    // The part of a day a closing line after midnight is looked for in.
    static constexpr int after_midnight_seconds = 3600;

private:
    std::chrono::local_days day_;
    int last_ = 0;
    bool next_day_ = false;
    bool set_back_ = false;
    wall_clock_zone zone_;
    std::optional<utc_time> last_instant_;
    std::chrono::seconds offset_{0};
};

} // namespace kestra
