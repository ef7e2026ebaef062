/*
 * Derives engine speed from tick counts in an angular block. By the formula used, each sample
 * counts evaluator clock ticks per step, and rpm is 60 over the seconds one revolution of steps
 * takes. cylinder_speeds evaluates this around each cylinder's sample index and against the whole
 * block's mean. calc_cyl_speed stores the speeds in cylinder order only when every step succeeded.
 */
#include "channel/cylinder_speed.h"
#include "channel/cylinder_window.h"
#include "channel/rounding.h"

namespace kestra {

namespace {
constexpr double tick_2_5_mhz = 0.0000004;
constexpr double tick_other = 0.000000333;
constexpr double steps_per_revolution = block_samples;

// The deviation is carried in hundredths of an rpm, rounded, like the gateway's registers.
int64_t hundredths(double rpm) { return round_to<int64_t>(rpm * 100); }
} // namespace

double evaluator_tick(const QString& status_fw)
{
    // A '2' as the second character of status_fw selects the 0.4 µs tick; shorter strings or any
    // other character get 0.333 µs.
    return status_fw.size() >= 2 && status_fw.at(1) == QLatin1Char('2') ? tick_2_5_mhz : tick_other;
}

evaluated<double> speed_of_ticks(double mean_ticks, double tick)
{
    // The count is rounded before dividing, so a mean of 0.4 becomes 0 and is a fault, not an
    // enormous speed.
    const double n = round_half_even(mean_ticks);
    if (n == 0)
        return fault_of<double>(QStringLiteral("Division by zero: mean tick count %1 rounds to 0").arg(mean_ticks));
    if (n < 0)
        return fault_of<double>(QStringLiteral("negative tick count %1").arg(n, 0, 'f', 0));
    return {60.0 / (n * steps_per_revolution * tick), {}};
}

evaluated<double> avg_speed_at(const sample_block& block, int x, double tick, int w)
{
    const evaluated<double> ticks = windowed_average(block, x, w);
    if (!ticks.ok())
        return ticks;
    return speed_of_ticks(ticks.value, tick);
}

evaluated<cylinder_values> cylinder_speeds(const sensor_channel& ch, const sample_block& block, int w,
                                           cylinder_order order)
{
    const evaluated<cylinder_indexes> at = cylinder_sample_indexes(ch, order);
    if (!at.ok())
        return fault_of<cylinder_values>(at.fault);
    const double tick = evaluator_tick(ch.status_fw);
    const evaluated<double> mean = speed_of_ticks(block_mean(block), tick);
    if (!mean.ok())
        return fault_of<cylinder_values>(mean.fault);
    // The mean is kept in whole hundredths so each deviation is a difference of integers.
    const int64_t mean_k = hundredths(mean.value);

    cylinder_values result;
    result.count = at.value.count;
    for (size_t c = 0; c < static_cast<size_t>(result.count); ++c) {
        const evaluated<double> v = avg_speed_at(block, at.value.index[c], tick, w);
        if (!v.ok())
            return fault_of<cylinder_values>(v.fault);
        int64_t k = 0;
        // Speeds above max_cylinder_speed are shown capped and keep k = 0, so their deviation is
        // minus the mean: with a mean of 500 rpm, the deviation is -500.
        if (v.value <= max_cylinder_speed) {
            result.value[c] = round_to<int32_t>(v.value);
            k = hundredths(v.value);
        } else {
            result.value[c] = static_cast<int32_t>(max_cylinder_speed);
        }
        // Example: 512.346 rpm gives 51235 hundredths; against a mean of 50000 the deviation is
        // 12.35.
        result.dev[c] = static_cast<double>(k - mean_k) / 100;
    }
    return {result, {}};
}

QString calc_cyl_speed(sensor_channel& ch, const sample_block& block, const station_settings& settings)
{
    const evaluated<cylinder_values> speeds =
        cylinder_speeds(ch, block, settings.zyl_speed_range, cylinder_order::by_cylinder);
    if (speeds.ok())
        store_cylinder_values(speeds.value, ch.cyl_speed, ch.cyl_speed_dev);
    return speeds.fault;
}

} // namespace kestra
