#pragma once
#include <QtGlobal>
#include <array>

namespace kestra {

// How much a day's budget of MQTT bytes makes the station hold back: nothing, the curves, or the
// curves and all but one measurement a minute. Alarms, status, events, parameters and the
// engineer call are never held back.
enum class thinning { none = 0, no_curves = 1, sparse_measurements = 2 };

// The bytes published over the last 24 hours on the monotonic clock (hourly buckets), against
// a budget per day. Measured on the monotonic clock, so setting the wall clock neither frees
// nor spends budget.
class publish_budget {
public:
    // Shares of the budget at which the thinning begins: curves first, then measurements.
    static constexpr double curves_off_share = 0.6;
    static constexpr double sparse_share = 0.8;

    explicit publish_budget(qint64 bytes_per_day = 0) : bytes_per_day_(bytes_per_day) {}

    void spend(qint64 bytes, qint64 now_ms);
    // The bytes of the last 24 hours.
    qint64 spent(qint64 now_ms);
    thinning stage(qint64 now_ms);
    qint64 bytes_per_day() const { return bytes_per_day_; }

private:
    void roll(qint64 now_ms);

    qint64 bytes_per_day_;
    std::array<qint64, 24> hours_{};
    qint64 current_hour_ = -1;
};

} // namespace kestra
