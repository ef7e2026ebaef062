#pragma once
#include "channel/cylinder_angles.h"
#include "channel/cylinder_values.h"
#include "channel/polar_block.h"
#include "config/station_settings.h"

namespace kestra {

// Cylinder thermosignals above this are stored as it; their deviation keeps the real value.
inline constexpr int32_t max_cylinder_thermo = 200;

// Signed percentages (the gateway's values) or their absolute values (the bar graph).
enum class percent_sign { signed_value, absolute };

// Sample units above adc_offset that make 100 % of alarm: the alarm level table entry of
// ALARMLEVEL (0..5: 999, 25, 50, 100, 225, 450), times DCALARMPERCENT / 100 while the parameter
// frame carries it. A code outside 0..5 or a divisor of 0 or less is a fault.
evaluated<double> alarm_divisor(const sensor_channel& ch);

// Every sample as percent of alarm, (s - adc_offset) * 100 / divisor, made absolute when asked,
// rounded half to even. A percentage outside the 32-bit range (an absurd sample) is a fault.
evaluated<sample_block> percent_of_alarm(const sample_block& block, int adc_offset, double divisor,
                                         percent_sign sign);

// The thermosignal at sample index x: the windowed average of the percentages, rounded.
evaluated<double> avg_thermo_at(const sample_block& percents, int x, int w);

// The thermosignal of every cylinder (in the given order), clipped at 200 %, and its deviation
// from the cycle mean in percentage points, from the unclipped value.
evaluated<cylinder_values> cylinder_thermosignals(const sensor_channel& ch, const sample_block& block,
                                                  int adc_offset, int w, cylinder_order order,
                                                  percent_sign sign);

// The gateway's per-cylinder thermosignals: cylinder order, signed percentages, written to
// cyl_thermo and cyl_thermo_dev. On a fault the record keeps its previous values and the fault's
// description is returned; an empty text means success.
QString calc_cyl_thermo(sensor_channel& ch, const sample_block& block, const station_settings& settings);

} // namespace kestra
