/*
 * Keeps per channel the time and raw values of the last measurement sent and the time of the last
 * curves, and decides from these, the settings and the budget's thinning stage whether a new frame
 * goes. State changes only when something is due, so deadbands are measured against the last
 * values sent, not the last seen.
 */
#include "mqtt/publish_pacing.h"
#include <algorithm>
#include <cmath>

namespace kestra {

namespace {

// No interval and no deadband: every frame goes, as before the link was paced.
bool every_frame(qint64 interval_ms, const std::array<double, measurement_units.size()>& deadband)
{
    // Any nonzero deadband turns the per-frame mode off.
    return interval_ms == 0 && std::all_of(deadband.begin(), deadband.end(), [](double d) { return d == 0; });
}

} // namespace

// Seconds become milliseconds in 64 bits; 0 turns curves off in curves_due.
publish_pacing::publish_pacing(const mqtt_settings& settings)
    : measurement_interval_ms_(settings.measurement_interval_ms),
      curve_interval_ms_(qint64(settings.curve_interval_s) * 1000),
      deadband_(settings.deadband)
{
}

// Compares physical values, not raw counts; one value beyond its deadband is enough.
bool publish_pacing::moved(const sent& last, const std::array<int32_t, measurement_units.size()>& raw) const
{
    for (size_t i = 0; i < raw.size(); ++i) {
        const double change = std::fabs(physical_value(measurement_units[i], raw[i]) - physical_value(measurement_units[i], last.values[i]));
        if (change > deadband_[i])
            return true;
    }
    return false;
}

bool publish_pacing::measurement_due(int channel, const std::array<int32_t, measurement_units.size()>& raw, qint64 now_ms,
                                     thinning stage)
{
    if (!is_channel_index(channel))
        return false;
    sent& last = sent_[size_t(channel)];
    // A channel's first frame is always due.
    bool due = !last.measurement_at;
    if (!due) {
        const qint64 since = now_ms - *last.measurement_at;
        if (since < 0) // a clock that went back: start afresh rather than wait for it
            due = true;
        else if (stage == thinning::sparse_measurements)
            due = since >= sparse_interval_ms;
        else
            due = since >= measurement_interval_ms_ && (since >= keepalive_ms || every_frame(measurement_interval_ms_, deadband_) || moved(last, raw));
    }
    if (due) {
        last.measurement_at = now_ms;
        last.values = raw;
    }
    return due;
}

bool publish_pacing::curves_due(int channel, qint64 now_ms, thinning stage)
{
    // Curves go only in stage none.
    if (!is_channel_index(channel) || curve_interval_ms_ <= 0 || stage != thinning::none)
        return false;
    sent& last = sent_[size_t(channel)];
    // A time before the last curves, as after a clock that went back, makes them due again.
    if (last.curves_at && now_ms >= *last.curves_at && now_ms - *last.curves_at < curve_interval_ms_)
        return false;
    last.curves_at = now_ms;
    return true;
}

} // namespace kestra
