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
    if (!next_day_ && seconds_of_day < last_ - tolerance_seconds) {
        next_day_ = true;
        day_ += std::chrono::days{1};
    }
    last_ = seconds_of_day;
    const log_time at = day_ + std::chrono::seconds{seconds_of_day};
    std::array<utc_time, 2> found;
    const int n = zone_.instants(at, found);
    utc_time instant;
    if (n == 0)
        instant = zone_.earliest(at);
    else if (n == 1 || !last_instant_ || found[0] >= *last_instant_)
        instant = found[0];
    else
        instant = found[1];
    last_instant_ = instant;
    offset_ = n == 0 ? zone_.offset_at(instant) : at.time_since_epoch() - instant.time_since_epoch();
    return at;
}

} // namespace kestra
