/*
 * Computes both bar graphs' per-cylinder values from the channel's block copies and writes them
 * into the record only on success, returning the fault text otherwise, so a failed evaluation
 * leaves the previous bars shown.
 */
#include "channel/cylinder_bars.h"
#include "channel/cylinder_speed.h"
#include "channel/cylinder_thermo.h"

namespace kestra {

cylinder_order bar_order(int16_t speedbar_mode)
{
    return speedbar_mode == 0 ? cylinder_order::by_cylinder : cylinder_order::by_firing_position;
}

QString calc_speed_bars(sensor_channel& ch, const sample_block& copy, const station_settings& settings)
{
    // zyl_speed_range is passed as the averaging window width around each cylinder's index.
    const evaluated<cylinder_values> bars =
        cylinder_speeds(ch, copy, settings.zyl_speed_range, bar_order(settings.speedbar_mode));
    if (bars.ok())
        store_cylinder_values(bars.value, ch.speed_bar_values, ch.speed_bar_dev);
    return bars.fault;
}

QString calc_thermo_bars(sensor_channel& ch, const sample_block& copy, const station_settings& settings)
{
    // The same window width is used, and the ADC offset is applied, with percentages kept
    // absolute.
    const evaluated<cylinder_values> bars =
        cylinder_thermosignals(ch, copy, settings.adc_offset, settings.zyl_speed_range,
                               bar_order(settings.speedbar_mode), percent_sign::absolute);
    if (bars.ok())
        store_cylinder_values(bars.value, ch.thermo_bar_values, ch.thermo_bar_dev);
    return bars.fault;
}

} // namespace kestra
