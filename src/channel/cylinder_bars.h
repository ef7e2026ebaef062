#pragma once
#include "channel/cylinder_angles.h"
#include "channel/polar_block.h"
#include "config/station_settings.h"

namespace kestra {

// Bar order of both bar graph windows: speedbar_mode 0 puts the bars in cylinder order, any
// other value in firing order.
cylinder_order bar_order(int16_t speedbar_mode);

// The speed bar graph's values from its copy of the angular block: the same per-cylinder speeds
// as the gateway's, in bar order, written to speed_bar_values and speed_bar_dev. On a fault
// the record keeps its previous bars and the description is returned; empty means success.
QString calc_speed_bars(sensor_channel& ch, const sample_block& copy, const station_settings& settings);

// The thermosignal bar graph's values from its copy of the thermosignal block: absolute
// percentages, in bar order, written to thermo_bar_values and thermo_bar_dev.
QString calc_thermo_bars(sensor_channel& ch, const sample_block& copy, const station_settings& settings);

} // namespace kestra
