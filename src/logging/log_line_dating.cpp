#include "logging/log_line_dating.h"

namespace kestra {

log_line_dating::log_line_dating(log_time period_start, const QTimeZone& zone)
    : day_(std::chrono::floor<std::chrono::days>(period_start)),
      last_(static_cast<int>((period_start - day_).count())), zone_(zone, period_start)
{
}

log_time log_line_dating::at(int seconds_of_day)
{
    // Only once: a file holds one period and at most the lines of its closing moment after it.
    const bool back = seconds_of_day < last_ - tolerance_seconds;
    if (back && !next_day_ && !set_back_ && seconds_of_day < after_midnight_seconds) {
        next_day_ = true;
        day_ += std::chrono::days{1};
    }
    if (back)
        set_back_ = false;
    last_ = seconds_of_day;
    const log_time at = day_ + std::chrono::seconds{seconds_of_day};
    std::array<utc_time, 2> found;
    const int n = zone_.instants(at, found);
    utc_time instant;
    if (n == 0) {
        // A time the clock skipped: a clock not yet put forward wrote it, in the offset before.
        offset_ = zone_.offset_at(zone_.earliest(at) - std::chrono::seconds{1});
        instant = utc_time{at.time_since_epoch() - offset_};
    } else {
        instant = n == 1 || !last_instant_ || found[0] >= *last_instant_ ? found[0] : found[1];
        offset_ = at.time_since_epoch() - instant.time_since_epoch();
    }
    last_instant_ = instant;
    return at;
}

} // namespace kestra
