/*
 * Turns a thermosignal block into per-cylinder percentages of the alarm level. alarm_divisor picks
 * the divisor from ALARMLEVEL and DCALARMPERCENT. percent_of_alarm converts every sample with that
 * divisor, and avg_thermo_at averages the percentages around each cylinder's sample index from
 * cylinder_sample_indexes. cylinder_thermosignals chains these steps and stops at the first fault,
 * and calc_cyl_thermo writes the record only when no step failed.
 */
#include "channel/cylinder_thermo.h"
#include "channel/cylinder_window.h"
#include "channel/rounding.h"
#include <array>
#include <cmath>

namespace kestra {

namespace {
// Indexed by ALARMLEVEL; the bounds check in alarm_divisor keeps every lookup inside the six
// entries.
constexpr std::array<double, 6> alarm_level_table{999, 25, 50, 100, 225, 450};
} // namespace

evaluated<double> alarm_divisor(const sensor_channel& ch)
{
    // Checked before indexing, since a negative or too large code would read outside the table.
    if (ch.ALARMLEVEL < 0 || ch.ALARMLEVEL >= static_cast<int32_t>(alarm_level_table.size()))
        return fault_of<double>(QStringLiteral("ALARMLEVEL %1 outside 0..5").arg(ch.ALARMLEVEL));
    double divisor = alarm_level_table[static_cast<size_t>(ch.ALARMLEVEL)];
    // Example: ALARMLEVEL 3 gives 100, and DCALARMPERCENT 50 makes it 100 * 50 / 100 = 50. A
    // DCALARMPERCENT of 0 or less gives 0 or less, which the next check refuses.
    if (ch.has_dc_percent)
        divisor = divisor * ch.DCALARMPERCENT / 100;
    if (divisor <= 0)
        return fault_of<double>(QStringLiteral("Division by zero: alarm level divisor %1 (DCALARMPERCENT %2)")
                                    .arg(divisor)
                                    .arg(ch.DCALARMPERCENT));
    return {divisor, {}};
}

evaluated<sample_block> percent_of_alarm(const sample_block& block, int adc_offset, double divisor,
                                         percent_sign sign)
{
    // Written as !(divisor > 0) so that a NaN divisor is refused as well as zero and negatives.
    if (!(divisor > 0))
        return fault_of<sample_block>(QStringLiteral("Division by zero: alarm level divisor %1").arg(divisor));
    sample_block percents{};
    for (size_t i = 0; i < percents.size(); ++i) {
        // Example: sample 150, adc_offset 100 and divisor 50 give (150 - 100) * 100 / 50 = 100 %.
        double p = (static_cast<double>(block[i]) - adc_offset) * 100 / divisor;
        if (sign == percent_sign::absolute)
            p = std::fabs(p);
        bool overflow = false;
        // round_to clamps into the int32 range and raises the flag; the first clamped sample stops
        // the whole block, so no percentage is ever stored moved.
        percents[i] = round_to<int32_t>(p, &overflow);
        if (overflow)
            return fault_of<sample_block>(
                QStringLiteral("Overflow: sample %1 at index %2 is out of range as percent of alarm").arg(block[i]).arg(i));
    }
    return {percents, {}};
}

evaluated<double> avg_thermo_at(const sample_block& percents, int x, int w)
{
    const evaluated<double> mean = windowed_average(percents, x, w);
    if (!mean.ok())
        return mean;
    return {round_half_even(mean.value), {}};
}

evaluated<cylinder_values> cylinder_thermosignals(const sensor_channel& ch, const sample_block& block,
                                                  int adc_offset, int w, cylinder_order order,
                                                  percent_sign sign)
{
    const evaluated<cylinder_indexes> at = cylinder_sample_indexes(ch, order);
    if (!at.ok())
        return fault_of<cylinder_values>(at.fault);
    const evaluated<double> divisor = alarm_divisor(ch);
    if (!divisor.ok())
        return fault_of<cylinder_values>(divisor.fault);
    const evaluated<sample_block> percents = percent_of_alarm(block, adc_offset, divisor.value, sign);
    if (!percents.ok())
        return fault_of<cylinder_values>(percents.fault);
    // The cycle mean over all 256 percentages, rounded like each cylinder value, is the reference
    // for every deviation.
    const double mean = round_half_even(block_mean(percents.value));

    cylinder_values result;
    result.count = at.value.count;
    // Only count entries are filled; the rest stay zero, and store_cylinder_values does not copy
    // them.
    for (size_t c = 0; c < static_cast<size_t>(result.count); ++c) {
        const evaluated<double> v = avg_thermo_at(percents.value, at.value.index[c], w);
        if (!v.ok())
            return fault_of<cylinder_values>(v.fault);
        // v is a rounded mean of 32-bit percentages, so it fits; the clip is the only limit.
        result.value[c] = v.value > max_cylinder_thermo ? max_cylinder_thermo : round_to<int32_t>(v.value);
        // Uses the unclipped v, so a cylinder at 260 % with a mean of 40 keeps a deviation of 220
        // while its stored value is 200.
        result.dev[c] = v.value - mean;
    }
    return {result, {}};
}

QString calc_cyl_thermo(sensor_channel& ch, const sample_block& block, const station_settings& settings)
{
    // The gateway gets cylinder order and signed percentages; the averaging half-width is the
    // zyl_speed_range setting.
    const evaluated<cylinder_values> thermo =
        cylinder_thermosignals(ch, block, settings.adc_offset, settings.zyl_speed_range,
                               cylinder_order::by_cylinder, percent_sign::signed_value);
    // Only a successful result is stored, so on a fault ch keeps its previous values and only the
    // fault text goes back to the caller.
    if (thermo.ok())
        store_cylinder_values(thermo.value, ch.cyl_thermo, ch.cyl_thermo_dev);
    return thermo.fault;
}

} // namespace kestra
