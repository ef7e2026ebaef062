#pragma once
#include "channel/sensor_channel.h"
#include "mqtt/mqtt_settings.h"
#include "mqtt/publish_budget.h"
#include <array>
#include <cstdint>
#include <optional>

namespace kestra {

// Decides which measurements and curves of each system go to the broker: the latest measurement
// once per measurement_interval_ms when a value moved beyond its deadband (or a minute passed,
// so a receiver sees a standing engine too), curves once per curve_interval_s, and fewer of
// both as the day's budget runs short. What is not sent stays in the logs on board.
class publish_pacing {
public:
    // However still the values stand, a measurement goes at least this often.
    static constexpr qint64 keepalive_ms = 60000;
    // Measurements when the budget is nearly spent.
    static constexpr qint64 sparse_interval_ms = 60000;

    explicit publish_pacing(const mqtt_settings& settings = {});

    // The measurement frame of channel (0..5) with the record's five values in log order.
    bool measurement_due(int channel, const std::array<int32_t, measurement_units.size()>& raw, qint64 now_ms, thinning stage);
    // A complete pair of curves of channel.
    bool curves_due(int channel, qint64 now_ms, thinning stage);

private:
    struct sent {
        std::optional<qint64> measurement_at;
        std::array<int32_t, measurement_units.size()> values{};
        std::optional<qint64> curves_at;
    };
    bool moved(const sent& last, const std::array<int32_t, measurement_units.size()>& raw) const;

    qint64 measurement_interval_ms_;
    qint64 curve_interval_ms_;
    std::array<double, measurement_units.size()> deadband_;
    std::array<sent, channel_count> sent_{};
};

} // namespace kestra
