#include "logging/log_line_dating.h"

namespace kestra {

log_line_dating::log_line_dating(log_time period_start)
    : day_(std::chrono::floor<std::chrono::days>(period_start)),
      last_(static_cast<int>((period_start - day_).count()))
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
    return day_ + std::chrono::seconds{seconds_of_day};
}

} // namespace kestra
